// One client process of the cluster benchmark (cluster_bench.cpp starts several): the rooms
// [first, first + count) of ten clients each, entered through the master, then the load. Each
// client sends 20 state updates and 5 remote calls (to all) a second, each carrying its send
// time on the monotonic clock, which every process on the machine shares; so every arrival is a
// latency sample, whichever process sent it. Threads sleep on their clients' sockets (epoll)
// between sends, so a process drives thousands of clients without spinning.
//
//   cluster_load MASTER_PORT FIRST COUNT THREADS
//
// Prints "entered N" once every client is in its room (or "failed WHY"), then waits for
// "go FROM TO" on its input (the counted window, monotonic microseconds): it sends from then
// until TO, lets the last messages arrive, and prints one line
// "result RPC_OUT RPC_IN STATE_OUT STATE_IN BIN:COUNT...", the latencies in 10 µs bins.
#include <sys/epoll.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "monotonic_micros.h"
#include "platform/net/room_client.h"

using namespace arena::net;

namespace {

using bench::MonotonicMicros;
int32_t Since(uint32_t from, uint32_t to) {
    return static_cast<int32_t>(to - from);
}
double Seconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

constexpr int kPlayers = 10;
constexpr size_t kStateBytes = 23;  // a NetworkTransform state; its first four bytes the send time
constexpr int kBinMicros = 10;
constexpr size_t kBins = 20000;  // to 200 ms; the last bin holds everything later

// What a thread's clients counted, inside the window.
struct Tally {
    uint64_t rpcsOut = 0, rpcsIn = 0, statesOut = 0, statesIn = 0;
    std::vector<uint64_t> bins = std::vector<uint64_t>(kBins, 0);
};

struct Window {
    uint32_t from = 0, to = 0;
    bool open = false;  // set once the window is known
    bool Counts(uint32_t sent) const {
        return open && Since(from, sent) >= 0 && Since(sent, to) > 0;
    }
};

struct Client : RoomCallbacks, RoomObjectHandler {
    std::unique_ptr<RoomClient> client;
    int32_t viewId = 0;
    double nextState = 0, nextRpc = 0;
    const Window* window = nullptr;
    Tally* tally = nullptr;
    std::string failure;               // why a create or join failed
    std::vector<std::string> lastLog;  // its first and last log lines, for a failure message

    void OnCreateRoomFailed(int16_t, const std::string& why) override { failure = why; }
    void OnJoinRoomFailed(int16_t, const std::string& why) override { failure = why; }

    void Arrived(uint32_t sent, uint64_t& counter) {
        if (!window->Counts(sent)) return;
        ++counter;
        int32_t late = std::max(0, Since(sent, MonotonicMicros()));
        tally->bins[std::min(kBins - 1, static_cast<size_t>(late / kBinMicros))]++;
    }
    void OnRpc(const RpcEvent& e) override {
        if (!e.args.empty())
            if (auto* sent = e.args[0].Get<int32_t>())
                Arrived(static_cast<uint32_t>(*sent), tally->rpcsIn);
    }
    void OnSerialize(const SerializeEvent& e) override {
        for (const SerializeEntry& entry : e.entries) {
            if (entry.state.size() < sizeof(uint32_t)) continue;
            uint32_t sent;
            std::memcpy(&sent, entry.state.data(), sizeof sent);
            Arrived(sent, tally->statesIn);
        }
    }
    void Pump() {
        client->Service(Seconds());
        client->DispatchIncoming();
        client->Flush();
    }
    // Sends what is due; true when something went out.
    bool Drive(double now) {
        bool sent = false;
        if (now >= nextState) {
            nextState = std::max(nextState + 1.0 / 20, now - 0.5);
            std::vector<uint8_t> state(kStateBytes, 0x5a);
            uint32_t stamp = MonotonicMicros();
            std::memcpy(state.data(), &stamp, sizeof stamp);
            if (window->Counts(stamp)) ++tally->statesOut;
            client->SendSerialize(
                Serialize{static_cast<uint32_t>(now * 1000), {{viewId, std::move(state)}}});
            sent = true;
        }
        if (now >= nextRpc) {
            nextRpc = std::max(nextRpc + 1.0 / 5, now - 0.5);
            uint32_t stamp = MonotonicMicros();
            if (window->Counts(stamp)) ++tally->rpcsOut;
            client->SendRpc(999, "RpcBench", RpcTarget::All, 0,
                            {NetValue(static_cast<int32_t>(stamp))});
            sent = true;
        }
        return sent;
    }
};

using Clients = std::vector<std::unique_ptr<Client>>;

// Pumps every client in turn until done holds for each of `watched` or the time is up.
template <class P>
bool PumpUntil(Clients& clients, const std::vector<Client*>& watched, double seconds, P&& done) {
    const double end = Seconds() + seconds;
    while (Seconds() < end) {
        for (auto& c : clients)
            c->Pump();
        if (std::all_of(watched.begin(), watched.end(), [&](Client* c) { return done(*c); }))
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}
void PumpFor(Clients& clients, double seconds) {
    const double end = Seconds() + seconds;
    while (Seconds() < end) {
        for (auto& c : clients)
            c->Pump();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// A client's state, last cause and first and last log lines, for a failure's message.
std::string Describe(const Client& client) {
    const RoomClient& c = *client.client;
    std::string text = c.Nickname();
    text += ' ';
    text += ClientStateName(c.State());
    text += ", ";
    text += DisconnectCauseName(c.LastDisconnectCause());
    text += ' ';
    text += c.LastDisconnectReason();
    text += client.failure;
    for (const std::string& line : client.lastLog)
        text += " | " + line;
    return text;
}

// Enters the clients (creators when `creators`, else the others) in batches: connect, create or
// join, wait until in the room. A hundred at once per client process is a burst of several
// hundred on the master.
bool Enter(Clients& clients, int first, bool creators, uint16_t master, std::string& error) {
    constexpr size_t kBatch = 100;
    std::vector<size_t> mine;
    for (size_t i = 0; i < clients.size(); ++i)
        if ((i % kPlayers == 0) == creators) mine.push_back(i);
    for (size_t from = 0; from < mine.size(); from += kBatch) {
        const size_t to = std::min(mine.size(), from + kBatch);
        std::vector<Client*> batch;
        for (size_t k = from; k < to; ++k) {
            batch.push_back(clients[mine[k]].get());
            batch.back()->client->ConnectToMaster("127.0.0.1", master);
        }
        if (!PumpUntil(clients, batch, 60,
                       [](Client& c) { return c.client->State() != ClientState::Connecting; })) {
            error = "clients did not reach the master";
            return false;
        }
        for (size_t k = from; k < to; ++k) {
            const size_t i = mine[k];
            auto& c = *clients[i]->client;
            if (c.State() != ClientState::ConnectedToMaster) {
                error = "a client did not connect to the master (" + Describe(*clients[i]) + ")";
                return false;
            }
            const std::string room =
                "bench-" + std::to_string(first + static_cast<int>(i) / kPlayers);
            RoomOptions o;
            o.maxPlayers = kPlayers;
            if (creators) {
                c.CreateRoom(room, o);
            } else {
                c.JoinRoom(room);
            }
        }
        auto entering = [](Client& c) {
            return c.client->State() == ClientState::Joining ||
                   c.client->State() == ClientState::Connecting;
        };
        if (!PumpUntil(clients, batch, 60, [&](Client& c) { return !entering(c); })) {
            Client* stuck =
                *std::find_if(batch.begin(), batch.end(), [&](Client* c) { return entering(*c); });
            error = "entries did not finish (" + Describe(*stuck) + ")";
            return false;
        }
        for (Client* c : batch)
            if (!c->client->InRoom()) {
                error = "a client did not get into its room (" + Describe(*c) + ")";
                return false;
            }
    }
    return true;
}

// One thread's share: sleeps on the sockets, pumps what is readable, sends what is due.
void DriveShare(std::vector<Client*> clients, double until) {
    int ep = epoll_create1(0);
    for (Client* c : clients) {
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.ptr = c;
        epoll_ctl(ep, EPOLL_CTL_ADD, c->client->WaitHandle(), &e);
    }
    std::vector<epoll_event> ready(512);
    while (Seconds() < until) {
        const int n = epoll_wait(ep, ready.data(), static_cast<int>(ready.size()), 1);
        for (int i = 0; i < n; ++i)
            static_cast<Client*>(ready[static_cast<size_t>(i)].data.ptr)->Pump();
        const double now = Seconds();
        for (Client* c : clients) {
            if (now < c->nextState && now < c->nextRpc) continue;
            c->client->Service(now);
            c->client->DispatchIncoming();
            c->Drive(now);
            c->client->Flush();
        }
    }
    close(ep);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: cluster_load MASTER_PORT FIRST COUNT THREADS\n");
        return 2;
    }
    const auto master = static_cast<uint16_t>(std::atoi(argv[1]));
    const int first = std::atoi(argv[2]), rooms = std::atoi(argv[3]);
    const int threads = std::max(1, std::atoi(argv[4]));
    rlimit lim;
    if (getrlimit(RLIMIT_NOFILE, &lim) == 0) {
        lim.rlim_cur = lim.rlim_max;
        setrlimit(RLIMIT_NOFILE, &lim);
    }
    Window window;
    std::vector<Tally> tallies(static_cast<size_t>(threads));
    Clients clients;
    for (int i = 0; i < rooms * kPlayers; ++i) {
        auto c = std::make_unique<Client>();
        ClientSettings s;
        s.nickname = std::to_string(first * kPlayers + i).insert(0, 1, 'c');
        s.userId = s.nickname;
        s.log = [log = &c->lastLog](int, const std::string& line) {
            if (log->size() == 8) log->erase(log->begin() + 4);
            log->push_back(line);
        };
        c->client = std::make_unique<RoomClient>(s);
        c->client->AddCallbacks(c.get());
        c->client->SetObjectHandler(c.get());
        c->window = &window;
        // A room's clients on one thread, the rooms dealt round.
        c->tally = &tallies[static_cast<size_t>(i / kPlayers % threads)];
        clients.push_back(std::move(c));
    }
    std::string error;
    if (!Enter(clients, first, true, master, error) ||
        !Enter(clients, first, false, master, error)) {
        std::printf("failed %s\n", error.c_str());
        std::fflush(stdout);
        return 1;
    }
    for (auto& c : clients) {
        if (!c->client->InRoom()) {
            std::printf("failed a client left its room (%s)\n", Describe(*c).c_str());
            std::fflush(stdout);
            return 1;
        }
        c->viewId = c->client->AllocateViewId();
        c->client->SendInstantiate(
            Instantiate{c->viewId, "Character", glm::vec3(0), {1, 0, 0, 0}, false, {}});
        c->client->Flush();
    }
    std::printf("entered %zu\n", clients.size());
    std::fflush(stdout);

    // Kept alive while the other processes enter theirs.
    std::string line;
    std::atomic<bool> waiting{true};
    std::thread keepAlive([&] {
        while (waiting)
            PumpFor(clients, 0.05);
    });
    std::getline(std::cin, line);
    waiting = false;
    keepAlive.join();
    unsigned long from = 0, to = 0;
    if (std::sscanf(line.c_str(), "go %lu %lu", &from, &to) != 2) {
        std::printf("failed no window in \"%s\"\n", line.c_str());
        return 1;
    }
    window.from = static_cast<uint32_t>(from);
    window.to = static_cast<uint32_t>(to);
    window.open = true;
    // The window's end on this clock, then time for what was sent in it to arrive.
    const double end = Seconds() + Since(MonotonicMicros(), window.to) * 1e-6;
    const double now = Seconds();
    for (size_t i = 0; i < clients.size(); ++i) {
        clients[i]->nextState = now + static_cast<double>(i % 97) / 97.0 / 20;
        clients[i]->nextRpc = now + static_cast<double>(i % 89) / 89.0 / 5;
    }
    std::vector<std::vector<Client*>> shares(static_cast<size_t>(threads));
    for (size_t i = 0; i < clients.size(); ++i)
        shares[i / kPlayers % static_cast<size_t>(threads)].push_back(clients[i].get());
    std::vector<std::thread> pool;
    for (auto& share : shares)
        pool.emplace_back([share, end] { DriveShare(share, end); });
    for (auto& t : pool)
        t.join();
    PumpFor(clients, 1.5);

    Tally sum;
    for (Tally& t : tallies) {
        sum.rpcsOut += t.rpcsOut;
        sum.rpcsIn += t.rpcsIn;
        sum.statesOut += t.statesOut;
        sum.statesIn += t.statesIn;
        for (size_t b = 0; b < kBins; ++b)
            sum.bins[b] += t.bins[b];
    }
    std::string out = "result " + std::to_string(sum.rpcsOut) + " " + std::to_string(sum.rpcsIn) +
                      " " + std::to_string(sum.statesOut) + " " + std::to_string(sum.statesIn);
    for (size_t b = 0; b < kBins; ++b)
        if (sum.bins[b]) out += " " + std::to_string(b) + ":" + std::to_string(sum.bins[b]);
    std::printf("%s\n", out.c_str());
    std::fflush(stdout);
    for (auto& c : clients)
        c->client->Disconnect();
    return 0;
}
