// The room service spread over processes: a Redis of its own, one master and P room processes
// (`arena-server --role master|rooms`), R rooms of ten clients each entered through the master,
// every client sending 20 state updates and 5 remote calls (to all) a second. Reports:
//  - delivered/expected for remote calls and for state updates (over the measured seconds, with
//    time to drain afterwards),
//  - the added latency: send to arrival between two probe clients in one room of each process,
//    pumped by a thread of their own so the load clients' pumping does not count,
//  - the master's CPU time per entry (connection, Hello, create or join routed through Redis),
//  - the room processes' CPU (cores, summed).
// OneProcessRelay runs the same load on one arena-server without roles (up to the 400 rooms one
// ENet host holds), so the cluster's figures can be read against it.
// The size is a parameter: ARENA_CLUSTER_ROOMS (default 100) and ARENA_CLUSTER_PROCESSES
// (default 10); ARENA_CLUSTER_THREADS (default 4) pump the load clients.
#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_process.h"
#include "platform/net/room_client.h"
#include "server_process.h"

using namespace arena::net;

namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point kStart = Clock::now();
double Now() {
    return std::chrono::duration<double>(Clock::now() - kStart).count();
}
int32_t Micros() {
    return static_cast<int32_t>(Now() * 1e6);
}

int EnvInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

// The integer Redis answers to one inline command, -1 when it does not answer.
long RedisInteger(uint16_t port, const std::string& command) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    long value = -1;
    std::string line = command + "\r\n";
    char reply[64] = {};
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) &&
        read(fd, reply, sizeof reply - 1) > 1 && reply[0] == ':')
        value = std::atol(reply + 1);
    close(fd);
    return value;
}

constexpr size_t kStateBytes = 23;  // a NetworkTransform state; its first four bytes the send time

// One client: its counts of what it received that was sent inside the measured window.
struct Client : RoomCallbacks, RoomObjectHandler {
    std::unique_ptr<RoomClient> client;
    int32_t viewId = 0;
    double nextState = 0, nextRpc = 0;
    bool probe = false;
    std::atomic<int32_t>* window = nullptr;  // [from, to) in micros; messages sent inside count
    uint64_t rpcsIn = 0, statesIn = 0, rpcsOut = 0, statesOut = 0;
    std::vector<int32_t> latencies;  // probes only

    bool Counts(int32_t sent) const { return sent >= window[0] && sent < window[1]; }
    void Arrived(int32_t sent, uint64_t& counter) {
        if (!Counts(sent)) return;
        ++counter;
        if (probe) latencies.push_back(Micros() - sent);
    }
    void OnRpc(const RpcEvent& e) override {
        if (!e.args.empty())
            if (auto* sent = e.args[0].Get<int32_t>()) Arrived(*sent, rpcsIn);
    }
    void OnSerialize(const SerializeEvent& e) override {
        for (const SerializeEntry& entry : e.entries) {
            if (entry.state.size() < sizeof(int32_t)) continue;
            int32_t sent;
            std::memcpy(&sent, entry.state.data(), sizeof sent);
            Arrived(sent, statesIn);
        }
    }
    void Pump() {
        client->Service(Now());
        client->DispatchIncoming();
        client->Flush();
    }
    void Drive(bool sending) {
        double now = Now();
        if (!sending) return;
        if (now >= nextState) {
            nextState += 1.0 / 20;
            std::vector<uint8_t> state(kStateBytes, 0x5a);
            int32_t sent = Micros();
            std::memcpy(state.data(), &sent, sizeof sent);
            if (Counts(sent)) ++statesOut;
            client->SendSerialize(Serialize{static_cast<uint32_t>(now * 1000), {{viewId, state}}});
        }
        if (now >= nextRpc) {
            nextRpc += 1.0 / 5;
            int32_t sent = Micros();
            if (Counts(sent)) ++rpcsOut;
            client->SendRpc(999, "RpcBench", RpcTarget::All, 0, {NetValue(sent)});
        }
    }
};

struct Result {
    bool ok = false;
    std::string error;
    double rpcDelivered = 0, stateDelivered = 0;
    double p50 = 0, p99 = 0, max = 0;
    double masterMicrosPerEntry = 0, roomCores = 0, messagesPerSecond = 0;
};

class Load {
public:
    // processes 0: one arena-server without roles and without Redis.
    Load(int rooms, int processes, int threads)
        : rooms_(rooms), processes_(processes), threads_(threads) {}

    Result Run() {
        Result r;
        rlimit lim;
        if (getrlimit(RLIMIT_NOFILE, &lim) == 0) {
            lim.rlim_cur = lim.rlim_max;
            setrlimit(RLIMIT_NOFILE, &lim);
        }
        if (!StartServers(r.error)) return r;
        const size_t total = static_cast<size_t>(rooms_) * kPlayers;
        window_[0] = window_[1] = 0;
        for (size_t i = 0; i < total; ++i) {
            auto c = std::make_unique<Client>();
            ClientSettings s;
            s.nickname = "c";
            s.nickname += std::to_string(i);
            s.userId = s.nickname;
            s.pingInterval = 1e9;
            c->client = std::make_unique<RoomClient>(s);
            c->client->AddCallbacks(c.get());
            c->client->SetObjectHandler(c.get());
            c->window = window_;
            clients_.push_back(std::move(c));
        }
        // Two probes in one room of each process (rooms are spread evenly, so the first
        // `processes` rooms sit on different ones).
        for (int room = 0; room < std::min(rooms_, std::max(processes_, 10)); ++room)
            for (int k = 0; k < 2; ++k)
                clients_[static_cast<size_t>(room * kPlayers + 1 + k)]->probe = true;

        const double cpu0 = master_.CpuSeconds();
        // Creators first, then the others, in batches the master's peer table holds.
        if (!Enter(true, r.error) || !Enter(false, r.error)) return r;
        const double entries = static_cast<double>(total);
        r.masterMicrosPerEntry = (master_.CpuSeconds() - cpu0) * 1e6 / entries;

        for (auto& c : clients_) {
            c->viewId = c->client->AllocateViewId();
            c->client->SendInstantiate(
                Instantiate{c->viewId, "Character", glm::vec3(0), {1, 0, 0, 0}, false, {}});
        }
        const double start = Now();
        for (size_t i = 0; i < total; ++i) {
            clients_[i]->nextState = start + static_cast<double>(i % 97) / 97.0 / 20;
            clients_[i]->nextRpc = start + static_cast<double>(i % 89) / 89.0 / 5;
        }
        Pump(1.0, true);  // warm-up: sent before the window, not counted
        window_[0] = Micros();
        window_[1] = window_[0] + static_cast<int32_t>(kSeconds * 1e6);
        double roomCpu0 = RoomCpu();
        Pump(kSeconds, true);
        double roomCpu1 = RoomCpu();
        Pump(1.5, false);  // drain what was sent inside the window

        uint64_t rpcOut = 0, rpcIn = 0, stateOut = 0, stateIn = 0;
        std::vector<int32_t> latencies;
        for (auto& c : clients_) {
            rpcOut += c->rpcsOut * kPlayers;            // to all: the sender too
            stateOut += c->statesOut * (kPlayers - 1);  // to the others
            rpcIn += c->rpcsIn;
            stateIn += c->statesIn;
            latencies.insert(latencies.end(), c->latencies.begin(), c->latencies.end());
        }
        r.rpcDelivered = rpcOut ? static_cast<double>(rpcIn) / static_cast<double>(rpcOut) : 0;
        r.stateDelivered =
            stateOut ? static_cast<double>(stateIn) / static_cast<double>(stateOut) : 0;
        r.messagesPerSecond = static_cast<double>(rpcIn + stateIn) / kSeconds;
        r.roomCores = (roomCpu1 - roomCpu0) / kSeconds;
        if (!latencies.empty()) {
            std::sort(latencies.begin(), latencies.end());
            r.p50 = latencies[latencies.size() / 2];
            r.p99 = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
            r.max = latencies.back();
        }
        for (auto& c : clients_)
            c->client->Disconnect();
        r.ok = true;
        return r;
    }

    ~Load() {
        clients_.clear();
        rooms_processes_.clear();
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }

private:
    static constexpr int kPlayers = 10;
    static constexpr double kSeconds = 5;

    bool StartServers(std::string& error) {
        const std::string peers = std::to_string(4095);
        if (processes_ == 0) {
            if (master_.Start({"--max-peers", peers, "--max-peers-per-address", peers,
                               "--handshake-rate", "100000"}))
                return true;
            error = "arena-server did not start";
            return false;
        }
        dir_ = std::filesystem::temp_directory_path() /
               ("arena-cluster-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        const uint16_t port = FreeTcpPort();
        if (!redis_.Start({"/usr/bin/redis-server", "--port", std::to_string(port), "--bind",
                           "127.0.0.1", "--dir", dir_.string(), "--save", "", "--appendonly", "no",
                           "--notify-keyspace-events", "Ex", "--loglevel", "warning"})) {
            error = "redis-server did not start";
            return false;
        }
        double end = Now() + 10;
        while (RedisInteger(port, "DBSIZE") < 0)
            if (Now() > end) {
                error = "redis-server does not answer";
                return false;
            }
        const std::vector<std::string> common = {"--redis",
                                                 "127.0.0.1:" + std::to_string(port),
                                                 "--max-peers",
                                                 peers,
                                                 "--max-peers-per-address",
                                                 peers,
                                                 "--handshake-rate",
                                                 "100000"};
        auto args = common;
        args.insert(args.begin(), {"--role", "master"});
        if (!master_.Start(args)) {
            error = "the master did not start";
            return false;
        }
        for (int i = 0; i < processes_; ++i) {
            auto p = std::make_unique<bench::ServerProcess>();
            args = common;
            args.insert(args.begin(), {"--role", "rooms"});
            if (!p->Start(args)) {
                error = "a room process did not start";
                return false;
            }
            rooms_processes_.push_back(std::move(p));
        }
        // Every process in the directory before the first create.
        end = Now() + 10;
        while (RedisInteger(port, "SCARD arena:local:processes") < processes_)
            if (Now() > end) {
                error = "the room processes are not in the directory";
                return false;
            }
        return true;
    }

    // What the processes holding the rooms spent (the one server, without roles).
    double RoomCpu() const {
        if (rooms_processes_.empty()) return master_.CpuSeconds();
        double sum = 0;
        for (auto& p : rooms_processes_)
            sum += p->CpuSeconds();
        return sum;
    }

    // Pumps every client (the probes on a thread of their own) for the given seconds.
    void Pump(double seconds, bool sending) {
        std::vector<std::thread> pool;
        const double end = Now() + seconds;
        std::vector<Client*> probes, load;
        for (auto& c : clients_)
            (c->probe ? probes : load).push_back(c.get());
        pool.emplace_back([&] {
            while (Now() < end)
                for (Client* c : probes) {
                    c->Pump();
                    c->Drive(sending);
                }
        });
        for (int t = 0; t < threads_; ++t) {
            pool.emplace_back([&, t] {
                while (Now() < end) {
                    for (size_t i = static_cast<size_t>(t); i < load.size();
                         i += static_cast<size_t>(threads_)) {
                        load[i]->Pump();
                        load[i]->Drive(sending);
                    }
                    std::this_thread::yield();
                }
            });
        }
        for (auto& th : pool)
            th.join();
    }

    // Pumps until every client in the batch holds, or the time is up.
    template <class P>
    bool PumpUntil(double seconds, P&& done) {
        const double end = Now() + seconds;
        while (Now() < end) {
            Pump(0.05, false);
            if (std::all_of(clients_.begin(), clients_.end(), [&](auto& c) { return done(*c); }))
                return true;
        }
        return false;
    }

    bool Enter(bool creators, std::string& error) {
        const size_t total = clients_.size();
        const size_t batch = 1000;
        std::vector<size_t> mine;
        for (size_t i = 0; i < total; ++i)
            if ((i % kPlayers == 0) == creators) mine.push_back(i);
        for (size_t from = 0; from < mine.size(); from += batch) {
            const size_t to = std::min(mine.size(), from + batch);
            for (size_t k = from; k < to; ++k) {
                // The client's clock first: its connect time-out counts from the last Service.
                clients_[mine[k]]->client->Service(Now());
                clients_[mine[k]]->client->ConnectToMaster("127.0.0.1", master_.port());
            }
            if (!PumpUntil(
                    60, [&](Client& c) { return c.client->State() != ClientState::Connecting; })) {
                error = "clients did not connect to the master";
                return false;
            }
            for (size_t k = from; k < to; ++k) {
                const size_t i = mine[k];
                const std::string room = "bench-" + std::to_string(i / kPlayers);
                RoomOptions o;
                o.maxPlayers = kPlayers;
                if (creators) {
                    clients_[i]->client->CreateRoom(room, o);
                } else {
                    clients_[i]->client->JoinRoom(room);
                }
            }
            if (!PumpUntil(60, [&](Client& c) {
                    return c.client->State() != ClientState::Joining &&
                           c.client->State() != ClientState::Connecting;
                })) {
                error = "entries did not finish";
                return false;
            }
            for (size_t k = from; k < to; ++k) {
                if (!clients_[mine[k]]->client->InRoom()) {
                    auto& c = *clients_[mine[k]]->client;
                    error = std::string("a client did not get into its room (") +
                            ClientStateName(c.State()) + ", " +
                            DisconnectCauseName(c.LastDisconnectCause()) + ")";
                    return false;
                }
            }
        }
        return true;
    }

    int rooms_, processes_, threads_;
    std::filesystem::path dir_;
    bench::ChildProcess redis_;
    bench::ServerProcess master_;
    std::vector<std::unique_ptr<bench::ServerProcess>> rooms_processes_;
    std::vector<std::unique_ptr<Client>> clients_;
    std::atomic<int32_t> window_[2];
};

void Report(benchmark::State& st, int rooms, int processes) {
    const int threads = EnvInt("ARENA_CLUSTER_THREADS", 4);
    Result r;
    for (auto _ : st) {
        Load load(rooms, processes, threads);
        r = load.Run();
    }
    if (!r.ok) {
        st.SkipWithError(r.error.c_str());
        return;
    }
    st.counters["rooms"] = rooms;
    st.counters["processes"] = processes;
    st.counters["clients"] = rooms * 10;
    st.counters["rpc_delivered"] = r.rpcDelivered;
    st.counters["state_delivered"] = r.stateDelivered;
    st.counters["msgs_per_s"] = r.messagesPerSecond;
    st.counters["added_p50_us"] = r.p50;
    st.counters["added_p99_us"] = r.p99;
    st.counters["added_max_us"] = r.max;
    st.counters["master_us_per_entry"] = r.masterMicrosPerEntry;
    st.counters["room_processes_cores"] = r.roomCores;
}

void ClusterRelay(benchmark::State& st) {
    if (access("/usr/bin/redis-server", X_OK) != 0) {
        st.SkipWithError("redis-server is not installed");
        return;
    }
    Report(st, EnvInt("ARENA_CLUSTER_ROOMS", 100), EnvInt("ARENA_CLUSTER_PROCESSES", 10));
}
BENCHMARK(ClusterRelay)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void OneProcessRelay(benchmark::State& st) {
    const int rooms = EnvInt("ARENA_CLUSTER_ROOMS", 100);
    if (rooms > 400) {
        st.SkipWithError("one process holds at most 400 rooms of ten");
        return;
    }
    Report(st, rooms, 0);
}
BENCHMARK(OneProcessRelay)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
