// arena-server as a real process on a free port, with clients over UDP: three meet in one room
// and exchange remote calls, the master's process is killed and a new master carries on (the dead
// one's place kept, inactive, for the room's reconnect grace); a
// client with another application identifier is refused with the reason.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/enet_transport.h"
#include "platform/net/room_client.h"
#include "server_process.h"
#include "udp_proxy.h"

namespace arena::net {
namespace {

using Clock = std::chrono::steady_clock;

int ExitCodeOf(std::vector<std::string> args) {
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ServerCommandLine, HelpAndBadOptions) {
    struct Case {
        std::vector<std::string> args;
        int code;
    };
    std::vector<Case> cases = {
        {{"--help"}, 0},
        {{"--bogus"}, 2},
        {{"--port", "70000"}, 2},
        {{"--port"}, 2},
        {{"--log-level", "loud"}, 2},
        {{"--max-peers", "0"}, 2},
        {{"--max-peers", "4096"}, 2},
        {{"--max-peers", "4095", "--help"}, 0},  // ENet's most is accepted
        {{"--max-peers-per-address", "0"}, 2},
        {{"--handshake-rate", "0"}, 2},
        {{"--handshake-rate", "100000", "--help"}, 0},
        {{"--pass-interval", "1001"}, 2},
        {{"--pass-interval", "0", "--help"}, 0},
        {{"stray"}, 2},
    };
    for (auto& c : cases) {
        std::vector<std::string> args{ARENA_SERVER_PATH};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(ExitCodeOf(args), c.code) << c.args[0];
    }
}

struct Seen : RoomCallbacks, RoomObjectHandler {
    std::vector<RpcEvent> rpcs;
    std::vector<int32_t> masters;
    DisconnectCause cause = DisconnectCause::None;
    bool disconnected = false;
    void OnRpc(const RpcEvent& e) override { rpcs.push_back(e); }
    void OnMasterClientSwitched(const NetworkPlayer& p) override {
        masters.push_back(p.actorNumber);
    }
    void OnDisconnected(DisconnectCause c) override {
        cause = c;
        disconnected = true;
    }
    bool From(int32_t sender, const std::string& method) const {
        for (auto& e : rpcs)
            if (e.sender == sender && e.method == method) return true;
        return false;
    }
};

struct NetClient {
    RoomClient client;
    Seen seen;
    Clock::time_point start = Clock::now();
    explicit NetClient(const std::string& nickname, const std::string& appId = "arena")
        : client([&] {
              ClientSettings s;
              s.nickname = nickname;
              s.userId = nickname;
              s.appId = appId;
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

class ServerProcess : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = std::make_unique<Child>(std::vector<std::string>{ARENA_SERVER_PATH, "--port", "0",
                                                                   "--app-id", "arena", "--region",
                                                                   "it", "--log-level", "info"});
        ASSERT_TRUE(WaitFor([&] { return server_->Printed("listening on"); }, 10))
            << "arena-server did not start";
        port_ = ListeningPort(*server_);
        ASSERT_NE(port_, 0);
    }
    std::unique_ptr<Child> server_;
    uint16_t port_ = 0;
};

TEST_F(ServerProcess, ThreeClientsMeetAndANewMasterCarriesOnWhenTheMasterIsKilled) {
    Child master({ARENA_NET_CLIENT_PATH, "--port", std::to_string(port_), "--room", "it-room",
                  "--create", "--nickname", "master"});
    ASSERT_TRUE(WaitFor([&] { return master.Printed("joined"); }, 10))
        << "the master client did not get a room";

    NetClient b("bob"), c("carol");
    for (NetClient* p : {&b, &c}) {
        p->client.ConnectToMaster("127.0.0.1", port_);
        ASSERT_TRUE(
            WaitFor([&] { return p->client.IsConnectedAndReady(); }, 10, [&] { p->Step(); }));
        EXPECT_EQ(p->client.Region(), "it");
        p->client.JoinRoom("it-room");
        ASSERT_TRUE(WaitFor([&] { return p->client.InRoom(); }, 10, [&] { p->Step(); }));
    }
    auto both = [&] {
        b.Step();
        c.Step();
    };
    EXPECT_EQ(b.client.CurrentRoom()->masterActor, 1);
    // Remote calls flow both ways, stamped with their senders.
    b.client.SendRpc(999, "Hello", RpcTarget::All, 0, {NetValue("from bob")});
    ASSERT_TRUE(WaitFor(
        [&] {
            return c.seen.From(1, "Tick") && c.seen.From(2, "Hello") && b.seen.From(2, "Hello");
        },
        10, both));
    ASSERT_TRUE(WaitFor([&] { return master.Printed("rpc Hello from 2"); }, 10, both));

    master.Kill(SIGKILL);
    ASSERT_TRUE(
        WaitFor([&] { return !b.seen.masters.empty() && !c.seen.masters.empty(); }, 20, both))
        << "no new master after the old one died";
    EXPECT_EQ(b.seen.masters.back(), 2);
    EXPECT_EQ(c.seen.masters.back(), 2);
    EXPECT_TRUE(b.client.IsMasterClient());
    // The dead master's place is kept, inactive, for the room's reconnect grace.
    EXPECT_EQ(c.client.CurrentRoom()->PlayerCount(), 3);
    ASSERT_NE(c.client.FindPlayer(1), nullptr);
    EXPECT_TRUE(c.client.FindPlayer(1)->isInactive);

    b.client.SendRpc(999, "StillHere", RpcTarget::Others, 0, {});
    ASSERT_TRUE(WaitFor([&] { return c.seen.From(2, "StillHere"); }, 10, both));
    EXPECT_TRUE(b.client.InRoom());
    EXPECT_TRUE(c.client.InRoom());
}

// A hundred players connect at once to a server at its own pacing: all get in. (ENet hands
// connections over one at a time; a pass that took only one would leave most of them waiting
// past the handshake time-out.)
TEST(ServerBurst, AHundredPlayersConnectingAtOnceAllGetIn) {
    Child server({ARENA_SERVER_PATH, "--port", "0", "--max-peers-per-address", "200",
                  "--handshake-rate", "1000", "--log-level", "warning"});
    ASSERT_TRUE(WaitFor([&] { return ListeningPort(server) != 0; }, 10));
    std::vector<std::unique_ptr<NetClient>> players;
    for (int i = 0; i < 100; ++i) {
        players.push_back(std::make_unique<NetClient>("p" + std::to_string(i)));
        players.back()->client.ConnectToMaster("127.0.0.1", ListeningPort(server));
    }
    auto settled = [&] {
        return std::all_of(players.begin(), players.end(), [](auto& p) {
            return p->client.IsConnectedAndReady() || p->seen.disconnected;
        });
    };
    auto allGetIn = [&] {
        ASSERT_TRUE(WaitFor(settled, 60, [&] {
            for (auto& p : players)
                p->Step();
        }));
        for (auto& p : players)
            ASSERT_TRUE(p->client.IsConnectedAndReady())
                << p->client.Nickname() << ": " << DisconnectCauseName(p->seen.cause);
    };
    allGetIn();
    if (HasFatalFailure()) return;

    // The first ninety leave and as many others come: they are seated where the leavers were,
    // and the last ten, in the highest seats, are still heard.
    for (int i = 0; i < 90; ++i)
        players[static_cast<size_t>(i)]->client.Disconnect();
    for (int i = 0; i < 90; ++i) {
        auto& p = players[static_cast<size_t>(i)];
        p = std::make_unique<NetClient>("q" + std::to_string(i));
        p->client.ConnectToMaster("127.0.0.1", ListeningPort(server));
    }
    allGetIn();
    if (HasFatalFailure()) return;
    NetClient& old = *players.back();
    NetClient& fresh = *players.front();
    old.client.CreateRoom("seats", RoomOptions{});
    ASSERT_TRUE(WaitFor([&] { return old.client.InRoom(); }, 10, [&] { old.Step(); }));
    fresh.client.JoinRoom("seats");
    EXPECT_TRUE(WaitFor(
        [&] { return fresh.client.InRoom() && old.client.CurrentRoom()->PlayerCount() == 2; }, 10,
        [&] {
            old.Step();
            fresh.Step();
        }));
}

// Handshakes that go wrong on the way: the client's acknowledgement of the server's answer (its
// second datagram) is lost, so the client takes itself for connected and says Hello, which the
// server, still waiting for the acknowledgement, cannot take; or the link is so slow (a round
// trip of 800 ms) that the client repeats its request before the answer arrives. Either way the
// server answers again, the same answer, and the client gets in instead of waiting out its
// silence time-out.
TEST_F(ServerProcess, AClientGetsInWhenItsHandshakeIsLostOrLate) {
    struct Case {
        const char* what;
        double delayMs;
        uint64_t dropToServer;
    };
    for (const Case& c : {Case{"acknowledgement lost", 0, 2}, Case{"answer late", 400, 0}}) {
        arena::testing::LinkConditions link;
        link.delayMs = c.delayMs;
        arena::testing::UdpProxy proxy(port_, link, 1);
        ASSERT_TRUE(proxy.ok());
        if (c.dropToServer) proxy.DropToServer(c.dropToServer);
        NetClient player(c.what);
        player.client.ConnectToMaster("127.0.0.1", proxy.port());
        ASSERT_TRUE(WaitFor(
            [&] { return player.client.IsConnectedAndReady() || player.seen.disconnected; }, 60,
            [&] {
                proxy.Pump();
                player.Step();
            }));
        EXPECT_TRUE(player.client.IsConnectedAndReady())
            << c.what << ": " << DisconnectCauseName(player.seen.cause);
    }
}

// What one flush and one server pass carry is packed into datagrams up to the MTU: a burst of
// many datagrams' worth arrives whole and in order, the calls by name and by number alike.
TEST_F(ServerProcess, ABurstLargerThanADatagramArrivesWholeAndInOrder) {
    NetClient b("bob"), c("carol");
    auto both = [&] {
        b.Step();
        c.Step();
    };
    for (NetClient* p : {&b, &c}) {
        p->client.ConnectToMaster("127.0.0.1", port_);
        ASSERT_TRUE(
            WaitFor([&] { return p->client.IsConnectedAndReady(); }, 10, [&] { p->Step(); }));
    }
    b.client.CreateRoom("burst", {});
    ASSERT_TRUE(WaitFor([&] { return b.client.InRoom(); }, 10, both));
    c.client.JoinRoom("burst");
    ASSERT_TRUE(WaitFor([&] { return c.client.InRoom(); }, 10, both));
    constexpr int kCalls = 400;  // about 40 KiB: thirty datagrams and more
    const std::string filler(90, 'x');
    for (int round = 0; round < 2; ++round) {
        c.seen.rpcs.clear();
        for (int i = 0; i < kCalls; ++i)
            b.client.SendRpc(999, "Burst", RpcTarget::Others, 0, {NetValue(i), NetValue(filler)});
        b.client.Flush();
        ASSERT_TRUE(
            WaitFor([&] { return c.seen.rpcs.size() >= static_cast<size_t>(kCalls); }, 10, both))
            << "round " << round << ": " << c.seen.rpcs.size() << " of " << kCalls;
        ASSERT_EQ(c.seen.rpcs.size(), static_cast<size_t>(kCalls));
        for (int i = 0; i < kCalls; ++i) {
            EXPECT_EQ(c.seen.rpcs[i].method, "Burst");
            EXPECT_EQ(c.seen.rpcs[i].args[0], NetValue(i)) << "round " << round;
        }
    }
}

TEST_F(ServerProcess, AnotherApplicationIdIsRefusedWithTheReason) {
    NetClient stranger("stranger", "other-game");
    stranger.client.ConnectToMaster("127.0.0.1", port_);
    ASSERT_TRUE(WaitFor([&] { return stranger.seen.disconnected; }, 10, [&] { stranger.Step(); }));
    EXPECT_EQ(stranger.seen.cause, DisconnectCause::InvalidAppId);
    EXPECT_NE(stranger.client.LastDisconnectReason().find("other-game"), std::string::npos);
    ASSERT_TRUE(WaitFor([&] { return server_->Printed("InvalidAppId"); }, 5));
}

TEST_F(ServerProcess, MalformedTrafficClosesOnlyThatPeer) {
    NetClient good("good");
    good.client.ConnectToMaster("127.0.0.1", port_);
    ASSERT_TRUE(
        WaitFor([&] { return good.client.IsConnectedAndReady(); }, 10, [&] { good.Step(); }));
    good.client.CreateRoom("steady", {});
    ASSERT_TRUE(WaitFor([&] { return good.client.InRoom(); }, 10, [&] { good.Step(); }));

    // The client refuses to encode bad values, so the junk goes out on a bare connection.
    std::vector<std::vector<uint8_t>> junk = {
        {13, 1, 0, 1, 0, 'm', 0, 0xff},  // argument count over its bound
        {250, 1, 2, 3},                  // unknown opcode
        {5, 0xff, 0xff},                 // huge name length
    };
    auto transport = MakeEnetClientTransport();
    for (auto& bytes : junk) {
        SCOPED_TRACE(static_cast<int>(bytes[0]));
        auto raw = transport->Connect("127.0.0.1", port_);
        TransportEvent ev;
        ASSERT_TRUE(WaitFor(
            [&] { return raw->Poll(ev) && ev.kind == TransportEvent::Kind::Connected; }, 10));
        raw->Send(Encode(Hello{kProtocolVersion, "arena", "bad", "bad"}), Channel::Reliable);
        raw->Send(bytes, Channel::Reliable);
        raw->Flush();
        bool closed = false;
        uint32_t code = 0;
        ASSERT_TRUE(WaitFor(
            [&] {
                while (raw->Poll(ev)) {
                    if (ev.kind == TransportEvent::Kind::Disconnected) {
                        closed = true;
                        code = ev.code;
                    }
                }
                return closed;
            },
            10, [&] { good.Step(); }));
        EXPECT_EQ(code, static_cast<uint32_t>(RefuseCode::MalformedMessage));
    }
    ASSERT_TRUE(WaitFor([&] { return server_->Printed("malformed message"); }, 5));
    // The room and its player carry on.
    good.client.SendRpc(999, "Alive", RpcTarget::All, 0, {});
    ASSERT_TRUE(WaitFor([&] { return good.seen.From(1, "Alive"); }, 10, [&] { good.Step(); }));
    EXPECT_FALSE(good.seen.disconnected);
}

}  // namespace
}  // namespace arena::net
