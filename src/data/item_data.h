// Items a character can be equipped with: bodies, heads and custom equipment (weapons are in
// weapon_data.h). Each is a product that may stay locked until bought.
#pragma once

#include <string>

#include "data/character_stats.h"
#include "data/product_data.h"
#include "platform/engine/fields.h"

namespace arena {

class ItemData : public InGameProductData {
public:
    bool isLock = false;   // must be bought before it can be used
    CharacterStats stats;  // bonus for a character that uses the item

    ItemData() { canBuyOnlyOnce = true; }

    // Not locked, or locked and bought.
    virtual bool IsUnlock() const;

protected:
    // Items are bought at most once, whatever canBuyOnlyOnce says.
    bool BuyOnlyOnce() const override { return true; }
};

// A character body; its model holds the containers that head, weapons and equipment go in.
class CharacterData : public ItemData {
public:
    TemplateName modelObject;
};

class HeadData : public ItemData {
public:
    TemplateName modelObject;
};

// An attachment worn in one container of the body model (at most one piece per container).
class CustomEquipmentData : public ItemData {
public:
    int containerIndex = 0;
    TemplateName modelObject;
};

void ReadFields(FieldReader& r, ItemData& item);
void ReadFields(FieldReader& r, CharacterData& item);
void ReadFields(FieldReader& r, HeadData& item);
void ReadFields(FieldReader& r, CustomEquipmentData& item);

}  // namespace arena
