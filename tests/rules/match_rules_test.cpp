/*
 * Plays short networked matches between several worlds in one process and checks what the master
 * alone may decide: bot places and teams, counters, deaths, respawns and the end of a match. The
 * worlds join first, in order, so worlds[0] is the host and master, and then the match starts.
 * Changes are mostly made in the host's world; stepping carries them to the other worlds, whose
 * own copies are then read. In picks the world that a piece of code runs against.
 */
#include <gtest/gtest.h>

#include "../network/match_fixture.h"
#include "platform/engine/log.h"
#include "world/bot_entity.h"

namespace arena::testing {
namespace {

class MatchRulesTest : public MatchFixture {
protected:
    size_t Bots(World& w) {
        return In(w, [&] { return w.FindObjectsOfType<BotEntity>().size(); });
    }
};

TEST_F(MatchRulesTest, BotsFillOnlyTheFreePlacesAndAlternateTeams) {
    Join("host");
    Join("alice");
    Join("bob");
    In(*worlds[0], [&] { Manager(*worlds[0]).maxConnections = 6; });
    StartOnlineMatch("team_death_match", 5, 300, 0);
    World& host = *worlds[0];
    // Five wanted, three places left.
    ASSERT_TRUE(StepUntil([&] { return Bots(host) == 3 && Bots(*worlds[2]) == 3; }));
    // The players took A, B, A: the bots fill the smaller side, then alternate on even sides.
    std::vector<Team> teams;
    // With the players at two against one, the first bot goes to B (2-2), the second to A (3-2)
    // and the third to B (3-3).
    for (auto& bot : Rule(host, "team_death_match")->Bots)
        teams.push_back(bot->playerTeam());
    EXPECT_EQ(teams, (std::vector<Team>{Team::TeamB, Team::TeamA, Team::TeamB}));
    // The others learn the bots' names and teams from their own remote calls.
    for (BotEntity* bot :
         In(*worlds[1], [&] { return worlds[1]->FindObjectsOfType<BotEntity>(); })) {
        EXPECT_FALSE(bot->playerName().empty());
        EXPECT_NE(bot->playerTeam(), Team::None);
    }

    // A fourth player fills a place: the last bot made goes.
    World& late = Join("late");
    Connect(late);
    std::string room = In(host, [] { return Rooms()->CurrentRoom()->name; });
    // Taken before the join, because afterwards back() would name another bot; the Ref turns false
    // once its bot is destroyed.
    Ref<BaseNetworkGameCharacter> lastBot = Rule(host, "team_death_match")->Bots.back();
    In(late, [&] { Manager(late).JoinRoom(room); });
    ASSERT_TRUE(StepUntil([&] { return Bots(host) == 2; }));
    EXPECT_FALSE(lastBot);
}

TEST_F(MatchRulesTest, OnlyTheMasterChangesCountersAndIncreasesReachTheTeamTotals) {
    Join("host");
    Join("alice");
    StartOnlineMatch("team_death_match", 0, 300, 0);
    World& host = *worlds[0];
    CharacterEntity* alice = LocalCharacter(*worlds[1]);
    In(*worlds[1], [&] { alice->SetKillCount(9); });  // not the master: nothing
    EXPECT_EQ(alice->killCount(), 0);
    CharacterEntity* aliceOnHost = CopyOf(host, alice->viewId());
    auto* rule = Rule(host, "team_death_match");
    // Reads the total of whichever side alice was given, so the check does not depend on how teams
    // are handed out.
    auto totalOfAlice = [&] {
        return In(host, [&] {
            return alice->playerTeam() == Team::TeamA ? rule->TeamKillA() : rule->TeamKillB();
        });
    };
    // Only a rise is added to the total: 3 to 5 adds 2, the drop to 4 adds nothing, and 4 to 6
    // adds 2 again. The total thus ends at 7 while the count is 6.
    struct Change {
        int set, total;
    } changes[] = {{3, 3}, {5, 5}, {4, 5}, {4, 5}, {6, 7}};
    for (const auto& s : changes) {
        In(host, [&] { aliceOnHost->SetKillCount(s.set); });
        EXPECT_EQ(totalOfAlice(), s.total) << "set " << s.set;
    }
    Step(5);
    EXPECT_EQ(alice->killCount(), 6);
}

TEST_F(MatchRulesTest, RespawnKeepsKillsAndResetsProgressAndTeamMatchKeepsArmour) {
    for (const char* ruleName : {"death_match", "team_death_match"}) {
        worlds.clear();
        Join("host");
        StartOnlineMatch(ruleName, 0, 300, 0);
        World& host = *worlds[0];
        CharacterEntity* me = LocalCharacter(host);
        In(host, [&] {
            me->SetKillCount(4);
            me->SetExp(100000);
            me->SetArmor(40);
            // Comes last so that kills, experience and armour are already in place when the
            // character dies.
            me->SetHp(-1);
        });
        EXPECT_GT(me->level(), 1);
        EXPECT_EQ(me->dieCount(), 1);
        In(host, [&] { me->SetHp(-5); });
        EXPECT_EQ(me->dieCount(), 1);  // one death per life
        In(host, [&] { me->ServerRespawn(false); });
        EXPECT_TRUE(me->IsDead()) << "too early: the respawn delay has not passed";
        Step(30 * 6);
        In(host, [&] { me->ServerRespawn(false); });
        EXPECT_FALSE(me->IsDead()) << ruleName;
        EXPECT_EQ(me->killCount(), 4) << ruleName;
        EXPECT_EQ(me->level(), 1) << ruleName;
        EXPECT_EQ(me->exp(), 0) << ruleName;
        EXPECT_EQ(me->armor(), std::string(ruleName) == "team_death_match" ? 40 : 0) << ruleName;
    }
}

TEST_F(MatchRulesTest, ANonMasterOwnerDeadForSixtySecondsLeavesButTheMasterStays) {
    Join("host");
    Join("alice");
    StartOnlineMatch("death_match", 0, 600, 0);
    World& host = *worlds[0];
    CharacterEntity* alice = LocalCharacter(*worlds[1]);
    // Both die at the same moment, so the host staying in the room later cannot be put down to a
    // shorter wait.
    In(host, [&] {
        CopyOf(host, alice->viewId())->SetHp(0);
        LocalCharacter(host)->SetHp(0);
    });
    // At 30 steps a second this stops one second short of the limit; the wait after it allows 90
    // more steps.
    Step(30 * 59);
    EXPECT_TRUE(In(*worlds[1], [] { return InRoom(); }));
    ASSERT_TRUE(StepUntil([&] { return worlds[1]->activeSceneName() == "menu"; }, 30 * 3));
    EXPECT_TRUE(In(host, [] { return InRoom(); }));
}

TEST_F(MatchRulesTest, AnEndCountdownOfZeroLeavesInTheSameFrame) {
    Join("host");
    auto* rule = Rule(*worlds[0], "death_match");
    // Set before the match starts, so that the single step below must both end the match and leave
    // the room.
    rule->endMatchCountDown = 0;
    StartOnlineMatch("death_match", 0, 300, 1);
    World& host = *worlds[0];
    In(host, [&] { LocalCharacter(host)->SetKillCount(1); });
    Step(1);
    EXPECT_TRUE(rule->endMatchCalled);
    EXPECT_FALSE(In(host, [] { return InRoom(); }));
}

TEST_F(MatchRulesTest, AMasterLevelThatIsNotAMapIsNotLoaded) {
    Join("host");
    Join("alice");
    StartOnlineMatch("death_match", 0, 300, 0);
    // Must exist before the level changes, or the warning would go by uncaught.
    LogCapture log;
    In(*worlds[0], [] { Network::LoadLevel("menu"); });
    Step(10);
    EXPECT_EQ(worlds[0]->activeSceneName(), "menu");
    EXPECT_EQ(worlds[1]->activeSceneName(), "arena");
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "not one of this game's maps"));
}

}  // namespace
}  // namespace arena::testing
