/*
 * Checks buying: which prices a product asks for, when a purchase is allowed, what it charges and
 * what it grants. The fixture writes products that differ in price rule, price table and contents,
 * then creates a manager whose save holds balances and purchased names. Most tests set balances,
 * buy through a callback and read the save back. The last test runs with no manager at all.
 */
#include "data/product_data.h"

#include <gtest/gtest.h>

#include "data/item_data.h"
#include "economy/economy_fixture.h"
#include "economy/in_game_package_data.h"
#include "platform/engine/log.h"

namespace arena {
namespace {

using nlohmann::json;

json Price(const char* id, int amount) {
    return {{"id", id}, {"amount", amount}};
}

// With option 1 the buyer pays every listed price together; with option 0 a single one of them is
// enough.
json Product(int option, json price, json prices = json::array(), bool once = false) {
    return {{"type", "InGameProductData"},
            {"pricesOption", option},
            {"price", std::move(price)},
            {"prices", std::move(prices)},
            {"canBuyOnlyOnce", once}};
}

// Records the outcome of a purchase. The callback holds a pointer to this object, so the object
// must outlive any call to it. The count shows whether a callback ran exactly once or not at all.
struct BuyResult {
    int calls = 0;
    bool success = false;
    std::string error;
    BuyCallback Callback() {
        return [this](bool ok, const std::string& e) {
            ++calls;
            success = ok;
            error = e;
        };
    }
};

class InGameProductDataTest : public test::EconomyTest {
protected:
    // Belongs to the derived class, so it is destroyed before the world held by the base fixture.
    std::unique_ptr<World::Scope> scope;

    void SetUp() override {
        content.Write("products/requisite.json",
                      Product(1, Price("gold", 100), {Price("gems", 5)}));
        content.Write("products/alternative.json",
                      Product(0, Price("gold", 100), {Price("gems", 5)}));
        // An empty price object has no currency id, so these two products end up with an empty
        // price table.
        content.Write("products/free_requisite.json", Product(1, json::object()));
        content.Write("products/free_alternative.json", Product(0, json::object()));
        content.Write("products/once.json", Product(0, Price("gold", 10), json::array(), true));
        content.Write(
            "products/messy.json",
            Product(0, Price("gold", 10), {Price("", 3), Price("gems", 2), Price("gold", 20)}));
        content.Write("products/expensive.json", Product(0, Price("gold", 1234)));
        content.Write("products/silver.json", Product(0, Price("silver", 5)));
        // Package A contains package B, which contains the item, so one purchase has to reach two
        // levels down.
        content.Write("products/package_a.json", {{"type", "InGamePackageData"},
                                                  {"price", Price("gold", 50)},
                                                  {"currencies", {Price("gold", 10)}},
                                                  {"items", {"package_b"}}});
        content.Write("products/package_b.json", {{"type", "InGamePackageData"},
                                                  {"currencies", {Price("gems", 3)}},
                                                  {"items", {"item_c"}}});
        content.Write("items/item_c.json",
                      {{"type", "HeadData"}, {"isLock", true}, {"price", Price("gold", 1)}});
        content.Write("products/loop.json", {{"type", "InGamePackageData"}, {"items", {"loop"}}});
        // Builds the world as well, so all content must be written above. The scope needs that
        // world and follows it.
        MakeManager();
        scope = std::make_unique<World::Scope>(*world);
    }

    void Balances(int gold, int gems) {
        Save().SetCurrency("gold", gold);
        Save().SetCurrency("gems", gems);
    }
    int Gold() { return Save().GetCurrency("gold"); }
    int Gems() { return Save().GetCurrency("gems"); }
    InGameProductData& P(const char* name) { return *Load<InGameProductData>(name); }
};

TEST_F(InGameProductDataTest, PriceTableOrderAndEmptyIds) {
    EXPECT_EQ(P("requisite").Prices(), (OrderedMap<std::string, int>{{"gold", 100}, {"gems", 5}}));
    // The empty id is left out; a repeated id takes the later amount in the earlier place.
    EXPECT_EQ(P("messy").Prices(), (OrderedMap<std::string, int>{{"gold", 20}, {"gems", 2}}));
    EXPECT_TRUE(P("free_requisite").Prices().empty());
}

TEST_F(InGameProductDataTest, RequisiteNeedsEveryPrice) {
    // Gold is enough but gems are one short. The refusal must leave the gold alone, so no price is
    // taken before all are known to be affordable.
    Balances(100, 4);
    EXPECT_FALSE(P("requisite").CanBuy());
    BuyResult refused;
    P("requisite").Buy(refused.Callback());
    EXPECT_EQ(refused.calls, 1);
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(refused.error, "Cannot buy item.");
    EXPECT_EQ(Gold(), 100);
    EXPECT_FALSE(P("requisite").IsBought());

    Balances(100, 5);
    EXPECT_TRUE(P("requisite").CanBuy());
    BuyResult bought;
    P("requisite").Buy(bought.Callback());
    EXPECT_TRUE(bought.success);
    EXPECT_EQ(bought.error, "");
    EXPECT_EQ(Gold(), 0);
    EXPECT_EQ(Gems(), 0);
    EXPECT_TRUE(P("requisite").IsBought());
}

TEST_F(InGameProductDataTest, AlternativeChargesTheFirstAffordablePrice) {
    struct Case {
        int gold, gems;
        bool canBuy;
        int goldAfter, gemsAfter;
    };
    // Prices are tried in table order, 100 gold and then 5 gems. With 50 gold and 9 gems the first
    // fails and the second leaves 4 gems; with 200 gold the gems are not touched. The last row is
    // one short in both.
    const Case cases[] = {
        {50, 9, true, 50, 4},    // only gems suffice
        {200, 9, true, 100, 9},  // the main price comes first
        {99, 4, false, 99, 4},
    };
    for (const Case& c : cases) {
        // Sets both balances afresh, so no row depends on what an earlier one spent.
        Balances(c.gold, c.gems);
        EXPECT_EQ(P("alternative").CanBuy(), c.canBuy) << c.gold << "/" << c.gems;
        BuyResult result;
        P("alternative").Buy(result.Callback());
        EXPECT_EQ(result.success, c.canBuy);
        EXPECT_EQ(Gold(), c.goldAfter);
        EXPECT_EQ(Gems(), c.gemsAfter);
    }
}

TEST_F(InGameProductDataTest, AlternativeWithOneCurrency) {
    auto& product = P("alternative");
    Balances(0, 4);
    EXPECT_FALSE(product.CanBuy("gems"));
    Balances(0, 5);
    EXPECT_TRUE(product.CanBuy("gems"));
    EXPECT_FALSE(product.CanBuy("gold"));
    EXPECT_FALSE(product.CanBuy("silver"));  // not priced in it
    BuyResult result;
    // Naming a currency rules out the others: the 5 gems would cover the price, but a purchase in
    // gold is still refused.
    product.Buy("gold", result.Callback());
    EXPECT_FALSE(result.success);
    product.Buy("gems", result.Callback());
    EXPECT_TRUE(result.success);
    EXPECT_EQ(Gems(), 0);
    EXPECT_EQ(Gold(), 0);
}

TEST_F(InGameProductDataTest, RequisiteWithOneCurrencyUsesTheWholeRule) {
    auto& product = P("requisite");
    Balances(100, 5);
    EXPECT_TRUE(product.CanBuy("silver"));  // the currency is ignored
    BuyResult result;
    // Asking to pay in gems still takes the 100 gold too, because this rule has no single-currency
    // purchase.
    product.Buy("gems", result.Callback());
    EXPECT_TRUE(result.success);
    EXPECT_EQ(Gold(), 0);
    EXPECT_EQ(Gems(), 0);
}

TEST_F(InGameProductDataTest, EmptyPriceTables) {
    // With nothing to pay, needing every price is met at once, while needing one affordable price
    // cannot be met because there is none to choose.
    Balances(0, 0);
    EXPECT_TRUE(P("free_requisite").CanBuy());
    EXPECT_FALSE(P("free_alternative").CanBuy());
    BuyResult result;
    P("free_requisite").Buy(nullptr);  // no callback is fine
    EXPECT_TRUE(P("free_requisite").IsBought());
    P("free_alternative").Buy(result.Callback());
    EXPECT_FALSE(result.success);
}

TEST_F(InGameProductDataTest, BuyOnlyOnce) {
    Balances(100, 0);
    BuyResult first, second;
    P("once").Buy(first.Callback());
    EXPECT_TRUE(first.success);
    // The 90 gold left would cover the price of 10, so the refusal comes from the product being
    // owned already.
    EXPECT_FALSE(P("once").CanBuy());
    EXPECT_FALSE(P("once").CanBuy("gold"));
    P("once").Buy(second.Callback());
    EXPECT_FALSE(second.success);
    EXPECT_EQ(second.error, "Cannot buy item.");
    EXPECT_EQ(Gold(), 90);
    // Products without the flag can be bought again.
    Balances(5000, 0);
    P("messy").Buy(nullptr);
    EXPECT_TRUE(P("messy").IsBought());
    EXPECT_TRUE(P("messy").CanBuy());
}

TEST_F(InGameProductDataTest, ItemsAreBoughtAtMostOnce) {
    auto* item = Load<HeadData>("item_c");
    // Cleared to show that ownership alone blocks a second purchase of an item. Nine gold remain
    // against a price of 1, so money is not the reason.
    item->canBuyOnlyOnce = false;  // items ignore the flag
    Balances(10, 0);
    EXPECT_FALSE(item->IsUnlock());
    BuyResult first, second;
    item->Buy(first.Callback());
    EXPECT_TRUE(first.success);
    EXPECT_TRUE(item->IsUnlock());
    EXPECT_FALSE(item->CanBuy());
    item->Buy("gold", second.Callback());
    EXPECT_FALSE(second.success);
    EXPECT_EQ(Gold(), 9);
}

TEST_F(InGameProductDataTest, PackagesGrantTheirContentsAndNestedPackagesTheirsToo) {
    Balances(50, 0);
    BuyResult result;
    P("package_a").Buy(result.Callback());
    EXPECT_TRUE(result.success);
    // Each package is recorded before its contents. The inner package and the item are granted
    // without charging their own prices, which is why the item's 1 gold does not show in the
    // balance below.
    EXPECT_EQ(Save().GetPurchasedItems().itemNames,
              (std::vector<std::string>{"package_a", "package_b", "item_c"}));
    EXPECT_EQ(Gold(), 10);  // paid 50, granted 10
    EXPECT_EQ(Gems(), 3);   // from the package inside
    EXPECT_TRUE(Load<HeadData>("item_c")->IsUnlock());
}

TEST_F(InGameProductDataTest, APackageInsideItselfIsGrantedOnce) {
    LogCapture log;
    // Grants directly, without a price check or charge. The package meets itself among its own
    // contents, and the grant has to stop there with a warning instead of recursing forever.
    P("loop").AddPurchasedItem();
    EXPECT_EQ(Save().GetPurchasedItems().itemNames, std::vector<std::string>{"loop"});
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "loop"));
}

TEST_F(InGameProductDataTest, PriceTexts) {
    // Without a currency id the text shows the main price.
    EXPECT_EQ(P("expensive").GetPriceText(), "1,234G");
    EXPECT_EQ(P("alternative").GetPriceText("gems"), "5\xF0\x9F\x92\x8E");
    // "N/A" covers three cases here: a currency the product is not priced in, a currency the
    // manager does not have, and a product with no price.
    EXPECT_EQ(P("alternative").GetPriceText("silver"), "N/A");
    EXPECT_EQ(P("silver").GetPriceText(), "N/A");
    EXPECT_EQ(P("free_alternative").GetPriceText(), "N/A");
}

TEST_F(InGameProductDataTest, OverridesReplaceBuying) {
    std::vector<std::string> calls;
    // The override replaces the whole purchase, including the affordability check, so it reports
    // success with zero balances.
    InGameProductData::OverrideBuyFunction() = [&](InGameProductData& p, BuyCallback cb) {
        calls.push_back("buy " + p.GetId());
        cb(true, "");
    };
    InGameProductData::OverrideBuyWithCurrencyIdFunction() =
        [&](InGameProductData& p, const std::string& id, BuyCallback) {
            // This override leaves its callback uncalled, so the count below stays at 1 from the
            // first purchase.
            calls.push_back(id + " " + p.GetId());
        };
    Balances(0, 0);
    BuyResult result;
    P("alternative").Buy(result.Callback());
    P("requisite").Buy("gems", result.Callback());
    EXPECT_EQ(calls, (std::vector<std::string>{"buy alternative", "gems requisite"}));
    EXPECT_EQ(result.calls, 1);
    // A success reported by an override records nothing by itself; granting the product is left to
    // the override.
    EXPECT_FALSE(P("alternative").IsBought());
}

TEST(InGameProductWithoutManagerTest, NothingCanBeBoughtOrOwned) {
    test::TestContent content;
    // With a manager this product can be bought for nothing, as the empty price table test shows,
    // so the refusal here is due to the missing manager.
    content.Write("products/free.json", Product(1, json::object()));
    auto world = test::MakeWorld(content.root());
    World::Scope scope(*world);
    auto* product = world->assets().Load<InGameProductData>("free");
    EXPECT_FALSE(product->CanBuy());
    BuyResult result;
    product->Buy(result.Callback());
    EXPECT_FALSE(result.success);
    EXPECT_FALSE(product->IsBought());
    product->AddPurchasedItem();  // does nothing
}

}  // namespace
}  // namespace arena
