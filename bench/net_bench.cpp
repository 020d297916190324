// Room service load on loopback: arena-server's logic on ENet in its own thread, headless
// clients in a few others.
//  - RelayLoad/rooms/players: every client sends 20 state updates and 5 remote calls (to all) a
//    second; reports delivered messages per second, p50/p99 latency of a remote call from
//    sending to arrival, and the server thread's CPU use (share of one core).
//  - BytesPerClient: one room of 10 at the client's default rates (10 state updates a second,
//    each 23 bytes as NetworkTransform writes them, plus 5 remote calls a second); reports bytes
//    and kbit/s received per client, ENet headers included (UDP/IP headers not).
#include <benchmark/benchmark.h>

#include <pthread.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/enet_transport.h"
#include "platform/net/room_client.h"

using namespace arena::net;

namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point kStart = Clock::now();

double Now() {
    return std::chrono::duration<double>(Clock::now() - kStart).count();
}
int32_t NowMicros() {
    return static_cast<int32_t>(Now() * 1e6);
}

double ThreadCpuSeconds() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void RaiseFileLimit() {
    rlimit r;
    if (getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < r.rlim_max) {
        r.rlim_cur = r.rlim_max;
        setrlimit(RLIMIT_NOFILE, &r);
    }
}

class ServerThread {
public:
    explicit ServerThread(size_t maxPeers) {
        EnetServer::Options options;
        options.port = 0;
        options.maxPeers = maxPeers;
        // Every bot connects from 127.0.0.1.
        options.maxPeersPerAddress = maxPeers;
        options.handshakesPerSecond = options.handshakeBurst = static_cast<double>(maxPeers);
        ServerConfig config;
        config.logLevel = ServerLogLevel::Warning;
        std::string error;
        server_ = EnetServer::Start(options, config, &error);
        if (!server_) {
            std::fprintf(stderr, "net_bench: %s\n", error.c_str());
            return;
        }
        port_ = server_->port();
        thread_ = std::thread([this] {
            pthread_setname_np(pthread_self(), "relay-server");
            while (!stop_) {
                server_->Service(1);
                cpu_ = ThreadCpuSeconds();
            }
        });
    }
    ~ServerThread() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    uint16_t port() const { return port_; }
    double cpu() const { return cpu_; }

private:
    std::unique_ptr<EnetServer> server_;
    uint16_t port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<double> cpu_{0};
};

struct Bot : RoomCallbacks, RoomObjectHandler {
    size_t index = 0;
    std::unique_ptr<RoomClient> client;
    int32_t viewId = 0;
    double nextState = 0, nextRpc = 0;
    uint64_t rpcs = 0, states = 0;
    std::vector<int32_t>* latencies = nullptr;
    bool measuring = false;

    void OnRpc(const RpcEvent& e) override {
        ++rpcs;
        if (measuring && !e.args.empty())
            if (auto* sent = e.args[0].Get<int32_t>()) latencies->push_back(NowMicros() - *sent);
    }
    void OnSerialize(const SerializeEvent&) override { ++states; }
};

struct Load {
    int rooms = 1, players = 10;
    double statesPerSecond = 20, rpcsPerSecond = 5;
    double warmup = 1.0, seconds = 4.0;
    int threads = 4;
};

struct Result {
    double messagesPerSecond = 0, p50 = 0, p99 = 0, serverCpu = 0, bytesPerClientPerSecond = 0;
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
                for (size_t i = static_cast<size_t>(t); i < bots.size();
                     i += static_cast<size_t>(threads)) {
                    Bot& b = *bots[i];
                    b.client->Service(Now());
                    b.client->DispatchIncoming();
                    each(b);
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

template <class P>
bool WaitAll(std::vector<std::unique_ptr<Bot>>& bots, int threads, double seconds, P&& pred) {
    double end = Now() + seconds;
    while (Now() < end) {
        PumpAll(bots, threads, 0.05, [](Bot&) {});
        if (std::all_of(bots.begin(), bots.end(), [&](auto& b) { return pred(*b); })) return true;
    }
    return false;
}

Result Run(const Load& load) {
    RaiseFileLimit();
    Result result;
    size_t total = static_cast<size_t>(load.rooms * load.players);
    ServerThread server(total + 16);
    if (!server.port()) return result;
    std::vector<std::unique_ptr<Bot>> bots;
    std::vector<std::vector<int32_t>> latencies(static_cast<size_t>(load.threads));
    for (size_t i = 0; i < total; ++i) {
        auto b = std::make_unique<Bot>();
        b->index = i;
        ClientSettings s;
        s.nickname = "bot" + std::to_string(i);
        s.pingInterval = 1e9;  // keep the measured traffic to the load itself
        b->client = std::make_unique<RoomClient>(s);
        b->client->AddCallbacks(b.get());
        b->client->SetObjectHandler(b.get());
        b->latencies = &latencies[i % static_cast<size_t>(load.threads)];
        bots.push_back(std::move(b));
    }
    // In batches, retrying, so that a thousand handshakes at once do not overflow the socket;
    // every bot is pumped meanwhile so that none times out.
    bool connected = true;
    for (size_t allowed = 100; connected; allowed += 100) {
        size_t limit = std::min(total, allowed);
        connected = WaitAll(bots, load.threads, 30, [&](Bot& b) {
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
    if (!WaitAll(bots, load.threads, 30, [&](Bot& b) {
            return b.client->InRoom() || b.client->State() == ClientState::ConnectedToMaster;
        }))
        return result;
    for (size_t i = 0; i < total; ++i) {
        if (i % static_cast<size_t>(load.players) != 0)
            bots[i]->client->JoinRoom("bench-" + std::to_string(i / load.players));
    }
    if (!WaitAll(bots, load.threads, 30, [&](Bot& b) {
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
    std::vector<uint8_t> state(23, 0x5a);
    double startAt = Now();
    for (size_t i = 0; i < total; ++i) {
        // Spread the sends over the period, as independent clients would.
        bots[i]->nextState = startAt + (static_cast<double>(i % 97) / 97.0) / load.statesPerSecond;
        bots[i]->nextRpc = startAt + (static_cast<double>(i % 89) / 89.0) / load.rpcsPerSecond;
    }
    auto drive = [&](Bot& b) {
        double now = Now();
        if (now >= b.nextState) {
            b.nextState += 1.0 / load.statesPerSecond;
            b.client->SendSerialize(
                Serialize{static_cast<uint32_t>(now * 1000), {{b.viewId, state}}});
        }
        if (now >= b.nextRpc) {
            b.nextRpc += 1.0 / load.rpcsPerSecond;
            b.client->SendRpc(999, "RpcBench", RpcTarget::All, 0, {NetValue(NowMicros())});
        }
    };
    PumpAll(bots, load.threads, load.warmup, drive);

    uint64_t messages0 = 0, bytes0 = 0;
    for (auto& b : bots) {
        messages0 += b->rpcs + b->states;
        bytes0 += b->client->BytesReceived();
        b->measuring = true;
    }
    double cpu0 = server.cpu();
    double t0 = Now();
    PumpAll(bots, load.threads, load.seconds, drive);
    double elapsed = Now() - t0;
    double cpu1 = server.cpu();
    uint64_t messages1 = 0, bytes1 = 0;
    for (auto& b : bots) {
        b->measuring = false;
        messages1 += b->rpcs + b->states;
        bytes1 += b->client->BytesReceived();
    }
    std::vector<int32_t> all;
    for (auto& l : latencies)
        all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    result.messagesPerSecond = static_cast<double>(messages1 - messages0) / elapsed;
    if (!all.empty()) {
        result.p50 = all[all.size() / 2];
        result.p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    }
    result.serverCpu = (cpu1 - cpu0) / elapsed;
    result.bytesPerClientPerSecond =
        static_cast<double>(bytes1 - bytes0) / elapsed / static_cast<double>(total);
    result.ok = true;
    for (auto& b : bots)
        b->client->Disconnect();
    return result;
}

void RelayLoad(benchmark::State& st) {
    Load load;
    load.rooms = static_cast<int>(st.range(0));
    load.players = static_cast<int>(st.range(1));
    Result r;
    for (auto _ : st)
        r = Run(load);
    if (!r.ok) {
        st.SkipWithError("the load did not start");
        return;
    }
    st.counters["msgs_per_s"] = r.messagesPerSecond;
    st.counters["p50_us"] = r.p50;
    st.counters["p99_us"] = r.p99;
    st.counters["server_cpu_core"] = r.serverCpu;
}
BENCHMARK(RelayLoad)
    ->Args({10, 10})
    ->Args({30, 10})
    ->Args({100, 10})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

void BytesPerClient(benchmark::State& st) {
    Load load;
    load.rooms = 1;
    load.players = 10;
    load.statesPerSecond = 10;  // NetworkClient's default serialisation rate
    load.rpcsPerSecond = 5;
    load.threads = 1;
    Result r;
    for (auto _ : st)
        r = Run(load);
    if (!r.ok) {
        st.SkipWithError("the load did not start");
        return;
    }
    st.counters["bytes_down_per_s"] = r.bytesPerClientPerSecond;
    st.counters["kbit_down_per_s"] = r.bytesPerClientPerSecond * 8 / 1000;
}
BENCHMARK(BytesPerClient)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
