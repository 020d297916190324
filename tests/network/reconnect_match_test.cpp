// A player whose connection drops mid-match, in-process: every participant a world of its own
// on the hub, the link severed by the test, time on the manual clock. Back within the room's
// grace it carries on with its own character, score and weapons; past the grace it goes as
// any leaver, and its game returns to the menu with the error.
#include <gtest/gtest.h>

#include "match_fixture.h"
#include "rules/death_match_network_game_rule.h"
#include "ui/ui_reconnect_notice.h"
#include "world/bot_entity.h"

namespace arena::testing {
namespace {

class ReconnectMatch : public MatchFixture {
protected:
    int32_t ActorOf(World& w) {
        return In(w, [] { return Rooms()->LocalActor(); });
    }
    bool Inactive(World& w, int32_t actor) {
        return In(w, [&] {
            const net::NetworkPlayer* p = Rooms()->FindPlayer(actor);
            return p && p->isInactive;
        });
    }
    bool InRoom(World& w) {
        return In(w, [] { return Rooms()->InRoom(); });
    }
    bool NoticeShown(World& w) {
        return In(w, [&] {
            auto notices = w.FindObjectsOfType<UIReconnectNotice>();
            return !notices.empty() && notices[0]->IsShown();
        });
    }
};

TEST_F(ReconnectMatch, APlayerBackWithinTheGraceCarriesOnWithItsCharacterScoreAndWeapons) {
    Join("host");
    Join("alice");
    StartOnlineMatch("death_match", 1, 300, 0);
    World& host = *worlds[0];
    World& alice = *worlds[1];
    ASSERT_TRUE(StepUntil([&] { return Characters(alice).size() == 3; }));
    CharacterEntity* mine = LocalCharacter(alice);
    const int32_t view = mine->viewId();
    const int32_t actor = ActorOf(alice);
    CharacterEntity* onHost = CopyOf(host, view);
    In(host, [&] { onHost->SetScore(5); });
    ASSERT_TRUE(StepUntil([&] { return mine->score() == 5; }));
    int reconnecting = 0;
    In(alice, [&] {
        SimpleRoomNetworkManager::events().onReconnecting.AddListener([&] { ++reconnecting; });
    });

    hub.Sever(*transports[1]);
    // The master keeps her, inactive, with her character; what it decides meanwhile (a score,
    // a spent magazine) is hers when she is back.
    ASSERT_TRUE(StepUntil([&] { return Inactive(host, actor); }, 5));
    EXPECT_EQ(CopyOf(host, view), onHost);
    EXPECT_EQ(reconnecting, 1);
    const int slot = onHost->selectWeaponIndex();
    ASSERT_GE(slot, 0);
    In(host, [&] {
        onHost->SetScore(9);
        onHost->equippedWeapons[static_cast<size_t>(slot)].currentAmmo = 1;
    });

    ASSERT_TRUE(StepUntil([&] { return InRoom(alice) && !Inactive(host, actor); }, 60));
    ASSERT_TRUE(StepUntil([&] { return mine->score() == 9; }, 30));
    // The same character, in the same match, on both sides; nobody has one twice.
    EXPECT_EQ(alice.activeSceneName(), "arena");
    EXPECT_EQ(LocalCharacter(alice), mine);
    EXPECT_EQ(ActorOf(alice), actor);
    EXPECT_EQ(CopyOf(host, view), onHost);
    EXPECT_EQ(mine->equippedWeapons[static_cast<size_t>(slot)].currentAmmo, 1);
    EXPECT_EQ(*mine->selectWeapons(), *onHost->selectWeapons());
    EXPECT_EQ(Characters(alice).size(), 3u);
    EXPECT_EQ(Characters(host).size(), 3u);
    EXPECT_FALSE(NoticeShown(alice));
    // The score table goes on with her once, under her character.
    Manager(alice).lastScores.clear();
    ASSERT_TRUE(StepUntil([&] { return !Manager(alice).lastScores.empty(); }, 60));
    int rows = 0;
    for (const NetworkGameScore& row : Manager(alice).lastScores)
        rows += row.viewId == view ? 1 : 0;
    EXPECT_EQ(rows, 1);
}

TEST_F(ReconnectMatch, AMasterThatDropsHandsOverAtOnceAndComesBackAsAnOrdinaryPlayer) {
    Join("host");
    Join("alice");
    StartOnlineMatch("death_match", 2, 300, 0);
    World& host = *worlds[0];
    World& alice = *worlds[1];
    ASSERT_TRUE(StepUntil([&] { return Characters(alice).size() == 4; }));
    CharacterEntity* hostCharacter = LocalCharacter(host);
    hub.Sever(*transports[0]);
    ASSERT_TRUE(StepUntil([&] { return In(alice, [] { return IsMasterClient(); }); }, 5));
    ASSERT_TRUE(StepUntil([&] { return InRoom(host); }, 60));
    Step(30);
    EXPECT_FALSE(In(host, [] { return IsMasterClient(); }));
    EXPECT_EQ(LocalCharacter(host), hostCharacter);
    // The new master adopted the two bots and made none; the one back sees them as others'.
    EXPECT_EQ(Rule(alice, "death_match")->Bots.size(), 2u);
    EXPECT_EQ(Characters(alice).size(), 4u);
    EXPECT_EQ(Characters(host).size(), 4u);
    for (BotEntity* bot : In(host, [&] { return host.FindObjectsOfType<BotEntity>(); }))
        EXPECT_FALSE(In(host, [&] { return bot->IsMine(); }));
}

TEST_F(ReconnectMatch, PastTheGraceThePlayerLeavesAndItsGameReturnsToTheMenu) {
    Join("host");
    Join("alice");
    Manager(*worlds[0]).reconnectGrace = 2;
    StartOnlineMatch("death_match", 0, 300, 0);
    World& host = *worlds[0];
    World& alice = *worlds[1];
    const int32_t actor = ActorOf(alice);
    // Her link stays dead: every attempt to come back dies with it.
    bool noticeSeen = false;
    ASSERT_TRUE(StepUntil(
        [&] {
            hub.Sever(*transports[1]);
            noticeSeen = noticeSeen || NoticeShown(alice);
            return alice.activeSceneName() == "menu";
        },
        30 * 4));
    EXPECT_TRUE(noticeSeen);
    EXPECT_EQ(In(alice, [] { return Rooms()->LastDisconnectCause(); }), DisconnectCause::Timeout);
    ASSERT_TRUE(StepUntil([&] { return PlayerCharacters(host) == 1; }, 30));
    EXPECT_EQ(In(host, [&] { return Rooms()->FindPlayer(actor); }), nullptr);
    EXPECT_EQ(In(host, [] { return Rooms()->CurrentRoom()->PlayerCount(); }), 1);
}

}  // namespace
}  // namespace arena::testing
