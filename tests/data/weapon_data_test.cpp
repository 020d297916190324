/*
 * Checks a weapon's attack animations and how weapons load from JSON content. SetupAnimations
 * turns the authored list into a table keyed by action id, and the tests call it before looking up
 * or picking an animation. The loading test writes its files first, then builds a world over them
 * and asks for each weapon by name.
 */
#include "data/weapon_data.h"

#include <map>

#include <gtest/gtest.h>

#include "data/test_content.h"
#include "platform/engine/log.h"

namespace arena {
namespace {

using nlohmann::json;

TEST(WeaponDataTest, SetupAnimationsIndexesByActionIdAndLaterEntriesReplace) {
    WeaponData weapon;
    // Action 1 appears twice, so the table has two keys and its entry for 1 takes the last
    // duration, 0.9.
    weapon.attackAnimations = {{1, 0.5f, 0.1f}, {2, 0.7f, 0.2f}, {1, 0.9f, 0.3f}};
    weapon.SetupAnimations();
    ASSERT_EQ(weapon.AttackAnimations.Keys(), (std::vector<int>{1, 2}));
    EXPECT_FLOAT_EQ(weapon.AttackAnimations.Find(1)->animationDuration, 0.9f);
}

TEST(WeaponDataTest, RandomAttackAnimationIsUniform) {
    // The fixed seed makes the picks repeatable from run to run.
    auto world = test::MakeWorld({}, 1234);
    World::Scope scope(*world);
    WeaponData weapon;
    weapon.attackAnimations = {{10}, {20}, {30}};
    weapon.SetupAnimations();
    std::map<int, int> picks;
    const int rounds = 3000;
    for (int i = 0; i < rounds; ++i)
        ++picks[weapon.GetRandomAttackAnimation().actionId];
    // Checked first because the loop below would not notice an id that was never picked.
    ASSERT_EQ(picks.size(), 3u);
    // Each id should come up about 1000 times, and 150 either way is allowed.
    for (auto [id, count] : picks)
        EXPECT_NEAR(count, rounds / 3, rounds * 0.05) << id;
}

TEST(WeaponDataTest, LoadsFromContentAndNeedsAnAttackAnimation) {
    test::TestContent content;
    content.Write(
        "items/weapons/rifle.json",
        {{"type", "WeaponData"},
         {"title", "Rifle"},
         {"equipPosition", 1},
         {"isLock", true},
         {"price", {{"id", "gold"}, {"amount", 300}}},
         {"stats", {{"addMoveSpeed", -1}}},
         {"attackAnimations", {{{"actionId", 3}, {"animationDuration", 0.4}, {"speed", 1.5}}}},
         {"attackFx", {"rifle_shot"}},
         {"maxAmmo", 30},
         {"spread", 1}});
    content.Write("items/weapons/broken.json", {{"type", "WeaponData"}, {"equipPosition", 0}});
    content.Write(
        "items/weapons/typo.json",
        {{"type", "WeaponData"}, {"maxAmo", 3}, {"attackAnimations", {{{"actionId", 0}}}}});
    auto world = test::MakeWorld(content.root());
    WeaponData* rifle = world->assets().Load<WeaponData>("rifle");
    ASSERT_NE(rifle, nullptr);
    EXPECT_EQ(rifle->GetId(), "rifle");
    EXPECT_EQ(rifle->equipPosition, 1);
    EXPECT_TRUE(rifle->isLock);
    // The file does not set this flag, so true is what a weapon has by default.
    EXPECT_TRUE(rifle->canBuyOnlyOnce);
    EXPECT_EQ(rifle->stats.addMoveSpeed, -1);
    EXPECT_FLOAT_EQ(rifle->attackAnimations.at(0).speed, 1.5f);
    EXPECT_EQ(rifle->attackFx, (std::vector<std::string>{"rifle_shot"}));

    // The capture starts after the world is built, so the errors it sees come from the Load calls
    // below. A missing attack animation and an unknown field each refuse the whole asset, and the
    // message names the field.
    LogCapture log;
    EXPECT_EQ(world->assets().Load<WeaponData>("broken"), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "attackAnimations"));
    EXPECT_EQ(world->assets().Load<WeaponData>("typo"), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "maxAmo"));
}

}  // namespace
}  // namespace arena
