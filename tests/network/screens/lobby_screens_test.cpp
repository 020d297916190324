// The lobby screens of the menu scene, each participant the game's own world on one in-process
// room service: the room list filled from the service's rooms with every column, joining from a
// row, the statistics, the rows' edge cases (one row per room name, "Untitled", a rule the
// catalogue does not know), the region drop-down and picker, the address dialog's checks, the
// one loading indicator and error dialog that a menu loaded again does not double, and a waiting
// room that a lost connection closes.
#include <gtest/gtest.h>

#include "network/match_fixture.h"
#include "network/screens/ui_enter_network_address.h"
#include "network/screens/ui_network_client_error.h"
#include "network/screens/ui_network_loading.h"
#include "network/screens/ui_room_networking.h"
#include "network/screens/ui_select_region.h"
#include "platform/ui/graphic.h"
#include "platform/ui/input_field.h"
#include "platform/ui/selectable.h"

namespace arena::testing {
namespace {

// Drives the menu's lobby as a player would, by pressing buttons found by path, then reads back
// what the screens show. Each test joins its own participants, steps the worlds until the room
// service has answered and compares texts and visibility. The helpers build on At, which turns a
// path into an object and fails the test when there is none. Checks made straight after a direct
// button press see the screen before the next frame; those after Press see it one step later.
class LobbyScreens : public MatchFixture {
protected:
    // The object at a path under the menu's canvas (or under a top-level object with "/").
    GameObject* At(World& w, const std::string& path) {
        // The prefix picks the root: "NetworkOverlay/Error/Panel/Message" is looked up as
        // "Error/Panel/Message" under the overlay object, while "Lobby/Back" is looked up whole
        // under the menu's canvas. An overlay path has to name something below the overlay,
        // because the prefix is cut together with its slash.
        return In(w, [&]() -> GameObject* {
            bool top = path.rfind("NetworkOverlay", 0) == 0;
            GameObject* root = w.Find(top ? "NetworkOverlay" : "MenuCanvas");
            std::string rest = top ? path.substr(std::string("NetworkOverlay/").size()) : path;
            Transform* t = root ? root->transform().Find(rest) : nullptr;
            // The failure is recorded here, with the path, and null goes back to the caller. A
            // mistyped path therefore cannot slip through an EXPECT_FALSE(Shown(...)), although
            // Shown itself returns false for it.
            EXPECT_NE(t, nullptr) << path;
            return t ? &t->gameObject() : nullptr;
        });
    }
    bool Shown(World& w, const std::string& path) {
        GameObject* o = At(w, path);
        // Asks about the hierarchy, so an object that is switched on under a hidden parent counts
        // as not shown. Tests that care about the object's own switch read activeSelf instead.
        return o && o->activeInHierarchy();
    }
    std::string TextOf(World& w, const std::string& path) {
        GameObject* o = At(w, path);
        return o ? o->GetComponent<Text>()->text : "<none>";
    }
    // The step after the press lets a frame run before the caller looks. A failed ASSERT leaves
    // this helper but not the test that called it.
    void Press(World& w, const std::string& path) {
        GameObject* o = At(w, path);
        ASSERT_NE(o, nullptr) << path;
        In(w, [&] { o->GetComponent<Button>()->Press(); });
        Step();
    }
    UIRoomNetworking& Lobby(World& w) { return *At(w, "Lobby")->GetComponent<UIRoomNetworking>(); }
    // The rows the list shows now, in order.
    std::vector<UIRoomNetworkingEntry*> Rows(World& w) {
        std::vector<UIRoomNetworkingEntry*> rows;
        for (Transform* c : At(w, "Lobby/Connected/List/Scroll/Content")->transform().children()) {
            // A row marked for destruction can still hang under the content object. Skipping it
            // keeps the rows of a replaced list from being counted with the new ones.
            if (c->gameObject().IsDestroying()) continue;
            rows.push_back(c->gameObject().GetComponent<UIRoomNetworkingEntry>());
        }
        return rows;
    }
    // Finds a row by the title on display and not by the room's name, so a room without a title is
    // found as "Untitled". The first match wins; null means that no row has the title.
    UIRoomNetworkingEntry* Row(World& w, const std::string& title) {
        for (UIRoomNetworkingEntry* r : Rows(w)) {
            if (r->textRoomName->text == title) return r;
        }
        return nullptr;
    }
    // Tells a column that is switched off from one that is on but empty: the first gives
    // "(hidden)", the second "". It reads the cell's own switch, so the answer holds even while
    // the panel around it is hidden.
    static std::string Cell(const Ref<Text>& t) {
        return t->gameObject().activeSelf() ? t->text : "(hidden)";
    }
    void OpenLobby(World& w) {
        Press(w, "Main/Buttons/OnlineRow/Online");
        ASSERT_TRUE(Shown(w, "Lobby"));
        EXPECT_FALSE(Shown(w, "Main"));
    }
    // CreateWaitingRoom takes no arguments, so the rule and the title must be on the manager
    // before it is called. The client has to be connected already. On return the participant is in
    // its room, or the test has failed with the title in the message.
    void MakeWaitingRoom(World& w, const std::string& rule, const std::string& title) {
        auto* r = Rule(w, rule);
        In(w, [&] {
            Manager(w).SetGameRule(r);
            Manager(w).SetRoomName(title);
            Manager(w).CreateWaitingRoom();
        });
        ASSERT_TRUE(StepUntil([&] { return In(w, [] { return InRoom(); }); })) << title;
    }
};

// Follows room settings from their hosts to a third client's list. Anna and Ben make rooms through
// their managers, Cleo goes through the lobby screens, and whatever her rows show has come by way
// of the service.
TEST_F(LobbyScreens, TheListFillsFromTheServicesRoomsWithEveryColumnAndARowJoins) {
    World& anna = Join("Anna");
    World& ben = Join("Ben");
    World& cleo = Join("Cleo");
    Connect(anna);
    Connect(ben);
    // The options are written to Anna's copy of the rule before her room is made. Cleo's own copy
    // stays untouched, so the 3, 300 and 1,500 in her row can only be Anna's.
    auto* teams = Rule(anna, "team_death_match");
    teams->botCount = 3;
    teams->matchTime = 300;
    teams->matchKill = 1500;
    MakeWaitingRoom(anna, "team_death_match", "Friday Night");
    MakeWaitingRoom(ben, "death_match", "");

    // Online, then the server address dialog, which offers the stored address, and Connect.
    OpenLobby(cleo);
    EXPECT_TRUE(Shown(cleo, "Lobby/Disconnected"));
    EXPECT_FALSE(Shown(cleo, "Lobby/Connected"));
    Press(cleo, "Lobby/Disconnected/ConnectToServer");
    ASSERT_TRUE(Shown(cleo, "Lobby/AddressDialog"));
    EXPECT_EQ(At(cleo, "Lobby/AddressDialog/Panel/Port")->GetComponent<InputField>()->text(),
              "5055");
    // Pressed directly and not through Press, which would step. The two checks that follow look at
    // the moment of the click: the dialog is already closed and the connecting indicator already
    // up, before a frame has run.
    In(cleo, [&] {
        At(cleo, "Lobby/AddressDialog/Panel/Buttons/Connect")->GetComponent<Button>()->Press();
    });
    EXPECT_FALSE(Shown(cleo, "Lobby/AddressDialog"));
    EXPECT_TRUE(Shown(cleo, "NetworkOverlay/Connecting"));
    // Waits for both rooms, not just for the first row, because the checks below look up one row
    // for each host. Once the list is there, the connected panel must have replaced the
    // disconnected one.
    ASSERT_TRUE(StepUntil([&] { return Rows(cleo).size() == 2; })) << Rows(cleo).size();
    EXPECT_TRUE(Shown(cleo, "Lobby/Connected"));
    EXPECT_FALSE(Shown(cleo, "Lobby/Disconnected"));
    EXPECT_FALSE(Shown(cleo, "Lobby/Connected/List/Empty"));
    for (const char* indicator : {"Connecting", "JoiningLobby", "JoiningRoom"})
        EXPECT_FALSE(Shown(cleo, std::string("NetworkOverlay/") + indicator)) << indicator;

    UIRoomNetworkingEntry* friday = Row(cleo, "Friday Night");
    ASSERT_NE(friday, nullptr);
    EXPECT_EQ(Cell(friday->textPlayerName), "Anna");
    EXPECT_EQ(Cell(friday->textSceneName), "Arena");
    EXPECT_EQ(Cell(friday->textPlayerCount), "1/10");
    EXPECT_EQ(Cell(friday->textRoomState), "Waiting");
    EXPECT_EQ(Cell(friday->textGameRule), "Team Death Match");
    EXPECT_EQ(Cell(friday->textBotCount), "3");
    EXPECT_EQ(Cell(friday->textMatchTime), "300");
    // Numbers in the rows are grouped by thousands, so a matchKill of 1500 reads "1,500".
    EXPECT_EQ(Cell(friday->textMatchKill), "1,500");
    EXPECT_EQ(Cell(friday->textMatchScore), "(hidden)") << "the rule has no score option";
    UIRoomNetworkingEntry* untitled = Row(cleo, "Untitled");
    ASSERT_NE(untitled, nullptr) << "a room without a title";
    EXPECT_EQ(Cell(untitled->textPlayerName), "Ben");
    EXPECT_EQ(Cell(untitled->textGameRule), "Death Match");

    // The statistics under the heading: the region and the service's counts.
    EXPECT_EQ(TextOf(cleo, "Lobby/Connected/Stats/Region"), "Connected to local");
    // The counts are polled, as they need not be there together with the rows. Three players are
    // Anna, Ben and Cleo, and two rooms are the ones made above.
    EXPECT_TRUE(StepUntil([&] {
        return TextOf(cleo, "Lobby/Connected/Stats/Players") == "<color=green>ONLINE :</color> 3" &&
               TextOf(cleo, "Lobby/Connected/Stats/Rooms") == "<color=green>ROOM :</color> 2";
    })) << TextOf(cleo, "Lobby/Connected/Stats/Players")
        << " " << TextOf(cleo, "Lobby/Connected/Stats/Rooms");
    EXPECT_TRUE(TextOf(cleo, "Lobby/Connected/Stats/Ping").ends_with(" ms"));

    // A row's Join takes the player into that room.
    std::string room = In(anna, [] { return Rooms()->CurrentRoom()->name; });
    In(cleo, [&] { friday->buttonJoin->Press(); });
    EXPECT_TRUE(Shown(cleo, "NetworkOverlay/JoiningRoom"));
    ASSERT_TRUE(StepUntil([&] { return In(cleo, [] { return InRoom(); }); }));
    EXPECT_EQ(In(cleo, [] { return Rooms()->CurrentRoom()->name; }), room);
    EXPECT_FALSE(Shown(cleo, "NetworkOverlay/JoiningRoom"));
}

// Feeds hand-made records straight into the lobby's list handler, so no connection is needed and
// values that a real host would not send can be tried. Four records go in and three rows come out,
// because two of them share a name.
TEST_F(LobbyScreens, RowsKeepOnePerRoomNameAndShowOnlyWhatTheRuleOffers) {
    World& w = Join("Dan");
    OpenLobby(w);
    UIRoomNetworking& lobby = Lobby(w);
    // It carries a bot count of 4, yet the cell is expected to be hidden: which numbers show
    // depends on the rule's options, and an unknown rule has none.
    NetworkDiscoveryData untitled{.name = "room-1", .gameRule = "no_such_rule", .botCount = 4};
    // Same room name as the record before it but with a title, so the test can tell which of the
    // two was kept.
    NetworkDiscoveryData again{.name = "room-1", .roomName = "Second copy"};
    // The zero for matchKill matters: an option that the rule offers is shown even at 0, so "0"
    // and "(hidden)" mean different things.
    NetworkDiscoveryData playing{.name = "room-2",
                                 .roomName = "Big",
                                 .state = 1,
                                 .numPlayers = 3,
                                 .maxPlayers = 10,
                                 .gameRule = "death_match",
                                 .botCount = 12345,
                                 .matchTime = 60,
                                 .matchKill = 0};
    NetworkDiscoveryData oddState{.name = "room-3", .roomName = "Odd", .state = 7};
    In(w, [&] { lobby.OnReceivedRoomListUpdate({untitled, again, playing, oddState}); });
    std::vector<UIRoomNetworkingEntry*> rows = Rows(w);
    ASSERT_EQ(rows.size(), 3u);
    // The lobby's own table has to agree with the rows on screen; a duplicate left in one of them
    // would show up as a 4.
    EXPECT_EQ(lobby.entries.size(), 3u);
    struct Expect {
        std::string title, state, rule, bots, time, kills, score;
    };
    const Expect expected[] = {
        // Unknown rule: no title, none of the four numbers.
        {"Untitled", "Waiting", "", "(hidden)", "(hidden)", "(hidden)", "(hidden)"},
        {"Big", "Playing", "Death Match", "12,345", "60", "0", "(hidden)"},
        // A state that is neither waiting nor playing leaves the text as it was.
        {"Odd", "", "", "(hidden)", "(hidden)", "(hidden)", "(hidden)"},
    };
    // Rows are compared by position, so this also fixes that they keep the order of the delivery,
    // with the duplicate taken out.
    for (size_t i = 0; i < rows.size(); ++i) {
        const Expect& e = expected[i];
        EXPECT_EQ(Cell(rows[i]->textRoomName), e.title) << i;
        EXPECT_EQ(Cell(rows[i]->textRoomState), e.state) << i;
        EXPECT_EQ(Cell(rows[i]->textGameRule), e.rule) << i;
        EXPECT_EQ(Cell(rows[i]->textBotCount), e.bots) << i;
        EXPECT_EQ(Cell(rows[i]->textMatchTime), e.time) << i;
        EXPECT_EQ(Cell(rows[i]->textMatchKill), e.kills) << i;
        EXPECT_EQ(Cell(rows[i]->textMatchScore), e.score) << i;
    }
    EXPECT_EQ(rows[0]->Data().roomName, "") << "the first record of a name is the one kept";
    EXPECT_EQ(Cell(rows[1]->textPlayerCount), "3/10");
    // Reads the object's own switch because this client never connects. The panel above is hidden,
    // and Shown would return false whatever the list did.
    EXPECT_FALSE(At(w, "Lobby/Connected/List/Empty")->activeSelf());

    // Each delivery replaces the rows; an empty one says so.
    In(w, [&] { lobby.OnReceivedRoomListUpdate({}); });
    Step();
    EXPECT_TRUE(Rows(w).empty());
    EXPECT_TRUE(At(w, "Lobby/Connected/List/Empty")->activeSelf());
}

// Each case joins a fresh participant, named by the number of worlds so far (Eve0, Eve1, Eve2), so
// that neither a connection nor a stored region carries over from the case before.
TEST_F(LobbyScreens, TheRegionDropDownConnectsToItsRegionOrToTheBestWithNothingToChoose) {
    struct Case {
        std::vector<UIRoomNetworking::SelectableRegionEntry> regions;
        std::string storedRegion;  // the manager's region afterwards
        bool reachesLobby;
    };
    const Case cases[] = {
        {{}, "", true},  // nothing selectable: the best region
        {{{"Local", "local"}}, "local", true},
        {{{"Mars", "mars"}}, "mars", false},  // a region the client does not know
    };
    for (const Case& c : cases) {
        World& w = Join("Eve" + std::to_string(worlds.size()));
        UIRoomNetworking& lobby = Lobby(w);
        // The choices are fixed before the lobby opens, and the service's own regions are kept
        // out, so that the first case really has nothing to choose from.
        lobby.selectableRegions = c.regions;
        lobby.addServiceRegions = false;
        OpenLobby(w);
        Press(w, "Lobby/Disconnected/RegionRow/ConnectToRegion");
        // The chosen region is stored even when connecting to it fails: after the refused "mars"
        // the manager still holds "mars". An empty string stands for the best region.
        EXPECT_EQ(Manager(w).region, c.storedRegion);
        if (c.reachesLobby) {
            EXPECT_TRUE(StepUntil([&] { return Shown(w, "Lobby/Connected"); })) << c.storedRegion;
            EXPECT_FALSE(Shown(w, "NetworkOverlay/Error"));
        } else {
            // Refused at once: the error dialog, no indicator left running, still disconnected.
            EXPECT_TRUE(Shown(w, "NetworkOverlay/Error"));
            EXPECT_EQ(TextOf(w, "NetworkOverlay/Error/Panel/Message"), "ConnectFailed");
            EXPECT_FALSE(Shown(w, "NetworkOverlay/Connecting"));
            EXPECT_TRUE(Shown(w, "Lobby/Disconnected"));
        }
    }
}

// The picker is built by the test on an object of its own, with a list of two codes, so the
// outcome depends on that list and the pick alone.
TEST_F(LobbyScreens, TheRegionPickerShowsTheChosenCodeAndConnectsToIt) {
    struct Case {
        int pick;
        std::string shown, storedRegion;
    };
    // A pick past the list leaves the text on the last code shown and connects to the best region.
    for (const Case& c : {Case{1, "local", "local"}, Case{5, "mars", ""}}) {
        World& w = Join("Hal" + std::to_string(worlds.size()));
        UISelectRegion* picker = In(w, [&] {
            GameObject& o = w.CreateGameObject("Picker");
            auto& p = o.AddComponent<UISelectRegion>();
            p.regions = {"mars", "local"};
            p.textSelectedRegion = &o.AddComponent<Text>();
            return &p;
        });
        // This frame comes before the pick so that the picker can start up. With pick 5 nothing
        // later changes the text, and the expected "mars" is the first code of the list.
        Step();
        In(w, [&] { picker->OnSelectRegion(c.pick); });
        Step();
        EXPECT_EQ(picker->textSelectedRegion->text, c.shown);
        In(w, [&] { picker->OnClickConnectToRegion(); });
        EXPECT_EQ(Manager(w).region, c.storedRegion);
        // Both cases must end in the lobby. The pick outside the list stores an empty region and
        // still connects, where keeping "mars" would have named a region that the client does not
        // know.
        EXPECT_TRUE(StepUntil([&] { return In(w, [] { return Rooms()->InLobby(); }); }));
    }
}

// Runs the refused inputs through one open dialog, then a good one. Nothing is reset between
// cases, so a message left over from an earlier case would be caught when the last one expects the
// address text.
TEST_F(LobbyScreens, TheAddressDialogConnectsOnlyToAnAddressAndAPortInRange) {
    World& w = Join("Fay");
    OpenLobby(w);
    Press(w, "Lobby/Disconnected/ConnectToServer");
    auto field = [&](const char* name) {
        return At(w, std::string("Lobby/AddressDialog/Panel/") + name)->GetComponent<InputField>();
    };
    const std::string badPort = "The port is a number from 1 to 65535.";
    struct Case {
        std::string address, port, message;
    };
    // The port cases sit just outside both ends of the range: 0 is one below 1, and 65536 one
    // above 65535. The last case has a good port and an address of blanks, which counts as no
    // address.
    const Case refused[] = {
        {"127.0.0.1", "", badPort},
        {"127.0.0.1", "0", badPort},
        {"127.0.0.1", "65536", badPort},
        {"127.0.0.1", "-5", badPort},
        {"  ", "5055", "Enter the server's address."},
    };
    for (const Case& c : refused) {
        In(w, [&] {
            field("Address")->SetText(c.address);
            field("Port")->SetText(c.port);
        });
        Press(w, "Lobby/AddressDialog/Panel/Buttons/Connect");
        EXPECT_EQ(TextOf(w, "Lobby/AddressDialog/Panel/Message"), c.message) << c.port;
        EXPECT_TRUE(Shown(w, "Lobby/AddressDialog")) << c.port;
        // A refusal has to come before any connecting: the client is still offline after the step
        // made by Press, and no indicator has been raised.
        EXPECT_FALSE(In(w, [] { return Rooms()->IsConnected(); })) << c.port;
        EXPECT_FALSE(Shown(w, "NetworkOverlay/Connecting")) << c.port;
    }
    In(w, [&] { field("Port")->SetText("5x5"); });
    EXPECT_EQ(field("Port")->text(), "55") << "the port field takes digits only";
    In(w, [&] {
        field("Address")->SetText(" 127.0.0.1 ");
        field("Port")->SetText("5055");
        // Puts a different port on the manager first. Without it the 5055 expected below could
        // simply be the value that was there before, and the check would prove nothing about the
        // dialog. The address has blanks around it to show that they are trimmed.
        Manager(w).masterPort = 1;
    });
    Press(w, "Lobby/AddressDialog/Panel/Buttons/Connect");
    EXPECT_FALSE(Shown(w, "Lobby/AddressDialog"));
    EXPECT_EQ(Manager(w).masterAddress, "127.0.0.1");
    EXPECT_EQ(Manager(w).masterPort, 5055);
    EXPECT_TRUE(StepUntil([&] { return Shown(w, "Lobby/Connected"); }));

    // Back to the main menu leaves the service, so Play starts an offline match from there.
    Press(w, "Lobby/Back");
    EXPECT_TRUE(Shown(w, "Main"));
    // Disconnecting takes some frames, so it is waited for. Play is pressed only afterwards, when
    // the client is offline again.
    EXPECT_TRUE(StepUntil([&] { return !In(w, [] { return Rooms()->IsConnected(); }); }));
    Press(w, "Main/Buttons/Play");
    EXPECT_TRUE(StepUntil([&] { return w.activeSceneName() == "arena"; }));
}

// Goes from an offline match to the service within one session. The offline room must be fully
// left behind, or the client would count as being in a room when it reaches the lobby.
TEST_F(LobbyScreens, AfterAnOfflineMatchTheServerAddressLeadsToTheLobby) {
    World& w = Join("Ivy");
    ASSERT_TRUE(app::StartOfflineMatch(w, app::QuickPlay{}));
    ASSERT_TRUE(StepUntil([&] { return w.activeSceneName() == "arena"; }));
    In(w, [&] { Manager(w).LeaveRoom(); });
    // Both conditions are needed before the menu's buttons can be used: the scene's name alone
    // does not say that loading has finished.
    ASSERT_TRUE(StepUntil([&] { return w.activeSceneName() == "menu" && !w.IsLoadingScene(); }));
    Step(2);
    OpenLobby(w);
    Press(w, "Lobby/Disconnected/ConnectToServer");
    // Neither field is touched, so this connects with the address and port that the dialog offers
    // by itself.
    Press(w, "Lobby/AddressDialog/Panel/Buttons/Connect");
    EXPECT_TRUE(StepUntil([&] { return Shown(w, "Lobby/Connected"); }));
    EXPECT_TRUE(In(w, [] { return Rooms()->InLobby() && !Rooms()->InRoom(); }));
    EXPECT_FALSE(Shown(w, "NetworkOverlay/Error"));
}

// Loads the menu a second time and checks that the overlay is still the first one, then raises
// errors by hand to count the reactions. Identity, number of objects and number of listeners are
// checked separately, since each can go wrong without the others.
TEST_F(LobbyScreens, ALaterMenuKeepsTheOneLoadingIndicatorAndErrorDialogWithoutDoubledHandlers) {
    World& w = Join("Gus");
    UINetworkLoading* loading = In(w, [] { return UINetworkLoading::Singleton(); });
    UINetworkClientError* errors = In(w, [] { return UINetworkClientError::Singleton(); });
    ASSERT_NE(loading, nullptr);
    ASSERT_NE(errors, nullptr);
    SimpleRoomNetworkManager::Events& events =
        *In(w, [] { return &SimpleRoomNetworkManager::events(); });
    // Taken before the menu loads again, as the number to compare with. A second copy that
    // subscribed and was then removed without unsubscribing would leave the object count at one
    // but raise this number.
    const size_t handlers = events.onConnectionError.listenerCount();

    In(w, [&] { w.LoadScene("menu"); });
    Step(3);
    EXPECT_EQ(In(w, [] { return UINetworkLoading::Singleton(); }), loading);
    EXPECT_EQ(In(w, [] { return UINetworkClientError::Singleton(); }), errors);
    EXPECT_EQ(In(w, [&] { return w.FindObjectsOfType<UINetworkLoading>(true).size(); }), 1u);
    EXPECT_EQ(In(w, [&] { return w.FindObjectsOfType<UINetworkClientError>(true).size(); }), 1u);
    EXPECT_EQ(events.onConnectionError.listenerCount(), handlers);

    // One error: one dialog with the cause's name, one event from each, every indicator cleared.
    int shown = 0, cleared = 0;
    errors->onConnectionError.AddListener([&](const std::string& m) {
        EXPECT_EQ(m, "Timeout");
        ++shown;
    });
    loading->onConnectionError.AddListener([&](const std::string&) { ++cleared; });
    // Switched on by hand, as nothing is connecting here. The check that it is hidden after the
    // error would otherwise pass without anything having been cleared.
    loading->connectingObject->SetActive(true);
    In(w, [&] { events.onConnectionError.Invoke(net::DisconnectCause::Timeout); });
    // Exactly one, not at least one: if the second menu had subscribed its handlers again, a
    // single error would be reported twice.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(cleared, 1);
    EXPECT_TRUE(Shown(w, "NetworkOverlay/Error"));
    EXPECT_EQ(TextOf(w, "NetworkOverlay/Error/Panel/Message"), "Timeout");
    EXPECT_FALSE(Shown(w, "NetworkOverlay/Connecting"));
    // A refused room operation shows the service's own text.
    In(w, [&] { events.onRoomConnectError.Invoke(32760, "No match found"); });
    EXPECT_EQ(TextOf(w, "NetworkOverlay/Error/Panel/Message"), "No match found");
    Press(w, "NetworkOverlay/Error/Panel/Close");
    EXPECT_FALSE(Shown(w, "NetworkOverlay/Error"));
}

// Loses the link while the waiting room is open, with reconnecting ruled out, and checks which
// screens are left for the player.
TEST_F(LobbyScreens, ALostConnectionClosesTheWaitingRoomWithTheErrorUp) {
    World& w = Join("Ida");
    OpenLobby(w);
    Connect(w);
    // With no grace there is no time to come back in, so the drop surfaces as an error and not as
    // a reconnect. It is set before the room is made.
    In(w, [&] { Manager(w).reconnectGrace = 0; });
    MakeWaitingRoom(w, "death_match", "Gone Soon");
    // The waiting room has to be seen open first; otherwise the later check that it is closed
    // would also pass if it had never opened.
    ASSERT_TRUE(StepUntil([&] { return Shown(w, "WaitingRoom"); }));

    hub.Sever(*transports[0]);
    ASSERT_TRUE(StepUntil([&] { return Shown(w, "NetworkOverlay/Error"); }));
    EXPECT_EQ(TextOf(w, "NetworkOverlay/Error/Panel/Message"), "Timeout");
    // No room is left to wait in: the lobby's connect buttons are what the player sees.
    EXPECT_FALSE(Shown(w, "WaitingRoom"));
    EXPECT_TRUE(Shown(w, "Lobby/Disconnected"));
}

// Zero is the answer for whatever is not a port, so callers can test for it without a separate
// flag. The whole text must be a number: "12ab" is not read as 12, and the blank in " 80" is not
// skipped. "99999999999" is too large for a 32-bit int and must give 0 instead of wrapping round
// to some other port.
TEST(NetworkPort, OnlyWholeNumbersFrom1To65535) {
    const std::pair<const char*, int> cases[] = {
        {"5055", 5055}, {"1", 1},  {"65535", 65535}, {"", 0},    {"0", 0},
        {"65536", 0},   {"-1", 0}, {"12ab", 0},      {" 80", 0}, {"99999999999", 0},
    };
    for (auto [text, port] : cases)
        EXPECT_EQ(ParseNetworkPort(text), port) << text;
}

}  // namespace
}  // namespace arena::testing
