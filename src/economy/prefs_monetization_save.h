// The two stores of balances and owned products in the preference store: plain values, or
// every value AES-encrypted with the configured salt. Both follow one contract (see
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

// "AesSaveCurrency_" + id and "AesSaveCurrencyIV_" + id, "AesSavePurchasedItems" and
// "AesSavePurchasedItemsIV": Base64 AES-CBC cipher text (zero padding, key = UTF-8 bytes of
// salt) and the IV text it was made with, new for every write. A stored value that cannot be
// read (not Base64, not whole blocks, a bad IV or a salt that is not 16, 24 or 32 bytes) reads
// as absent with one warning naming the key; the salt itself is never logged.
class AesPrefsMonetizationSave : public StoredMonetizationSave {
public:
    static constexpr const char* KeyCurrencyPrefix = "AesSaveCurrency_";
    static constexpr const char* KeyCurrencyIVPrefix = "AesSaveCurrencyIV_";
    static constexpr const char* KeyPurchasedItems = "AesSavePurchasedItems";
    static constexpr const char* KeyPurchasedItemsIV = "AesSavePurchasedItemsIV";

    std::string salt;  // from a content setting; never logged

    int GetCurrency(const std::string& name) override;
    void SetCurrency(const std::string& name, int amount) override;
    PurchasedItems GetPurchasedItems() override;
    void SetPurchasedItems(const PurchasedItems& purchasedItems) override;

private:
    bool Store(const std::string& key, const std::string& ivKey, const std::string& plainText);
};

}  // namespace arena
