#include <gtest/gtest.h>

#include <set>

#include "economy/match_reward_handler.h"
#include "match_fixture.h"
#include "platform/engine/log.h"
#include "world/bot_entity.h"

namespace arena::testing {
namespace {

class MatchTest : public MatchFixture {};

// What a network object is given while it is being made reaches the others with it: its
// creation goes first. Bots are made as the match starts and one goes when a player comes.
TEST_F(MatchTest, ObjectsArriveWithWhatTheyWereGivenWhileBeingMadeAndNoCallMissesItsView) {
    LogCapture log;
    Join("host");
    Join("alice");
    In(*worlds[0], [&] { Manager(*worlds[0]).maxConnections = 4; });
    StartOnlineMatch("death_match", 2, 300, 0);
    World& host = *worlds[0];
    World& alice = *worlds[1];
    auto bots = [&](World& w) { return In(w, [&] { return w.FindObjectsOfType<BotEntity>(); }); };
    // The master spawns a bot while making it: full hit points, set during creation.
    std::set<int32_t> seen;
    ASSERT_TRUE(StepUntil([&] {
        for (BotEntity* copy : bots(alice)) {
            if (!seen.insert(copy->viewId()).second) continue;
            CharacterEntity* onHost = CopyOf(host, copy->viewId());
            EXPECT_NE(onHost, nullptr);
            if (!onHost) continue;
            EXPECT_GT(onHost->hp(), 0);
            EXPECT_EQ(copy->hp(), onHost->hp()) << "the bot's copy as it first appears";
            EXPECT_EQ(*copy->selectWeapons(), *onHost->selectWeapons());
            for (size_t i = 0; i < copy->equippedWeapons.size(); ++i) {
                EXPECT_EQ(copy->equippedWeapons[i].weaponId, onHost->equippedWeapons[i].weaponId);
                EXPECT_EQ(copy->equippedWeapons[i].currentAmmo,
                          onHost->equippedWeapons[i].currentAmmo);
            }
        }
        return seen.size() == 2;
    }));
    // A third player takes a bot's place: the bot goes everywhere.
    World& late = Join("late");
    Connect(late);
    std::string room = In(host, [] { return Rooms()->CurrentRoom()->name; });
    In(late, [&] { Manager(late).JoinRoom(room); });
    ASSERT_TRUE(StepUntil([&] { return bots(host).size() == 1 && bots(alice).size() == 1; }));
    ASSERT_TRUE(StepUntil([&] { return bots(late).size() == 1; }));
    Step(30);
    EXPECT_EQ(log.Count("does not exist here"), 0u);
}

TEST_F(MatchTest, ThreePlayersMeetGetOneCharacterEachAndReceiveSortedTables) {
    Join("host");
    Join("alice");
    Join("bob");
    StartOnlineMatch("death_match", 0, 300, 0);
    for (auto& w : worlds)
        EXPECT_EQ(Characters(*w).size(), 3u) << w->name();
    World& host = *worlds[0];
    ASSERT_TRUE(StepUntil([&] { return Manager(host).Characters.size() == 3; }));
    // Every character reported ready and was spawned by the master: full health.
    for (CharacterEntity* c : Characters(host))
        EXPECT_EQ(c->hp(), In(host, [&] { return c->TotalHp(); }));

    // The master raises one score; within a second every participant gets the table sorted by
    // score, equal scores by view id.
    CharacterEntity* alice = LocalCharacter(*worlds[1]);
    CharacterEntity* aliceOnHost = CopyOf(host, alice->viewId());
    In(host, [&] { aliceOnHost->SetScore(50); });
    ASSERT_TRUE(StepUntil(
        [&] {
            for (auto& w : worlds) {
                auto& rows = Manager(*w).lastScores;
                if (rows.size() != 3 || rows[0].viewId != alice->viewId()) return false;
            }
            return true;
        },
        90));
    for (auto& w : worlds) {
        auto& rows = Manager(*w).lastScores;
        EXPECT_EQ(rows[0].score, 50);
        EXPECT_EQ(rows[0].playerName, "alice");
        EXPECT_LT(rows[1].viewId, rows[2].viewId);
    }
    EXPECT_EQ(alice->score(), 50);  // the counter itself reached its owner
    EXPECT_EQ(alice->rank, 1);
}

TEST_F(MatchTest, TeamsAreAssignedByCountAndChangedWithinHalfTheRoom) {
    Join("host");
    Join("alice");
    Join("bob");
    In(*worlds[0], [&] { Manager(*worlds[0]).maxConnections = 4; });
    StartOnlineMatch("team_death_match", 0, 300, 0);
    auto teamOf = [&](size_t i) { return LocalCharacter(*worlds[i])->playerTeam(); };
    ASSERT_TRUE(StepUntil([&] { return teamOf(2) != Team::None; }));
    EXPECT_EQ(teamOf(0), Team::TeamA);
    EXPECT_EQ(teamOf(1), Team::TeamB);
    EXPECT_EQ(teamOf(2), Team::TeamA);  // one each: ties go to team A

    // Half of a room of 4 is 2: alice may not join team A, which has 2; bob may join team B.
    In(*worlds[1], [&] { Manager(*worlds[1]).ChangePlayerTeam(); });
    In(*worlds[2], [&] { Manager(*worlds[2]).ChangePlayerTeam(); });
    Step(10);
    EXPECT_EQ(teamOf(1), Team::TeamB);
    EXPECT_EQ(teamOf(2), Team::TeamB);

    // A kill on the master adds to its side's total, which everyone reads from the room.
    World& host = *worlds[0];
    CharacterEntity* bobOnHost = CopyOf(host, LocalCharacter(*worlds[2])->viewId());
    In(host, [&] { bobOnHost->SetKillCount(3); });
    Step(3);
    for (auto& w : worlds) {
        EXPECT_EQ(In(*w, [&] { return Rule(*w, "team_death_match")->TeamKillB(); }), 3)
            << w->name();
        EXPECT_EQ(In(*w, [&] { return Rule(*w, "team_death_match")->TeamKillA(); }), 0)
            << w->name();
    }
}

TEST_F(MatchTest, AForgedTeamChangeOrCommandFromAnotherPlayerIsIgnored) {
    Join("host");
    Join("alice");
    Join("bob");
    StartOnlineMatch("team_death_match", 0, 300, 0);
    World& host = *worlds[0];
    Team aliceTeam = LocalCharacter(*worlds[1])->playerTeam();
    // Bob asks the master to move alice, and to spawn and re-initialise alice's character.
    CharacterEntity* aliceOnBob = CopyOf(*worlds[2], LocalCharacter(*worlds[1])->viewId());
    LogCapture log;
    In(*worlds[2], [&] {
        Manager(*worlds[2]).RpcMaster(manager_calls::RpcChangePlayerTeam, std::string("alice"));
        aliceOnBob->CmdInit(0, 0, {}, {}, "forged");
        aliceOnBob->SetPlayerName("x");  // not bob's object: nothing happens
    });
    Step(10);
    EXPECT_EQ(LocalCharacter(*worlds[1])->playerTeam(), aliceTeam);
    EXPECT_EQ(CopyOf(host, LocalCharacter(*worlds[1])->viewId())->extra(), "");
    EXPECT_EQ(LocalCharacter(*worlds[1])->extra(), "");
}

TEST_F(MatchTest, TimeLimitEndsTheMatchCountsDownAndTakesEveryoneBackToTheMenu) {
    Join("host");
    Join("alice");
    StartOnlineMatch("death_match", 0, 3, 0);
    World& host = *worlds[0];
    ASSERT_TRUE(StepUntil([&] { return Manager(*worlds[1]).IsMatchEnded(); }, 30 * 6));
    EXPECT_TRUE(Manager(host).IsMatchEnded());
    EXPECT_TRUE(Rule(host, "death_match")->endMatchCalled);
    // The time limit is the master's; the others run the end step when they hear of it.
    ASSERT_TRUE(StepUntil([&] { return Rule(*worlds[1], "death_match")->endMatchCalled; }, 30));
    for (auto& w : worlds)
        EXPECT_GT(In(*w, [] { return MatchRewardHandler::lastMatchRank(); }), 0) << w->name();
    // Ten seconds later everyone has left; the menu scene loads.
    ASSERT_TRUE(StepUntil(
        [&] { return host.activeSceneName() == "menu" && worlds[1]->activeSceneName() == "menu"; },
        30 * 12));
}

TEST_F(MatchTest, TheFinalTableHoldsTheLastKillsAndReachesEveryoneBeforeTheEnd) {
    Join("host");
    Join("alice");
    StartOnlineMatch("death_match", 0, 300, 0);
    World& host = *worlds[0];
    World& guest = *worlds[1];
    CharacterEntity* alice = LocalCharacter(guest);
    Step(45);  // a regular table has come
    // Alice scores in the very frame the clock runs out.
    In(host, [&] {
        CopyOf(host, alice->viewId())->SetScore(40);
        Rule(host, "death_match")->SetMatchTimeCountdown(0);
    });
    ASSERT_TRUE(StepUntil([&] { return Manager(guest).IsMatchEnded(); }, 60));
    auto final = In(host, [&] { return Manager(host).GetSortedScores(); });
    ASSERT_EQ(final.size(), 2u);
    EXPECT_EQ(final[0].viewId, alice->viewId());
    EXPECT_EQ(final[0].score, 40);
    // What each one shows, and ranks its reward by, is that table.
    EXPECT_EQ(Manager(guest).lastScores, final);
    EXPECT_EQ(Manager(host).lastScores, final);
    EXPECT_EQ(alice->rank, 1);
    EXPECT_EQ(In(host, [] { return MatchRewardHandler::lastMatchRank(); }), 2);
}

TEST_F(MatchTest, ParticipantsThatLoseTheServerGoBackToTheMenu) {
    Join("host");
    Join("alice");
    StartOnlineMatch("death_match", 0, 300, 0);
    // Each one tries to get back in for the room's grace after its silence time-out.
    hub.StartOutage(600);
    ASSERT_TRUE(StepUntil(
        [&] {
            for (auto& w : worlds)
                if (w->activeSceneName() != "menu") return false;
            return true;
        },
        30 * (12 + net::kDefaultReconnectGrace)));
    for (auto& w : worlds)
        EXPECT_EQ(In(*w, [] { return Rooms()->LastDisconnectCause(); }), DisconnectCause::Timeout)
            << w->name();
}

TEST_F(MatchTest, KillLimitIsReachedOnEveryParticipantFromTheReplicatedCounts) {
    Join("host");
    Join("alice");
    StartOnlineMatch("death_match", 0, 300, 5);
    World& host = *worlds[0];
    CharacterEntity* alice = LocalCharacter(*worlds[1]);
    Step(45);  // a score table has come: everyone knows its rank
    In(host, [&] { CopyOf(host, alice->viewId())->SetKillCount(5); });
    ASSERT_TRUE(StepUntil([&] { return Rule(*worlds[1], "death_match")->endMatchCalled; }, 30));
    EXPECT_TRUE(Rule(host, "death_match")->endMatchCalled);
    EXPECT_TRUE(In(host, [&] { return Rule(host, "death_match")->IsMatchEnded(); }));
    // Alice has never been master: her reward is recorded and her own countdown takes her out.
    EXPECT_GT(In(*worlds[1], [] { return MatchRewardHandler::lastMatchRank(); }), 0);
    Step(30 * 12);
    EXPECT_EQ(host.activeSceneName(), "menu");
    EXPECT_EQ(worlds[1]->activeSceneName(), "menu");
}

TEST_F(MatchTest, ALateJoinerGetsEveryCharactersStateAddressedToItAlone) {
    Join("host");
    Join("alice");
    StartOnlineMatch("death_match", 2, 300, 0);
    World& host = *worlds[0];
    ASSERT_TRUE(StepUntil([&] { return Characters(host).size() == 4; }));
    CharacterEntity* aliceOnHost = CopyOf(host, LocalCharacter(*worlds[1])->viewId());
    In(host, [&] {
        aliceOnHost->SetScore(7);
        aliceOnHost->set_level(3);
        aliceOnHost->set_extra("x");
    });
    Step(5);
    // Alice counts the catch-up calls that reach her own copies: none, it is the newcomer's.
    int seenByAlice = 0;
    for (CharacterEntity* c : Characters(*worlds[1])) {
        for (const char* method :
             {"RpcUpdateExtra", "RpcUpdateWatchAdsCount", "RpcUpdateSelectCustomEquipments"}) {
            c->networkView()->RegisterRpc(
                method, *c, [&](const net::NetArray&, const RpcInfo&) { ++seenByAlice; });
        }
    }
    World& late = Join("late");
    Connect(late);
    std::string room = In(host, [] { return Rooms()->CurrentRoom()->name; });
    In(late, [&] { Manager(late).JoinRoom(room); });
    ASSERT_TRUE(StepUntil(
        [&] { return late.activeSceneName() == "arena" && Characters(late).size() == 5; }));
    Step(10);
    CharacterEntity* aliceOnLate = CopyOf(late, aliceOnHost->viewId());
    ASSERT_NE(aliceOnLate, nullptr);
    EXPECT_EQ(aliceOnLate->score(), 7);
    EXPECT_EQ(seenByAlice, 0);
    EXPECT_EQ(aliceOnLate->level(), 3);
    EXPECT_EQ(aliceOnLate->extra(), "x");
    EXPECT_EQ(aliceOnLate->hp(), aliceOnHost->hp());
    for (BotEntity* bot : In(late, [&] { return late.FindObjectsOfType<BotEntity>(); })) {
        EXPECT_FALSE(bot->playerName().empty());
    }
    In(host, [&] { aliceOnHost->set_extra("y"); });  // an ordinary change reaches everybody
    ASSERT_TRUE(StepUntil([&] { return seenByAlice == 1; }, 10));
}

TEST_F(MatchTest, WhenTheMasterLeavesTheNextOneContinuesTheClockAndKeepsTheBots) {
    Join("host");
    Join("alice");
    Join("bob");
    StartOnlineMatch("death_match", 2, 300, 0);
    World& alice = *worlds[1];
    ASSERT_TRUE(StepUntil([&] { return Characters(alice).size() == 5; }));
    Step(30 * 3);
    float before = In(alice, [&] { return Rule(alice, "death_match")->MatchTimeCountdown(); });
    In(*worlds[0], [&] { Rooms()->LeaveRoom(); });
    ASSERT_TRUE(StepUntil([&] { return In(alice, [] { return IsMasterClient(); }); }));
    Step(30 * 3);
    float after = In(alice, [&] { return Rule(alice, "death_match")->MatchTimeCountdown(); });
    EXPECT_LT(after, before);
    EXPECT_GT(after, before - 5);
    // The leaver's character went and its bots stayed: the new master adopted them and made
    // none of its own.
    EXPECT_EQ(Characters(alice).size(), 4u);
    EXPECT_EQ(Manager(alice).Characters.size(), 4u);
    EXPECT_EQ(PlayerCharacters(alice), 2u);
    EXPECT_EQ(Rule(alice, "death_match")->Bots.size(), 2u);
    Manager(*worlds[2]).lastScores.clear();
    ASSERT_TRUE(StepUntil([&] { return Manager(*worlds[2]).lastScores.size() == 4; }, 60));
}

TEST_F(MatchTest, MatchmakingMeetsTwoPlayersAndStartsAloneAfterTheTimeOut) {
    Join("a");
    Join("b");
    for (auto& w : worlds)
        Connect(*w);
    In(*worlds[0], [&] { Manager(*worlds[0]).StartMatchMaking(); });
    ASSERT_TRUE(StepUntil([&] { return In(*worlds[0], [] { return InRoom(); }); }));
    // A normal random join never lands in the matchmaking room.
    In(*worlds[1], [&] { Manager(*worlds[1]).JoinRandomRoom(); });
    Step(10);
    EXPECT_FALSE(In(*worlds[1], [] { return InRoom(); }));
    In(*worlds[1], [&] { Manager(*worlds[1]).StartMatchMaking(); });
    ASSERT_TRUE(StepUntil([&] {
        return worlds[0]->activeSceneName() == "arena" && worlds[1]->activeSceneName() == "arena";
    }));

    World& solo = Join("solo");
    Connect(solo);
    In(solo, [&] {
        Manager(solo).maxMatchMakingTime = 2;
        Manager(solo).StartMatchMaking(
            net::Properties{{"S", net::NetValue(std::string("elsewhere"))}});
    });
    ASSERT_TRUE(StepUntil([&] { return In(solo, [] { return InRoom(); }); }));
    Step(30);
    EXPECT_EQ(solo.activeSceneName(), "menu");
    ASSERT_TRUE(StepUntil([&] { return solo.activeSceneName() == "arena"; }, 30 * 3));
}

TEST_F(MatchTest, OfflineQuickPlayRunsAWholeMatchAndComesBackToTheMenu) {
    app::ParticipantOptions o;
    o.name = "offline";
    worlds.push_back(app::MakeParticipant(o));
    World& w = *worlds[0];
    app::QuickPlay play;
    play.bots = 3;
    play.matchTime = 2;
    ASSERT_TRUE(app::StartOfflineMatch(w, play));
    ASSERT_TRUE(StepUntil([&] { return w.activeSceneName() == "arena"; }));
    ASSERT_TRUE(StepUntil([&] { return Manager(w).lastScores.size() == 4; }));
    ASSERT_TRUE(StepUntil([&] { return w.activeSceneName() == "menu"; }, 30 * 20));
    EXPECT_GT(In(w, [] { return MatchRewardHandler::lastMatchRank(); }), 0);
}

TEST_F(MatchTest, ARuleOrSceneTheCatalogueDoesNotKnowStartsNothing) {
    app::ParticipantOptions o;
    worlds.push_back(app::MakeParticipant(o));
    World& w = *worlds[0];
    LogCapture log;
    app::QuickPlay play;
    play.rule = "no_such_rule";
    EXPECT_FALSE(app::StartOfflineMatch(w, play));
    play.rule = "death_match";
    play.scene = "menu";
    EXPECT_FALSE(app::StartOfflineMatch(w, play));
    Step(10);
    EXPECT_EQ(w.activeSceneName(), "menu");
}

}  // namespace
}  // namespace arena::testing
