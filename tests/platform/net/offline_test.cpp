// Offline mode: the same client without a server; the player is master of a local room.
#include "hub_fixture.h"

namespace arena::net::testing {
namespace {

// Runs a client through offline mode with no server: each test turns the mode on itself, joins the
// local room and checks what came back. One Recorder is registered both for callbacks and as
// object handler, so room events and remote calls end up in the same place. The tests read it
// straight after each call without stepping a frame, so offline answers have to be delivered
// before the outermost call returns. GoogleTest builds a new fixture for each test, so no mode or
// room carries over.
struct Offline : ::testing::Test {
    // The nickname has to be in the settings before the client is constructed; the first test
    // finds it again on the local player. The log handler drops its lines.
    RoomClient client{[] {
        ClientSettings s;
        s.nickname = "solo";
        s.log = [](int, const std::string&) {};
        return s;
    }()};
    Recorder rec;
    void SetUp() override {
        rec.client = &client;
        client.AddCallbacks(&rec);
        client.SetObjectHandler(&rec);
    }
};

TEST_F(Offline, ConnectsAtOnceAndMakesALocalRoomOnJoinRandom) {
    client.SetOfflineMode(true);
    // Reported at once, without a frame in between.
    EXPECT_TRUE(rec.Saw("ConnectedToMaster"));
    EXPECT_TRUE(client.IsConnectedAndReady());
    EXPECT_TRUE(client.JoinRandomRoom());
    EXPECT_TRUE(client.InRoom());
    EXPECT_TRUE(client.IsMasterClient());
    // The whole list is compared, so a repeated event or a JoinedRoom ahead of CreatedRoom fails
    // too.
    EXPECT_EQ(rec.events,
              (std::vector<std::string>{"ConnectedToMaster", "CreatedRoom", "JoinedRoom"}));
    EXPECT_EQ(client.LocalPlayer()->nickname, "solo");
}

// Of five calls three arrive: All and the own actor number reach the caller, and MasterClient does
// because the lone player is master. Others and the next actor number have nobody behind them, so
// those calls are dropped rather than kept for later.
TEST_F(Offline, RemoteCallsToAllAndMasterRunLocallyToOthersNowhere) {
    client.SetOfflineMode(true);
    client.JoinRandomRoom();
    client.SendRpc(999, "A", RpcTarget::All, 0, {NetValue(1)});
    client.SendRpc(999, "O", RpcTarget::Others, 0, {});
    client.SendRpc(999, "M", RpcTarget::MasterClient, 0, {});
    client.SendRpc(999, "Self", RpcTarget::Actor, client.LocalActor(), {});
    client.SendRpc(999, "Nobody", RpcTarget::Actor, client.LocalActor() + 1, {});
    ASSERT_EQ(rec.rpcs.size(), 3u);
    EXPECT_EQ(rec.rpcs[0].method, "A");
    EXPECT_EQ(rec.rpcs[1].method, "M");
    EXPECT_EQ(rec.rpcs[2].method, "Self");
    EXPECT_EQ(rec.rpcs[0].sender, client.LocalActor());
}

TEST_F(Offline, ACallKeepsItsPlaceBehindWhatTheRoomSentBeforeIt) {
    // Calls made while a call is handled come after what was sent before them, also when that
    // is a room answer still on its way.
    struct Ordered : Recorder {
        std::vector<std::string> order;
        void OnRpc(const RpcEvent& e) override {
            // Noted before the nested calls go out, so "First" leads the list however they are
            // delivered.
            order.push_back(e.method);
            if (e.method == "First") {
                client->SetRoomProperties({{"St", NetValue(uint8_t{2})}});
                client->SendRpc(999, "Second", RpcTarget::All, 0, {});
                client->SendRpc(999, "Third", RpcTarget::MasterClient, 0, {});
            }
        }
        void OnRoomPropertiesUpdate(const Properties&) override { order.push_back("Properties"); }
    } ordered;
    // OnRpc sends through this pointer, so it is set before any call can arrive.
    ordered.client = &client;
    client.SetObjectHandler(&ordered);
    client.AddCallbacks(&ordered);
    client.SetOfflineMode(true);
    client.JoinRandomRoom();
    EXPECT_TRUE(client.SendRpc(999, "First", RpcTarget::All, 0, {}));
    // If nested calls ran at once while the property change waited in a queue, "Properties" would
    // land behind "Third".
    EXPECT_EQ(ordered.order, (std::vector<std::string>{"First", "Properties", "Second", "Third"}));
    // The recorder is a local and the client outlives it, so both registrations are undone before
    // it goes out of scope.
    client.RemoveCallbacks(&ordered);
    client.SetObjectHandler(&rec);
}

// Exactly kMaxTextBytes characters pass and one more is refused, with false returned and nothing
// delivered: only "Fits" is recorded.
TEST_F(Offline, ACallBeyondTheWireBoundsIsRefusedAsOnline) {
    client.SetOfflineMode(true);
    client.JoinRandomRoom();
    EXPECT_FALSE(client.SendRpc(999, "Long", RpcTarget::All, 0,
                                {NetValue(std::string(kMaxTextBytes + 1, 'x'))}));
    EXPECT_TRUE(client.SendRpc(999, "Fits", RpcTarget::All, 0,
                               {NetValue(std::string(kMaxTextBytes, 'x'))}));
    ASSERT_EQ(rec.rpcs.size(), 1u);
    EXPECT_EQ(rec.rpcs[0].method, "Fits");
}

TEST_F(Offline, PropertiesLevelsAndLeaving) {
    client.SetOfflineMode(true);
    client.JoinLobby();
    EXPECT_TRUE(rec.Saw("JoinedLobby"));
    client.JoinRandomRoom();
    client.SetRoomProperties({{"St", NetValue(uint8_t{1})}});
    EXPECT_TRUE(rec.Saw("RoomProperties"));
    EXPECT_EQ(client.CurrentRoom()->customProperties.at("St"), NetValue(uint8_t{1}));
    client.SetPlayerProperties(client.LocalActor(), {{"team", NetValue(uint8_t{1})}});
    EXPECT_TRUE(rec.Saw("PlayerProperties 1"));
    EXPECT_TRUE(client.SendLoadLevel("Arena01"));
    EXPECT_TRUE(rec.levels.empty());  // the master loads its own level

    client.LeaveRoom();
    EXPECT_TRUE(rec.Saw("LeftRoom"));
    EXPECT_FALSE(client.InRoom());
    // Switching the mode off is reported like a disconnect the player asked for, and leaves the
    // client Disconnected.
    client.SetOfflineMode(false);
    EXPECT_TRUE(rec.Saw("Disconnected DisconnectByClient"));
    EXPECT_FALSE(client.OfflineMode());
    EXPECT_EQ(client.State(), ClientState::Disconnected);
}

TEST_F(Offline, DisconnectEndsOfflineMode) {
    client.SetOfflineMode(true);
    client.JoinRandomRoom();
    // Called while still in the room: no LeaveRoom is needed first.
    client.Disconnect();
    EXPECT_EQ(rec.cause, DisconnectCause::DisconnectByClient);
    EXPECT_FALSE(client.OfflineMode());
    // And it can start again.
    client.SetOfflineMode(true);
    EXPECT_TRUE(client.JoinRandomRoom());
    EXPECT_TRUE(client.InRoom());
}

// Both ways to connect refuse through their return value, so a caller learns of it at once and not
// from a later callback.
TEST_F(Offline, RefusesNetworkConnectsWhileOffline) {
    client.SetOfflineMode(true);
    EXPECT_FALSE(client.ConnectToMaster("127.0.0.1", 5055));
    EXPECT_FALSE(client.ConnectToBestRegion());
}

}  // namespace
}  // namespace arena::net::testing
