/*
 * Plays battle royale matches with several participants in one process and checks how the phases,
 * countdowns and zone run by the master show up for the others. One test samples every world on
 * each poll of StepUntil and compares the recorded history with the sequence the pattern implies.
 * The other lets a participant write to the room state, then moves through the phases by hand with
 * EndPhase. Both start from StartBattleRoyale, which leaves the match in the waiting phase.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "br_fixture.h"

namespace arena::testing {
namespace {

class BRGameplayManagerTest : public BattleRoyaleFixture {};

// What each participant saw of the phases, frame by frame.
struct Seen {
    // Consecutive repeats are dropped, so this holds the order of the phases and not their length;
    // a phase entered twice appears twice.
    std::vector<BRState> states;
    std::vector<float> countdowns;  // the room's whole-second countdown, as it changed
    // Taken from CurrentCountdown() outside the waiting phase, so the wait for players cannot
    // satisfy the check on it.
    float largestLocalCountdown = 0;
};

TEST_F(BRGameplayManagerTest, EveryParticipantSeesEveryPhaseWithItsCountdowns) {
    Join("host");
    Join("alice");
    Join("bob");
    StartBattleRoyale(0);
    World& host = *worlds[0];
    SetPhases(host, 2, 2.5f, 3, 0);
    std::vector<Seen> seen(worlds.size());
    float maxRadiusStep = 0;
    float lastRadius = 0;
    float radiusAtShrinkEnd = -1;
    BRState previousHostState = BRState::WaitingForPlayers;
    int ticksInFirstDelay = 0;
    ASSERT_TRUE(StepUntil(
        [&] {
            for (size_t i = 0; i < worlds.size(); ++i) {
                World& w = *worlds[i];
                BRState s = State(w);
                if (seen[i].states.empty() || seen[i].states.back() != s)
                    seen[i].states.push_back(s);
                float cd = In(w, [&] { return BR(w).currentCountdown(); });
                if (seen[i].countdowns.empty() || seen[i].countdowns.back() != cd)
                    seen[i].countdowns.push_back(cd);
                if (s != BRState::WaitingForPlayers)
                    seen[i].largestLocalCountdown =
                        std::max(seen[i].largestLocalCountdown,
                                 In(w, [&] { return BR(w).CurrentCountdown(); }));
            }
            const BRState s = State(host);
            const float r = In(host, [&] { return BR(host).currentRadius(); });
            // Both samples must lie inside the phase, or a jump between two phases would count as
            // a step. The largest step later serves as the tolerance for the final radius.
            if (s == BRState::Shrinking && previousHostState == BRState::Shrinking)
                maxRadiusStep = std::max(maxRadiusStep, lastRadius - r);
            if (previousHostState == BRState::Shrinking && s != BRState::Shrinking &&
                radiusAtShrinkEnd < 0)
                radiusAtShrinkEnd = r;
            if (s == BRState::ShrinkDelaying &&
                In(host, [&] { return BR(host).currentCircle(); }) == 0)
                ticksInFirstDelay = static_cast<int>(seen[0].countdowns.size());
            previousHostState = s;
            lastRadius = r;
            return s == BRState::LastCircle;
        },
        30 * 120));
    // Waiting for players lasts the scene's 10 seconds before the rest.
    const int circles = static_cast<int>(Pattern(host).circles.size());
    std::vector<BRState> expected{BRState::WaitingForPlayers, BRState::WaitingForFirstCircle};
    // The last circle has no delay or shrink of its own, so n circles give n - 1 pairs: with 3
    // circles the list has 2 + 4 + 1 = 7 phases.
    for (int i = 0; i + 1 < circles; ++i) {
        expected.push_back(BRState::ShrinkDelaying);
        expected.push_back(BRState::Shrinking);
    }
    expected.push_back(BRState::LastCircle);
    // Recording stopped when the host reached the last circle, so these frames add nothing to the
    // lists; they give the states and visuals read below time to settle.
    Step(15);
    for (size_t i = 0; i < worlds.size(); ++i) {
        EXPECT_EQ(seen[i].states, expected) << worlds[i]->name();
        // Every participant got the once-a-second countdown calls.
        EXPECT_GE(seen[i].largestLocalCountdown, 1.0f) << worlds[i]->name();
        EXPECT_EQ(State(*worlds[i]), BRState::LastCircle);
    }
    // The room's countdown steps a whole second at a time; a 2.5 s delay runs 2.5, 1.5, 0.5,
    // -0.5 and ends on the tick that reaches 0 or below.
    std::vector<float> cds = seen[0].countdowns;
    // These values are exact in binary, so plain equality finds 2.5. The earlier waits count down
    // from whole numbers and cannot match first.
    auto first = std::find(cds.begin(), cds.end(), 2.5f);
    ASSERT_NE(first, cds.end());
    EXPECT_EQ(std::vector<float>(first, first + 4), (std::vector<float>{2.5f, 1.5f, 0.5f, -0.5f}));
    EXPECT_GT(ticksInFirstDelay, 0);
    // The zone shrank smoothly and ends at the last circle's radius, within a frame's progress.
    const float lastCircleRadius = Pattern(host).circles.back().circleData->radius;
    EXPECT_NEAR(In(host, [&] { return BR(host).currentRadius(); }), lastCircleRadius,
                maxRadiusStep + 0.01f);
    EXPECT_GT(maxRadiusStep, 0);
    EXPECT_GE(radiusAtShrinkEnd, 0);
    // At the last circle the phase countdown rests at 0 and the zone visual is shown, scaled.
    for (auto& w : worlds) {
        EXPECT_EQ(In(*w, [&] { return BR(*w).currentDuration(); }), 0) << w->name();
        GameObject* zone = BR(*w).circleObject.get();
        ASSERT_NE(zone, nullptr);
        EXPECT_TRUE(zone->activeSelf());
        EXPECT_NEAR(zone->transform().localScale().x,
                    2 * In(*w, [&] { return BR(*w).currentRadius(); }), 1e-3);
    }
}

TEST_F(BRGameplayManagerTest, OnlyTheMasterWritesTheRoomAndALateReaderGetsTheZoneAtOnce) {
    Join("host");
    Join("alice");
    StartBattleRoyale(0);
    World& host = *worlds[0];
    World& alice = *worlds[1];
    // Before the first circle the zone is 0 and its visual hidden.
    EXPECT_EQ(In(alice, [&] { return BR(alice).currentRadius(); }), 0);
    EXPECT_FALSE(BR(alice).circleObject->activeSelf());
    // Calls the setters directly on a world that is not the master; the five frames that follow
    // give a wrong write time to reach the host.
    In(alice, [&] {
        BR(alice).set_currentRadius(55);
        BR(alice).set_currentState(BRState::LastCircle);
    });
    Step(5);
    EXPECT_EQ(State(host), BRState::WaitingForPlayers) << "a participant's write changes nothing";
    EXPECT_EQ(In(host, [&] { return BR(host).currentRadius(); }), 0);
    EndPhase(host);
    ASSERT_TRUE(StepUntilState(alice, BRState::WaitingForFirstCircle, 30));
    Step(2);
    EXPECT_TRUE(BR(alice).circleObject->activeSelf()) << "shown, at radius 0, once waiting ends";
    // The total counts the room's places, filled or not, while the alive count covers the two who
    // joined.
    EXPECT_EQ(In(alice, [&] { return BR(alice).countAllCharacters(); }),
              In(host, [] { return static_cast<int>(Rooms()->CurrentRoom()->maxPlayers); }));
    EXPECT_EQ(In(alice, [&] { return BR(alice).countAliveCharacters(); }), 2);
    EndPhase(host);
    ASSERT_TRUE(StepUntilState(alice, BRState::ShrinkDelaying, 30));
    Step(2);
    const BRCircle& c0 = Pattern(host).circles[0];
    // Compared exactly: the first circle is taken over whole when the delay starts, with no
    // shrinking towards it.
    EXPECT_EQ(In(alice, [&] { return BR(alice).currentRadius(); }), c0.circleData->radius);
    EXPECT_EQ(In(alice, [&] { return BR(alice).nextCenterPosition(); }),
              c0.circleData->transform().position());
}

}  // namespace
}  // namespace arena::testing
