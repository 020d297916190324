// The server's bounds on what peers may make it hold: room, player and lobby state that always
// still encodes, the creation cache, room entries and log lines per peer. Driven straight
// through the logic, every answer decoded.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "hub_fixture.h"
#include "platform/net/server/server_logic.h"

namespace arena::net {
namespace {

// The logic with an output that decodes what each peer gets.
struct Rig : ServerOutput {
    ServerConfig config;
    std::unique_ptr<ServerLogic> logic;
    std::map<PeerId, std::vector<Message>> got;
    std::map<PeerId, size_t> bytesTo;
    std::vector<std::string> log;
    double now = 0;

    explicit Rig(ServerConfig c = {}) : config(std::move(c)) {
        config.log = [this](ServerLogLevel, const std::string& line) { log.push_back(line); };
        config.logLevel = ServerLogLevel::Debug;
        logic = std::make_unique<ServerLogic>(config, *this);
    }
    void Send(PeerId peer, std::span<const uint8_t> bytes, Channel) override {
        auto d = Decode(bytes);
        ASSERT_TRUE(d.message) << d.error;
        got[peer].push_back(std::move(*d.message));
        bytesTo[peer] += bytes.size();
    }
    void Close(PeerId, RefuseCode) override {}

    void Say(PeerId peer, const Message& m) {
        auto bytes = Encode(m);
        ASSERT_FALSE(bytes.empty()) << MessageName(m);
        logic->OnPacket(peer, bytes, now);
    }
    void Hello(PeerId peer, const std::string& nick = "p") {
        logic->OnPeerConnected(peer, now);
        std::string id = nick.substr(0, 58) + std::to_string(peer);
        Say(peer, net::Hello{kProtocolVersion, "arena", nick, id});
    }
    void Advance(double seconds) {
        now += seconds;
        logic->Tick(now);
    }
    template <class M>
    std::vector<M> All(PeerId peer) const {
        std::vector<M> out;
        if (auto it = got.find(peer); it != got.end())
            for (auto& m : it->second)
                if (auto* x = std::get_if<M>(&m)) out.push_back(*x);
        return out;
    }
    template <class M>
    size_t Count(PeerId peer) const {
        return All<M>(peer).size();
    }
    // The last failure this peer was told about (empty when none).
    std::string LastFailure(PeerId peer) const {
        auto f = All<OperationFailed>(peer);
        return f.empty() ? "" : f.back().message;
    }
};

Properties Strings(const std::string& prefix, int count, size_t valueBytes) {
    Properties p;
    for (int i = 0; i < count; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "%s%03d", prefix.c_str(), i);
        p[key] = NetValue(std::string(valueBytes, 'v'));
    }
    return p;
}

TEST(ServerBounds, RoomAndPlayerStateChangesPastABoundAreRefusedWithTheReason) {
    struct Case {
        const char* what;
        std::function<Message()> change;
        const char* reason;
    };
    std::vector<Case> cases = {
        {"128 room keys in two sets of 64", [] { return SetRoomProperties{Strings("k", 64, 1)}; },
         "more than 64 room properties"},
        {"room values over the byte bound",
         [] { return SetRoomProperties{Strings("v", 12, 1000)}; }, "room properties over"},
        {"player values over the byte bound",
         [] {
             return SetPlayerProperties{1, Strings("p", 2, 800)};
         },
         "properties over 1024"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        rig.Hello(1);
        rig.Say(1, CreateRoom{"r", {}});
        Message first = c.change();
        if (auto* set = std::get_if<SetRoomProperties>(&first)) {
            // The first set fits; the second one carries it past the bound.
            Properties half;
            for (auto& [k, v] : set->properties)
                half[k + "a"] = v;
            rig.Say(1, SetRoomProperties{half});
            ASSERT_EQ(rig.LastFailure(1), "");
        }
        rig.Say(1, c.change());
        EXPECT_NE(rig.LastFailure(1).find(c.reason), std::string::npos) << rig.LastFailure(1);
        EXPECT_EQ(rig.All<OperationFailed>(1).back().code, ErrorCode::LimitExceeded);
        // A newcomer still gets the whole room.
        rig.Hello(2);
        rig.Say(2, JoinRoom{"r"});
        ASSERT_EQ(rig.Count<JoinedRoom>(2), 1u);
        EXPECT_EQ(rig.All<JoinedRoom>(2)[0].players.size(), 2u);
    }
}

// A client applies its own changes at once; a refused one is undone by what the server sends
// back, so the client ends up with the room everybody else has.
class RefusedChanges : public testing::HubTest {};
using testing::Participant;

TEST_F(RefusedChanges, AreUndoneOnTheClientThatMadeThem) {
    Participant& a = Creator("a", "r");
    Participant& b = Joiner("b", "r");
    ASSERT_TRUE(a->SetRoomProperties(Strings("k", 60, 1)));
    ASSERT_TRUE(a->SetRoomProperties(Strings("z", 10, 1)));  // 70 keys: refused
    ASSERT_TRUE(a->SetPlayerProperties(a->LocalActor(), Strings("p", 2, 800)));
    Pump(3);
    EXPECT_EQ(a->CurrentRoom()->customProperties.size(), 60u);
    EXPECT_EQ(a->CurrentRoom()->customProperties, b->CurrentRoom()->customProperties);
    EXPECT_TRUE(a->LocalPlayer()->customProperties.empty());
}

TEST(ServerBounds, TheRoomKeepsSpaceForAJoinerAsPlayersFillIt) {
    Rig rig;
    rig.Hello(1, std::string(64, 'n'));
    rig.Say(1, CreateRoom{"r", {}});
    int joined = 1, refusedChanges = 0;
    for (PeerId peer = 2; peer <= 60; ++peer) {
        rig.Hello(peer, std::string(64, 'n'));
        rig.Say(peer, JoinRoom{"r"});
        if (rig.Count<JoinedRoom>(peer) == 0) {
            EXPECT_NE(rig.LastFailure(peer).find("no space for another player"), std::string::npos)
                << rig.LastFailure(peer);
            continue;
        }
        ++joined;
        // Each member asks for the full per-player allowance; late ones are refused.
        rig.Say(peer, SetPlayerProperties{joined, Strings("s", 1, 1000)});
        if (!rig.LastFailure(peer).empty()) ++refusedChanges;
    }
    EXPECT_GT(refusedChanges, 0);
    EXPECT_GT(joined, 25);
    EXPECT_LT(joined, 60);
    // Every message that went out decoded (the rig asserts it); none was given up on.
    for (auto& line : rig.log)
        EXPECT_EQ(line.find("could not encode"), std::string::npos) << line;
}

TEST(ServerBounds, ThousandsOfRoomsStillListAndLobbyValuesAreBounded) {
    Rig rig;
    RoomOptions options;
    options.lobbyKeys = {"R", "S"};
    for (PeerId peer = 1; peer <= 1500; ++peer) {
        rig.Hello(peer);
        options.initialProperties = {{"R", NetValue(std::string(240, 'r'))},
                                     {"S", NetValue(std::string(240, 's'))}};
        rig.Say(peer, CreateRoom{std::string(60, 'a') + std::to_string(peer), options});
        ASSERT_EQ(rig.Count<JoinedRoom>(peer), 1u) << rig.LastFailure(peer);
    }
    // The oldest room fills up: it moves behind the joinable ones.
    rig.Say(1, SetRoomOptions{uint8_t{1}, {}, {}});
    rig.Hello(5000);
    rig.Say(5000, JoinLobby{});
    auto lists = rig.All<RoomList>(5000);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_GT(lists[0].rooms.size(), 50u);
    EXPECT_NE(lists[0].rooms.front().name, std::string(60, 'a') + "1");

    // Lobby values past their bound are refused, at creation and later.
    options.initialProperties = {{"R", NetValue(std::string(600, 'r'))}};
    rig.Hello(5001);
    rig.Say(5001, CreateRoom{"big", options});
    EXPECT_NE(rig.LastFailure(5001).find("lobby-visible values over 512"), std::string::npos);
    rig.Say(2, SetRoomProperties{{{"S", NetValue(std::string(400, 's'))}}});
    EXPECT_NE(rig.LastFailure(2).find("lobby-visible"), std::string::npos);
}

TEST(ServerBounds, TheCreationCacheIsBoundedPerPlayerAndPerRoom) {
    ServerConfig config;
    config.maxCachedObjectsPerActor = 4;
    config.maxCachedBytesPerActor = 8 * 1024;
    config.maxCachedObjectsPerRoom = 6;
    Rig rig(config);
    rig.Hello(1);
    rig.Say(1, CreateRoom{"r", {}});
    rig.Hello(2);
    rig.Say(2, JoinRoom{"r"});
    auto create = [&](PeerId peer, int32_t actor, int n, size_t dataBytes, bool roomOwned) {
        NetArray data;
        for (size_t left = dataBytes; left > 0; left -= std::min<size_t>(left, 1000))
            data.push_back(NetValue(std::string(std::min<size_t>(left, 1000), 'd')));
        rig.Say(
            peer,
            Instantiate{actor * kViewIdsPerActor + n, "Thing", {}, {1, 0, 0, 0}, roomOwned, data});
    };
    for (int n = 1; n <= 5; ++n)
        create(2, 2, n, 10, false);
    EXPECT_NE(rig.LastFailure(2).find("the player's objects reach 4 objects"), std::string::npos)
        << rig.LastFailure(2);
    create(1, 1, 1, 1000, false);
    create(1, 1, 2, 1000, false);
    EXPECT_EQ(rig.LastFailure(1), "");
    // Room objects count against the room: 4 + 2 cached already.
    create(1, 1, 3, 10, true);
    EXPECT_NE(rig.LastFailure(1).find("the room's objects reach 6 objects"), std::string::npos)
        << rig.LastFailure(1);
    // A destroy frees its place; a byte-heavy creation is refused by bytes.
    rig.Say(2, Destroy{2 * kViewIdsPerActor + 1});
    create(2, 2, 6, 1000, false);
    EXPECT_EQ(rig.Count<InstantiateEvent>(1), 5u);
    rig.Say(1, Destroy{1 * kViewIdsPerActor + 1});
    create(1, 1, 4, 7500, false);
    EXPECT_NE(rig.LastFailure(1).find("the player's objects reach 8192 bytes"), std::string::npos)
        << rig.LastFailure(1);
    // A joiner gets exactly what is cached.
    rig.Hello(3);
    rig.Say(3, JoinRoom{"r"});
    EXPECT_EQ(rig.Count<InstantiateEvent>(3), 5u);
}

TEST(ServerBounds, RoomEntriesAreThrottledPerPeer) {
    Rig rig;
    rig.Hello(1);
    rig.Say(1, CreateRoom{"r", {}});
    rig.Hello(2);
    int entered = 0;
    for (int i = 0; i < 40; ++i) {
        rig.Say(2, JoinRoom{"r"});
        size_t joins = rig.Count<JoinedRoom>(2);
        if (static_cast<int>(joins) > entered) {
            ++entered;
            rig.Say(2, LeaveRoom{});
        }
        rig.now += 0.05;
    }
    EXPECT_EQ(entered, 8);  // the burst; the next one is earned two seconds after it
    EXPECT_NE(rig.LastFailure(2).find("too many room joins"), std::string::npos);
    EXPECT_EQ(rig.Count<PlayerJoined>(1), 8u);
    // Others are not held back by it, and the peer recovers with time.
    rig.Hello(3);
    rig.Say(3, JoinRoom{"r"});
    EXPECT_EQ(rig.Count<JoinedRoom>(3), 1u);
    rig.now += 2.0;
    rig.Say(2, JoinRoom{"r"});
    EXPECT_EQ(rig.Count<JoinedRoom>(2), static_cast<size_t>(entered + 1));
}

TEST(ServerBounds, RefusalLogsAreRateLimitedPerPeerWithACount) {
    Rig rig;
    rig.Hello(1);
    rig.Say(1, CreateRoom{"r", {}});
    rig.Hello(2);
    rig.Say(2, JoinRoom{"r"});
    rig.log.clear();
    for (int i = 0; i < 5000; ++i) {
        rig.Say(2, LoadLevel{"NotYours"});
        rig.now += 0.001;
    }
    // Burst of 10, plus about one a second over the five seconds.
    EXPECT_LE(rig.log.size(), 16u);
    EXPECT_GE(rig.log.size(), 10u);
    bool counted = false;
    for (auto& line : rig.log)
        counted |= line.find("more lines about this peer not logged") != std::string::npos;
    EXPECT_TRUE(counted);
    // Another peer's refusals still get through.
    rig.log.clear();
    rig.Say(1, SetPlayerProperties{2, {}});  // master may; nothing logged
    rig.Hello(3);
    rig.Say(3, JoinRoom{"r"});
    rig.Say(3, LoadLevel{"NotYours"});
    ASSERT_FALSE(rig.log.empty());
    EXPECT_NE(rig.log.back().find("is not master"), std::string::npos);
}

}  // namespace
}  // namespace arena::net
