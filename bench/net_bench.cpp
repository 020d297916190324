// The room service under load, measured on the real programs over loopback.
//  - RelayLoad/rooms/players/pass: arena-server as its own process, headless clients in this one
//    (a few threads); every client sends 20 state updates and 5 remote calls (to all) a second.
//    Reports delivered messages per second, the p50/p99 latency from sending to arrival of state
//    updates and of remote calls, the server's CPU (share of one core) and its CPU time per
//    delivered message. pass is the server's --pass-interval in ms (33, its own; 0 for a pass
//    per arrival, to show what the pacing costs in latency and saves in CPU).
//  - RoomOfTen: ten participant processes (the game's own participant on the autopilot, see
//    room_participant.cpp) in one death match on arena-server, each through a relay that counts
//    its datagrams. Reports what each client downloads and uploads on the wire, IPv4 and UDP
//    headers included, and the master's upload.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_process.h"
#include "platform/net/room_client.h"

using namespace arena::net;

namespace {

using Clock = std::chrono::steady_clock;
// Sender and receiver live in this one process, so a time counted from this shared origin can
// travel in a message and be subtracted on arrival, with no clocks to match.
const Clock::time_point kStart = Clock::now();

double Now() {
    return std::chrono::duration<double>(Clock::now() - kStart).count();
}
// Fits the first four bytes of a state and an int32_t argument of a remote call. In microseconds
// an int32_t reaches about 2147 seconds, so timed runs have to end within some 35 minutes of the
// process starting.
int32_t NowMicros() {
    return static_cast<int32_t>(Now() * 1e6);
}

void RaiseFileLimit() {
    rlimit r;
    if (getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < r.rlim_max) {
        r.rlim_cur = r.rlim_max;
        setrlimit(RLIMIT_NOFILE, &r);
    }
}

// A state update as NetworkTransform writes one for a moving character (16 bytes), its first four
// carrying the time it was sent.
constexpr size_t kStateBytes = 16;

// Samples in microseconds, taken only while measuring. Run() keeps one of these per pump thread
// and merges them after the threads have ended, so the vectors need no lock.
struct Latencies {
    std::vector<int32_t> states, rpcs;
};

// One headless client, registered with its RoomClient as both callbacks and object handler. The
// counters grow from the first message on, whatever measuring says, so Run() counts a window as
// the difference of two totals. The client is given a raw pointer to the bot, so a Bot must keep
// its address, which the unique_ptr in Run() sees to.
struct Bot : RoomCallbacks, RoomObjectHandler {
    size_t index = 0;
    std::unique_ptr<RoomClient> client;
    int32_t viewId = 0;
    double nextState = 0, nextRpc = 0;
    uint64_t rpcs = 0, states = 0;
    Latencies* latencies = nullptr;
    bool measuring = false;

    void OnRpc(const RpcEvent& e) override {
        ++rpcs;
        if (measuring && !e.args.empty())
            if (auto* sent = e.args[0].Get<int32_t>())
                latencies->rpcs.push_back(NowMicros() - *sent);
    }
    void OnSerialize(const SerializeEvent& e) override {
        ++states;
        if (!measuring) return;
        for (const SerializeEntry& entry : e.entries) {
            if (entry.state.size() < sizeof(int32_t)) continue;
            int32_t sent;
            // Copied out because the bytes need not be aligned for an int32_t. Entries too short
            // to hold one were skipped above.
            std::memcpy(&sent, entry.state.data(), sizeof sent);
            latencies->states.push_back(NowMicros() - sent);
        }
    }
};

struct Load {
    int rooms = 1, players = 10;
    double statesPerSecond = 20, rpcsPerSecond = 5;
    double warmup = 1.0, seconds = 4.0;
    int threads = 4;
    int passIntervalMs = 33;
};

struct Percentiles {
    double p50 = 0, p99 = 0;
};

// Sorts the caller's vector in place and picks by index, without interpolating: of 200 samples p50
// is element 100 and p99 element 198, counted from 0. With no samples both stay 0.
Percentiles Of(std::vector<int32_t>& v) {
    Percentiles p;
    if (v.empty()) return p;
    std::sort(v.begin(), v.end());
    p.p50 = v[v.size() / 2];
    p.p99 = v[std::min(v.size() - 1, v.size() * 99 / 100)];
    return p;
}

struct Result {
    double messagesPerSecond = 0, serverCpu = 0, serverMicrosPerMessage = 0;
    Percentiles states, rpcs;
    bool ok = false;
};

// Pumps a slice of the bots until done() holds or the deadline passes.
template <class F>
bool PumpAll(std::vector<std::unique_ptr<Bot>>& bots, int threads, double seconds, F&& each) {
    std::atomic<bool> failed{false};
    std::vector<std::thread> pool;
    double end = Now() + seconds;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            while (Now() < end) {
                // Thread t takes bots t, t + threads and so on: with 4 threads, thread 1 serves 1,
                // 5, 9. No bot is served by two threads, so the bots' own counters need no lock.
                // The each callback runs on these threads too and must not write anything the bots
                // share.
                for (size_t i = static_cast<size_t>(t); i < bots.size();
                     i += static_cast<size_t>(threads)) {
                    Bot& b = *bots[i];
                    b.client->Service(Now());
                    b.client->DispatchIncoming();
                    each(b);
                    // Comes last so that what each queued for this bot goes out in this pass
                    // instead of waiting for the next one.
                    b.client->Flush();
                }
                std::this_thread::yield();
            }
        });
    }
    for (auto& th : pool)
        th.join();
    return !failed;
}

// Alternates 50 ms of pumping with a check on the calling thread, while no pump thread runs, so
// pred may both read and drive the clients. all_of stops at the first bot for which pred is false;
// the bots after it are not looked at until a later round. Returns false when the time runs out.
template <class P>
bool WaitAll(std::vector<std::unique_ptr<Bot>>& bots, int threads, double seconds, P&& pred) {
    double end = Now() + seconds;
    while (Now() < end) {
        PumpAll(bots, threads, 0.05, [](Bot&) {});
        if (std::all_of(bots.begin(), bots.end(), [&](auto& b) { return pred(*b); })) return true;
    }
    return false;
}

// Starts a server, connects the bots, fills the rooms, warms up, measures one window and
// disconnects. Rooms are blocks of consecutive bots: with 10 players, bots 20 to 29 share bench-2
// and bot 20 creates it. ok is set only at the end, so an early return tells RelayLoad to report
// an error.
Result Run(const Load& load) {
    RaiseFileLimit();
    Result result;
    size_t total = static_cast<size_t>(load.rooms * load.players);
    bench::ServerProcess server;
    // Every client comes from 127.0.0.1: the per-address limits make room for all of them.
    const std::string peers = std::to_string(total + 16);
    if (!server.Start({"--max-peers", peers, "--max-peers-per-address", peers, "--handshake-rate",
                       std::to_string(total), "--command-rate", "100000000", "--pass-interval",
                       std::to_string(load.passIntervalMs)})) {
        std::fprintf(stderr, "net_bench: arena-server did not start\n");
        return result;
    }
    std::vector<std::unique_ptr<Bot>> bots;
    std::vector<Latencies> latencies(static_cast<size_t>(load.threads));
    for (size_t i = 0; i < total; ++i) {
        auto b = std::make_unique<Bot>();
        b->index = i;
        ClientSettings s;
        s.nickname = "bot" + std::to_string(i);
        s.pingInterval = 1e9;  // keep the measured traffic to the load itself
        b->client = std::make_unique<RoomClient>(s);
        b->client->AddCallbacks(b.get());
        b->client->SetObjectHandler(b.get());
        // The index modulo threads is also how PumpAll shares out the bots, so each vector is
        // appended to by one thread alone. Pumping with another number of threads while measuring
        // would break that.
        b->latencies = &latencies[i % static_cast<size_t>(load.threads)];
        bots.push_back(std::move(b));
    }
    // In batches, retrying, so that a thousand handshakes at once do not overflow the socket;
    // every bot is pumped meanwhile so that none times out.
    bool connected = true;
    // The limit rises by 100: with 300 bots it is 100, 200, then 300, where the loop ends. A batch
    // that is not ready within 60 seconds ends it too, with connected false.
    for (size_t allowed = 100; connected; allowed += 100) {
        size_t limit = std::min(total, allowed);
        connected = WaitAll(bots, load.threads, 60, [&](Bot& b) {
            if (b.index >= limit) return true;
            if (b.client->State() == ClientState::Disconnected)
                b.client->ConnectToMaster("127.0.0.1", server.port());
            return b.client->IsConnectedAndReady();
        });
        if (limit == total) break;
    }
    if (!connected) {
        size_t ready = static_cast<size_t>(std::count_if(
            bots.begin(), bots.end(), [](auto& b) { return b->client->IsConnectedAndReady(); }));
        std::fprintf(stderr, "net_bench: %zu of %zu clients connected\n", ready, bots.size());
        return result;
    }
    for (int r = 0; r < load.rooms; ++r) {
        RoomOptions o;
        o.maxPlayers = static_cast<uint8_t>(load.players);
        bots[static_cast<size_t>(r * load.players)]->client->CreateRoom(
            "bench-" + std::to_string(r), o);
    }
    // Joiners need the rooms to exist, so wait until the creators are in theirs. The joiners
    // themselves meet the second condition, being still on the master.
    if (!WaitAll(bots, load.threads, 30, [&](Bot& b) {
            return b.client->InRoom() || b.client->State() == ClientState::ConnectedToMaster;
        }))
        return result;
    for (size_t i = 0; i < total; ++i) {
        if (i % static_cast<size_t>(load.players) != 0)
            bots[i]->client->JoinRoom("bench-" + std::to_string(i / load.players));
    }
    if (!WaitAll(bots, load.threads, 30, [&](Bot& b) {
            // InRoom() is tested first because CurrentRoom() is dereferenced. Every client has to
            // see the full count, not just the creator, before the streaming starts.
            return b.client->InRoom() && b.client->CurrentRoom()->PlayerCount() == load.players;
        })) {
        std::fprintf(stderr, "net_bench: rooms did not fill\n");
        return result;
    }
    // Each bot owns one object whose state it streams.
    for (auto& b : bots) {
        b->viewId = b->client->AllocateViewId();
        b->client->SendInstantiate(
            Instantiate{b->viewId, "Character", glm::vec3(0), {1, 0, 0, 0}, false, {}});
    }
    std::vector<uint8_t> state(kStateBytes, 0x5a);
    double startAt = Now();
    // At 20 states a second the period is 50 ms, so bot 48 starts 48/97 of that, about 24.7 ms,
    // in. States and calls use different primes, so bots 0 and 97, which share a state phase, do
    // not share a call phase.
    for (size_t i = 0; i < total; ++i) {
        // Spread the sends over the period, as independent clients would.
        bots[i]->nextState = startAt + (static_cast<double>(i % 97) / 97.0) / load.statesPerSecond;
        bots[i]->nextRpc = startAt + (static_cast<double>(i % 89) / 89.0) / load.rpcsPerSecond;
    }
    auto drive = [&](Bot& b) {
        double now = Now();
        if (now >= b.nextState) {
            // Advanced from the planned time, not from now, so a late pass does not lower the
            // rate: missed sends follow one per pass until the bot has caught up.
            b.nextState += 1.0 / load.statesPerSecond;
            std::vector<uint8_t> bytes = state;  // threads drive bots side by side
            const int32_t sent = NowMicros();
            std::memcpy(bytes.data(), &sent, sizeof sent);
            b.client->SendSerialize(
                Serialize{static_cast<uint32_t>(now * 1000), {{b.viewId, std::move(bytes)}}});
        }
        if (now >= b.nextRpc) {
            b.nextRpc += 1.0 / load.rpcsPerSecond;
            b.client->SendRpc(999, "RpcBench", RpcTarget::All, 0, {NetValue(NowMicros())});
        }
    };
    PumpAll(bots, load.threads, load.warmup, drive);

    uint64_t messages0 = 0;
    for (auto& b : bots) {
        messages0 += b->rpcs + b->states;
        b->measuring = true;
    }
    double cpu0 = server.CpuSeconds();
    double t0 = Now();
    PumpAll(bots, load.threads, load.seconds, drive);
    double elapsed = Now() - t0;
    double cpu1 = server.CpuSeconds();
    uint64_t messages1 = 0;
    for (auto& b : bots) {
        b->measuring = false;
        messages1 += b->rpcs + b->states;
    }
    std::vector<int32_t> states, rpcs;
    for (auto& l : latencies) {
        states.insert(states.end(), l.states.begin(), l.states.end());
        rpcs.insert(rpcs.end(), l.rpcs.begin(), l.rpcs.end());
    }
    // Arrivals at the bots, not sends: one state update reaching several players counts once for
    // each of them.
    const double delivered = static_cast<double>(messages1 - messages0);
    result.messagesPerSecond = delivered / elapsed;
    result.states = Of(states);
    result.rpcs = Of(rpcs);
    // Two CPU seconds over a window of four give 0.5 of a core; spread over 200000 deliveries they
    // give 10 microseconds each.
    result.serverCpu = (cpu1 - cpu0) / elapsed;
    result.serverMicrosPerMessage = delivered > 0 ? (cpu1 - cpu0) * 1e6 / delivered : 0;
    result.ok = true;
    for (auto& b : bots)
        b->client->Disconnect();
    return result;
}

// The arguments are rooms, players per room and pass interval. The benchmark's own time covers
// connecting and warm-up as well as the measured window, so the counters carry the result.
void RelayLoad(benchmark::State& st) {
    Load load;
    load.rooms = static_cast<int>(st.range(0));
    load.players = static_cast<int>(st.range(1));
    load.passIntervalMs = static_cast<int>(st.range(2));
    Result r;
    for (auto _ : st)
        r = Run(load);
    if (!r.ok) {
        st.SkipWithError("the load did not start");
        return;
    }
    st.counters["msgs_per_s"] = r.messagesPerSecond;
    st.counters["state_p50_us"] = r.states.p50;
    st.counters["state_p99_us"] = r.states.p99;
    st.counters["rpc_p50_us"] = r.rpcs.p50;
    st.counters["rpc_p99_us"] = r.rpcs.p99;
    st.counters["server_cpu_core"] = r.serverCpu;
    st.counters["server_us_per_msg"] = r.serverMicrosPerMessage;
}
BENCHMARK(RelayLoad)
    ->Args({10, 10, 33})
    ->Args({10, 10, 0})
    ->Args({30, 10, 33})
    ->Args({100, 10, 33})
    ->Args({100, 10, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// What one participant's relay counted over the measured seconds.
struct ClientTraffic {
    double downKbit = 0, upKbit = 0, downDatagrams = 0, downHeaderShare = 0;
};

// The participants are started one after another because the later ones need the room name that
// the first one prints. A failed start or wait skips the benchmark and returns, so the table is
// printed only after all ten were measured. Locals are destroyed in reverse order, so the players
// go first, then their relays, and the server last.
void RoomOfTen(benchmark::State& st) {
    constexpr int kPlayers = 10;
    constexpr double kWarmup = 5, kSeconds = 10;
    std::vector<ClientTraffic> traffic;
    for (auto _ : st) {
        bench::ServerProcess server;
        if (!server.Start({"--max-peers", "64"})) {
            st.SkipWithError("arena-server did not start");
            return;
        }
        std::vector<std::unique_ptr<bench::CountingRelay>> relays;
        std::vector<std::unique_ptr<bench::ChildProcess>> players;
        // 75 seconds, which each participant counts from its own entry into the match; the spare
        // 60 keep the early ones playing while the later ones get in.
        const std::string lifetime = std::to_string(kWarmup + kSeconds + 60);
        std::string room;
        for (int i = 0; i < kPlayers; ++i) {
            auto relay = std::make_unique<bench::CountingRelay>();
            if (!relay->Start(server.port())) {
                st.SkipWithError("no relay socket");
                return;
            }
            std::vector<std::string> args = {ARENA_PARTICIPANT_PATH,
                                             "--port",
                                             std::to_string(relay->listenPort()),
                                             "--nickname",
                                             "player" + std::to_string(i),
                                             "--seed",
                                             std::to_string(i + 1),
                                             "--players",
                                             std::to_string(kPlayers),
                                             "--seconds",
                                             lifetime};
            if (i == 0) {
                args.push_back("--create");
            } else {
                args.insert(args.end(), {"--join", room});
            }
            auto player = std::make_unique<bench::ChildProcess>();
            if (!player->Start(args)) {
                st.SkipWithError("a participant did not start");
                return;
            }
            if (i == 0) {
                auto line = player->WaitForLine("room ", 30);
                if (!line) {
                    st.SkipWithError("the first participant made no room");
                    return;
                }
                // Drops the five characters of the prefix, so "room abc" becomes "abc".
                room = line->substr(5);
            }
            relays.push_back(std::move(relay));
            players.push_back(std::move(player));
        }
        for (auto& p : players) {
            if (!p->WaitForLine("in match", 60)) {
                st.SkipWithError("a participant did not get into the match");
                return;
            }
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(kWarmup));
        struct Snapshot {
            uint64_t down, downDatagrams, downPayload, up;
        };
        // The relays count from their start, so two snapshots are subtracted to leave out joining
        // and warm-up.
        auto snapshot = [&] {
            std::vector<Snapshot> v;
            for (auto& r : relays)
                v.push_back({r->toClient().WireBytes(), r->toClient().datagrams,
                             r->toClient().payload, r->toServer().WireBytes()});
            return v;
        };
        const auto before = snapshot();
        const auto t0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(kSeconds));
        const auto after = snapshot();
        const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
        traffic.clear();
        for (size_t i = 0; i < relays.size(); ++i) {
            ClientTraffic t;
            const double down = static_cast<double>(after[i].down - before[i].down);
            const double datagrams =
                static_cast<double>(after[i].downDatagrams - before[i].downDatagrams);
            // For example, 1250000 bytes in 10 seconds are 1000 kbit/s.
            t.downKbit = down * 8 / 1000 / elapsed;
            t.upKbit = static_cast<double>(after[i].up - before[i].up) * 8 / 1000 / elapsed;
            t.downDatagrams = datagrams / elapsed;
            t.downHeaderShare = down > 0 ? datagrams * bench::WireCount::kHeaderBytes / down : 0;
            traffic.push_back(t);
        }
    }
    std::printf("client  down kbit/s  datagrams/s  IP+UDP share  up kbit/s\n");
    double sum = 0, most = 0, upSum = 0;
    for (size_t i = 0; i < traffic.size(); ++i) {
        const ClientTraffic& t = traffic[i];
        std::printf("%6zu  %11.1f  %11.1f  %11.0f%%  %9.1f%s\n", i, t.downKbit, t.downDatagrams,
                    t.downHeaderShare * 100, t.upKbit, i == 0 ? "  (master)" : "");
        sum += t.downKbit;
        most = std::max(most, t.downKbit);
        // Client 0 made the room and is the master, so its upload is kept out of the mean of the
        // others, which is divided by n - 1, here 9.
        if (i > 0) upSum += t.upKbit;
    }
    const double n = static_cast<double>(traffic.size());
    st.counters["down_kbit_mean"] = sum / n;
    st.counters["down_kbit_max"] = most;
    st.counters["up_kbit_master"] = traffic[0].upKbit;
    st.counters["up_kbit_other_mean"] = upSum / (n - 1);
}
BENCHMARK(RoomOfTen)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
