/*
 * Drives item pickups through a stepped offline world and checks what ends up in weapon slot 1,
 * whether the pickup object survives, and what the character has listed. The tests share one
 * pattern: set the slot, spawn the item, move the character onto it, then step the world so that
 * contact is processed before anything is read. A table covers taking on contact, and the other
 * tests cover bots against players and the respawning of taken items.
 */
#include <gtest/gtest.h>

#include "world_fixture.h"

namespace arena::testing {
namespace {

class PickupTest : public WorldFixture {};

// One row of the table: slot 1 before contact, the item walked onto, and slot 1 afterwards. A
// refused row repeats its starting values as the expected ones, so a refusal must leave the slot
// untouched.
struct TakeCase {
    const char* name;
    const char* pickup;
    const char* slotWeapon;  // what slot 1 holds before
    int ammo, reserve;
    bool taken;
    const char* weaponAfter;
    int ammoAfter, reserveAfter;
};

// Slot 1 holds the rifle (m 30, R 120), shotgun (m 6, R 30) or sniper (m 5, R 20).
const TakeCase kTakeCases[] = {
    {"same weapon reaching the reserve exactly is refused", "pickup_rifle", "rifle", 30, 90, false,
     "rifle", 30, 90},
    {"same weapon beyond the reserve fills it", "pickup_rifle", "rifle", 10, 100, true, "rifle", 10,
     120},
    {"another weapon replaces the slot with its rounds", "pickup_shotgun", "rifle", 30, 120, true,
     "shotgun", 6, 0},
    {"another weapon with more rounds than a magazine keeps the rest", "pickup_rifle", "sniper", 5,
     20, true, "rifle", 30, 0},
    {"ammunition for the held weapon adds to its reserve", "ammo_rifle", "rifle", 30, 50, true,
     "rifle", 30, 110},
    {"ammunition for another weapon is refused", "ammo_sniper", "rifle", 30, 50, false, "rifle", 30,
     50},
    {"ammunition with a full reserve is refused", "ammo_rifle", "rifle", 30, 120, false, "rifle",
     30, 120},
};

TEST_F(PickupTest, TakingOnContactFollowsTheSlotRules) {
    World& w = StartOffline();
    CharacterEntity* player = LocalCharacter(w);
    Gameplay(w).autoPickup = true;
    int spot = 0;
    for (const TakeCase& c : kTakeCases) {
        SCOPED_TRACE(c.name);
        // Each case on its own patch of floor, the player arriving on the pickup.
        Vector3 at = kQuiet + Vector3(0, 0, static_cast<float>(spot++) * 3);
        // The player waits 1.5 short of the spot while the slot is filled and the item spawned, so
        // contact begins only once the row is fully set up.
        Place(w, player, at + Vector3(0, 0, -1.5f));
        Step();
        In(w, [&] { SetSlot(player, 1, c.slotWeapon, c.ammo, c.reserve); });
        auto* pickup = SpawnItem<PickupEntity>(w, c.pickup, at + Vector3(0, 0.5f, 0));
        ASSERT_NE(pickup, nullptr);
        // The Ref turns false when the pickup is destroyed, which is how the test tells taken from
        // refused without touching a dead pointer.
        Ref<PickupEntity> ref(pickup);
        Step();
        Place(w, player, at);
        Step(3);
        EXPECT_EQ(static_cast<bool>(ref), !c.taken) << "the pickup stays exactly when refused";
        const EquippedWeapon& slot = player->equippedWeapons[1];
        EXPECT_EQ(slot.weaponId, WeaponId(c.weaponAfter));
        EXPECT_EQ(slot.currentAmmo, c.ammoAfter);
        EXPECT_EQ(slot.currentReserveAmmo, c.reserveAfter);
        // A refused pickup is still in the world, so it is removed before the next row runs.
        if (ref) In(w, [&] { Network::Destroy(&ref->gameObject()); });
        Step();
    }
    // Four rows of the table are marked taken; the three refusals must not raise the count.
    EXPECT_EQ(In(w, [] { return MatchStats::Current().Get(CharacterEntity::Local()->viewId()); })
                  .pickupsTaken,
              4);
}

TEST_F(PickupTest, ABotTakesAWeaponAtOnceWhileAPlayerOnlyGetsItListed) {
    World& w = StartOffline();
    ASSERT_FALSE(Gameplay(w).autoPickup);
    CharacterEntity* player = LocalCharacter(w);
    Place(w, player, kQuiet + Vector3(-6, 0, 0));
    // The bot stands 12 away from the player along x, so neither reaches the items laid out for
    // the other.
    BotEntity* bot = AddBot(w, kQuiet + Vector3(6, 0, 0), {"pistol", "rifle"}, "Picker");
    Step();

    // The bot walks onto a shotgun: it holds it at once.
    Ref<PickupEntity> forBot(
        SpawnItem<PickupEntity>(w, "pickup_shotgun", kQuiet + Vector3(6, 0.5f, 3)));
    Step();
    Place(w, bot, kQuiet + Vector3(6, 0, 3));
    Step(3);
    EXPECT_FALSE(forBot);
    EXPECT_EQ(bot->equippedWeapons[1].weaponId, WeaponId("shotgun"));

    // The player walks onto one: it is only listed, until the player walks off again.
    Ref<PickupEntity> forPlayer(
        SpawnItem<PickupEntity>(w, "pickup_shotgun", kQuiet + Vector3(-6, 0.5f, 3)));
    // Ammunition is taken on contact or left alone, never listed.
    Ref<PickupEntity> ammo(
        SpawnItem<PickupEntity>(w, "ammo_sniper", kQuiet + Vector3(-6, 0.5f, 3.5f)));
    Step();
    Place(w, player, kQuiet + Vector3(-6, 0, 3));
    Step(3);
    ASSERT_TRUE(forPlayer);
    ASSERT_TRUE(ammo) << "the player holds no sniper: the ammunition stays";
    // Comparing the whole list also proves that the ammunition, lying only 0.5 further on, was not
    // listed.
    EXPECT_EQ(player->PickableEntities.live(), std::vector<PickupEntity*>{forPlayer.get()});
    EXPECT_NE(player->equippedWeapons[1].weaponId, WeaponId("shotgun"));
    Place(w, player, kQuiet + Vector3(-6, 0, -3));
    Step(3);
    EXPECT_TRUE(player->PickableEntities.empty());

    // Back on it, the player asks for it: taken, and gone from the list.
    Place(w, player, kQuiet + Vector3(-6, 0, 3));
    Step(3);
    // The request is made while the player still stands on the item and it is listed.
    In(w, [&] { player->CmdPickup(forPlayer->viewId()); });
    Step(3);
    EXPECT_FALSE(forPlayer);
    EXPECT_TRUE(player->PickableEntities.empty());
    EXPECT_EQ(player->equippedWeapons[1].weaponId, WeaponId("shotgun"));
}

TEST_F(PickupTest, ATakenPickupIsReplacedFromItsTemplateWhenTheMapSaysSo) {
    World& w = StartOffline();
    Gameplay(w).respawnPickedupItems = true;
    Gameplay(w).autoPickup = true;
    CharacterEntity* player = LocalCharacter(w);
    Place(w, player, kQuiet);
    Step();
    In(w, [&] { SetSlot(player, 1, "rifle", 30, 10); });
    // Spawned right where the player stands, so it is taken without any walking.
    SpawnItem<PickupEntity>(w, "ammo_rifle", kQuiet + Vector3(0, 0.5f, 0));
    Step(3);
    auto pickups = In(w, [&] { return w.FindObjectsOfType<PickupEntity>(); });
    // The reserve went from 10 to 70, so the first pickup was taken once and the one found here is
    // its replacement.
    ASSERT_EQ(pickups.size(), 1u);
    EXPECT_EQ(pickups[0]->prefabName(), "ammo_rifle");
    EXPECT_EQ(player->equippedWeapons[1].currentReserveAmmo, 70);
}

}  // namespace
}  // namespace arena::testing
