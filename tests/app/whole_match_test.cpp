/*
 * Plays complete offline matches with fixed seeds and checks their final tables and kill records.
 * Two tests start an app::MatchSimulation themselves, drive it to its end through Play, and then
 * read the world's MatchStats under a World::Scope, so the simulation has to stay alive until
 * those reads are done. The third runs app::RunMatch twice with the same options and compares the
 * serialized tables.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "app/simulation.h"
#include "world/bot_entity.h"

namespace arena::testing {
namespace {

// Sends every bot to roam the middle of the arena and notice enemies from further off, so that
// a short match sees fights (teams spawn at opposite ends).
void GatherBots(World& world) {
    World::Scope scope(world);
    for (BotEntity* bot : world.FindObjectsOfType<BotEntity>()) {
        bot->isFixRandomMoveAroundPoint = true;
        bot->fixRandomMoveAroundPoint = Vector3(0);
        bot->fixRandomMoveAroundDistance = 6;
        bot->detectEnemyDistance = 8;
    }
}

// Steps to the end, gathering the bots now and then.
app::SimulationResult Play(app::MatchSimulation& simulation) {
    for (long frame = 0; simulation.Step(); ++frame) {
        // Frame 0 counts, so the bots are gathered right after the first step and then at frames
        // 60, 120 and so on. Each pass searches the world again, so a bot entity created in
        // between gets the settings at most 60 frames later.
        if (frame % 60 == 0) GatherBots(simulation.world());
    }
    return simulation.Result();
}

// The member pointer picks the column to total, so kills and deaths share one helper. An empty
// table sums to 0.
int Sum(const app::SimulationResult& r, int app::SimulatedCharacter::*field) {
    return std::accumulate(
        r.characters.begin(), r.characters.end(), 0,
        [&](int total, const app::SimulatedCharacter& c) { return total + c.*field; });
}

TEST(WholeMatchTest, AnOfflineDeathMatchWithBotsEndsByItsKillLimit) {
    app::SimulationOptions o;
    o.rule = "death_match";
    // Seven bots and the one player make the eight characters expected below.
    o.bots = 7;
    o.matchTime = 600;
    o.matchKill = 3;
    o.seed = 11;
    app::MatchSimulation simulation(o);
    ASSERT_TRUE(simulation.Start());
    app::SimulationResult r = Play(simulation);
    ASSERT_TRUE(r.finished);
    EXPECT_LT(r.simulatedSeconds, 600) << "the kill limit, not the clock, ended it";
    ASSERT_EQ(r.characters.size(), 8u);
    EXPECT_EQ(r.characters.front().killCount, 3) << "the leader reached the limit exactly";
    // The shipped score curve ranks by kills; a high-level victim is worth only a little more.
    for (size_t i = 0; i < r.characters.size(); ++i) {
        // Each row is compared with all rows below it. If the upper row has 1 kill, a lower one
        // may have 2 but not 3.
        for (size_t j = i + 1; j < r.characters.size(); ++j)
            EXPECT_LT(r.characters[j].killCount, r.characters[i].killCount + 2)
                << r.characters[j].playerName << " ranks below " << r.characters[i].playerName;
    }
    const int kills = Sum(r, &app::SimulatedCharacter::killCount);
    EXPECT_GE(Sum(r, &app::SimulatedCharacter::dieCount), kills) << "every kill is a death";
    World::Scope scope(simulation.world());
    EXPECT_EQ(static_cast<int>(MatchStats::Current().kills().size()), kills);
    int dealt = 0, shots = 0;
    for (const auto& c : r.characters) {
        dealt += c.stats.damageDealt;
        shots += c.stats.shotsFired;
    }
    EXPECT_GT(dealt, 0);
    EXPECT_GT(shots, 0);
    // If the table held only bots, the search would return end(), so the next assertion must stop
    // the test before player is dereferenced.
    auto player = std::find_if(r.characters.begin(), r.characters.end(),
                               [](const app::SimulatedCharacter& c) { return !c.isBot; });
    ASSERT_NE(player, r.characters.end());
    EXPECT_GT(player->stats.shotsFired, 0) << "the autopilot plays the player";
}

TEST(WholeMatchTest, ATeamMatchNeverRecordsATeamKill) {
    app::SimulationOptions o;
    o.rule = "team_death_match";
    o.bots = 9;
    o.matchTime = 120;
    o.matchKill = 0;
    o.seed = 12;
    app::MatchSimulation simulation(o);
    ASSERT_TRUE(simulation.Start());
    ASSERT_TRUE(Play(simulation).finished);
    World::Scope scope(simulation.world());
    const auto& kills = MatchStats::Current().kills();
    // With no kills the loop below would check nothing and the test would pass without proving
    // anything.
    ASSERT_FALSE(kills.empty()) << "the teams fought";
    for (const KillRecord& k : kills) {
        // A killer without a team would differ from any real victim team and slip past the next
        // check, so None is ruled out first.
        EXPECT_NE(k.killerTeam, Team::None);
        EXPECT_NE(k.killerTeam, k.victimTeam);
    }
}

TEST(WholeMatchTest, TheSameSeedAndContentGiveTheSameTable) {
    app::SimulationOptions o;
    o.bots = 5;
    o.matchTime = 20;
    o.seed = 3;
    // Each call plays a whole new match from the same unchanged options. Only the "table" member
    // is compared, so other parts of the JSON may differ between runs.
    auto table = [&] {
        nlohmann::ordered_json j = app::ToJson(app::RunMatch(o));
        return j["table"].dump();
    };
    EXPECT_EQ(table(), table());
}

}  // namespace
}  // namespace arena::testing
