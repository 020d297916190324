/*
 * Runs the arena's own traps in offline matches and watches them over simulated time. One test
 * holds the player inside the spikes and counts hits by the clock; the other samples the position
 * and target index of moving traps on each frame, then checks the path they took.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "world_fixture.h"

namespace arena::testing {
namespace {

class TrapTest : public WorldFixture {
protected:
    // Gives null when the world has no object of that name or the object has no trap component, so
    // callers assert the result before using it.
    TrapEntity* Trap(World& w, const std::string& name) {
        return In(w, [&] {
            GameObject* o = w.Find(name);
            return o ? o->GetComponent<TrapEntity>() : nullptr;
        });
    }
};

TEST_F(TrapTest, ACharacterStandingInATrapLosesFiveHitPointsEveryTwoSeconds) {
    World& w = StartOffline();
    CharacterEntity* player = LocalCharacter(w);
    TrapEntity* spikes = Trap(w, "TrapSpikes");
    ASSERT_NE(spikes, nullptr);
    // The hit counts and step lengths below are worked out from these two values, so a changed
    // trap stops the test here.
    ASSERT_EQ(spikes->triggeredDamage, 5);
    ASSERT_EQ(spikes->triggerableDuration, 2);
    const int full = player->hp();
    Place(w, player, spikes->transform().position());
    Step(2);
    EXPECT_EQ(player->hp(), full - 5) << "hit on the way in";
    // Stops just short of the two-second interval, so no second hit is due yet; the next 0.2
    // seconds carry the time past it.
    Step(static_cast<int>(1.9f / kFrame));
    EXPECT_EQ(player->hp(), full - 5);
    Step(static_cast<int>(0.2f / kFrame));
    EXPECT_EQ(player->hp(), full - 10);
    // About 6.1 seconds in all, with hits near 0, 2, 4 and 6 seconds: four times 5 makes 20.
    Step(static_cast<int>(4.0f / kFrame));
    EXPECT_EQ(player->hp(), full - 20);
    EXPECT_EQ(In(w, [&] { return MatchStats::Current().Get(player->viewId()).damageTaken; }), 20);
}

TEST_F(TrapTest, OneWaypointNeverMovesTwoShuttleAndEachEndIsTargetedTwice) {
    World& w = StartOffline();
    // The spikes get a single waypoint elsewhere: they stay where they are.
    TrapEntity* spikes = Trap(w, "TrapSpikes");
    TrapEntity* saw = Trap(w, "TrapSaw");
    TrapEntity* sweeper = Trap(w, "TrapSweeper");
    ASSERT_TRUE(spikes && saw && sweeper);
    ASSERT_EQ(saw->MoveWaypoints.size(), 2u);
    ASSERT_EQ(sweeper->MoveWaypoints.size(), 3u);
    const Vector3 spikesAt = spikes->transform().position();
    In(w, [&] {
        spikes->MoveWaypoints = {saw->MoveWaypoints[1]};
        // The target is set away from the spikes too, so a trap that did move towards it would
        // fail the distance check at the end.
        spikes->targetPosition = saw->MoveWaypoints[1]->position();
    });
    const float west = saw->MoveWaypoints[0]->position().x;
    const float east = saw->MoveWaypoints[1]->position().x;

    float minX = saw->transform().position().x, maxX = minX;
    std::vector<int> sweeperTargets{sweeper->currentWaypoint};
    bool turnedBack = false;
    for (int i = 0; i < static_cast<int>(40 / kFrame); ++i) {
        Step();
        float x = saw->transform().position().x;
        if (x > maxX) maxX = x;
        // Needs the saw to have come within 0.2 of the east end and then dropped more than 1 back
        // from its furthest point. With east at 10 and a furthest x of 9.9, that means x below
        // 8.9.
        if (maxX > east - 0.2f && x < maxX - 1) turnedBack = true;
        if (turnedBack) minX = std::min(minX, x);
        // Only changes are recorded, so an end targeted twice in a row appears once: 2, 2, 1, 0,
        // 0, 1 is stored as 2, 1, 0, 1.
        if (sweeper->currentWaypoint != sweeperTargets.back())
            sweeperTargets.push_back(sweeper->currentWaypoint);
    }
    EXPECT_LT(Math::Distance(spikes->transform().position(), spikesAt), 1e-3f);
    EXPECT_GT(maxX, east - 0.2f) << "the saw reaches its east end";
    EXPECT_TRUE(turnedBack);
    EXPECT_LT(minX, west + 0.2f) << "and comes back west";
    EXPECT_NEAR(saw->transform().position().z, saw->MoveWaypoints[0]->position().z, 0.05f);
    // ... 1 → 2, 2 again (turning), 1 → 0, 0 again, 1 ...: the indices it walks to.
    auto far = std::find(sweeperTargets.begin(), sweeperTargets.end(), 2);
    // Guards the far + 4 below against running past the end, and also fails if index 2 was never
    // targeted, as the distance is then 0.
    ASSERT_GE(std::distance(far, sweeperTargets.end()), 4);
    EXPECT_EQ(std::vector<int>(far, far + 4), (std::vector<int>{2, 1, 0, 1}));
}

}  // namespace
}  // namespace arena::testing
