/*
 * Keeps balances and owned items in the preference store as pairs of cipher text and IV, both
 * needed to read a value back. Writes go through Store, which encrypts with salt and a fresh IV;
 * reads decrypt with the same salt, so it must be set before the first of either. Decrypted text
 * is checked before use, and values that fail give a fallback and a warning through WarnOnce.
 */
#include "economy/aes_prefs_monetization_save.h"

#include <charconv>
#include <optional>

#include <nlohmann/json.hpp>

#include "economy/encryption_utility.h"
#include "platform/engine/log.h"
#include "platform/prefs/preference_store.h"

namespace arena {

namespace {

// Decimal integer with an optional '-' sign and nothing else, within 32 bits.
std::optional<int> ParseBalance(std::string_view text) {
    int value = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so the end check is what rejects
    // "12abc"; "2147483648" fails with a range error instead.
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

}  // namespace

// ---- encrypted ---------------------------------------------------------------------------------

int AesPrefsMonetizationSave::GetCurrency(const std::string& name) {
    const InGameCurrencySetting* currency = FindCurrency(name);
    if (!currency) return 0;
    const std::string key = KeyCurrencyPrefix + name;
    std::string cipher = PlayerPrefs::GetString(key, "");
    std::string iv = PlayerPrefs::GetString(KeyCurrencyIVPrefix + name, "");
    // Either half missing counts as never saved. A balance of 0 is not mistaken for this, because
    // it is stored as the encrypted text "0".
    if (cipher.empty() || iv.empty()) return currency->startAmount;
    std::string plain;
    try {
        plain = EncryptionUtility::AESDecrypt(cipher, salt, iv);
    } catch (const std::exception& e) {
        WarnOnce(key, cipher + "\n" + iv,
                 "[AesPrefsMonetizationSave] " + key + " cannot be read (" + e.what() +
                     "); using the start amount");
        return currency->startAmount;
    }
    // A wrong salt of valid length can decrypt without an error and give noise. That case reads as
    // 0, unlike the failed decryption above, which gives the start amount.
    std::optional<int> balance = ParseBalance(plain);
    if (!balance) {
        WarnOnce(key, cipher + "\n" + iv,
                 "[AesPrefsMonetizationSave] " + key + " does not hold a number; reading 0");
        return 0;
    }
    return *balance;
}

void AesPrefsMonetizationSave::SetCurrency(const std::string& name, int amount) {
    if (!FindCurrency(name)) return;
    Store(KeyCurrencyPrefix + name, KeyCurrencyIVPrefix + name, std::to_string(amount));
}

BaseMonetizationSave::PurchasedItems AesPrefsMonetizationSave::GetPurchasedItems() {
    std::string cipher = PlayerPrefs::GetString(KeyPurchasedItems, "");
    std::string iv = PlayerPrefs::GetString(KeyPurchasedItemsIV, "");
    // Stands for an absent entry, so a player who owns nothing passes the syntax check below
    // without a warning.
    std::string json = "{}";
    if (!cipher.empty() && !iv.empty()) {
        try {
            json = EncryptionUtility::AESDecrypt(cipher, salt, iv);
        } catch (const std::exception& e) {
            WarnOnce(KeyPurchasedItems, cipher + "\n" + iv,
                     std::string("[AesPrefsMonetizationSave] ") + KeyPurchasedItems +
                         " cannot be read (" + e.what() + "); no items are owned");
            return PurchasedItems{};
        }
    }
    // Tampered cipher text decrypts to noise: say so instead of printing it.
    if (!nlohmann::json::accept(json)) {
        WarnOnce(KeyPurchasedItems, cipher + "\n" + iv,
                 std::string("[AesPrefsMonetizationSave] ") + KeyPurchasedItems +
                     " does not hold a list; no items are owned");
        return PurchasedItems{};
    }
    Debug::LogDebug("[AesPrefsMonetizationSave] purchased items " + json);
    return PurchasedItems::FromJson(json);
}

void AesPrefsMonetizationSave::SetPurchasedItems(const PurchasedItems& purchasedItems) {
    std::string json = purchasedItems.ToJson();
    Debug::LogDebug("[AesPrefsMonetizationSave] saving purchased items " + json);
    Store(KeyPurchasedItems, KeyPurchasedItemsIV, json);
}

bool AesPrefsMonetizationSave::Store(const std::string& key, const std::string& ivKey,
                                     const std::string& plainText) {
    std::string iv = EncryptionUtility::GenerateIV();
    std::string cipher;
    try {
        // Encryption comes before any write, so a failure leaves the previous cipher text and IV
        // in place as a matching pair.
        cipher = EncryptionUtility::AESEncrypt(plainText, salt, iv);
    } catch (const std::exception& e) {
        WarnOnce(key, "(not saved) " + plainText,
                 "[AesPrefsMonetizationSave] " + key + " is not saved (" + e.what() + ")");
        return false;
    }
    // The two entries belong together: the new cipher text does not decrypt correctly with the
    // previous IV.
    PlayerPrefs::SetString(key, cipher);
    PlayerPrefs::SetString(ivKey, iv);
    PlayerPrefs::Save();
    return true;
}

void AesPrefsMonetizationSave::WarnOnce(const std::string& key, const std::string& storedValue,
                                        const std::string& message) {
    // try_emplace leaves an existing entry alone, so the old value can still be compared. Only the
    // latest value per key is remembered: bad values A, B, then A again warn three times.
    auto [it, isNew] = warned_.try_emplace(key, storedValue);
    if (!isNew && it->second == storedValue) return;
    it->second = storedValue;
    Debug::LogWarning(message);
}

}  // namespace arena
