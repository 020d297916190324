// The contract both stores follow, run over each of them.
#include <gtest/gtest.h>

#include "economy/economy_fixture.h"
#include "platform/engine/log.h"

namespace arena {
namespace {

// Each test body runs once per store type, so it may rely only on behaviour the two stores share.
// Members are reached through this-> because the base class depends on the template parameter.
template <class Store>
class MonetizationSaveContractTest : public test::EconomyTest {
protected:
    Store* store = nullptr;
    std::unique_ptr<World::Scope> scope;

    void SetUp() override {
        MakeManager([this](GameObject& object, MonetizationManager&) {
            // The store is placed while the manager is being set up, so Save finds it instead of
            // adding a plain one. The assertion below stops the test if another store were in use.
            store = &object.AddComponent<Store>();
            // Only the encrypted store has a salt member. A plain if would not compile for the
            // other type, as both branches would be instantiated.
            if constexpr (std::is_same_v<Store, AesPrefsMonetizationSave>)
                store->salt = test::kTestSalt;
        });
        scope = std::make_unique<World::Scope>(*world);
        ASSERT_EQ(MonetizationManager::Save(), store);
    }
};

using Stores = ::testing::Types<PrefsMonetizationSave, AesPrefsMonetizationSave>;
TYPED_TEST_SUITE(MonetizationSaveContractTest, Stores);

TYPED_TEST(MonetizationSaveContractTest, FreshDeviceReadsStartAmounts) {
    EXPECT_EQ(this->store->GetCurrency("gold"), 100);
    EXPECT_EQ(this->store->GetCurrency("gems"), 5);
    // Adding 0 to a balance that was never written succeeds and still gives the start amount, so
    // the sum begins at 100 and not at zero.
    EXPECT_TRUE(this->store->AddCurrency("gold", 0));
    EXPECT_EQ(this->store->GetCurrency("gold"), 100);
    EXPECT_TRUE(this->store->GetPurchasedItems().itemNames.empty());
}

TYPED_TEST(MonetizationSaveContractTest, UnknownCurrencyIsNeverWrittenAndReadsZero) {
    // SetCurrency drops an unknown name silently, while AddCurrency reports it with false. The
    // keys of both stores are checked, so the body need not know which store it runs on.
    this->store->SetCurrency("silver", 10);
    EXPECT_FALSE(this->store->AddCurrency("silver", 10));
    EXPECT_EQ(this->store->GetCurrency("silver"), 0);
    EXPECT_FALSE(PlayerPrefs::HasKey("SaveCurrency_silver"));
    EXPECT_FALSE(PlayerPrefs::HasKey("AesSaveCurrency_silver"));
}

TYPED_TEST(MonetizationSaveContractTest, AddCurrencyRefusesNegativeResults) {
    struct Case {
        int balance, amount;
        bool applied;
        int after;
    };
    // The rule is that a negative sum is refused and exactly 0 is accepted. Overflow falls under
    // the same rule: 2147483000 + 1000 wraps to -2147483296, so the balance stays as it was.
    const Case cases[] = {
        {100, -101, false, 100},
        {100, -100, true, 0},
        {100, 50, true, 150},
        {0, -1, false, 0},
        {2147483647, 0, true, 2147483647},
        {2147483647, 1, false, 2147483647},  // wraps negative
        {2147483000, 1000, false, 2147483000},
    };
    for (const Case& c : cases) {
        // Setting the balance first makes each row independent of the one before.
        this->store->SetCurrency("gold", c.balance);
        EXPECT_EQ(this->store->AddCurrency("gold", c.amount), c.applied)
            << c.balance << " + " << c.amount;
        EXPECT_EQ(this->store->GetCurrency("gold"), c.after) << c.balance << " + " << c.amount;
    }
}

TYPED_TEST(MonetizationSaveContractTest, OwnedItemsKeepOneEntryEach) {
    this->store->AddPurchasedItem("pistol");
    this->store->AddPurchasedItem("rifle");
    this->store->AddPurchasedItem("pistol");
    EXPECT_EQ(this->store->GetPurchasedItems().itemNames,
              (std::vector<std::string>{"pistol", "rifle"}));
    this->store->RemovePurchasedItem("pistol");
    // Removing a name that is not owned changes nothing and is no error.
    this->store->RemovePurchasedItem("nothing");
    EXPECT_EQ(this->store->GetPurchasedItems().itemNames, std::vector<std::string>{"rifle"});
    BaseMonetizationSave::PurchasedItems items;
    items.Add("a");
    items.Add("a");  // duplicates are allowed at this level
    // SetPurchasedItems stores the list exactly as given; only AddPurchasedItem checks for an
    // existing entry. RemovePurchasedItem takes out one occurrence, so a, a becomes a.
    this->store->SetPurchasedItems(items);
    EXPECT_EQ(this->store->GetPurchasedItems().itemNames, (std::vector<std::string>{"a", "a"}));
    EXPECT_TRUE(this->store->GetPurchasedItems().Contains("a"));
    this->store->RemovePurchasedItem("a");
    EXPECT_EQ(this->store->GetPurchasedItems().itemNames, std::vector<std::string>{"a"});
}

TYPED_TEST(MonetizationSaveContractTest, AddingAnOwnedItemStillRewritesTheList) {
    this->store->AddPurchasedItem("pistol");
    const bool plain = std::is_same_v<TypeParam, PrefsMonetizationSave>;
    const char* key = plain ? "SavePurchasedItems" : "AesSavePurchasedItems";
    // The plain text in another spelling; the encrypted one changes with every write anyway.
    if (plain) PlayerPrefs::SetString(key, R"({ "itemNames" : [ "pistol" ] })");
    std::string before = PlayerPrefs::GetString(key);
    this->store->AddPurchasedItem("pistol");
    // The names stay the same, so only the stored text can show that a write took place. For the
    // plain store the spaced spelling is replaced by the compact one.
    EXPECT_NE(PlayerPrefs::GetString(key), before);
    EXPECT_EQ(this->store->GetPurchasedItems().itemNames, std::vector<std::string>{"pistol"});
}

TYPED_TEST(MonetizationSaveContractTest, EachStoreReadsOnlyItsOwnKeys) {
    this->store->SetCurrency("gold", 7);
    this->store->AddPurchasedItem("pistol");
    World& world = *this->world;
    BaseMonetizationSave* other = nullptr;
    if constexpr (std::is_same_v<TypeParam, PrefsMonetizationSave>) {
        auto& aes = world.CreateGameObject("Other").AddComponent<AesPrefsMonetizationSave>();
        // Both kinds get the same salt, so a start amount of 100 instead of 7 can only come from
        // the separate keys.
        aes.salt = test::kTestSalt;
        other = &aes;
    } else {
        other = &world.CreateGameObject("Other").AddComponent<PrefsMonetizationSave>();
    }
    EXPECT_EQ(other->GetCurrency("gold"), 100);
    EXPECT_TRUE(other->GetPurchasedItems().itemNames.empty());
}

TYPED_TEST(MonetizationSaveContractTest, WritesAreSaved) {
    this->store->SetCurrency("gems", 9);
    EXPECT_EQ(this->store->GetCurrency("gems"), 9);
    // A second store of the same kind reads the same keys.
    auto& again = this->world->CreateGameObject("Again").template AddComponent<TypeParam>();
    // The second store can decrypt the first one's value only with the same salt.
    if constexpr (std::is_same_v<TypeParam, AesPrefsMonetizationSave>) again.salt = test::kTestSalt;
    EXPECT_EQ(again.GetCurrency("gems"), 9);
}

TEST(PurchasedItemsTest, JsonForm) {
    BaseMonetizationSave::PurchasedItems items;
    EXPECT_EQ(items.ToJson(), R"({"itemNames":[]})");
    items.Add("pistol");
    items.Add("Gold Pack");
    EXPECT_EQ(items.ToJson(), R"({"itemNames":["pistol","Gold Pack"]})");
    struct Case {
        const char* text;
        std::vector<std::string> names;
    };
    // Text that does not hold a list of strings gives an empty list and no exception. One wrong
    // element discards the whole list: a followed by 1 yields nothing, not just a.
    const Case cases[] = {
        {"{}", {}},
        {R"({"itemNames":["a","b"]})", {"a", "b"}},
        {R"({"itemNames":null})", {}},
        {R"({"itemNames":"a"})", {}},
        {R"({"itemNames":["a",1]})", {}},
        {"[1,2]", {}},
        {"not json", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BaseMonetizationSave::PurchasedItems::FromJson(c.text).itemNames, c.names)
            << c.text;
}

}  // namespace
}  // namespace arena
