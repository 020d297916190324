// A healthy client's ping while hostile peers attack arena-server's logic on ENet (in its own
// thread, default limits), on loopback. Each attack comes from its own 127.0.0.x address and
// runs for the whole measurement; reports the healthy client's p50 and p99 round trip (Ping to
// Pong, microseconds) and how many pings it got. Attacks: unfinished fragmented messages, a
// handshake flood, sessions that never say Hello, state too big to send, a creation-cache flood,
// join churn, a refusal-log flood, messages behind a gap never filled, a member that stops
// reading what it is sent and a flood of small requests; Baseline is none.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "hostile_peer.h"
#include "platform/net/enet_transport.h"

using namespace arena::net;
using hostile::EnetSession;
using hostile::RawUdp;

namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point kStart = Clock::now();
double Now() {
    return std::chrono::duration<double>(Clock::now() - kStart).count();
}

class ServerThread {
public:
    ServerThread() {
        EnetServer::Options options;
        options.port = 0;
        ServerConfig config;
        config.log = [](ServerLogLevel, const std::string&) {};
        std::string error;
        server_ = EnetServer::Start(options, config, &error);
        if (!server_) {
            std::fprintf(stderr, "hostile_bench: %s\n", error.c_str());
            return;
        }
        thread_ = std::thread([this] {
            while (!stop_) {
                double start = Now();
                server_->Service(1);
                double pass = Now() - start;
                if (pass > longestPass_) longestPass_ = pass;
            }
        });
    }
    ~ServerThread() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    uint16_t port() const { return server_ ? server_->port() : 0; }
    // The longest the server spent in one pass over its socket, in seconds.
    double longestPass() const { return longestPass_; }

private:
    std::unique_ptr<EnetServer> server_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<double> longestPass_{0};
};

// The healthy client: in room "home", a ping every 10 ms, each round trip timed.
struct Healthy {
    EnetSession session{"127.0.0.1"};
    std::vector<double> rttMicros;
    std::atomic<bool> measuring{false};
    size_t seen = 0;
    double nextPing = 0;

    bool Start(uint16_t port) {
        if (!session.Join(port, "healthy")) return false;
        session.Send(CreateRoom{"home", {}});
        return WaitFor([&] { return session.Count<JoinedRoom>() > 0; }, 5, [&] { session.Pump(); });
    }
    void Step() {
        double now = Now();
        if (now >= nextPing) {
            nextPing = now + 0.01;
            session.Send(Ping{static_cast<uint32_t>(now * 1e6)});
        }
        session.Pump();
        auto& all = session.messages();
        for (; seen < all.size(); ++seen)
            if (auto* pong = std::get_if<Pong>(&all[seen]); pong && measuring)
                rttMicros.push_back(
                    static_cast<double>(static_cast<uint32_t>(Now() * 1e6) - pong->clientTimeMs));
    }
};

// An attack: set-up once, then one burst per step for as long as the measurement runs.
struct Attack {
    std::function<void(uint16_t)> setup;
    std::function<void()> step;
};

std::vector<std::unique_ptr<EnetSession>> Sessions(const std::string& host, int count,
                                                   uint16_t port, bool hello) {
    std::vector<std::unique_ptr<EnetSession>> out;
    for (int i = 0; i < count; ++i) {
        out.push_back(std::make_unique<EnetSession>(host));
        if (hello) {
            std::string name = "attacker";
            name += std::to_string(i);
            out.back()->Join(port, name);
        } else {
            out.back()->Connect(port);
        }
    }
    return out;
}

void PumpAll(std::vector<std::unique_ptr<EnetSession>>& sessions) {
    for (auto& s : sessions)
        s->Pump();
}

Attack MakeAttack(int kind) {
    auto sessions = std::make_shared<std::vector<std::unique_ptr<EnetSession>>>();
    auto raw = std::make_shared<std::unique_ptr<RawUdp>>();
    auto counter = std::make_shared<uint32_t>(0);
    auto port = std::make_shared<uint16_t>(0);
    auto steps = std::make_shared<uint32_t>(0);
    switch (kind) {
        case 1:  // unfinished fragments from 24 sessions
            return {[=](uint16_t p) { *sessions = Sessions("127.0.0.2", 24, p, true); },
                    [=] {
                        for (auto& s : *sessions)
                            s->SendUnfinishedFragments(50);
                        PumpAll(*sessions);
                    }};
        case 2:  // handshake flood from one address
            return {[=](uint16_t p) {
                        *port = p;
                        *raw = std::make_unique<RawUdp>("127.0.0.3");
                    },
                    [=] {
                        for (int i = 0; i < 50; ++i)
                            (*raw)->SendConnect(*port, ++*counter);
                        (*raw)->Drain();
                    }};
        case 3:  // sessions that never say Hello
            return {[=](uint16_t p) { *sessions = Sessions("127.0.0.4", 40, p, false); },
                    [=] { PumpAll(*sessions); }};
        case 4:  // room state past its bounds, over and over
            return {[=](uint16_t p) {
                        *sessions = Sessions("127.0.0.5", 1, p, true);
                        (*sessions)[0]->Send(JoinRoom{"home"});
                    },
                    [=] {
                        Properties keys;
                        for (int i = 0; i < 64; ++i) {
                            std::string key = "k";
                            key += std::to_string(++*counter % 1000);
                            keys[key] = NetValue(i);
                        }
                        (*sessions)[0]->Send(SetRoomProperties{keys});
                        PumpAll(*sessions);
                    }};
        case 5:  // creation-cache flood by 10 members, within their byte rate
            return {[=](uint16_t p) {
                        // A room of their own, so the healthy client is not sent the objects.
                        *sessions = Sessions("127.0.0.6", 10, p, true);
                        (*sessions)[0]->Send(CreateRoom{"crates", {}});
                        WaitFor([&] { return (*sessions)[0]->Count<JoinedRoom>() > 0; }, 5,
                                [&] { (*sessions)[0]->Pump(); });
                        for (size_t i = 1; i < sessions->size(); ++i)
                            (*sessions)[i]->Send(JoinRoom{"crates"});
                    },
                    [=] {
                        if (++*counter % 20 == 0) {
                            NetArray data(30, NetValue(std::string(1000, 'd')));
                            for (size_t i = 0; i < sessions->size(); ++i)
                                (*sessions)[i]->Send(
                                    Instantiate{static_cast<int32_t>(i + 1) * kViewIdsPerActor +
                                                    static_cast<int32_t>(*counter / 20),
                                                "Crate",
                                                {},
                                                {1, 0, 0, 0},
                                                false,
                                                data});
                        }
                        PumpAll(*sessions);
                    }};
        case 6:  // join churn
            return {[=](uint16_t p) { *sessions = Sessions("127.0.0.7", 1, p, true); },
                    [=] {
                        (*sessions)[0]->Send(JoinRoom{"home"});
                        (*sessions)[0]->Send(LeaveRoom{});
                        PumpAll(*sessions);
                    }};
        case 7:  // refused operations for the log
            return {[=](uint16_t p) {
                        *sessions = Sessions("127.0.0.8", 1, p, true);
                        (*sessions)[0]->Send(JoinRoom{"home"});
                    },
                    [=] {
                        for (int i = 0; i < 2; ++i)
                            (*sessions)[0]->Send(LoadLevel{"Elsewhere"});
                        PumpAll(*sessions);
                    }};
        case 8:  // messages behind a gap that is never filled, from 24 sessions
            return {[=](uint16_t p) { *sessions = Sessions("127.0.0.9", 24, p, true); },
                    [=] {
                        for (auto& s : *sessions)
                            s->SendOutOfOrderMessages(50);
                        PumpAll(*sessions);
                    }};
        case 9:  // a member that stops reading, sent 30 KB remote calls by 10 others
            return {[=](uint16_t p) {
                        *sessions = Sessions("127.0.0.10", 1, p, true);
                        auto& sleeper = *(*sessions)[0];
                        sleeper.Send(JoinRoom{"home"});
                        WaitFor([&] { return sleeper.Count<JoinedRoom>() > 0; }, 5,
                                [&] { sleeper.Pump(); });
                        for (auto& m : sleeper.messages())
                            if (auto* joined = std::get_if<JoinedRoom>(&m))
                                *counter = static_cast<uint32_t>(joined->localActor);
                        // From here on only the senders are pumped.
                        auto senders = Sessions("127.0.0.11", 10, p, true);
                        for (auto& s : senders) {
                            s->Send(JoinRoom{"home"});
                            sessions->push_back(std::move(s));
                        }
                    },
                    [=] {
                        // Every 200th step, within each sender's byte rate.
                        if (++*steps % 200 == 0) {
                            NetArray args(30, NetValue(std::string(1000, 'x')));
                            for (size_t i = 1; i < sessions->size(); ++i)
                                (*sessions)[i]->Send(Rpc{999, "Big", RpcTarget::Actor,
                                                         static_cast<int32_t>(*counter), args});
                        }
                        for (size_t i = 1; i < sessions->size(); ++i)
                            (*sessions)[i]->Pump();
                    }};
        case 10:  // one-byte requests in order, as fast as ENet takes them, from 24 sessions
            return {[=](uint16_t p) { *sessions = Sessions("127.0.0.12", 24, p, true); },
                    [=] {
                        for (auto& s : *sessions)
                            for (int i = 0; i < 50; ++i)
                                s->Send(JoinLobby{});
                        PumpAll(*sessions);
                    }};
        default:
            return {[](uint16_t) {}, [] {}};
    }
}

void PingUnderAttack(benchmark::State& st) {
    int kind = static_cast<int>(st.range(0));
    std::vector<double> rtt;
    double longestPass = 0;
    for (auto _ : st) {
        ServerThread server;
        Healthy healthy;
        if (!server.port() || !healthy.Start(server.port())) {
            st.SkipWithError("the server or the healthy client did not start");
            return;
        }
        // The healthy client polls on its own thread, so its figures do not wait on the attack;
        // it plays a second before the attack starts, as a client in a match would have.
        std::atomic<bool> stop{false};
        std::thread player([&] {
            while (!stop) {
                healthy.Step();
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        });
        std::this_thread::sleep_for(std::chrono::seconds(1));
        Attack attack = MakeAttack(kind);
        attack.setup(server.port());
        healthy.measuring = true;
        double end = Now() + 3.0;
        while (Now() < end) {
            attack.step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        stop = true;
        player.join();
        rtt = healthy.rttMicros;
        longestPass = server.longestPass();
    }
    if (rtt.empty()) {
        st.SkipWithError("the healthy client got no answer");
        return;
    }
    std::sort(rtt.begin(), rtt.end());
    st.counters["p50_us"] = rtt[rtt.size() / 2];
    st.counters["p99_us"] = rtt[std::min(rtt.size() - 1, rtt.size() * 99 / 100)];
    st.counters["pongs"] = static_cast<double>(rtt.size());
    st.counters["longest_pass_ms"] = longestPass * 1000;
}

const char* const kAttacks[] = {"Baseline",       "UnfinishedFragments", "HandshakeFlood",
                                "SilentSessions", "OversizedState",      "CreationCacheFlood",
                                "JoinChurn",      "RefusalLogFlood",     "UndeliverableMessages",
                                "StoppedReader",  "RequestFlood"};

void Register() {
    for (int i = 0; i < static_cast<int>(std::size(kAttacks)); ++i)
        benchmark::RegisterBenchmark((std::string("PingUnderAttack/") + kAttacks[i]).c_str(),
                                     PingUnderAttack)
            ->Arg(i)
            ->Iterations(1)
            ->Unit(benchmark::kSecond)
            ->UseRealTime();
}
const int kRegistered = (Register(), 0);

}  // namespace
