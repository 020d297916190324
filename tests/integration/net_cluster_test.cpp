// arena-server's scale-out roles as real processes: a Redis of the test's own on a free port,
// one master and three room processes. Rooms land on different processes, a client joins by
// name through the master and leaves back to it, the lobby lists every process's rooms; a room
// process killed with SIGKILL leaves the list within its expiry and its players are told; a
// Redis restart loses no running room; a player cut off from its room process gets back in
// there, and one whose room process died goes back to the master's lobby. Skipped (with a
// message) only when redis-server is missing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "cluster_processes.h"
#include "platform/net/enet_transport.h"
#include "platform/net/room_client.h"
#include "server_process.h"
#include "udp_proxy.h"

namespace arena::net {
namespace {

using Clock = std::chrono::steady_clock;

struct Seen : RoomCallbacks, RoomObjectHandler {
    std::vector<std::string> rpcs, failures;
    std::vector<RoomInfo> list;
    int entered = 0, leftRoom = 0, connected = 0;
    bool disconnected = false;
    DisconnectCause cause = DisconnectCause::None;
    void OnConnectedToMaster() override { ++connected; }
    void OnRoomListUpdate(const std::vector<RoomInfo>& rooms) override { list = rooms; }
    void OnRpc(const RpcEvent& e) override { rpcs.push_back(e.method); }
    void OnPlayerEnteredRoom(const NetworkPlayer&) override { ++entered; }
    void OnLeftRoom() override { ++leftRoom; }
    void OnCreateRoomFailed(int16_t, const std::string& m) override { failures.push_back(m); }
    void OnJoinRoomFailed(int16_t, const std::string& m) override { failures.push_back(m); }
    void OnJoinRandomFailed(int16_t, const std::string& m) override { failures.push_back(m); }
    void OnDisconnected(DisconnectCause c) override {
        disconnected = true;
        cause = c;
    }
    bool Lists(const std::string& room) const {
        return std::any_of(list.begin(), list.end(),
                           [&](const RoomInfo& r) { return r.name == room; });
    }
    bool Got(const std::string& method) const {
        return std::find(rpcs.begin(), rpcs.end(), method) != rpcs.end();
    }
    std::vector<std::string> log;
    bool Logged(const std::string& text) const {
        return std::any_of(log.begin(), log.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    }
};

struct Player {
    Seen seen;  // first: the client's log writes to it
    RoomClient client;
    Clock::time_point start = Clock::now();
    explicit Player(const std::string& nickname)
        : client([&] {
              ClientSettings s;
              s.nickname = nickname;
              s.userId = nickname;
              // A room process that dies is noticed sooner than on a real link.
              s.silenceWarning = 1;
              s.silenceTimeout = 3;
              s.connectTimeout = 2;
              s.log = [this](int, const std::string& line) { seen.log.push_back(line); };
              return s;
          }()) {
        client.AddCallbacks(&seen);
        client.SetObjectHandler(&seen);
    }
    void Step() {
        client.Service(std::chrono::duration<double>(Clock::now() - start).count());
        client.DispatchIncoming();
        client.Flush();
    }
};

class Cluster : public ::testing::Test {
protected:
    void SetUp() override {
        redisServer_ = FindProgram("redis-server");
        if (redisServer_.empty())
            GTEST_SKIP() << "redis-server is not installed: the scale-out roles are not tested";
        dir_ = std::filesystem::temp_directory_path() /
               ("arena-cluster-test-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        redisPort_ = FreeTcpPort();
        ASSERT_TRUE(StartRedis());
        master_ = Server({"--role", "master"});
        ASSERT_NE(master_, nullptr);
        masterPort_ = ListeningPort(*master_);
        for (int i = 0; i < RoomProcesses(); ++i) {
            rooms_.push_back(Server({"--role", "rooms", "--heartbeat", "0.5"}));
            ASSERT_NE(rooms_.back(), nullptr);
            ASSERT_TRUE(WaitFor([&] { return rooms_.back()->Printed("room process"); }, 10));
        }
    }
    virtual int RoomProcesses() const { return 3; }
    void TearDown() override {
        rooms_.clear();
        master_.reset();
        redis_.reset();
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }

    bool StartRedis() {
        redis_ = net::StartRedis(redisServer_, redisPort_, dir_);
        return redis_ != nullptr;
    }
    std::unique_ptr<Child> Server(const std::vector<std::string>& extra) {
        return StartRegionServer(ARENA_SERVER_PATH, redisPort_, extra);
    }
    void Connect(Player& p) {
        p.client.ConnectToMaster("127.0.0.1", masterPort_);
        ASSERT_TRUE(WaitFor([&] { return p.client.IsConnectedAndReady(); }, 10, [&] { p.Step(); }));
    }
    template <class... P>
    static std::function<void()> Stepping(P&... players) {
        return [&] { (players.Step(), ...); };
    }

    std::string redisServer_;
    std::filesystem::path dir_;
    uint16_t redisPort_ = 0, masterPort_ = 0;
    std::unique_ptr<Child> redis_, master_;
    std::vector<std::unique_ptr<Child>> rooms_;
};

TEST_F(Cluster, RoomsSpreadOverProcessesAndOutliveARedisRestartButNotTheirProcess) {
    Player a("ann"), b("ben"), c("cat"), lobby("lou"), joiner("joe");
    auto all = Stepping(a, b, c, lobby, joiner);
    for (Player* p : {&a, &b, &c, &lobby, &joiner})
        Connect(*p);

    // Three creates land on three processes: each goes to the least loaded one.
    a.client.CreateRoom("room-a", {});
    b.client.CreateRoom("room-b", {});
    // room-c keeps a dropped player's place for the usual 20 s; its process is killed below.
    c.client.CreateRoom("room-c", {});
    ASSERT_TRUE(WaitFor([&] { return a.client.InRoom() && b.client.InRoom() && c.client.InRoom(); },
                        15, all))
        << "the rooms were not made";
    std::set<std::string> addresses{a.client.CurrentRoom()->address,
                                    b.client.CurrentRoom()->address,
                                    c.client.CurrentRoom()->address};
    EXPECT_EQ(addresses.size(), 3u);
    EXPECT_FALSE(addresses.count(""));

    // The lobby lists the rooms of every process.
    ASSERT_TRUE(lobby.client.JoinLobby());
    ASSERT_TRUE(WaitFor(
        [&] {
            return lobby.seen.Lists("room-a") && lobby.seen.Lists("room-b") &&
                   lobby.seen.Lists("room-c");
        },
        10, all))
        << "the lobby does not list every process's rooms";

    // A join by name is routed to the room's process, and the room is the creator's.
    ASSERT_TRUE(joiner.client.JoinRoom("room-b"));
    ASSERT_TRUE(WaitFor([&] { return joiner.client.InRoom() && b.seen.entered == 1; }, 10, all));
    EXPECT_EQ(joiner.client.CurrentRoom()->address, b.client.CurrentRoom()->address);
    EXPECT_EQ(joiner.client.CurrentRoom()->PlayerCount(), 2);
    // Leaving goes back to the master, ready for the next room.
    ASSERT_TRUE(joiner.client.LeaveRoom());
    ASSERT_TRUE(WaitFor(
        [&] {
            return joiner.seen.leftRoom == 1 &&
                   joiner.client.State() == ClientState::ConnectedToMaster;
        },
        10, all));
    ASSERT_TRUE(joiner.client.JoinRoom("no-such-room"));
    ASSERT_TRUE(WaitFor([&] { return !joiner.seen.failures.empty(); }, 10, all));
    EXPECT_NE(joiner.seen.failures.back().find("no room named"), std::string::npos);
    EXPECT_EQ(joiner.client.State(), ClientState::ConnectedToMaster);

    // Redis restarts with nothing in it: the room processes write back what they hold.
    redis_->Kill(SIGKILL);
    ASSERT_TRUE(StartRedis());
    lobby.seen.list.clear();
    b.client.SendRpc(999, "DuringRestart", RpcTarget::All, 0, {});
    ASSERT_TRUE(WaitFor(
        [&] {
            return lobby.seen.Lists("room-a") && lobby.seen.Lists("room-b") &&
                   lobby.seen.Lists("room-c") && b.seen.Got("DuringRestart");
        },
        15, all))
        << "rooms were lost with Redis";
    EXPECT_TRUE(a.client.InRoom() && b.client.InRoom() && c.client.InRoom());
    // Entries wait for the master to be back on Redis ("try again shortly"), then go through.
    ASSERT_TRUE(WaitFor([&] { return joiner.client.InRoom() && c.seen.entered == 1; }, 15,
                        [&] {
                            all();
                            if (joiner.client.State() == ClientState::ConnectedToMaster)
                                joiner.client.JoinRoom("room-c");
                        }))
        << "no join after the restart: "
        << (joiner.seen.failures.empty() ? "" : joiner.seen.failures.back());

    // SIGKILL of room-c's process: its rooms leave the list within the expiry (1.5 s here) and
    // its players are told.
    const std::string dead = c.client.CurrentRoom()->address;
    for (auto& r : rooms_) {
        if (std::to_string(ListeningPort(*r)) == dead.substr(dead.rfind(':') + 1)) r->Kill(SIGKILL);
    }
    const auto killed = Clock::now();
    // A join routed there meanwhile (or refused, once the room has left the directory) ends
    // back on the master with the reason.
    Player late("lee");
    auto everyone = [&] {
        all();
        late.Step();
    };
    Connect(late);
    ASSERT_TRUE(late.client.JoinRoom("room-c"));
    ASSERT_TRUE(WaitFor([&] { return !late.seen.failures.empty(); }, 10, everyone));
    EXPECT_EQ(late.client.State(), ClientState::ConnectedToMaster) << late.seen.failures.back();
    ASSERT_TRUE(WaitFor([&] { return !lobby.seen.Lists("room-c"); }, 10, everyone));
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - killed).count(), 5.0);
    EXPECT_TRUE(lobby.seen.Lists("room-a") && lobby.seen.Lists("room-b"));
    // Its players try to get back in, then ask the master, which says the room is gone: they
    // hear it well before the grace would have run out.
    ASSERT_TRUE(WaitFor([&] { return c.seen.disconnected && joiner.seen.disconnected; }, 15, all));
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - killed).count(), 12.0);
    EXPECT_EQ(c.seen.cause, DisconnectCause::Timeout);
    EXPECT_FALSE(c.client.InRoom());
    // The region's master is still there: back to its lobby, which lists the rooms that live.
    EXPECT_FALSE(a.client.ReconnectToLobby()) << "a is in a room";
    ASSERT_TRUE(c.client.ReconnectToLobby());
    EXPECT_FALSE(c.client.ReconnectToLobby()) << "once";
    ASSERT_TRUE(
        WaitFor([&] { return c.client.State() == ClientState::ConnectedToMaster; }, 10, all));
    EXPECT_EQ(c.client.Region(), "it");
    c.seen.list.clear();
    ASSERT_TRUE(c.client.JoinLobby());
    ASSERT_TRUE(WaitFor([&] { return c.seen.Lists("room-a") && c.seen.Lists("room-b"); }, 10, all));
    EXPECT_FALSE(c.seen.Lists("room-c"));
    // The other rooms play on.
    a.client.SendRpc(999, "StillHere", RpcTarget::All, 0, {});
    ASSERT_TRUE(WaitFor([&] { return a.seen.Got("StillHere"); }, 10, all));
}

// Creates in a burst (several on one process within its heartbeat): each room can be joined by
// name the moment its creator is in.
TEST_F(Cluster, ARoomIsJoinableByNameOnceItsCreatorIsIn) {
    constexpr int kRooms = 6;
    std::vector<std::unique_ptr<Player>> creators, joiners;
    for (int i = 0; i < kRooms; ++i) {
        creators.push_back(std::make_unique<Player>("maker" + std::to_string(i)));
        joiners.push_back(std::make_unique<Player>("guest" + std::to_string(i)));
        Connect(*creators.back());
        Connect(*joiners.back());
    }
    for (int i = 0; i < kRooms; ++i)
        creators[static_cast<size_t>(i)]->client.CreateRoom("burst-" + std::to_string(i), {});
    std::vector<bool> asked(kRooms, false);
    auto step = [&] {
        for (int i = 0; i < kRooms; ++i) {
            auto& c = *creators[static_cast<size_t>(i)];
            auto& j = *joiners[static_cast<size_t>(i)];
            c.Step();
            j.Step();
            if (c.client.InRoom() && !asked[static_cast<size_t>(i)]) {
                asked[static_cast<size_t>(i)] = true;
                j.client.JoinRoom("burst-" + std::to_string(i));
            }
        }
    };
    auto settled = [&] {
        return std::all_of(joiners.begin(), joiners.end(),
                           [](auto& j) { return j->client.InRoom() || !j->seen.failures.empty(); });
    };
    ASSERT_TRUE(WaitFor(settled, 15, step));
    for (auto& j : joiners)
        EXPECT_TRUE(j->client.InRoom())
            << j->client.Nickname() << ": "
            << (j->seen.failures.empty() ? "" : j->seen.failures.back());
}

// The master refuses what the directory does not allow, with the reason, and the player stays
// on the master: a taken title, a full room; a room without a title gets one of its own.
TEST_F(Cluster, TheMasterRefusesATakenTitleAndAFullRoom) {
    Player host("hal"), guest("gus"), third("tom"), untitled("una");
    auto all = Stepping(host, guest, third, untitled);
    for (Player* p : {&host, &guest, &third, &untitled})
        Connect(*p);
    RoomOptions pair;
    pair.maxPlayers = 2;
    host.client.CreateRoom("pair", pair);
    untitled.client.CreateRoom("", {});
    ASSERT_TRUE(WaitFor([&] { return host.client.InRoom() && untitled.client.InRoom(); }, 10, all));
    EXPECT_EQ(untitled.client.CurrentRoom()->name.rfind("room-", 0), 0u);
    guest.client.JoinRoom("pair");
    ASSERT_TRUE(WaitFor([&] { return guest.client.InRoom(); }, 10, all));

    third.client.CreateRoom("pair", {});
    ASSERT_TRUE(WaitFor([&] { return !third.seen.failures.empty(); }, 10, all));
    EXPECT_NE(third.seen.failures.back().find("already exists"), std::string::npos);
    third.client.JoinRoom("pair");
    ASSERT_TRUE(WaitFor([&] { return third.seen.failures.size() == 2; }, 10, all));
    EXPECT_NE(third.seen.failures.back().find("is full (2 players)"), std::string::npos);
    EXPECT_EQ(third.client.State(), ClientState::ConnectedToMaster);
}

TEST_F(Cluster, RoomProcessesAdmitOnlyWhomTheMasterSent) {
    Player direct("dan");
    direct.client.ConnectToMaster("127.0.0.1", ListeningPort(*rooms_[0]));
    ASSERT_TRUE(
        WaitFor([&] { return direct.client.IsConnectedAndReady(); }, 10, [&] { direct.Step(); }));
    direct.client.CreateRoom("sneaky", {});
    ASSERT_TRUE(WaitFor([&] { return !direct.seen.failures.empty(); }, 10, [&] { direct.Step(); }));
    EXPECT_NE(direct.seen.failures.back().find("through the region's master"), std::string::npos);

    // A made-up ticket is refused; so is one that is not a ticket at all.
    auto transport = MakeEnetClientTransport();
    for (std::string ticket : {std::string(32, 'a'), std::string("../../etc")}) {
        auto raw = transport->Connect("127.0.0.1", ListeningPort(*rooms_[0]));
        TransportEvent ev;
        ASSERT_TRUE(WaitFor(
            [&] { return raw->Poll(ev) && ev.kind == TransportEvent::Kind::Connected; }, 10));
        raw->Send(Encode(Hello{kProtocolVersion, "arena", "eve", "eve"}), Channel::Reliable);
        raw->Send(Encode(EnterRoom{ticket}), Channel::Reliable);
        raw->Flush();
        std::string refusal;
        ASSERT_TRUE(WaitFor(
            [&] {
                while (raw->Poll(ev)) {
                    if (ev.kind != TransportEvent::Kind::Received) continue;
                    auto decoded = Decode(ev.data);
                    if (decoded.message)
                        if (auto* f = std::get_if<OperationFailed>(&*decoded.message))
                            refusal = f->message;
                }
                return !refusal.empty();
            },
            10));
        EXPECT_TRUE(refusal.find("ticket") != std::string::npos) << refusal;
    }
}

TEST_F(Cluster, EachRegionIsItsOwnMasterAndTheBestRegionIsPinged) {
    // A second region on the same Redis: its own master and room process, its own rooms.
    auto otherMaster = Server({"--role", "master", "--region", "far"});
    ASSERT_NE(otherMaster, nullptr);
    auto otherRooms = Server({"--role", "rooms", "--region", "far", "--heartbeat", "0.5"});
    ASSERT_NE(otherRooms, nullptr);
    ASSERT_TRUE(WaitFor([&] { return otherRooms->Printed("room process"); }, 10));
    const uint16_t farPort = ListeningPort(*otherMaster);

    Player near("near"), far("far");
    auto both = Stepping(near, far);
    Connect(near);
    far.client.ConnectToMaster("127.0.0.1", farPort);
    ASSERT_TRUE(WaitFor([&] { return far.client.IsConnectedAndReady(); }, 10, both));
    EXPECT_EQ(near.client.Region(), "it");
    EXPECT_EQ(far.client.Region(), "far");
    near.client.CreateRoom("near-room", {});
    far.client.CreateRoom("far-room", {});
    ASSERT_TRUE(WaitFor([&] { return near.client.InRoom() && far.client.InRoom(); }, 15, both));
    EXPECT_EQ(far.client.CurrentRoom()->address,
              "127.0.0.1:" + std::to_string(ListeningPort(*otherRooms)));

    // Each region's lobby lists its own rooms only.
    Player lobby("lou");
    auto all = Stepping(near, far, lobby);
    lobby.client.ConnectToMaster("127.0.0.1", farPort);
    ASSERT_TRUE(WaitFor([&] { return lobby.client.IsConnectedAndReady(); }, 10, all));
    lobby.client.JoinLobby();
    ASSERT_TRUE(WaitFor([&] { return lobby.seen.Lists("far-room"); }, 10, all));
    EXPECT_FALSE(lobby.seen.Lists("near-room"));

    // "Best region" pings both masters and connects to one that answered.
    ClientSettings s;
    s.nickname = "best";
    s.regions = {{"it", "127.0.0.1", masterPort_}, {"far", "127.0.0.1", farPort}};
    RoomClient best(s);
    const auto start = Clock::now();
    auto step = [&] {
        best.Service(std::chrono::duration<double>(Clock::now() - start).count());
        best.DispatchIncoming();
        best.Flush();
    };
    ASSERT_TRUE(best.ConnectToBestRegion());
    ASSERT_TRUE(WaitFor([&] { return best.IsConnectedAndReady(); }, 10, step));
    ASSERT_EQ(best.RegionPings().size(), 2u);
    for (auto& [name, ms] : best.RegionPings())
        EXPECT_GE(ms, 0) << name;
    EXPECT_TRUE(best.Region() == "it" || best.Region() == "far");
}

// One room process whose public address is a proxy, so that its players' link can be cut.
class ClusterBehindProxy : public Cluster {
protected:
    int RoomProcesses() const override { return 0; }
};

TEST_F(ClusterBehindProxy, APlayerCutOffFromItsRoomProcessGetsBackInThere) {
    const uint16_t roomPort = FreePort(SOCK_DGRAM);
    arena::testing::UdpProxy proxy(roomPort, {}, 7);
    ASSERT_TRUE(proxy.ok());
    const std::string publicAddress = "127.0.0.1:" + std::to_string(proxy.port());
    auto room = Server({"--role", "rooms", "--heartbeat", "0.5", "--port", std::to_string(roomPort),
                        "--public-address", publicAddress});
    ASSERT_NE(room, nullptr);
    ASSERT_TRUE(WaitFor([&] { return room->Printed("room process"); }, 10));

    Player host("hal"), guest("gus");
    auto all = [&] {
        proxy.Pump();
        host.Step();
        guest.Step();
    };
    Connect(host);
    Connect(guest);
    RoomOptions options;
    options.reconnectGrace = 20;
    host.client.CreateRoom("kept", options);
    ASSERT_TRUE(WaitFor([&] { return host.client.InRoom(); }, 10, all));
    ASSERT_EQ(host.client.CurrentRoom()->address, publicAddress);
    guest.client.JoinRoom("kept");
    ASSERT_TRUE(WaitFor([&] { return guest.client.InRoom() && host.seen.entered == 1; }, 10, all));
    const int32_t actor = guest.client.LocalActor();

    // Longer than the clients' silence time-out (3 s) and a first attempt to get back (3 s):
    // both drop, try the room process, ask the master, which says the room still lives there,
    // and get back in there.
    proxy.Blackout(8);
    ASSERT_TRUE(WaitFor([&] { return guest.client.Rejoining(); }, 10, all));
    ASSERT_TRUE(WaitFor([&] { return guest.client.InRoom() && host.client.InRoom(); }, 20, all))
        << ClientStateName(guest.client.State());
    EXPECT_EQ(guest.client.LocalActor(), actor);
    EXPECT_EQ(guest.client.CurrentRoom()->address, publicAddress);
    EXPECT_TRUE(guest.seen.Logged("still lives at " + publicAddress)) << [&] {
        std::string all;
        for (auto& l : guest.seen.log)
            all += l + "\n";
        return all;
    }();
    guest.client.SendRpc(999, "BackAgain", RpcTarget::All, 0, {});
    ASSERT_TRUE(WaitFor([&] { return host.seen.Got("BackAgain"); }, 10, all));

    // Leaving still goes back to the master (the lobby), as before the drop.
    ASSERT_TRUE(guest.client.LeaveRoom());
    ASSERT_TRUE(WaitFor(
        [&] {
            return guest.seen.leftRoom == 1 &&
                   guest.client.State() == ClientState::ConnectedToMaster;
        },
        10, all));
    EXPECT_EQ(guest.client.Region(), "it");
    EXPECT_FALSE(guest.client.ReconnectToLobby()) << "it left on purpose";
}

TEST(ClusterStart, ARoleWithoutItsRedisRefusesToStart) {
    const std::string port = std::to_string(FreeTcpPort());
    for (const char* role : {"master", "rooms"}) {
        Child server(
            {ARENA_SERVER_PATH, "--port", "0", "--role", role, "--redis", "127.0.0.1:" + port});
        ASSERT_TRUE(WaitFor([&] { return server.Ended(); }, 10)) << role;
        EXPECT_EQ(server.ExitCode(), 1) << role;
        EXPECT_TRUE(server.Printed("cannot use Redis at 127.0.0.1:" + port)) << role;
        EXPECT_FALSE(server.Printed("listening on")) << role;
    }
}

}  // namespace
}  // namespace arena::net
