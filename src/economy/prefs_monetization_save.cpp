/*
 * Keeps balances and owned products in PlayerPrefs. The shared base builds its changes from the
 * virtual getters and setters, so each operation reads the stored value, changes it and writes it
 * back through the concrete store. Currencies must be configured in the current World: an unknown
 * one reads as 0 and cannot be changed.
 */
#include "economy/prefs_monetization_save.h"

#include <cstdint>

#include "data/monetization_state.h"
#include "platform/engine/log.h"
#include "platform/prefs/preference_store.h"

namespace arena {

// ---- shared ------------------------------------------------------------------------------------

const InGameCurrencySetting* StoredMonetizationSave::FindCurrency(const std::string& name) {
    return MonetizationState::Current().currencies.Find(name);
}

// The sum goes through uint32_t because signed overflow is undefined in C++. 2147483647 + 1
// becomes -2147483648, and 50 + -80 becomes -30; both are refused and the stored balance is left
// alone.
bool StoredMonetizationSave::AddCurrency(const std::string& name, int amount) {
    if (!FindCurrency(name)) return false;
    // Two's-complement wrap-around: a sum past the top reads negative and is refused.
    int result =
        static_cast<int>(static_cast<uint32_t>(GetCurrency(name)) + static_cast<uint32_t>(amount));
    if (result < 0) return false;
    SetCurrency(name, result);
    return true;
}

void StoredMonetizationSave::AddPurchasedItem(const std::string& itemName) {
    PurchasedItems items = GetPurchasedItems();
    if (!items.Contains(itemName)) items.Add(itemName);
    SetPurchasedItems(items);
}

void StoredMonetizationSave::RemovePurchasedItem(const std::string& itemName) {
    PurchasedItems items = GetPurchasedItems();
    items.Remove(itemName);
    SetPurchasedItems(items);
}

// ---- plain -------------------------------------------------------------------------------------

int PrefsMonetizationSave::GetCurrency(const std::string& name) {
    const InGameCurrencySetting* currency = FindCurrency(name);
    if (!currency) return 0;
    // The start amount stands in until a balance is first written: with a start amount of 100 and
    // nothing stored, adding 20 stores 120.
    return PlayerPrefs::GetInt(KeyCurrencyPrefix + name, currency->startAmount);
}

void PrefsMonetizationSave::SetCurrency(const std::string& name, int amount) {
    if (!FindCurrency(name)) return;
    PlayerPrefs::SetInt(KeyCurrencyPrefix + name, amount);
    PlayerPrefs::Save();
}

BaseMonetizationSave::PurchasedItems PrefsMonetizationSave::GetPurchasedItems() {
    // The default is an empty JSON object, so the parser gets valid JSON before anything has been
    // bought.
    std::string json = PlayerPrefs::GetString(KeyPurchasedItems, "{}");
    Debug::LogDebug("[PrefsMonetizationSave] purchased items " + json);
    return PurchasedItems::FromJson(json);
}

void PrefsMonetizationSave::SetPurchasedItems(const PurchasedItems& purchasedItems) {
    std::string json = purchasedItems.ToJson();
    Debug::LogDebug("[PrefsMonetizationSave] saving purchased items " + json);
    PlayerPrefs::SetString(KeyPurchasedItems, json);
    PlayerPrefs::Save();
}

}  // namespace arena
