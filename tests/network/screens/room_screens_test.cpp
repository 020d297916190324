// The room screens of the menu scene driven as a player does, on the in-process room service:
// the create dialog makes a waiting room, players mark themselves ready and change team, the host
// starts the match; the dialog's size check and what applying does with bad input; the ready
// thresholds; the matchmaking panel's clock.
#include <gtest/gtest.h>

#include "network/match_fixture.h"
#include "network/screens/ui_match_making.h"
#include "network/screens/ui_room_game_create.h"
#include "network/screens/ui_waiting_player.h"
#include "network/screens/ui_waiting_room.h"
#include "platform/engine/log.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/graphic.h"
#include "platform/ui/input_field.h"

namespace arena::testing {
namespace {

using PlayerState = SimpleRoomNetworkManager::PlayerState;

// Works the create dialog, the waiting room and the matchmaking panel through their own handlers,
// with a world for each player. CreateWaitingRoom has to come first, since JoinAll reads the
// room's name from the host. Settings then travel as room and player properties, and the tests
// read them back from the screens of the other participants. Where something must not happen, a
// test steps a fixed number of frames and checks that nothing changed.
class RoomScreensTest : public MatchFixture {
protected:
    template <class T>
    T* Screen(World& w, const std::string& path) {
        return In(w, [&]() -> T* {
            GameObject* canvas = w.Find("MenuCanvas");
            Transform* t = canvas ? canvas->transform().Find(path) : nullptr;
            return t ? t->gameObject().GetComponent<T>() : nullptr;
        });
    }
    UIRoomGameCreate& Dialog(World& w) {
        auto* d = Screen<UIRoomGameCreate>(w, "RoomCreate");
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and so cannot be
        // used in a function that returns a reference.
        EXPECT_NE(d, nullptr);
        return *d;
    }
    UIWaitingRoom& WaitingRoom(World& w) {
        auto* r = Screen<UIWaitingRoom>(w, "WaitingRoom");
        EXPECT_NE(r, nullptr);
        return *r;
    }
    std::string Text(World& w, const std::string& path) {
        // The type needs its namespace here: inside the class, Text means this method.
        auto* t = Screen<arena::Text>(w, path);
        return t ? t->text : "<none>";
    }
    // Picks an option of a drop-down by its caption, as a click on it does.
    void Pick(World& w, const Ref<Dropdown>& list, const std::string& caption) {
        // The caption must match in full, and its position in the options becomes the value. A
        // missing caption leaves only the lambda, so the list keeps its old value while the test
        // is marked as failed.
        In(w, [&] {
            const auto& o = list->options;
            auto it = std::find(o.begin(), o.end(), caption);
            ASSERT_NE(it, o.end()) << caption;
            list->SetValue(static_cast<int>(it - o.begin()));
        });
    }
    void Type(World& w, const Ref<InputField>& field, const std::string& text) {
        // The text is set between activating and deactivating the field because the end of an edit
        // is what runs the dialog's checks. SetText alone would leave a "-" or an oversized number
        // uncorrected.
        In(w, [&] {
            field->ActivateInputField();
            field->SetText(text);
            field->DeactivateInputField();
        });
    }
    std::string RoomName(World& w) {
        return In(w, [] { return Rooms()->CurrentRoom()->name; });
    }
    bool InRoomOf(World& w, size_t players) {
        return In(w, [&] {
            return InRoom() && Rooms()->CurrentRoom()->PlayerCount() == static_cast<int>(players);
        });
    }
    // The host makes a waiting room through the dialog: map, rule and options as given.
    void CreateWaitingRoom(World& host, const std::string& map, const std::string& rule,
                           const std::string& size, const std::string& bots = "0") {
        // The map is picked before the rule, as the rules on offer depend on the map. Callers wrap
        // this in ASSERT_NO_FATAL_FAILURE, because a failed ASSERT in here would not end their
        // test.
        UIRoomGameCreate& d = Dialog(host);
        In(host, [&] { d.Show(); });
        Pick(host, d.mapList, map);
        Pick(host, d.gameRuleList, rule);
        Type(host, d.inputRoomName, "Friday fights");
        Type(host, d.inputMaxPlayer, size);
        // The bot field can be absent, so it is filled in only when the dialog has one.
        if (d.inputBotCount) Type(host, d.inputBotCount, bots);
        In(host, [&] { d.OnClickCreateWaitingRoom(); });
        ASSERT_TRUE(StepUntil([&] { return InRoomOf(host, 1); }));
        In(host, [&] { WaitingRoom(host).Show(); });
        Step(2);
    }
    // Each guest joins the host's room and opens its waiting room, as the lobby does.
    void JoinAll(World& host, size_t first) {
        // Guests join by the room's name, which the title "Friday fights" is not. The worlds
        // before the given index must already be in the room: the wait at the end expects as many
        // players as there are worlds, so with the host at 0 the index is 1.
        const std::string room = RoomName(host);
        for (size_t i = first; i < worlds.size(); ++i) {
            World& g = *worlds[i];
            Connect(g);
            In(g, [&] { Manager(g).JoinRoom(room); });
            ASSERT_TRUE(StepUntil([&] { return In(g, [] { return InRoom(); }); }));
            In(g, [&] { WaitingRoom(g).Show(); });
        }
        ASSERT_TRUE(StepUntil([&] { return InRoomOf(host, worlds.size()); }));
        // A few more frames let the screens catch up with the last player who came in.
        Step(5);
    }
    PlayerState StateOf(World& w) {
        // Reads the player's own property and not the screen. A player who has not set one is read
        // as the state with the value 0.
        return In(w, [] {
            return static_cast<PlayerState>(GetPlayerProperty<uint8_t>(
                Rooms()->LocalPlayer(), SimpleRoomNetworkManager::CUSTOM_PLAYER_STATE, 0));
        });
    }
    std::string RowState(World& w, const std::string& userId) {
        UIWaitingRoom& r = WaitingRoom(w);
        // A player's row moves between the plain list and the two team lists when the rule
        // changes, so all three are searched. The text comes back with its markup, which is why
        // callers look for a part of it.
        for (auto* rows : {&r.waitingPlayers, &r.waitingTeamAPlayers, &r.waitingTeamBPlayers}) {
            auto it = rows->find(userId);
            if (it != rows->end() && it->second) return it->second->textPlayerState->text;
        }
        return "<no row>";
    }
    std::string UserId(World& w) {
        return In(w, [] { return Rooms()->UserId(); });
    }
    bool InMatch(World& w) {
        // Both are needed: the scene can be active before the player's character exists in it.
        return w.activeSceneName() != "menu" &&
               In(w, [] { return CharacterEntity::Local() != nullptr; });
    }
};

// The whole way from the dialog to the match with two players, including a start that must be
// refused because too few are ready.
TEST_F(RoomScreensTest, CreateWaitingRoomReadyAndStart) {
    World& host = Join("host");
    World& guest = Join("guest");
    Connect(host);
    UIWaitingRoom& hostRoom = WaitingRoom(host);
    // Two must be ready, and the host counts as one of them, so it is the guest's state that
    // decides whether the start button works.
    hostRoom.canStartWhenPlayersReadyAtLeast = 2;
    ASSERT_NO_FATAL_FAILURE(CreateWaitingRoom(host, "Arena", "Death Match", "6", "1"));
    // The dialog's settings are the room's.
    In(host, [&] {
        // The fallback values differ from the expected ones (-1 against 1, 9 against 0), so a
        // property that was never written fails here instead of passing by its default.
        EXPECT_EQ(GetRoomProperty<std::string>("R", ""), "Friday fights");
        EXPECT_EQ(Rooms()->CurrentRoom()->maxPlayers, 6);
        EXPECT_EQ(GetRoomProperty<std::string>("G", ""), "death_match");
        EXPECT_EQ(GetRoomProperty<int32_t>("Gbc", -1), 1);
        EXPECT_EQ(GetRoomProperty<uint8_t>("St", 9), 0);
    });
    EXPECT_FALSE(Dialog(host).IsVisible());
    EXPECT_EQ(Text(host, "WaitingRoom/Info/RoomName"), "Friday fights");
    EXPECT_EQ(Text(host, "WaitingRoom/Info/Cards/Map"), "Arena");
    EXPECT_EQ(Text(host, "WaitingRoom/Info/Cards/Rule"), "Death Match");
    // The test types no match time; 300 is what the dialog filled in by itself.
    EXPECT_EQ(Text(host, "WaitingRoom/Info/Cards/Time"), "300");
    // The host is ready from the start (hostAlwaysReady) and has the host's controls.
    EXPECT_EQ(StateOf(host), PlayerState::Ready);
    EXPECT_TRUE(In(host, [&] { return hostRoom.hostObjects[0]->activeSelf(); }));

    ASSERT_NO_FATAL_FAILURE(JoinAll(host, 1));
    UIWaitingRoom& guestRoom = WaitingRoom(guest);
    EXPECT_EQ(Text(host, "WaitingRoom/Info/Cards/Players"), "2/6");
    EXPECT_EQ(Text(guest, "WaitingRoom/Info/Cards/Host"), "host");
    EXPECT_EQ(guestRoom.waitingPlayers.size(), 2u);
    EXPECT_FALSE(In(guest, [&] { return guestRoom.hostObjects[0]->activeSelf(); }));
    EXPECT_TRUE(In(guest, [&] { return guestRoom.nonHostObjects[0]->activeSelf(); }));
    EXPECT_NE(RowState(host, UserId(guest)).find("Not Ready"), std::string::npos);

    // One of two needed is ready: the start button does nothing.
    In(host, [&] { hostRoom.OnClickStartGame(); });
    // Thirty frames give a start that was wrongly accepted time to show. Both the scene and the
    // room's state are checked, since the state could change before the scene does.
    Step(30);
    EXPECT_EQ(host.activeSceneName(), "menu");
    EXPECT_EQ(In(host, [] { return SimpleRoomNetworkManager::GetRoomState(); }),
              SimpleRoomNetworkManager::RoomState::Waiting);

    In(guest, [&] { guestRoom.OnClickReady(); });
    // Looks for ">Ready<" with the angle brackets of the markup, because plain "Ready" is also
    // found in "Not Ready" and the wait would end at once. It reads the host's screen, so the
    // guest's change has reached the host before the button is pressed again.
    ASSERT_TRUE(StepUntil(
        [&] { return RowState(host, UserId(guest)).find(">Ready<") != std::string::npos; }));
    In(host, [&] { hostRoom.OnClickStartGame(); });
    ASSERT_TRUE(StepUntil([&] { return InMatch(host) && InMatch(guest); }, 900))
        << "both players get into the match";
    EXPECT_EQ(guest.activeSceneName(), "arena");
    // The single bot typed into the dialog has to reach the rule that the match runs with, not
    // just the room's properties.
    EXPECT_EQ(In(host, [&] { return Manager(host).gameRule->botCount; }), 1);
}

// Changes a room's settings while three players wait in it. Going from a rule without teams to one
// with teams must move the rows on every screen, and the new size sets how many fit in a team.
TEST_F(RoomScreensTest, RuleUpdateSplitsTheListAndTeamChangeStopsAtHalfTheRoom) {
    World& host = Join("host");
    World& g1 = Join("g1");
    World& g2 = Join("g2");
    Connect(host);
    ASSERT_NO_FATAL_FAILURE(CreateWaitingRoom(host, "Arena", "Death Match", "8"));
    ASSERT_NO_FATAL_FAILURE(JoinAll(host, 1));
    for (World* w : {&host, &g1, &g2}) {
        UIWaitingRoom& r = WaitingRoom(*w);
        EXPECT_EQ(r.waitingPlayers.size(), 3u) << w->name();
        EXPECT_TRUE(In(*w, [&] { return r.waitingPlayerListRoot->activeSelf(); }));
        EXPECT_FALSE(In(*w, [&] { return r.waitingPlayerTeamAListRoot->activeSelf(); }));
    }

    // The host's settings button opens the dialog on the room as it stands.
    UIRoomGameCreate& d = Dialog(host);
    In(host, [&] { d.ShowForUpdate(); });
    EXPECT_TRUE(d.isForUpdate);
    EXPECT_EQ(d.inputRoomName->text(), "Friday fights");
    EXPECT_EQ(d.inputMaxPlayer->text(), "8");
    EXPECT_EQ(d.inputBotCount->text(), "0");
    EXPECT_FALSE(In(host, [&] { return d.buttonCreateGame->gameObject().activeSelf(); }));
    {
        LogCapture log;
        // The create button is hidden in this mode, but its handler can still be called. It has to
        // refuse, since the host is already in a room.
        In(host, [&] { d.OnClickCreateGame(); });
        EXPECT_TRUE(log.Contains("cannot use for create game or room"));
    }
    // A guest cannot open it.
    UIRoomGameCreate& guestDialog = Dialog(g1);
    In(g1, [&] { guestDialog.ShowForUpdate(); });
    EXPECT_FALSE(guestDialog.IsVisible());

    Pick(host, d.gameRuleList, "Team Death Match");
    // The size goes from 8 to 4, still enough for the three players present. Half of 4 makes two
    // places in each team, so three players split into 2 and 1.
    Type(host, d.inputMaxPlayer, "4");
    In(host, [&] { d.OnClickUpdateWaitingRoom(); });
    // Watched on g2's screen and not the host's, so the split must have travelled through the
    // room.
    ASSERT_TRUE(StepUntil([&] {
        return WaitingRoom(g2).waitingTeamAPlayers.size() == 2 &&
               WaitingRoom(g2).waitingTeamBPlayers.size() == 1;
    })) << "the rows move from the plain list to the team lists";
    for (World* w : {&host, &g1, &g2}) {
        UIWaitingRoom& r = WaitingRoom(*w);
        EXPECT_TRUE(r.waitingPlayers.empty()) << w->name();
        EXPECT_FALSE(In(*w, [&] { return r.waitingPlayerListRoot->activeSelf(); }));
        EXPECT_TRUE(In(*w, [&] { return r.waitingPlayerTeamAListRoot->activeSelf(); }));
    }
    // Saving the settings again keeps everyone on their side.
    In(host, [&] {
        d.ShowForUpdate();
        d.OnClickUpdateWaitingRoom();
    });
    // A fixed number of frames, because the expected result is the state that already holds:
    // StepUntil would return at once and prove nothing.
    Step(20);
    EXPECT_EQ(WaitingRoom(g2).waitingTeamAPlayers.size(), 2u);
    EXPECT_TRUE(WaitingRoom(g2).waitingTeamBPlayers.contains(UserId(g1)));
    EXPECT_EQ(Text(g1, "WaitingRoom/Info/Cards/Rule"), "Team Death Match");
    EXPECT_EQ(Text(g1, "WaitingRoom/Info/Cards/Players"), "3/4");
    // Host and g2 in Team A, g1 in Team B: g2 may go over (B has 1 of 2 places).
    UIWaitingRoom& hostRoom = WaitingRoom(host);
    ASSERT_TRUE(hostRoom.waitingTeamBPlayers.contains(UserId(g1)));
    In(g2, [&] { WaitingRoom(g2).OnClickChangeTeam(); });
    // Waits until the host's own screen has g2 in Team B. The host's request below is then made
    // when 2 of the 2 places are taken.
    ASSERT_TRUE(StepUntil([&] { return hostRoom.waitingTeamBPlayers.contains(UserId(g2)); }));
    // Team B now holds half the room: the host's change is refused.
    In(host, [&] { hostRoom.OnClickChangeTeam(); });
    Step(20);
    EXPECT_TRUE(hostRoom.waitingTeamAPlayers.contains(UserId(host)));
    EXPECT_TRUE(WaitingRoom(g1).waitingTeamAPlayers.contains(UserId(host)));

    // A rule this game does not know: its name shows, its options do not, and players who have
    // a side stay in the team lists rather than in a hidden one.
    In(host, [] { SetRoomProperty("G", net::NetValue(std::string("capture_the_flag"))); });
    ASSERT_TRUE(
        StepUntil([&] { return Text(g1, "WaitingRoom/Info/Cards/Rule") == "capture_the_flag"; }));
    UIWaitingRoom& g1Room = WaitingRoom(g1);
    EXPECT_FALSE(In(g1, [&] { return g1Room.textBotCount->gameObject().activeSelf(); }));
    EXPECT_TRUE(In(g1, [&] { return g1Room.waitingPlayerTeamAListRoot->activeSelf(); }));
    // Only the sum matters here: nobody's row may be lost when the rule becomes unknown, whichever
    // side it is on.
    EXPECT_EQ(g1Room.waitingTeamAPlayers.size() + g1Room.waitingTeamBPlayers.size(), 3u);
}

// Runs each text through the check twice, once by a direct call and once by ending an edit in the
// field, so that what is computed and what is shown cannot drift apart.
TEST_F(RoomScreensTest, SizeCheck) {
    World& w = Join("player");
    UIRoomGameCreate& d = Dialog(w);
    struct Case {
        const char* typed;
        bool even;
        const char* shown;
    };
    // The result is kept between 1 and 32: "40" and "300" give 32, and "0" gives 1. Text that is
    // no number takes the upper bound, so "abc" also gives 32. With the even flag an odd number is
    // rounded down, 7 to 6. That rounding also applies at the lower bound, so a typed 1 ends as 0.
    for (const Case& c : {Case{"40", false, "32"}, Case{"abc", false, "32"}, Case{"0", false, "1"},
                          Case{"7", true, "6"}, Case{"1", true, "0"}, Case{"300", false, "32"},
                          Case{"12", false, "12"}}) {
        d.maxPlayerMustBeEvenNumber = c.even;
        // The field takes digits only; the check itself reads any text.
        EXPECT_EQ(std::to_string(d.CheckedMaxPlayer(c.typed)), c.shown) << c.typed;
        In(w, [&] {
            // Puts the raw text in without the field's usual handling, so "abc" gets there as
            // typed. Activating and deactivating then ends an edit, which corrects the text.
            d.inputMaxPlayer->SetTextWithoutNotify(c.typed);
            d.inputMaxPlayer->ActivateInputField();
            d.inputMaxPlayer->DeactivateInputField();
        });
        EXPECT_EQ(d.inputMaxPlayer->text(), c.shown) << c.typed;
    }
}

// Covers two ways in which the dialog can be left half filled: an option holding only a minus
// sign, and no rule to choose. The first is read as 0, the second stops the whole operation.
TEST_F(RoomScreensTest, ApplyingWithoutARuleOrWithTextThatIsNoNumber) {
    World& w = Join("player");
    Connect(w);
    UIRoomGameCreate& d = Dialog(w);
    In(w, [&] { d.Show(); });
    // An option field left mid-edit ("-") counts as 0 and shows it; editing ends the same way.
    Type(w, d.inputMatchKill, "-");
    EXPECT_EQ(d.inputMatchKill->text(), "0");
    // Set without ending an edit, so the "-" stays in the field until something applies the
    // settings. That makes it a marker for whether applying got as far as the options.
    In(w, [&] { d.inputMatchTime->SetTextWithoutNotify("-"); });
    // No rule selected (as on a map that offers none): nothing is applied or created, and the
    // dialog stays open.
    In(w, [&] {
        // Both lists are emptied, the rules and their captions, so that the drop-down's value no
        // longer points at a rule.
        d.gameRules.clear();
        d.gameRuleList->options.clear();
    });
    {
        LogCapture log;
        In(w, [&] { d.OnClickCreateWaitingRoom(); });
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "No game rule selected"));
    }
    Step(10);
    EXPECT_FALSE(In(w, [] { return InRoom(); }));
    EXPECT_TRUE(d.IsVisible());
    // The "-" is still there, so the dialog gave up before it touched the options. Had it applied
    // them, the field would now read "0", as it does further down.
    EXPECT_EQ(d.inputMatchTime->text(), "-");

    // Showing the dialog again fills the rule list, so the same click now succeeds. The "-" is put
    // back afterwards, to be met by the applying itself.
    In(w, [&] { d.Show(); });
    In(w, [&] { d.inputMatchTime->SetTextWithoutNotify("-"); });
    In(w, [&] { d.OnClickCreateWaitingRoom(); });
    ASSERT_TRUE(StepUntil([&] { return In(w, [] { return InRoom(); }); }));
    EXPECT_EQ(d.inputMatchTime->text(), "0");
    // With -1 as the fallback, a 0 means that the value was really written to the room.
    In(w, [&] { EXPECT_EQ(GetRoomProperty<int32_t>("Gmt", -1), 0); });
}

// The host leaves and the guest takes over. The new host's readiness, controls and start button
// must follow from the room, since this player never used the create dialog.
TEST_F(RoomScreensTest, HostAlwaysReadyAlsoForAPlayerWhoBecomesHost) {
    World& host = Join("host");
    World& guest = Join("guest");
    Connect(host);
    // The room plays the battle royale map, which is not the guest's own menu choice.
    ASSERT_NO_FATAL_FAILURE(CreateWaitingRoom(host, "Battle Royale", "Battle Royale", "4"));
    ASSERT_NO_FATAL_FAILURE(JoinAll(host, 1));
    EXPECT_EQ(StateOf(host), PlayerState::Ready);
    EXPECT_EQ(StateOf(guest), PlayerState::NotReady);

    In(host, [&] { WaitingRoom(host).OnClickLeaveRoom(); });
    ASSERT_TRUE(StepUntil([&] { return In(guest, [] { return IsMasterClient(); }); }));
    // The hand-over comes in stages, so each is waited for: first the guest becomes master, then
    // its state turns to ready, then its screen names it as host.
    ASSERT_TRUE(StepUntil([&] { return StateOf(guest) == PlayerState::Ready; }));
    UIWaitingRoom& room = WaitingRoom(guest);
    ASSERT_TRUE(StepUntil([&] { return room.HostPlayerID() == UserId(guest); }));
    EXPECT_TRUE(In(guest, [&] { return room.hostObjects[0]->activeSelf(); }));
    EXPECT_EQ(room.waitingPlayers.size(), 1u);
    // The new host starts the room's game.
    In(guest, [&] { room.OnClickStartGame(); });
    // The map must be taken from the room's settings; the scene of the guest's own menu choice
    // would be a different one.
    ASSERT_TRUE(StepUntil([&] { return guest.activeSceneName() == "battle_royale"; }, 300));
}

// Nobody presses start here. The host counts as the first ready player, so two guests make three
// and the last guest makes four.
TEST_F(RoomScreensTest, AutoStartWhenTheFourthPlayerIsReady) {
    World& host = Join("host");
    for (const char* name : {"g1", "g2", "g3"})
        Join(name);
    Connect(host);
    // Set on the host's screen only; the guests' screens keep their own setting, so it is the host
    // that starts the match.
    WaitingRoom(host).autoStartWhenPlayersReadyAtLeast = 4;
    ASSERT_NO_FATAL_FAILURE(CreateWaitingRoom(host, "Arena", "Death Match", "8"));
    ASSERT_NO_FATAL_FAILURE(JoinAll(host, 1));
    for (size_t i = 1; i < 3; ++i)
        In(*worlds[i], [&] { WaitingRoom(*worlds[i]).OnClickReady(); });
    // The host has to know of three ready players before the frames below are counted. Otherwise
    // the check that nothing starts could pass just because the news had not arrived.
    ASSERT_TRUE(StepUntil([&] {
        return In(host, [] {
                   return SimpleRoomNetworkManager::Singleton()->CountPlayerWithState(
                       PlayerState::Ready);
               }) == 3;
    }));
    Step(30);
    EXPECT_EQ(host.activeSceneName(), "menu") << "three of four ready: no start";
    In(*worlds[3], [&] { WaitingRoom(*worlds[3]).OnClickReady(); });
    ASSERT_TRUE(StepUntil(
        [&] {
            // True only once all four are in the arena, so a match that leaves a guest behind in
            // the menu runs into the limit.
            for (auto& w : worlds) {
                if (w->activeSceneName() != "arena") return false;
            }
            return true;
        },
        300));
}

// Checks the formatting by itself first, then the running clock on the panel, and last that
// stopping puts the panel back as it was.
TEST_F(RoomScreensTest, MatchMakingClock) {
    for (auto [seconds, shown] :
         {std::pair{75.0f, "01:15"}, {61.0f, "01:01"}, {0.5f, "00:00"}, {3675.0f, "01:15"}}) {
        // Minutes and seconds, with fractions dropped: 75 is 1 times 60 plus 15, and 0.5 gives
        // "00:00". Hours are not shown, so 3675, an hour and 75 seconds, reads "01:15" as well.
        EXPECT_EQ(UIMatchMaking::ElapsedText(seconds), shown) << seconds;
    }
    World& w = Join("player");
    Connect(w);
    auto* panel = Screen<UIMatchMaking>(w, "MatchMaking");
    ASSERT_NE(panel, nullptr);
    In(w, [&] {
        Manager(w).maxMatchMakingTime = 0;  // nobody else comes: wait, don't start alone
        panel->Show();
        panel->OnClickStartMatchMaking();
    });
    // 75 s of frames a quarter of a second long.
    for (int i = 0; i < 300; ++i) {
        // Stepped by hand so that the frame length is known: 300 times 0.25 is 75. A quarter is
        // exact in binary floating point, so no rounding error builds up and the clock cannot end
        // a second short.
        hub.Advance(0.25f);
        w.Step(0.25f);
    }
    EXPECT_EQ(Text(w, "MatchMaking/Panel/Searching/Count"), "Matching...\n 01:15");
    // The panel keeps two sets of objects, one for searching and one for idle, and they must swap
    // together.
    EXPECT_TRUE(In(w, [&] { return panel->showingObjectsWhileMatchMaking[0]->activeSelf(); }));
    EXPECT_FALSE(In(w, [&] { return panel->hiddingObjectsWhileMatchMaking[0]->activeSelf(); }));
    // The waiting room stays closed for a matchmaking room.
    In(w, [&] { WaitingRoom(w).Show(); });
    EXPECT_FALSE(WaitingRoom(w).IsVisible());
    In(w, [&] { panel->OnClickStopMatchMaking(); });
    ASSERT_TRUE(StepUntil([&] { return !In(w, [] { return InRoom(); }); }));
    // Leaving the room is not yet the end of it: the panel gets two more frames to bring its idle
    // objects back.
    Step(2);
    EXPECT_TRUE(In(w, [&] { return panel->hiddingObjectsWhileMatchMaking[0]->activeSelf(); }));
}

// Starts matchmaking on a panel that was never shown, so no dialog has chosen a rule. The rule
// must then come from the menu, and both players must end up in a match.
TEST_F(RoomScreensTest, MatchMakingWithoutTheDialogPlaysTheMenusRule) {
    World& a = Join("a");
    World& b = Join("b");
    for (World* w : {&a, &b}) {
        Connect(*w);
        // The first player gets five frames before the second starts, so the two searches do not
        // begin at the same moment. The manager's waiting time is left alone, unlike in the clock
        // test, so the match can start with these two.
        In(*w, [&] { Screen<UIMatchMaking>(*w, "MatchMaking")->OnClickStartMatchMaking(); });
        Step(5);
    }
    ASSERT_TRUE(StepUntil([&] { return InMatch(a) && InMatch(b); }, 900));
    for (World* w : {&a, &b}) {
        EXPECT_EQ(In(*w, [] { return GetRoomProperty<std::string>("G", ""); }), "death_match");
        // The room's property only names the rule; each manager must also hold a rule object of
        // its own for the match.
        EXPECT_NE(Manager(*w).gameRule, nullptr) << w->name();
    }
}

}  // namespace
}  // namespace arena::testing
