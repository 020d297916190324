/*
 * Decides whether an item may be used and reads the item records; each reader runs its base type's
 * reader first, so shared fields load alike for bodies, heads and equipment.
 */
#include "data/item_data.h"

#include <climits>

namespace arena {

bool ItemData::IsUnlock() const {
    return !isLock || IsBought();
}

void ReadFields(FieldReader& r, ItemData& item) {
    ReadFields(r, static_cast<InGameProductData&>(item));
    r("isLock", item.isLock)("stats", item.stats);
    // This must follow the base reader, which reads canBuyOnlyOnce from content.
    item.canBuyOnlyOnce = true;
}

void ReadFields(FieldReader& r, CharacterData& item) {
    ReadFields(r, static_cast<ItemData&>(item));
    r("modelObject", item.modelObject);
}

void ReadFields(FieldReader& r, HeadData& item) {
    ReadFields(r, static_cast<ItemData&>(item));
    r("modelObject", item.modelObject);
}

void ReadFields(FieldReader& r, CustomEquipmentData& item) {
    ReadFields(r, static_cast<ItemData&>(item));
    r.Range("containerIndex", item.containerIndex, 0, INT_MAX);
    r("modelObject", item.modelObject);
}

}  // namespace arena
