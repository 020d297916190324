/*
 * Checks how the indexes held by a bot turn into identifiers for a head, a body and weapons. The
 * fixture writes four weapons and four locked heads as test content, builds a world over them and
 * steps it once, so the GameInstance tables are filled before a test reads them. Each test then
 * opens a world scope and compares the picks with hashes of the asset names. The last test does
 * the same in a world that has no catalogue.
 */
#include "data/bot_data.h"

#include <set>

#include <gtest/gtest.h>

#include "data/game_instance.h"
#include "data/monetization_utils.h"
#include "data/test_content.h"

namespace arena {
namespace {

using nlohmann::json;

class BotDataTest : public ::testing::Test {
protected:
    test::TestContent content;
    std::unique_ptr<World> world;

    void SetUp() override {
        const std::pair<const char*, int> weapons[] = {
            {"pistol", 0}, {"rifle", 1}, {"shotgun", 1}, {"knife", 2}};
        for (auto [name, slot] : weapons)
            content.Write(std::string("items/weapons/") + name + ".json",
                          {{"type", "WeaponData"},
                           {"equipPosition", slot},
                           {"attackAnimations", json::array({{{"actionId", 0}}})}});
        for (const char* head : {"h0", "h1", "h2", "h3"})
            content.Write(std::string("items/heads/") + head + ".json",
                          {{"type", "HeadData"}, {"isLock", true}});
        world = test::MakeWorld(content.root(), 99);
        World::Scope scope(*world);
        auto& gi = world->CreateGameObject("GameInstance").AddComponent<GameInstance>();
        for (const char* n : {"pistol", "rifle", "shotgun", "knife"})
            gi.weapons.push_back(world->assets().Load<WeaponData>(n));
        for (const char* n : {"h0", "h1", "h2", "h3"})
            gi.heads.push_back(world->assets().Load<HeadData>(n));
        world->Step(0.02f);
    }

    static int Id(const char* name) { return MonetizationUtils::MakeHashId(name); }
};

TEST_F(BotDataTest, IndexesCountInTheFullTablesLockedOrNot) {
    World::Scope scope(*world);
    EXPECT_TRUE(GameInstance::AvailableHeads().empty());
    BotData bot{"Bot", 2, 0, {}};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(bot.GetSelectHead(), Id("h2"));
    // No bodies in the catalogue.
    EXPECT_EQ(bot.GetSelectCharacter(), 0);
}

TEST_F(BotDataTest, IndexOutsideTheTablePicksAtRandomEachTime) {
    World::Scope scope(*world);
    // Four heads make 0 to 3 the valid indexes, so 4 is the first one past the end.
    for (int index : {-1, 4, 100}) {
        BotData bot{"Bot", index, 0, {}};
        std::set<int> seen;
        // The same bot is asked 200 times: a pick made once and remembered would leave a single
        // identifier in the set.
        for (int i = 0; i < 200; ++i)
            seen.insert(bot.GetSelectHead());
        EXPECT_EQ(seen, (std::set<int>{Id("h0"), Id("h1"), Id("h2"), Id("h3")})) << index;
    }
}

TEST_F(BotDataTest, OneWeaponPerSlotInFirstFilledOrder) {
    World::Scope scope(*world);
    // rifle and shotgun share slot 1: the later one stays, in the place slot 1 was first added.
    BotData bot{"Bot", 0, 0, {1, 0, 2, 3}};
    // Index 1 puts rifle in slot 1, index 0 adds pistol, index 2 replaces rifle with shotgun in
    // its place, and index 3 adds knife.
    EXPECT_EQ(bot.GetSelectWeapons(), (std::vector<int>{Id("shotgun"), Id("pistol"), Id("knife")}));
    EXPECT_EQ(bot.GetSelectWeapon(3)->name(), "knife");
    // Both indexes are outside the table, so no exact list can be expected here.
    BotData random{"Bot", 0, 0, {-1, 9}};
    EXPECT_FALSE(random.GetSelectWeapons().empty());
}

TEST(BotDataEmptyTest, NoWeaponsGiveNone) {
    auto world = test::MakeWorld();
    World::Scope scope(*world);
    BotData bot{"Bot", 0, 0, {0, 1}};
    EXPECT_EQ(bot.GetSelectWeapon(0), nullptr);
    EXPECT_TRUE(bot.GetSelectWeapons().empty());
    EXPECT_EQ(bot.GetSelectHead(), 0);
}

}  // namespace
}  // namespace arena
