// The plain store of balances and owned products in the preference store, and what it shares
// with the encrypted one (aes_prefs_monetization_save.h). Both follow one contract (see
// BaseMonetizationSave) and read only their own keys.
#pragma once

#include <string>

#include "data/in_game_currency.h"
#include "data/monetization_save.h"

namespace arena {

// What both stores share: the currency checks, the 32-bit balance arithmetic and the
// read-modify-write of the owned list.
class StoredMonetizationSave : public BaseMonetizationSave {
public:
    bool AddCurrency(const std::string& name, int amount) override;
    void AddPurchasedItem(const std::string& itemName) override;
    void RemovePurchasedItem(const std::string& itemName) override;

protected:
    // The configured currency of that id in the current world, or null.
    static const InGameCurrencySetting* FindCurrency(const std::string& name);
};

// "SaveCurrency_" + id (int) and "SavePurchasedItems" (JSON text).
class PrefsMonetizationSave : public StoredMonetizationSave {
public:
    static constexpr const char* KeyCurrencyPrefix = "SaveCurrency_";
    static constexpr const char* KeyPurchasedItems = "SavePurchasedItems";

    int GetCurrency(const std::string& name) override;
    void SetCurrency(const std::string& name, int amount) override;
    PurchasedItems GetPurchasedItems() override;
    void SetPurchasedItems(const PurchasedItems& purchasedItems) override;
};

}  // namespace arena
