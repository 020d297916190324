#include <gtest/gtest.h>

#include "world_fixture.h"

namespace arena::testing {
namespace {

class ServerPickupTest : public WorldFixture {};

// A player may only take, by request, a pickup that exists and that its own character touches.
TEST_F(ServerPickupTest, RequestsForUnknownUntouchedOrOthersPickupsAreRefused) {
    Join("host");
    Join("alice");
    StartOnlineMatch("death_match", 0, 600, 1000);
    World& host = *worlds[0];
    World& alice = *worlds[1];
    ClearItems(host);
    CharacterEntity* aliceChar = LocalCharacter(alice);
    CharacterEntity* aliceOnHost = CopyOf(host, aliceChar->viewId());
    CharacterEntity* hostChar = LocalCharacter(host);
    CharacterEntity* hostOnAlice = CopyOf(alice, hostChar->viewId());
    ASSERT_NE(aliceOnHost, nullptr);
    ASSERT_NE(hostOnAlice, nullptr);

    Place(host, hostChar, kQuiet + Vector3(0, 0, 6));
    Place(alice, aliceChar, kQuiet + Vector3(0, 0, -6));
    Ref<PickupEntity> pickup(
        SpawnItem<PickupEntity>(host, "pickup_sniper", kQuiet + Vector3(0, 0.5f, 6)));
    ASSERT_TRUE(pickup);
    const int id = pickup->viewId();
    ASSERT_TRUE(
        StepUntil([&] { return In(alice, [&] { return Network::FindView(id) != nullptr; }); }));
    Step(10);
    ASSERT_TRUE(pickup->IsTouching(*hostChar)) << "the host stands on it";

    // Alice, far away, asks for it; for a view that is no pickup; and on the host's character.
    In(alice, [&] { aliceChar->CmdPickup(id); });
    In(alice, [&] { aliceChar->CmdPickup(987654); });
    In(alice, [&] { aliceChar->CmdPickup(aliceChar->viewId()); });
    In(alice, [&] { hostOnAlice->RpcMaster("RpcServerPickup", id); });
    Step(10);
    EXPECT_TRUE(pickup) << "no request took it";
    EXPECT_NE(hostChar->equippedWeapons[1].weaponId, WeaponId("sniper"));

    // Standing on it, her request is granted.
    Place(host, hostChar, kQuiet + Vector3(0, 0, 12));
    Place(alice, aliceChar, kQuiet + Vector3(0, 0, 6));
    ASSERT_TRUE(StepUntil([&] { return pickup && pickup->IsTouching(*aliceOnHost); }));
    In(alice, [&] { aliceChar->CmdPickup(id); });
    ASSERT_TRUE(StepUntil([&] { return !pickup; }, 60));
    EXPECT_TRUE(StepUntil(
        [&] { return aliceChar->equippedWeapons[1].weaponId == WeaponId("sniper"); }, 60));
    EXPECT_TRUE(aliceChar->PickableEntities.empty());
}

}  // namespace
}  // namespace arena::testing
