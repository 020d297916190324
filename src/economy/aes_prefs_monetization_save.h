// The store of balances and owned products that keeps every value AES-encrypted in the
// preference store.
#pragma once

#include <map>
#include <string>

#include "economy/prefs_monetization_save.h"

namespace arena {

// "AesSaveCurrency_" + id and "AesSaveCurrencyIV_" + id, "AesSavePurchasedItems" and
// "AesSavePurchasedItemsIV": Base64 AES-CBC cipher text (zero padding, key = UTF-8 bytes of
// salt) and the IV text it was made with, new for every write. A stored value that cannot be
// read (not Base64, not whole blocks, a bad IV or a salt that is not 16, 24 or 32 bytes) reads
// as absent with one warning naming the key (once for each stored value, not on every read); the
// salt itself is never logged.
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
    // Warns about a key's stored value the first time only: balances are read again every time
    // they are shown, and the value stays as bad until it is written anew.
    void WarnOnce(const std::string& key, const std::string& storedValue,
                  const std::string& message);

    std::map<std::string, std::string> warned_;  // key -> the stored value warned about
};

}  // namespace arena
