// The autopilot plays the local character through the simulated controls: it roams, fires at
// an enemy in sight, reloads and respawns.
#include <gtest/gtest.h>

#include "../character/movement_fixture.h"
#include "app/autopilot.h"
#include "rules/base_network_game_rule.h"
#include "world/bot_entity.h"

namespace arena::testing {
namespace {

// Plays an offline match in simulated frames and watches what the autopilot makes the local
// character do. Both tests start the world, install the autopilot with a fixed number, get the
// character from Ready and then judge by the state of the character and the pilot. Changes to
// world objects go through In, while Frames and StepUntil advance the simulation. Target supplies
// an enemy that does not act, so whatever happens between the two is the pilot's doing.
class AutopilotTest : public MovementFixture {
protected:
    // A bot that stands still and never attacks.
    BotEntity* Target(World& w, Vector3 position) {
        BotEntity* bot = In(w, [&] {
            auto* rule = dynamic_cast<BaseNetworkGameRule*>(Manager(w).gameRule);
            auto* b = dynamic_cast<BotEntity*>(rule->NewBot());
            b->characteristic = BotEntity::Characteristic::NoneAttack;
            b->TempRigidbody()->SetIsKinematic(true);
            b->SetEnabled(false);  // no brain: it stays where it is put
            return b;
        });
        // The bot lives through two frames before its invincibility is cleared and its position
        // set, so both are applied to an object the world has already stepped.
        Frames(2);
        In(w, [&] {
            bot->set_isInvincible(false);
            bot->transform().SetPosition(position);
        });
        return bot;
    }
};

TEST_F(AutopilotTest, RoamsWhenAloneAndFiresAtAnEnemyInSight) {
    World& w = StartOffline();
    app::Autopilot& pilot = *In(w, [&] { return &app::InstallAutopilot(w, 7); });
    CharacterEntity* c = Ready(w);
    In(w, [&] { c->set_selectWeapons(MakeItemIdList({ItemId("rifle")})); });
    Vector3 start = c->transform().position();
    Frames(150);
    EXPECT_FALSE(pilot.aiming());
    EXPECT_GT(Math::Distance(start, c->transform().position()), 3.0f) << "it walks about";
    EXPECT_TRUE(c->intent.isMobileInput) << "through the simulated controls";

    BotEntity* enemy = Target(w, c->transform().position() + Vector3(0, 0, 6));
    // The baseline is read after Target has cleared the invincibility; one lost hit point is
    // enough to end the wait.
    int hp = enemy->hp();
    ASSERT_TRUE(StepUntil([&] { return enemy->hp() < hp; }, 300)) << "it shoots the enemy";
    EXPECT_TRUE(pilot.aiming());
    EXPECT_GE(c->attackingActionId(), 0);
    EXPECT_LT(c->CurrentEquippedWeapon().currentAmmo,
              c->CurrentEquippedWeapon().GetWeaponData()->maxAmmo);
}

TEST_F(AutopilotTest, ReloadsAnEmptyMagazineAndRespawnsAfterDying) {
    World& w = StartOffline();
    // With automatic reloading off, a refilled magazine has to come from the pilot's own key
    // press.
    Gameplay(w).autoReload = false;
    Gameplay(w).respawnDuration = 1;
    app::Autopilot& pilot = *In(w, [&] { return &app::InstallAutopilot(w, 3); });
    CharacterEntity* c = Ready(w);
    In(w, [&] {
        c->set_selectWeapons(MakeItemIdList({ItemId("pistol")}));
        // The slot is copied, changed and assigned back whole, so the change passes through the
        // list's element assignment.
        EquippedWeapon slot = c->equippedWeapons[0];
        slot.currentAmmo = 0;
        c->equippedWeapons[0] = slot;
    });
    ASSERT_TRUE(StepUntil([&] { return c->CurrentEquippedWeapon().currentAmmo > 0; }, 300))
        << "it presses reload";

    In(w, [&] { c->SetHp(0); });
    Frames(10);
    EXPECT_EQ(c->hp(), 0);
    EXPECT_EQ(pilot.respawnRequests(), 0) << "not before the respawn wait";
    ASSERT_TRUE(StepUntil([&] { return c->hp() > 0; }, 200)) << "it presses respawn";
    EXPECT_GE(pilot.respawnRequests(), 1);
}

}  // namespace
}  // namespace arena::testing
