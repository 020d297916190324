/*
 * Checks the JSON listing of items, currencies and packages, with and without a running game
 * setup. The fixture writes the content and builds a world with no manager, so the first test sees
 * only what the files define. The second adds a manager and a GameInstance, whose lists then
 * decide which items appear and which are reported as left out.
 */
#include "economy/catalogue_json.h"

#include <sstream>

#include <gtest/gtest.h>

#include "data/game_instance.h"
#include "data/monetization_utils.h"
#include "economy/economy_fixture.h"

namespace arena {
namespace {

using nlohmann::json;

class CatalogueJsonTest : public test::EconomyTest {
protected:
    void SetUp() override {
        content.Write("currencies/gold.json", {{"type", "InGameCurrencySetting"},
                                               {"id", "gold"},
                                               {"name", "Gold"},
                                               {"symbol", "G"},
                                               {"startAmount", 10}});
        content.Write("items/weapons/rifle.json", {{"type", "WeaponData"},
                                                   {"category", "guns"},
                                                   {"isLock", true},
                                                   {"equipPosition", 1},
                                                   {"price", {{"id", "gold"}, {"amount", 1500}}},
                                                   {"prices", {{{"id", "gems"}, {"amount", 3}}}},
                                                   {"stats", {{"addMaxHp", 5}}},
                                                   {"attackAnimations", {{{"actionId", 0}}}}});
        content.Write("items/heads/cap.json", {{"type", "HeadData"}});
        content.Write("products/pack.json", {{"type", "InGamePackageData"}, {"items", {"rifle"}}});
        // Comes last because the world is created over the files written so far.
        MakeWorld();
    }
};

TEST_F(CatalogueJsonTest, ListsItemsWithoutACatalogueFromContent) {
    std::ostringstream out;
    PrintCatalogueJson(*world, out);
    json j = json::parse(out.str());
    ASSERT_EQ(j["items"].size(), 2u);
    // Picks the rifle by name, so the test does not depend on the order of items listed from
    // content.
    json rifle = j["items"][1]["name"] == "rifle" ? j["items"][1] : j["items"][0];
    EXPECT_EQ(rifle["kind"], "WeaponData");
    EXPECT_EQ(rifle["id"], MonetizationUtils::MakeHashId("rifle"));
    EXPECT_EQ(rifle["category"], "guns");
    EXPECT_EQ(rifle["locked"], true);
    EXPECT_EQ(rifle["equipPosition"], 1);
    EXPECT_EQ(rifle["stats"]["addMaxHp"], 5);
    // The amount gets a thousands separator and then the currency's symbol, so 1500 gold reads
    // "1,500G".
    EXPECT_EQ(rifle["priceText"], "1,500G");
    EXPECT_EQ(rifle["priceTexts"]["gems"], "N/A");  // gems is not configured here
    EXPECT_EQ(j["currencies"][0]["id"], "gold");
    EXPECT_EQ(j["packages"][0]["items"], json::array({"rifle"}));
}

TEST_F(CatalogueJsonTest, UsesTheCatalogueOrderAndNamesWhatItLeavesOut) {
    // The manager configures gold and gems, so the gem price that was "N/A" from content alone now
    // has a symbol to show.
    MakeManager();
    World::Scope scope(*world);
    auto& gi = world->CreateGameObject("GameInstance").AddComponent<GameInstance>();
    // Only the rifle is put in the catalogue, so the cap, which exists in content, has to turn up
    // under notInCatalogue.
    gi.weapons = {Load<WeaponData>("rifle")};
    json j = CatalogueJson(*world);
    ASSERT_EQ(j["items"].size(), 1u);
    EXPECT_EQ(j["items"][0]["priceTexts"]["gems"], "3\xF0\x9F\x92\x8E");
    EXPECT_EQ(j["notInCatalogue"], json::array({"cap"}));
    EXPECT_EQ(j["currencies"].size(), 2u);  // the manager's
}

}  // namespace
}  // namespace arena
