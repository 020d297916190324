// Attacks across participants on the in-process hub: the master fires, everyone else mirrors.
#include <gtest/gtest.h>

#include "combat_fixture.h"

namespace arena::testing {
namespace {

// Plays the same attack in two worlds, a master and a client, and compares what each ends up with.
// In the first test the client only gives the input: the master spends the ammunition and makes
// the projectiles that count, while the client shows copies, sounds and effects and receives the
// counts. The second launches a projectile in the client's world alone and checks that no health
// changes in either world.
class CombatNetworkTest : public CombatFixture {};

TEST_F(CombatNetworkTest, AClientsAttackIsFiredByTheMasterAndMirroredWithoutSpending) {
    Join("host");
    Join("alice");
    for (auto& world : worlds)
        world->time().fixedDeltaTime = kStep;
    StartOnlineMatch("death_match", 0, 600, 0);
    World& host = *worlds[0];
    World& client = *worlds[1];
    // The online start does not switch this off as the offline one does, and a reload would spoil
    // the count of rounds fired below.
    In(host, [&] { Gameplay(host).autoReload = false; });
    CharacterEntity* alice = LocalCharacter(client);
    // The same character exists once in each world, tied by its view id.
    CharacterEntity* aliceOnHost = CopyOf(host, alice->viewId());
    Place(client, alice, kCorner, 0);
    Place(host, aliceOnHost, kCorner, 0);
    Arm(host, aliceOnHost, "rifle");
    ASSERT_TRUE(
        StepUntil([&] { return alice->CurrentEquippedWeapon().weaponId == WeaponId("rifle"); }));
    // After the loadout has arrived everywhere (a body change rebuilds the model).
    GiveModel(host, aliceOnHost);
    GiveModel(client, alice);
    auto& clientSounds = RecordSounds(client);
    // Each world has its own weapon record, so the sound is set in both.
    Weapon(client, "rifle")->attackFx = {"bang"};
    Weapon(host, "rifle")->attackFx = {"bang"};

    size_t seenOnClient = 0, effectsOnClient = 0;
    HoldAttack(client, {0, 1});
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        // Projectiles and effects are short-lived, so the highest number seen in any frame is
        // kept.
        seenOnClient = std::max(seenOnClient, Projectiles(client));
        effectsOnClient = std::max(effectsOnClient, ObjectsNamed(client, "effect_muzzle"));
        for (DamageEntity* e : ProjectileList(client))
            EXPECT_EQ(e->weaponDamage, 0) << "look-alikes carry no damage";
    }
    HoldAttack(client, {0, 0});
    Frames(30);
    // Starts from the full clip of 30: with 24 left, 6 were fired and at least 5 sounds are
    // expected.
    int fired = 30 - aliceOnHost->CurrentEquippedWeapon().currentAmmo;
    EXPECT_GT(fired, 3);
    EXPECT_GT(seenOnClient, 0u) << "the client saw the master's projectiles";
    // The client's counts follow the master's, and the client's own routine made the sounds.
    EXPECT_EQ(alice->CurrentEquippedWeapon().currentAmmo,
              aliceOnHost->CurrentEquippedWeapon().currentAmmo);
    EXPECT_GE(clientSounds.size(), static_cast<size_t>(fired) - 1);
    EXPECT_GT(effectsOnClient, 0u) << "the fire effect plays at the attacker";
}

TEST_F(CombatNetworkTest, AProjectileOnANonMasterHurtsNobody) {
    Join("host");
    Join("alice");
    StartOnlineMatch("death_match", 0, 600, 0);
    World& host = *worlds[0];
    World& client = *worlds[1];
    CharacterEntity* hostChar = LocalCharacter(host);
    CharacterEntity* alice = LocalCharacter(client);
    CharacterEntity* hostOnClient = CopyOf(client, hostChar->viewId());
    In(host, [&] {
        hostChar->set_isInvincible(false);
        // Alice is made vulnerable on the master, so invincibility cannot be why her health stays
        // the same.
        CopyOf(host, alice->viewId())->set_isInvincible(false);
    });
    Place(host, hostChar, kCorner, 90);
    // Four units along x from the shooter, straight in the projectile's path.
    Place(client, alice, kCorner + Vector3(4, 0, 0), 0);
    Step(5);
    int hp = CopyOf(host, alice->viewId())->hp();
    Place(client, hostOnClient, kCorner, 90);
    Ref<DamageEntity> e = Fire(client, hostOnClient, "damage_pistol", Vector3(1, 0, 0), 50);
    // A launch that failed would also leave the reference empty and pass the later check, so it is
    // ruled out here.
    ASSERT_TRUE(e);
    Frames(20);
    EXPECT_FALSE(e) << "it hit alice's copy and ended";
    // Gives any damage report time to cross between the worlds before health is read.
    Step(5);
    EXPECT_EQ(CopyOf(host, alice->viewId())->hp(), hp);
    EXPECT_EQ(alice->hp(), hp);
}

}  // namespace
}  // namespace arena::testing
