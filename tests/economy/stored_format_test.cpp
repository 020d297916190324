// The stored bytes of both stores, and how the encrypted one treats values it cannot read.
#include <regex>

#include <gtest/gtest.h>

#include "economy/economy_fixture.h"
#include "economy/encryption_utility.h"
#include "platform/engine/log.h"

namespace arena {
namespace {

// No store is placed on the manager, so these tests run on the plain one that Save adds by itself.
class PlainStoreTest : public test::EconomyTest {
protected:
    void SetUp() override { MakeManager(); }
};

TEST_F(PlainStoreTest, StoresPlainValuesUnderItsKeys) {
    World::Scope scope(*world);
    BaseMonetizationSave& store = Save();
    EXPECT_NE(dynamic_cast<PrefsMonetizationSave*>(&store), nullptr);  // added when none is placed
    store.SetCurrency("gold", 1234);
    store.AddPurchasedItem("pistol");
    store.AddPurchasedItem("Gold Pack");
    // The raw keys and text are compared because they are the saved format: after a renamed key or
    // a changed layout, existing saves would no longer be found or read.
    EXPECT_EQ(PlayerPrefs::GetInt("SaveCurrency_gold"), 1234);
    EXPECT_EQ(PlayerPrefs::GetString("SavePurchasedItems"),
              R"({"itemNames":["pistol","Gold Pack"]})");
    // A list that does not parse reads as empty and raises no error to the caller.
    PlayerPrefs::SetString("SavePurchasedItems", "{broken");
    EXPECT_TRUE(store.GetPurchasedItems().itemNames.empty());
}

// The salt is set as soon as the store is added, since values written under one salt cannot be
// read back under another.
class AesStoreTest : public test::EconomyTest {
protected:
    AesPrefsMonetizationSave* store = nullptr;
    std::unique_ptr<World::Scope> scope;

    void SetUp() override {
        MakeManager([this](GameObject& object, MonetizationManager&) {
            store = &object.AddComponent<AesPrefsMonetizationSave>();
            store->salt = test::kTestSalt;
        });
        scope = std::make_unique<World::Scope>(*world);
    }
};

TEST_F(AesStoreTest, StoresBase64CipherTextAndTheIVText) {
    store->SetCurrency("gold", 250);
    std::string cipher = PlayerPrefs::GetString("AesSaveCurrency_gold");
    std::string iv = PlayerPrefs::GetString("AesSaveCurrencyIV_gold");
    // The IV is stored as readable text and its characters are used directly as bytes. The pattern
    // gives 8 + 1 + 4 + 1 + 2 = 16 of them, which is the AES block size.
    EXPECT_TRUE(std::regex_match(iv, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{2}"))) << iv;
    // The text 250 fits in one block of 16 bytes, and Base64 turns 16 bytes into 24 characters.
    EXPECT_EQ(cipher.size(), 24u);  // one block
    EXPECT_EQ(cipher, EncryptionUtility::AESEncrypt("250", test::kTestSalt, iv));
    EXPECT_EQ(store->GetCurrency("gold"), 250);

    store->AddPurchasedItem("pistol");
    std::string listCipher = PlayerPrefs::GetString("AesSavePurchasedItems");
    std::string listIV = PlayerPrefs::GetString("AesSavePurchasedItemsIV");
    // The list has an IV of its own under a separate key, so writing a balance does not affect it.
    EXPECT_EQ(EncryptionUtility::AESDecrypt(listCipher, test::kTestSalt, listIV),
              R"({"itemNames":["pistol"]})");
    EXPECT_FALSE(PlayerPrefs::HasKey("SaveCurrency_gold"));
}

TEST_F(AesStoreTest, SameBalanceTwiceGivesDifferentCipherTexts) {
    store->SetCurrency("gold", 500);
    std::string first = PlayerPrefs::GetString("AesSaveCurrency_gold");
    std::string firstIV = PlayerPrefs::GetString("AesSaveCurrencyIV_gold");
    store->SetCurrency("gold", 500);
    std::string second = PlayerPrefs::GetString("AesSaveCurrency_gold");
    // A new IV is made for each write, so equal balances cannot be recognised from the stored
    // text.
    EXPECT_NE(first, second);
    EXPECT_NE(firstIV, PlayerPrefs::GetString("AesSaveCurrencyIV_gold"));
    EXPECT_EQ(store->GetCurrency("gold"), 500);
    // The older text still decrypts with the IV saved alongside it, so a cipher text and its IV
    // must always be replaced together.
    EXPECT_EQ(EncryptionUtility::AESDecrypt(first, test::kTestSalt, firstIV), "500");
}

TEST_F(AesStoreTest, MissingIVReadsTheStartAmount) {
    store->SetCurrency("gold", 900);
    PlayerPrefs::DeleteKey("AesSaveCurrencyIV_gold");
    // A cipher text without its IV counts as if no balance had been saved, so the result is the
    // start amount and neither 900 nor 0.
    EXPECT_EQ(store->GetCurrency("gold"), 100);
}

TEST_F(AesStoreTest, UnreadableValuesReadAsAbsentWithOneWarningNamingTheKey) {
    store->SetCurrency("gold", 900);
    std::string cipher = PlayerPrefs::GetString("AesSaveCurrency_gold");
    struct Case {
        const char* name;
        std::string cipher, iv;
    };
    // Each row breaks one condition: the alphabet, the block length or the IV length. Twelve
    // Base64 characters decode to 9 bytes, which is no multiple of 16, and the IV 0123 has 4 bytes
    // where 16 are needed.
    const Case cases[] = {
        {"NotBase64", "%%%not-base64%%%", "0123456789abcdef"},
        {"NotWholeBlocks", cipher.substr(0, 12), PlayerPrefs::GetString("AesSaveCurrencyIV_gold")},
        {"IVOfTheWrongLength", cipher, "0123"},
    };
    for (const Case& c : cases) {
        PlayerPrefs::SetString("AesSaveCurrency_gold", c.cipher);
        PlayerPrefs::SetString("AesSaveCurrencyIV_gold", c.iv);
        // A new capture for each row keeps the count of exactly one warning per read meaningful.
        LogCapture log;
        EXPECT_EQ(store->GetCurrency("gold"), 100) << c.name;
        EXPECT_EQ(log.Count("AesSaveCurrency_gold"), 1u) << c.name;
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "AesSaveCurrency_gold")) << c.name;
    }
    PlayerPrefs::SetString("AesSavePurchasedItems", "%%%");
    PlayerPrefs::SetString("AesSavePurchasedItemsIV", "0123456789abcdef");
    LogCapture log;
    EXPECT_TRUE(store->GetPurchasedItems().itemNames.empty());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "AesSavePurchasedItems"));
}

TEST_F(AesStoreTest, TamperedCipherTextThatDecryptsToNoNumberReadsZero) {
    store->SetCurrency("gold", 900);
    std::string cipher = PlayerPrefs::GetString("AesSaveCurrency_gold");
    // One changed character alters a block that decryption then scrambles as a whole. The steps
    // still succeed but no number comes out, so the balance is 0; the start amount is for values
    // that cannot be decrypted at all.
    cipher[3] = cipher[3] == 'A' ? 'B' : 'A';  // still Base64 of one block
    PlayerPrefs::SetString("AesSaveCurrency_gold", cipher);
    EXPECT_EQ(store->GetCurrency("gold"), 0);
    // A tampered list does not parse and reads as empty.
    store->AddPurchasedItem("pistol");
    std::string list = PlayerPrefs::GetString("AesSavePurchasedItems");
    // Changing the first character damages the opening of the JSON text, which is enough to make
    // the parse fail.
    list[0] = list[0] == 'A' ? 'B' : 'A';
    PlayerPrefs::SetString("AesSavePurchasedItems", list);
    LogCapture log;
    EXPECT_TRUE(store->GetPurchasedItems().itemNames.empty());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "AesSavePurchasedItems"));
}

TEST_F(AesStoreTest, SaltOfTheWrongLengthNeverCrashesAndIsNeverLogged) {
    store->SetCurrency("gold", 900);
    const std::string badSalt = "secret-salt-of-the-wrong-size";
    // This text has 29 characters, which is no AES key length, so neither reading nor writing can
    // work from here on.
    store->salt = badSalt;
    LogCapture log;
    EXPECT_EQ(store->GetCurrency("gold"), 100);
    store->SetCurrency("gems", 40);
    // The 40 written above does not come back; gems still read their start amount of 5. Adding
    // -1000 to that would give -995 and is refused as usual.
    EXPECT_EQ(store->GetCurrency("gems"), 5);
    EXPECT_FALSE(store->AddCurrency("gems", -1000));
    store->AddPurchasedItem("pistol");
    EXPECT_TRUE(store->GetPurchasedItems().itemNames.empty());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "AesSaveCurrency_gold"));
    // Every captured message is searched for both salts, because a warning that quoted one would
    // put the encryption key in the log.
    for (const auto& entry : log.Entries()) {
        EXPECT_EQ(entry.message.find(badSalt), std::string::npos) << entry.message;
        EXPECT_EQ(entry.message.find(test::kTestSalt), std::string::npos) << entry.message;
    }
}

}  // namespace
}  // namespace arena
