// The game online, every process real: arena-server, and headless `arena` processes on the
// autopilot that meet in one death match (the first makes the room with --create-room, the
// others --join it), each through a relay that counts its datagrams. Measured over ten seconds
// of play:
//  - what each client downloads and uploads on the wire, IPv4 and UDP headers included (the
//    aim: at most 64 kbit/s down per client), and what ENet itself counts;
//  - the master's upload, and its frame cost: its CPU time per frame at the game's 60 frames a
//    second (the whole process: the match, bots, network);
//  - where one client's download goes (headers, acknowledgements, states, each remote call).
// ArenaRoom/players/bots: ten players and no bots; and five players whose room the master fills
// with five bots (their states and calls come from the master).
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_process.h"

namespace {

using bench::Clock;

constexpr double kFramesPerSecond = 60;

// Waits, reading what the games print meanwhile.
void Play(std::vector<std::unique_ptr<bench::ChildProcess>>& clients, double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        for (auto& c : clients)
            c->Drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

struct Traffic {
    double downKbit = 0, downEnetKbit = 0, upKbit = 0, downDatagrams = 0;
};

void ArenaRoom(benchmark::State& st) {
    const int players = static_cast<int>(st.range(0));
    const int bots = static_cast<int>(st.range(1));
    constexpr double kWarmup = 5, kSeconds = 10;
    std::vector<Traffic> traffic;
    double masterCpuPerFrameMs = 0, masterCpuShare = 0;
    bench::WireBreakdown clientDown, masterDown, masterUp;
    masterUp.NamesFrom(&masterDown);
    for (auto _ : st) {
        bench::ServerProcess server;
        if (!server.Start({"--max-peers", "64"})) {
            st.SkipWithError("arena-server did not start");
            return;
        }
        char dirTemplate[] = "/tmp/arena_room_bench_XXXXXX";
        const char* dir = mkdtemp(dirTemplate);
        if (!dir) {
            st.SkipWithError("no temporary folder");
            return;
        }
        const std::string room = "bench room";
        std::vector<std::unique_ptr<bench::CountingRelay>> relays;
        std::vector<std::unique_ptr<bench::ChildProcess>> clients;
        for (int i = 0; i < players; ++i) {
            auto relay = std::make_unique<bench::CountingRelay>();
            if (!relay->Start(server.port())) {
                st.SkipWithError("no relay socket");
                return;
            }
            std::vector<std::string> args = {ARENA_GAME_PATH,
                                             "--headless",
                                             "--autopilot",
                                             "--log-level",
                                             "info",
                                             "--server",
                                             "127.0.0.1:" + std::to_string(relay->listenPort()),
                                             "--data-dir",
                                             std::string(dir) + "/p" + std::to_string(i),
                                             "--seed",
                                             std::to_string(i + 1)};
            if (i == 0) {
                args.insert(args.end(),
                            {"--create-room", room, "--players", "10", "--bots",
                             std::to_string(bots), "--time", "3600", "--kill-limit", "0"});
            } else {
                args.insert(args.end(), {"--join", room});
            }
            // Watched from the start, so that the room's method numbers are known.
            if (i == 0) relay->Record(&masterDown, &masterUp);
            if (i == 1) relay->Record(&clientDown, nullptr);
            auto client = std::make_unique<bench::ChildProcess>();
            if (!client->Start(args, true)) {
                st.SkipWithError("arena did not start");
                return;
            }
            // The room exists before anyone looks for it.
            if (i == 0 && !client->WaitForLine("arena: the match is on", 60)) {
                st.SkipWithError("the first player's match did not start");
                return;
            }
            relays.push_back(std::move(relay));
            clients.push_back(std::move(client));
        }
        for (size_t i = 1; i < clients.size(); ++i) {
            if (!clients[i]->WaitForLine("arena: the match is on", 60)) {
                st.SkipWithError("a player did not get into the match");
                return;
            }
        }
        Play(clients, kWarmup);
        struct Snapshot {
            uint64_t down, downPayload, downDatagrams, up;
        };
        auto snapshot = [&] {
            std::vector<Snapshot> v;
            for (auto& r : relays)
                v.push_back({r->toClient().WireBytes(), r->toClient().payload,
                             r->toClient().datagrams, r->toServer().WireBytes()});
            return v;
        };
        clientDown.Count(true);
        masterUp.Count(true);
        const auto before = snapshot();
        const double cpu0 = clients[0]->CpuSeconds();
        const auto t0 = Clock::now();
        Play(clients, kSeconds);
        const auto after = snapshot();
        const double cpu1 = clients[0]->CpuSeconds();
        const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
        clientDown.Count(false);
        masterUp.Count(false);
        for (auto& r : relays)
            r->Record(nullptr, nullptr);
        traffic.clear();
        for (size_t i = 0; i < relays.size(); ++i) {
            Traffic t;
            t.downKbit = static_cast<double>(after[i].down - before[i].down) * 8 / 1000 / elapsed;
            t.downEnetKbit = static_cast<double>(after[i].downPayload - before[i].downPayload) * 8 /
                             1000 / elapsed;
            t.upKbit = static_cast<double>(after[i].up - before[i].up) * 8 / 1000 / elapsed;
            t.downDatagrams =
                static_cast<double>(after[i].downDatagrams - before[i].downDatagrams) / elapsed;
            traffic.push_back(t);
        }
        masterCpuShare = (cpu1 - cpu0) / elapsed;
        masterCpuPerFrameMs = masterCpuShare * 1000 / kFramesPerSecond;
        for (auto& c : clients)
            c->Stop();
        std::string clean = std::string("rm -rf '") + dir + "'";
        if (std::system(clean.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", dir);
        st.SetIterationTime(elapsed);
    }
    std::printf("ArenaRoom %d players, %d bots\n", players, bots);
    // "ENet" leaves out the IPv4 and UDP headers: what ENet itself counts.
    std::printf("client  down kbit/s  (ENet)  datagrams/s  up kbit/s\n");
    double sum = 0, enetSum = 0, most = 0, upSum = 0;
    for (size_t i = 0; i < traffic.size(); ++i) {
        const Traffic& t = traffic[i];
        std::printf("%6zu  %11.1f  %6.1f  %11.1f  %9.1f%s\n", i, t.downKbit, t.downEnetKbit,
                    t.downDatagrams, t.upKbit, i == 0 ? "  (master)" : "");
        sum += t.downKbit;
        enetSum += t.downEnetKbit;
        most = std::max(most, t.downKbit);
        if (i > 0) upSum += t.upKbit;
    }
    clientDown.Print("client 1 download", kSeconds);
    masterUp.Print("master upload", kSeconds);
    const double n = static_cast<double>(traffic.size());
    st.counters["down_kbit_mean"] = sum / n;
    st.counters["down_kbit_max"] = most;
    st.counters["down_enet_kbit_mean"] = enetSum / n;
    st.counters["up_kbit_master"] = traffic[0].upKbit;
    if (n > 1) st.counters["up_kbit_other_mean"] = upSum / (n - 1);
    st.counters["master_cpu_ms_per_frame"] = masterCpuPerFrameMs;
    st.counters["master_cpu_core"] = masterCpuShare;
}
BENCHMARK(ArenaRoom)
    ->Args({10, 0})
    ->Args({5, 5})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseManualTime();

}  // namespace
