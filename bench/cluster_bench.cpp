// The room service spread over processes: a Redis of its own, one master and P room processes
// (`arena-server --role master|rooms`), R rooms of ten clients each entered through the master,
// every client sending 20 state updates and 5 remote calls (to all) a second. The clients live
// in client processes of their own (cluster_load.cpp), niced below the servers, so the load is
// not limited by one process's pumping. Reports:
//  - delivered/expected for remote calls and for state updates sent in the measured seconds
//    (with time to drain afterwards), and what share of the 25 a second the clients did send,
//  - the latency from send to arrival of every message counted (each carries its send time on
//    the shared monotonic clock): p50, p99 and the largest, over all clients and over those of
//    the probe process (as many rooms as room processes, one thread, not niced: what a player on a
//    device of its own sees, without the load generator's own queueing),
//  - the master's CPU time per entry (connection, Hello, create or join routed through Redis),
//    and Redis's,
//  - the CPU of the room processes (summed, and the busiest one) and of the client processes.
// OneProcessRelay runs the same load on one arena-server without roles (up to the 400 rooms one
// ENet host holds), so the cluster's figures can be read against it.
// Settings (environment): ARENA_CLUSTER_ROOMS (default 100), ARENA_CLUSTER_PROCESSES (10),
// ARENA_CLUSTER_CLIENT_PROCESSES (8) with ARENA_CLUSTER_THREADS each (2), ARENA_CLUSTER_SECONDS
// of measured load (5), ARENA_CLUSTER_PASS_MS, the servers' --pass-interval (0: a pass per
// arrival, latency first; 33 is the servers' own, which batches for bandwidth), and
// ARENA_CLUSTER_NICE for the client processes (5).
#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_process.h"
#include "monotonic_micros.h"
#include "server_process.h"

namespace {

using bench::MonotonicMicros;

int EnvInt(const char* name, int fallback, int min = 1) {
    const char* v = std::getenv(name);
    return v && *v && std::atoi(v) >= min ? std::atoi(v) : fallback;
}

double Seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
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

struct Settings {
    int rooms = 100, processes = 10, clientProcesses = 4, threads = 2, seconds = 5;
    int passMs = 0, nice = 5;
};

struct Result {
    bool ok = false;
    std::string error;
    double rpcDelivered = 0, stateDelivered = 0, messagesPerSecond = 0, sentShare = 0;
    double p50 = 0, p99 = 0, max = 0;                 // every client
    double probeP50 = 0, probeP99 = 0, probeMax = 0;  // the probe process's clients
    double entrySeconds = 0, masterMicrosPerEntry = 0, redisMicrosPerEntry = 0;
    double roomCores = 0, busiestRoomCore = 0, masterCores = 0, clientCores = 0;
};

// A latency histogram in the client processes' 10 µs bins.
struct Histogram {
    static constexpr int kBinMicros = 10;
    std::map<long, unsigned long long> bins;
    unsigned long long total = 0;
    void Add(long bin, unsigned long long count) {
        bins[bin] += count;
        total += count;
    }
    // The upper edge of the bin holding this share of the samples, in µs.
    double Percentile(double share) const {
        const auto wanted = static_cast<unsigned long long>(share * static_cast<double>(total));
        unsigned long long seen = 0;
        for (auto [bin, count] : bins) {
            seen += count;
            if (seen > wanted) return static_cast<double>((bin + 1) * kBinMicros);
        }
        return bins.empty() ? 0 : static_cast<double>((bins.rbegin()->first + 1) * kBinMicros);
    }
};

class Load {
public:
    // processes 0: one arena-server without roles and without Redis.
    explicit Load(Settings s) : s_(s) {}

    ~Load() {
        clients_.clear();
        rooms_processes_.clear();
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }

    Result Run() {
        Result r;
        if (!StartServers(r.error)) return r;
        // The probe process first: a few rooms on one thread, at the servers' priority, so its
        // latency is what a player on a device of its own sees. The load processes share the
        // rest, niced below the servers.
        const int probeRooms = std::min(s_.rooms, std::max(1, s_.processes));
        const double master0 = master_.CpuSeconds(), redis0 = RedisCpu(), start = Seconds();
        StartClients(0, probeRooms, 1, 0);
        const int rest = s_.rooms - probeRooms;
        const int count = std::min(s_.clientProcesses, rest);
        for (int i = 0, first = probeRooms; i < count; ++i) {
            const int rooms = rest / count + (i < rest % count ? 1 : 0);
            StartClients(first, rooms, s_.threads, s_.nice);
            first += rooms;
        }
        if (!AllPrinted("entered ", 300, r.error)) return r;
        const double entries = s_.rooms * 10.0;
        r.entrySeconds = Seconds() - start;
        r.masterMicrosPerEntry = (master_.CpuSeconds() - master0) * 1e6 / entries;
        r.redisMicrosPerEntry = (RedisCpu() - redis0) * 1e6 / entries;

        // A second of warm-up, then the counted window.
        const uint32_t from = MonotonicMicros() + 1000000u;
        const uint32_t to = from + static_cast<uint32_t>(s_.seconds) * 1000000u;
        for (auto& c : clients_)
            c->Write("go " + std::to_string(from) + " " + std::to_string(to));
        SleepUntil(from);
        const auto cpu0 = Cpu();
        SleepUntil(to);
        const auto cpu1 = Cpu();
        if (!AllPrinted("result ", 60, r.error)) return r;

        unsigned long long rpcOut = 0, rpcIn = 0, stateOut = 0, stateIn = 0;
        Histogram latency, probe;
        for (auto& c : clients_) {
            std::istringstream fields(Line(*c, "result ").substr(7));
            unsigned long long ro = 0, ri = 0, so = 0, si = 0;
            fields >> ro >> ri >> so >> si;
            rpcOut += ro * 10;   // to all: the sender too
            stateOut += so * 9;  // to the others
            rpcIn += ri;
            stateIn += si;
            std::string bin;
            while (fields >> bin) {
                const size_t colon = bin.find(':');
                const long at = std::stol(bin.substr(0, colon));
                const unsigned long long n = std::stoull(bin.substr(colon + 1));
                latency.Add(at, n);
                if (c == clients_.front()) probe.Add(at, n);
            }
        }
        r.rpcDelivered = rpcOut ? static_cast<double>(rpcIn) / static_cast<double>(rpcOut) : 0;
        r.stateDelivered =
            stateOut ? static_cast<double>(stateIn) / static_cast<double>(stateOut) : 0;
        r.messagesPerSecond = static_cast<double>(rpcIn + stateIn) / s_.seconds;
        // What the clients got out of the 25 a second each they are to send (a starved client
        // process sends late, and skips what it is over half a second behind on).
        r.sentShare =
            static_cast<double>(rpcOut / 10 + stateOut / 9) / (s_.rooms * 10.0 * 25.0 * s_.seconds);
        r.p50 = latency.Percentile(0.5);
        r.p99 = latency.Percentile(0.99);
        r.max = latency.Percentile(1.0);
        r.probeP50 = probe.Percentile(0.5);
        r.probeP99 = probe.Percentile(0.99);
        r.probeMax = probe.Percentile(1.0);
        for (size_t i = 0; i < cpu0.rooms.size(); ++i) {
            const double cores = (cpu1.rooms[i] - cpu0.rooms[i]) / s_.seconds;
            r.roomCores += cores;
            r.busiestRoomCore = std::max(r.busiestRoomCore, cores);
        }
        r.masterCores = (cpu1.master - cpu0.master) / s_.seconds;
        r.clientCores = (cpu1.clients - cpu0.clients) / s_.seconds;
        r.ok = true;
        return r;
    }

private:
    void StartClients(int first, int rooms, int threads, int nice) {
        clients_.push_back(std::make_unique<arena::net::Child>(
            std::vector<std::string>{"/usr/bin/nice", "-n", std::to_string(nice), CLUSTER_LOAD_PATH,
                                     std::to_string(master_.port()), std::to_string(first),
                                     std::to_string(rooms), std::to_string(threads)}));
    }

    struct CpuSnapshot {
        std::vector<double> rooms;  // the one server without roles
        double master = 0, clients = 0;
    };

    CpuSnapshot Cpu() const {
        CpuSnapshot c;
        c.master = master_.CpuSeconds();
        if (rooms_processes_.empty()) c.rooms.push_back(c.master);
        for (auto& p : rooms_processes_)
            c.rooms.push_back(p->CpuSeconds());
        for (auto& p : clients_)
            c.clients += bench::ProcessCpuSeconds(p->pid());
        return c;
    }
    double RedisCpu() const { return redis_.Running() ? redis_.CpuSeconds() : 0; }

    static void SleepUntil(uint32_t micros) {
        const int32_t wait = static_cast<int32_t>(micros - MonotonicMicros());
        if (wait > 0) std::this_thread::sleep_for(std::chrono::microseconds(wait));
    }

    static std::string Line(arena::net::Child& c, const std::string& prefix) {
        for (const std::string& line : c.Lines())
            if (line.rfind(prefix, 0) == 0) return line;
        return {};
    }

    // Waits until every client process printed a line starting with prefix; false, with the
    // first failure told, when one fails, ends or the time is up.
    bool AllPrinted(const std::string& prefix, double seconds, std::string& error) {
        const double end = Seconds() + seconds;
        for (;;) {
            bool all = true;
            for (auto& c : clients_) {
                const std::string failed = Line(*c, "failed ");
                if (!failed.empty()) {
                    error = "a client process " + failed;
                    return false;
                }
                if (Line(*c, prefix).empty()) {
                    all = false;
                    if (c->Ended()) {
                        error = "a client process ended without a word";
                        return false;
                    }
                }
            }
            if (all) return true;
            if (Seconds() > end) {
                error = "the client processes did not print \"" + prefix + "\" in time";
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    bool StartServers(std::string& error) {
        const std::string peers = std::to_string(4095);
        const std::vector<std::string> limits = {"--max-peers",
                                                 peers,
                                                 "--max-peers-per-address",
                                                 peers,
                                                 "--handshake-rate",
                                                 "100000",
                                                 "--command-rate",
                                                 "100000000",
                                                 "--pass-interval",
                                                 std::to_string(s_.passMs)};
        if (s_.processes == 0) {
            if (master_.Start(limits)) return true;
            error = "arena-server did not start";
            return false;
        }
        dir_ = std::filesystem::temp_directory_path() /
               ("arena-cluster-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        const uint16_t port = arena::net::FreeTcpPort();
        if (!redis_.Start({"/usr/bin/redis-server", "--port", std::to_string(port), "--bind",
                           "127.0.0.1", "--dir", dir_.string(), "--save", "", "--appendonly", "no",
                           "--notify-keyspace-events", "Ex", "--loglevel", "warning"})) {
            error = "redis-server did not start";
            return false;
        }
        double end = Seconds() + 10;
        while (RedisInteger(port, "DBSIZE") < 0)
            if (Seconds() > end) {
                error = "redis-server does not answer";
                return false;
            }
        auto common = limits;
        common.insert(common.end(), {"--redis", "127.0.0.1:" + std::to_string(port)});
        auto args = common;
        args.insert(args.begin(), {"--role", "master"});
        if (!master_.Start(args)) {
            error = "the master did not start";
            return false;
        }
        for (int i = 0; i < s_.processes; ++i) {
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
        end = Seconds() + 10;
        while (RedisInteger(port, "SCARD arena:local:processes") < s_.processes)
            if (Seconds() > end) {
                error = "the room processes are not in the directory";
                return false;
            }
        return true;
    }

    Settings s_;
    std::filesystem::path dir_;
    bench::ChildProcess redis_;
    bench::ServerProcess master_;
    std::vector<std::unique_ptr<bench::ServerProcess>> rooms_processes_;
    std::vector<std::unique_ptr<arena::net::Child>> clients_;
};

void Report(benchmark::State& st, int processes) {
    Settings s;
    s.rooms = EnvInt("ARENA_CLUSTER_ROOMS", 100);
    s.processes = processes;
    s.clientProcesses = EnvInt("ARENA_CLUSTER_CLIENT_PROCESSES", 8);
    s.threads = EnvInt("ARENA_CLUSTER_THREADS", 2);
    s.seconds = EnvInt("ARENA_CLUSTER_SECONDS", 5);
    s.passMs = EnvInt("ARENA_CLUSTER_PASS_MS", 0, 0);
    s.nice = EnvInt("ARENA_CLUSTER_NICE", 5, 0);
    Result r;
    for (auto _ : st) {
        Load load(s);
        r = load.Run();
    }
    if (!r.ok) {
        st.SkipWithError(r.error.c_str());
        return;
    }
    st.counters["rooms"] = s.rooms;
    st.counters["processes"] = processes;
    st.counters["clients"] = s.rooms * 10;
    st.counters["pass_ms"] = s.passMs;
    st.counters["rpc_delivered"] = r.rpcDelivered;
    st.counters["state_delivered"] = r.stateDelivered;
    st.counters["msgs_per_s"] = r.messagesPerSecond;
    st.counters["sent_share"] = r.sentShare;
    st.counters["latency_p50_us"] = r.p50;
    st.counters["latency_p99_us"] = r.p99;
    st.counters["latency_max_us"] = r.max;
    st.counters["probe_p50_us"] = r.probeP50;
    st.counters["probe_p99_us"] = r.probeP99;
    st.counters["probe_max_us"] = r.probeMax;
    st.counters["entry_s"] = r.entrySeconds;
    st.counters["master_us_per_entry"] = r.masterMicrosPerEntry;
    st.counters["redis_us_per_entry"] = r.redisMicrosPerEntry;
    st.counters["room_processes_cores"] = r.roomCores;
    st.counters["busiest_room_process_cores"] = r.busiestRoomCore;
    st.counters["master_cores"] = r.masterCores;
    st.counters["client_processes_cores"] = r.clientCores;
}

void ClusterRelay(benchmark::State& st) {
    if (access("/usr/bin/redis-server", X_OK) != 0) {
        st.SkipWithError("redis-server is not installed");
        return;
    }
    Report(st, EnvInt("ARENA_CLUSTER_PROCESSES", 10));
}
BENCHMARK(ClusterRelay)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void OneProcessRelay(benchmark::State& st) {
    if (EnvInt("ARENA_CLUSTER_ROOMS", 100) > 400) {
        st.SkipWithError("one process holds at most 400 rooms of ten");
        return;
    }
    Report(st, 0);
}
BENCHMARK(OneProcessRelay)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
