/*
 * Plays offline matches in which a player and a bot stand on power-ups, then reads back hit
 * points, armour, saved gold and match stats. Characters and items are placed by hand around a
 * quiet corner, and nothing takes effect until the world is stepped, so each check follows a Step.
 */
#include <gtest/gtest.h>

#include "character/mesh_renderer.h"
#include "economy/monetization_manager.h"
#include "world_fixture.h"

namespace arena::testing {
namespace {

class PowerUpTest : public WorldFixture {};

TEST_F(PowerUpTest, TwoCharactersTouchingInOneStepBoostOnlyOneAndItIsReplacedASecondLater) {
    World& w = StartOffline();
    CharacterEntity* player = LocalCharacter(w);
    BotEntity* bot = AddBot(w, kQuiet + Vector3(0, 0, 6), {"pistol"}, "Rival");
    Place(w, player, kQuiet + Vector3(0, 0, -6));
    Step();
    In(w, [&] {
        // Equal starting values let the later sum check hold whoever wins: one ends at 90 and the
        // other stays at 50, 140 together. Two boosts would give 180.
        player->SetHp(50);
        bot->SetHp(50);
    });
    Ref<PowerUpEntity> powerUp(
        SpawnItem<PowerUpEntity>(w, "powerup_health", kQuiet + Vector3(0, 0.5f, 0)));
    ASSERT_TRUE(powerUp);
    Step();
    // Both arrive within the same physics step.
    Place(w, player, kQuiet + Vector3(-0.3f, 0, 0));
    Place(w, bot, kQuiet + Vector3(0.3f, 0, 0));
    Step(2);
    EXPECT_TRUE(powerUp->IsTaken());
    EXPECT_EQ(player->hp() + bot->hp(), 50 + 90) << "40 hit points went to one of them";

    // Hidden, then gone after a second, and a new one of the same template is placed.
    ASSERT_TRUE(powerUp);
    auto renderers =
        In(w, [&] { return powerUp->gameObject().GetComponentsInChildren<Renderer>(); });
    ASSERT_FALSE(renderers.empty());
    for (Renderer* r : renderers)
        EXPECT_FALSE(r->enabled());
    // The division gives the delay in whole frames, rounded down; the three extra steps cover that
    // rounding and leave time for the replacement to appear.
    Step(static_cast<int>(PowerUpEntity::DestroyDelay / kFrame) + 3);
    EXPECT_FALSE(powerUp);
    auto all = In(w, [&] { return w.FindObjectsOfType<PowerUpEntity>(); });
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->prefabName(), "powerup_health");
    EXPECT_FALSE(all[0]->IsTaken());
}

TEST_F(PowerUpTest, BoostsUseTheTakersRatesAndCurrencyGoesOnlyToAPlayersSave) {
    World& w = StartOffline();
    CharacterEntity* player = LocalCharacter(w);
    BotEntity* bot = AddBot(w, kQuiet + Vector3(6, 0, 0), {"pistol"}, "Rival");
    Place(w, player, kQuiet + Vector3(-6, 0, 0));
    auto gold = [&] {
        return In(w, [] { return MonetizationManager::Save()->GetCurrency("gold"); });
    };
    // Gold is compared with its value before the pickups, so whatever the save already holds does
    // not matter.
    const int before = gold();

    // Armour with a recovery bonus of 0.5: 50 × 1.5.
    In(w, [&] {
        CharacterStats stats;
        stats.addArmorRecoveryRate = 0.5f;
        player->set_addStats(stats);
        // Starting from zero makes the final armour equal to the amount granted, 75.
        player->SetArmor(0);
    });
    SpawnItem<PowerUpEntity>(w, "powerup_armor", kQuiet + Vector3(-6, 0.5f, 0));
    SpawnItem<PowerUpEntity>(w, "powerup_gold", kQuiet + Vector3(-6, 0.5f, 0.5f));
    SpawnItem<PowerUpEntity>(w, "powerup_gold", kQuiet + Vector3(6, 0.5f, 0));
    Step(3);
    EXPECT_EQ(player->armor(), 75);
    EXPECT_EQ(gold(), before + 10) << "the bot's gold power-up credits nobody";
    // Shows that the bot did take its power-up, so the unchanged gold is not just a missed touch.
    EXPECT_EQ(In(w, [&] { return MatchStats::Current().Get(bot->viewId()).powerUpsTaken; }), 1);
}

}  // namespace
}  // namespace arena::testing
