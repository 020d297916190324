/*
 * Grants a bought package: it records the package, credits its currencies, then lets each
 * contained product grant itself, which recurses through nested packages.
 */
#include "economy/in_game_package_data.h"

#include "data/monetization_state.h"
#include "platform/engine/log.h"

namespace arena {

void InGamePackageData::AddPurchasedItem() {
    if (granting_) {
        Debug::LogWarning("[InGamePackageData] " + GetId() +
                          " contains itself; its contents are granted once");
        return;
    }
    // Set only while this call runs, so it stops loops but not repeats: a package reached through
    // two sibling packages is granted twice.
    granting_ = true;
    InGameProductData::AddPurchasedItem();
    if (BaseMonetizationSave* save = MonetizationState::CurrentSave()) {
        for (const auto& currency : currencies)
            save->AddCurrency(currency.id, currency.amount);
    }
    for (InGameProductData* item : items) {
        if (item) item->AddPurchasedItem();
    }
    granting_ = false;
}

void ReadFields(FieldReader& r, InGamePackageData& package) {
    ReadFields(r, static_cast<InGameProductData&>(package));
    r("currencies", package.currencies)("items", package.items);
}

}  // namespace arena
