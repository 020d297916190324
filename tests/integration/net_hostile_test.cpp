// arena-server as a real process against hostile peers on loopback, each attack from its own
// 127.0.0.x address, while a normal client on 127.0.0.1 keeps playing: unfinished fragments,
// handshake floods, unanswered handshakes, state too big to send, a creation cache flood, join
// churn, a refusal-log flood and a flood of small requests. For each: the server's memory stays
// within its documented bound, a normal client still connects, its remote calls keep coming
// back, and the attacker is told why its change was refused. How fast they come back under each
// attack is measured by bench/hostile_bench.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "hostile_peer.h"
#include "platform/net/enet_transport.h"
#include "platform/net/room_client.h"
#include "platform/net/server/server_logic.h"
#include "server_process.h"

namespace arena::net {
namespace {

using hostile::EnetSession;
using hostile::RawUdp;
using Clock = std::chrono::steady_clock;

double Seconds() {
    static const Clock::time_point start = Clock::now();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The well-behaved player: in a room, echoing a remote call to itself every 50 ms and timing
// each round trip through the server (printed, for a person reading the log).
struct Player : RoomCallbacks, RoomObjectHandler {
    RoomClient client;
    std::vector<double> echoMs;
    int joinedNotices = 0;
    double nextEcho = 0;
    std::vector<std::pair<int, double>> pending;  // echo number, sent at
    int nextNumber = 0;

    explicit Player(const std::string& nickname)
        : client([&] {
              ClientSettings s;
              s.nickname = nickname;
              s.userId = nickname;
              s.log = [](int, const std::string&) {};
              return s;
          }()) {
        client.AddCallbacks(this);
        client.SetObjectHandler(this);
    }
    void OnRpc(const RpcEvent& e) override {
        if (e.method != "Echo" || e.args.empty()) return;
        const int32_t* n = e.args[0].Get<int32_t>();
        for (auto it = pending.begin(); n && it != pending.end(); ++it) {
            if (it->first != *n) continue;
            echoMs.push_back((Seconds() - it->second) * 1000);
            pending.erase(it);
            break;
        }
    }
    void OnPlayerEnteredRoom(const NetworkPlayer&) override { ++joinedNotices; }
    void Step() {
        double now = Seconds();
        client.Service(now);
        client.DispatchIncoming();
        if (client.InRoom() && now >= nextEcho) {
            nextEcho = now + 0.05;
            pending.emplace_back(nextNumber, now);
            client.SendRpc(999, "Echo", RpcTarget::All, 0, {NetValue(nextNumber++)});
        }
        client.Flush();
    }
    double WorstMs() const {
        return echoMs.empty() ? 1e9 : *std::max_element(echoMs.begin(), echoMs.end());
    }
};

// How long a condition may take to hold before the test gives up. Generous: a sanitizer build
// on a machine running every test at once can be many times slower than alone, and a bound
// only costs time when the server has really stopped answering.
constexpr double kPatienceS = 60;
// What a sanitizer build adds on top of a bound it holds (its own bookkeeping, redzones).
constexpr size_t kSlackKiB = 8 * 1024;

class HostilePeers : public ::testing::Test {
protected:
    void SetUp() override {
        // ARENA_SERVER picks another build of the server to try.
        const char* path = std::getenv("ARENA_SERVER");
        // Freed memory held back by a sanitizer build would read as growth.
        const char* asan = std::getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":quarantine_size_mb=1").c_str(),
               1);
        server_ = std::make_unique<Child>(std::vector<std::string>{
            path ? path : ARENA_SERVER_PATH, "--port", "0", "--log-level", "info"});
        ASSERT_TRUE(WaitFor([&] { return server_->Printed("listening on"); }, kPatienceS));
        port_ = ListeningPort(*server_);
        ASSERT_NE(port_, 0);
        player_ = std::make_unique<Player>("steady");
        player_->client.ConnectToMaster("127.0.0.1", port_);
        ASSERT_TRUE(
            WaitFor([&] { return player_->client.IsConnectedAndReady(); }, kPatienceS, Step()));
        player_->client.CreateRoom("home", {});
        ASSERT_TRUE(WaitFor([&] { return player_->echoMs.size() >= 5; }, kPatienceS, Step()));
        baseKiB_ = server_->StatusKiB("VmHWM");
        player_->echoMs.clear();
    }
    // One step of the player; the server's output is read as it comes, so it never blocks on
    // a full pipe.
    void Tick() {
        player_->Step();
        server_->Lines();
    }
    std::function<void()> Step() {
        return [this] { Tick(); };
    }
    // Keeps the player going for `echoes` more round trips.
    void Play(size_t echoes, const std::function<void()>& also = {}) {
        size_t until = player_->echoMs.size() + echoes;
        ASSERT_TRUE(WaitFor([&] { return player_->echoMs.size() >= until; }, kPatienceS,
                            [&] {
                                Tick();
                                if (also) also();
                            }))
            << "the player's remote calls stopped coming back";
    }
    // During the attack the player kept playing, and a newcomer still gets in.
    void ExpectPlayersServed() {
        Play(5);
        std::printf("server peak grew by %zu KiB; slowest echo %.1f ms over %zu\n", GrowthKiB(),
                    player_->WorstMs(), player_->echoMs.size());
        Player newcomer("newcomer");
        newcomer.client.ConnectToMaster("127.0.0.1", port_);
        ASSERT_TRUE(WaitFor([&] { return newcomer.client.IsConnectedAndReady(); }, kPatienceS,
                            [&] { newcomer.Step(); }))
            << "a normal client could not connect";
        newcomer.client.JoinRoom("home");
        EXPECT_TRUE(WaitFor([&] { return newcomer.echoMs.size() >= 3; }, kPatienceS,
                            [&] {
                                newcomer.Step();
                                Tick();
                            }));
    }
    // Joins one more session from `host`, keeping the player and the sessions joined before it
    // going: left silent through many joins on a slow machine, the first ones could be timed
    // out by the transport.
    bool JoinOneMore(std::vector<std::unique_ptr<EnetSession>>& sessions, const char* host,
                     const std::string& nickname) {
        for (auto& s : sessions)
            s->Pump();
        Tick();
        sessions.push_back(std::make_unique<EnetSession>(host));
        return sessions.back()->Join(port_, nickname, kPatienceS);
    }
    // What the server printed, for a failure's message.
    std::string ServerLog() {
        std::string text;
        for (const auto& line : server_->Lines())
            text += line + "\n";
        return text;
    }
    // The kernel updates the peak lazily, so it may read a little below an earlier reading.
    size_t GrowthKiB() const {
        size_t peak = server_->StatusKiB("VmHWM");
        return peak > baseKiB_ ? peak - baseKiB_ : 0;
    }

    std::unique_ptr<Child> server_;
    uint16_t port_ = 0;
    std::unique_ptr<Player> player_;
    size_t baseKiB_ = 0;
};

TEST_F(HostilePeers, UnfinishedFragmentsStayWithinTheWaitingDataBound) {
    std::vector<std::unique_ptr<EnetSession>> attackers;
    for (int i = 0; i < 24; ++i) {
        ASSERT_TRUE(JoinOneMore(attackers, "127.0.0.2", "frag" + std::to_string(i))) << i;
    }
    size_t sent = 0;
    for (int round = 0; round < 16; ++round) {
        for (auto& a : attackers)
            sent += a->SendUnfinishedFragments(500);
        Tick();
    }
    EXPECT_GT(sent, 4'000'000u);
    Play(20, [&] {
        for (auto& a : attackers)
            a->Pump();
    });
    // Each peer holds at most the waiting-data bound plus the one message that crossed it.
    size_t bound = attackers.size() * (kMaxWaitingDataBytes + kMaxMessageBytes) / 1024;
    EXPECT_LT(GrowthKiB(), bound + kSlackKiB) << "bound " << bound << " KiB";
    ExpectPlayersServed();
}

TEST_F(HostilePeers, MessagesThatCanNeverBeDeliveredAreNotKeptWaiting) {
    std::vector<std::unique_ptr<EnetSession>> attackers;
    for (int i = 0; i < 24; ++i) {
        ASSERT_TRUE(JoinOneMore(attackers, "127.0.0.14", "gap" + std::to_string(i))) << i;
    }
    size_t sent = 0;
    for (int round = 0; round < 30; ++round) {
        for (auto& a : attackers)
            sent += a->SendOutOfOrderMessages(1000);
        Tick();
    }
    EXPECT_GT(sent, 4'000'000u);
    Play(20, [&] {
        for (auto& a : attackers)
            a->Pump();
    });
    // At most 1024 waiting one-byte messages on the channel, a few hundred bytes each.
    EXPECT_LT(GrowthKiB(), attackers.size() * 1024 * 400 / 1024 + kSlackKiB);
    ExpectPlayersServed();
}

TEST_F(HostilePeers, MessagesHeldBehindABarrierThatNeverOpensCloseTheirPeer) {
    EnetSession holder("127.0.0.18");
    ASSERT_TRUE(holder.Join(port_, "holder", kPatienceS));
    holder.Send(JoinRoom{"home"});
    // A barrier no room lane will reach, then tiny messages behind it on the same object lane.
    const uint8_t barrier[] = {0, 0xff, 0xff, 0xff, 0x7f};
    holder.SendRaw(LaneOrder::kFirstObjectChannel, barrier);
    auto destroy = Encode(Destroy{123});
    for (int i = 0; i < 20000 && !holder.closed(); ++i) {
        holder.SendRaw(LaneOrder::kFirstObjectChannel, destroy);
        if (i % 500 == 0) holder.Pump();
    }
    ASSERT_TRUE(WaitFor([&] { return holder.closed(); }, kPatienceS,
                        [&] {
                            holder.Pump();
                            Tick();
                        }));
    EXPECT_EQ(holder.closeCode(), static_cast<uint32_t>(RefuseCode::MalformedMessage));
    EXPECT_LT(GrowthKiB(), LaneOrder::kMaxHeldBytes * 4 / 1024 + kSlackKiB);
    ExpectPlayersServed();
}

TEST_F(HostilePeers, AHandshakeFloodFromOneAddressLeavesSlotsForEveryoneElse) {
    RawUdp flood("127.0.0.3");
    size_t sent = 0;
    for (uint32_t i = 0; i < 4200; ++i)
        sent += flood.SendConnect(port_, 0x10000 + i);
    EXPECT_GT(sent, 218'000u);
    // Sessions that complete the handshake but never say Hello: only so many per address.
    std::vector<std::unique_ptr<EnetSession>> silent;
    for (int i = 0; i < 40; ++i) {
        silent.push_back(std::make_unique<EnetSession>("127.0.0.4"));
        silent.back()->Connect(port_);
    }
    auto connected = [&] {
        return std::count_if(silent.begin(), silent.end(), [](auto& s) { return s->connected(); });
    };
    Play(20, [&] {
        flood.Drain();
        for (auto& s : silent)
            s->Pump();
    });
    EXPECT_EQ(connected(), 32);
    EXPECT_LE(flood.bytesReceived, sent);
    ExpectPlayersServed();
}

TEST_F(HostilePeers, AnUnansweredHandshakeIsAnsweredOnceWithFewerBytes) {
    RawUdp spoofed("127.0.0.5");
    size_t sent = 0;
    for (uint32_t i = 0; i < 10; ++i)
        sent += spoofed.SendConnect(port_, 0x20000 + i);
    // Past the handshake time-out, with room for one resend at ENet's usual pace.
    Play(static_cast<size_t>(kHandshakeTimeoutMs / 50 + 20), [&] { spoofed.Drain(); });
    EXPECT_EQ(spoofed.datagramsReceived, 10u);
    EXPECT_LE(spoofed.bytesReceived, sent);
    // A request repeated, while its peer is half-open or after it was dropped, is answered
    // again, once each time.
    sent += spoofed.SendConnect(port_, 0x30000);
    Play(2, [&] { spoofed.Drain(); });
    sent += spoofed.SendConnect(port_, 0x30000);
    sent += spoofed.SendConnect(port_, 0x20000);
    Play(10, [&] { spoofed.Drain(); });
    EXPECT_EQ(spoofed.datagramsReceived, 13u);
    EXPECT_LE(spoofed.bytesReceived, sent);
    ExpectPlayersServed();
}

TEST_F(HostilePeers, HalfOpenPeersHoldTheirAddressOnlyUntilTheHandshakeTimeOut) {
    RawUdp spoofed("127.0.0.17");
    for (uint32_t i = 0; i < 32; ++i)
        spoofed.SendConnect(port_, 0x40000 + i);
    double flooded = Seconds();
    Play(2, [&] { spoofed.Drain(); });
    EXPECT_EQ(spoofed.datagramsReceived, 32u);
    // The address is at its limit until the half-open peers expire; then a real client from it
    // gets in.
    EnetSession late("127.0.0.17");
    late.Connect(port_);
    ASSERT_TRUE(WaitFor([&] { return late.connected(); }, kPatienceS,
                        [&] {
                            late.Pump();
                            Tick();
                        }));
    EXPECT_GE(Seconds() - flooded, kHandshakeTimeoutMs / 1000.0 - 0.1);
    ExpectPlayersServed();
}

TEST_F(HostilePeers, StateTooBigToSendIsRefusedWithTheReasonAndTheListStillComes) {
    EnetSession member("127.0.0.6");
    ASSERT_TRUE(member.Join(port_, "keys", kPatienceS));
    member.Send(JoinRoom{"home"});
    auto keys = [](char prefix) {
        Properties p;
        for (int i = 0; i < 64; ++i)
            p[std::string(1, prefix) + std::to_string(100 + i)] = NetValue(i);
        return p;
    };
    member.Send(SetRoomProperties{keys('a')});
    member.Send(SetRoomProperties{keys('b')});
    ASSERT_TRUE(WaitFor([&] { return !member.LastFailure().empty(); }, kPatienceS,
                        [&] {
                            member.Pump();
                            Tick();
                        }));
    EXPECT_NE(member.LastFailure().find("more than 64 room properties"), std::string::npos)
        << member.LastFailure();

    // Rooms with long names and full lobby values, more than one message could carry.
    std::vector<std::unique_ptr<EnetSession>> hosts;
    RoomOptions options;
    options.lobbyKeys = {"R"};
    options.initialProperties = {{"R", NetValue(std::string(500, 'r'))}};
    for (int i = 0; i < 60; ++i) {
        ASSERT_TRUE(
            JoinOneMore(hosts, i < 30 ? "127.0.0.7" : "127.0.0.8", "host" + std::to_string(i)))
            << i;
        hosts.back()->Send(CreateRoom{std::string(60, 'n') + std::to_string(i), options});
    }
    // And one whose lobby values alone would fill the list.
    options.initialProperties = {{"R", NetValue(std::string(1000, 'r'))}};
    EnetSession greedy("127.0.0.9");
    ASSERT_TRUE(greedy.Join(port_, "greedy", kPatienceS));
    greedy.Send(CreateRoom{"greedy", options});
    ASSERT_TRUE(WaitFor([&] { return !greedy.LastFailure().empty(); }, kPatienceS,
                        [&] {
                            greedy.Pump();
                            for (auto& h : hosts)
                                h->Pump();
                            Tick();
                        }));
    EXPECT_NE(greedy.LastFailure().find("lobby-visible values over"), std::string::npos);

    // The newcomer gets the room with all it holds, and a lobby client gets a list.
    Play(10);
    Player joiner("joiner");
    joiner.client.ConnectToMaster("127.0.0.1", port_);
    ASSERT_TRUE(WaitFor([&] { return joiner.client.IsConnectedAndReady(); }, kPatienceS,
                        [&] { joiner.Step(); }));
    size_t listed = 0;
    joiner.client.JoinLobby();
    ASSERT_TRUE(WaitFor(
        [&] {
            listed = joiner.client.RoomList().size();
            return listed > 50;
        },
        kPatienceS, [&] { joiner.Step(); }));
    joiner.client.JoinRoom("home");
    ASSERT_TRUE(
        WaitFor([&] { return joiner.client.InRoom(); }, kPatienceS, [&] { joiner.Step(); }));
    EXPECT_EQ(joiner.client.CurrentRoom()->customProperties.size(), 64u);
    ExpectPlayersServed();
}

TEST_F(HostilePeers, TheCreationCacheIsBoundedAndAJoinBringsBackNoMore) {
    // A room of their own: the player's room is not sent the creations, so its echoes time the
    // server rather than the player's own download.
    std::vector<std::unique_ptr<EnetSession>> members;
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(JoinOneMore(members, "127.0.0.10", "maker" + std::to_string(i)));
        if (i == 0) {
            members.back()->Send(CreateRoom{"crates", {}});
            ASSERT_TRUE(WaitFor([&] { return members[0]->Count<JoinedRoom>() == 1; }, kPatienceS,
                                [&] { members[0]->Pump(); }));
        } else {
            members.back()->Send(JoinRoom{"crates"});
        }
    }
    ASSERT_TRUE(WaitFor(
        [&] {
            return std::all_of(members.begin(), members.end(),
                               [](auto& m) { return m->template Count<JoinedRoom>() == 1; });
        },
        kPatienceS,
        [&] {
            for (auto& m : members)
                m->Pump();
            Tick();
        }));
    // Each member creates 6 objects of 30 KB: within its byte rate, past the per-player bound,
    // and all of them together past the room's.
    NetArray data;
    for (int i = 0; i < 30; ++i)
        data.push_back(NetValue(std::string(1000, 'd')));
    for (auto& m : members) {
        int32_t actor = 0;
        for (auto& message : m->messages())
            if (auto* joined = std::get_if<JoinedRoom>(&message)) actor = joined->localActor;
        for (int n = 1; n <= 6; ++n)
            m->Send(
                Instantiate{actor * kViewIdsPerActor + n, "Crate", {}, {1, 0, 0, 0}, false, data});
    }
    ASSERT_TRUE(WaitFor(
        [&] {
            return std::all_of(members.begin(), members.end(),
                               [](auto& m) { return m->template Count<OperationFailed>() >= 2; });
        },
        kPatienceS,
        [&] {
            for (auto& m : members)
                m->Pump();
            Tick();
        }));
    EXPECT_NE(members[0]->LastFailure().find("objects reach"), std::string::npos);
    EnetSession joiner("127.0.0.11");
    ASSERT_TRUE(joiner.Join(port_, "joiner", kPatienceS));
    uint64_t before = joiner.bytesReceived();
    joiner.Send(JoinRoom{"crates"});
    Play(20, [&] {
        joiner.Pump();
        for (auto& m : members)
            m->Pump();
    });
    EXPECT_LT(joiner.bytesReceived() - before, 1024u * 1024 + 64 * 1024);
    EXPECT_GT(joiner.Count<InstantiateEvent>(), 20u);
    EXPECT_LT(GrowthKiB(), 2 * 1024 + kSlackKiB);
    ExpectPlayersServed();
}

TEST_F(HostilePeers, APeerThatStopsReadingIsClosedBeforeItsQueueOutgrowsTheBound) {
    // The senders connect first: the sleeper's silence starts only when the calls are on their
    // way, so the transport's own time-out (no acknowledgements for seconds) cannot close it
    // before its queue reaches the bound, however slow the machine.
    std::vector<std::unique_ptr<EnetSession>> senders;
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(JoinOneMore(senders, "127.0.0.16", "sender" + std::to_string(i)));
    auto pumpSenders = [&] {
        for (auto& s : senders)
            s->Pump();
        Tick();
    };
    EnetSession sleeper("127.0.0.15");
    ASSERT_TRUE(sleeper.Join(port_, "sleeper", kPatienceS));
    sleeper.Send(JoinRoom{"home"});
    ASSERT_TRUE(WaitFor([&] { return sleeper.Count<JoinedRoom>() > 0; }, kPatienceS,
                        [&] {
                            sleeper.Pump();
                            pumpSenders();
                        }));
    int32_t target = 0;
    for (auto& m : sleeper.messages())
        if (auto* joined = std::get_if<JoinedRoom>(&m)) target = joined->localActor;
    // From here on the sleeper reads nothing, while the ten send it 30 KB remote calls: a burst,
    // then one each every 200 ms (within their byte rate) until the server gives up on it.
    NetArray args(30, NetValue(std::string(1000, 'x')));
    for (auto& s : senders) {
        s->Send(JoinRoom{"home"});
        for (int n = 0; n < 15; ++n)
            s->Send(Rpc{999, "Big", RpcTarget::Actor, target, args});
    }
    double nextCall = Seconds() + 0.2;
    ASSERT_TRUE(WaitFor([&] { return server_->Printed("does not take what it is sent"); },
                        kPatienceS,
                        [&] {
                            if (Seconds() >= nextCall) {
                                nextCall += 0.2;
                                for (auto& s : senders)
                                    s->Send(Rpc{999, "Big", RpcTarget::Actor, target, args});
                            }
                            pumpSenders();
                        }))
        << ServerLog();
    EXPECT_LT(GrowthKiB(), kMaxQueuedBytes / 1024 * 2 + kSlackKiB);
    ExpectPlayersServed();
}

TEST_F(HostilePeers, JoinChurnIsThrottledAndTheRoomStaysOpen) {
    EnetSession churn("127.0.0.12");
    ASSERT_TRUE(churn.Join(port_, "churn", kPatienceS));
    const double started = Seconds();
    for (int i = 0; i < 40; ++i) {
        size_t joined = churn.Count<JoinedRoom>(), failed = churn.Count<OperationFailed>();
        churn.Send(JoinRoom{"home"});
        ASSERT_TRUE(WaitFor(
            [&] {
                return churn.Count<JoinedRoom>() > joined ||
                       churn.Count<OperationFailed>() > failed;
            },
            kPatienceS,
            [&] {
                churn.Pump();
                Tick();
            }));
        if (churn.Count<JoinedRoom>() > joined) churn.Send(LeaveRoom{});
    }
    // The burst, then what the sustained rate refills while the joins go on (slower on a busy
    // machine), and one for the refill in flight.
    const ServerConfig limits;
    const double allowed =
        limits.roomEntryBurst + (Seconds() - started) * limits.roomEntriesPerSecond + 1;
    EXPECT_LE(static_cast<double>(churn.Count<JoinedRoom>()), allowed);
    EXPECT_NE(churn.LastFailure().find("too many room joins"), std::string::npos);
    Play(5);
    EXPECT_LE(static_cast<double>(player_->joinedNotices), allowed);
    ExpectPlayersServed();
}

TEST_F(HostilePeers, RefusalLogsAreRateLimitedWithACountOfTheRest) {
    EnetSession noisy("127.0.0.13");
    ASSERT_TRUE(noisy.Join(port_, "noisy", kPatienceS));
    noisy.Send(JoinRoom{"home"});
    // Not the master: every level load is refused, within the message rate.
    for (int i = 0; i < 3000; ++i)
        noisy.Send(LoadLevel{"Elsewhere"});
    noisy.Send(Ping{7});
    ASSERT_TRUE(WaitFor([&] { return noisy.Count<Pong>() > 0; }, kPatienceS,
                        [&] {
                            noisy.Pump();
                            Tick();
                        }));
    EXPECT_FALSE(noisy.closed());
    size_t refusals = 0;
    for (auto& line : server_->Lines())
        refusals += line.find("level not loaded") != std::string::npos ? 1 : 0;
    EXPECT_GE(refusals, 1u);
    EXPECT_LE(refusals, 20u);
    noisy.Disconnect();
    ASSERT_TRUE(WaitFor([&] { return server_->Printed("more lines about it not logged"); },
                        kPatienceS, Step()));
    ExpectPlayersServed();
}

// A flood of one-byte requests, as fast as ENet takes them, from sessions on one address is cut
// down to the address's command budget before the server reads it: the flooders are answered
// no more often than the budget lets through (without it each would get thousands of answers
// before its own rate closes it), and a player on another address gets in and plays meanwhile.
TEST(RequestFlood, IsCutDownToTheAddressBudgetBeforeTheServerReadsIt) {
    constexpr double kRate = 500;
    Child server({ARENA_SERVER_PATH, "--port", "0", "--command-rate",
                  std::to_string(static_cast<int>(kRate)), "--log-level", "warning"});
    ASSERT_TRUE(WaitFor([&] { return ListeningPort(server) != 0; }, kPatienceS));
    const uint16_t port = ListeningPort(server);
    std::vector<std::unique_ptr<EnetSession>> flood;
    for (int i = 0; i < 8; ++i) {
        flood.push_back(std::make_unique<EnetSession>("127.0.0.21"));
        ASSERT_TRUE(flood.back()->Join(port, "flood" + std::to_string(i), kPatienceS)) << i;
    }
    const double start = Seconds();
    auto floodOnce = [&] {
        for (auto& s : flood) {
            for (int i = 0; i < 50; ++i)
                s->Send(JoinLobby{});
            s->Pump();
        }
        server.Lines();
    };
    for (int round = 0; round < 200; ++round)
        floodOnce();

    Player steady("steady");
    steady.client.ConnectToMaster("127.0.0.1", port);
    ASSERT_TRUE(WaitFor([&] { return steady.client.IsConnectedAndReady(); }, kPatienceS,
                        [&] {
                            steady.Step();
                            floodOnce();
                        }));
    steady.client.CreateRoom("home", {});
    ASSERT_TRUE(WaitFor([&] { return steady.echoMs.size() >= 5; }, kPatienceS,
                        [&] {
                            steady.Step();
                            floodOnce();
                        }));

    size_t answers = 0;
    for (auto& s : flood)
        answers += s->Count<JoinedLobby>();
    const double seconds = Seconds() - start;
    EXPECT_GT(answers, 0u);
    // The burst (twice the rate) and the rate over the time taken; every request is at least
    // one command.
    EXPECT_LT(static_cast<double>(answers), 2 * kRate + kRate * seconds + 100)
        << "over " << seconds << " s";
}

}  // namespace
}  // namespace arena::net
