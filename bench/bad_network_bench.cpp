// Online play over a bad link: arena-server's logic on ENet and three participants (each a World
// with its network client), every participant behind its own seeded UDP proxy on loopback, all
// pumped in one thread in real time. Each participant moves an object in a circle at 6 m/s and
// jumps it 15 m every 4 s (a respawn), and sends a remote call to the others 10 times a second.
// Args: loss in percent, one-way delay in ms (jitter ± 30 ms when there is a delay). Reports:
//  - err_p50_m / err_p99_m: distance of each remote copy, every frame, from where its owner's
//    object was at the moment the copy plays back (the playback delay plus the link's shortest
//    delay over both hops, which is what the receiver's clock mapping settles on);
//  - freeze_max_s: the longest time a remote copy stood still (the owners never stop);
//  - state_share: state updates played back per update sent, per observer;
//  - rel_p99_ms: p99 of a remote call's time from sending to being handled;
//  - dropped: sessions that ended during the run.
#include <benchmark/benchmark.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../tests/integration/udp_proxy.h"
#include "platform/net/enet_transport.h"
#include "platform/net/network_client.h"
#include "platform/net/network_transform.h"
#include "platform/net/room_client.h"

using namespace arena;
using arena::testing::LinkConditions;
using arena::testing::UdpProxy;

namespace {

using Clock = std::chrono::steady_clock;

struct Samples {
    std::vector<double> latencies;  // seconds
    bool measuring = false;
    Clock::time_point start = Clock::now();
    double Now() const { return std::chrono::duration<double>(Clock::now() - start).count(); }
};

// A transform sync that counts what it writes and reads, and answers the latency probe.
class BenchMover : public NetworkTransform {
public:
    Samples* samples = nullptr;
    uint64_t writes = 0, reads = 0;

    void Awake() override {
        if (NetworkView* view = GetComponent<NetworkView>())
            view->RegisterRpc("BenchPing", this, &BenchMover::BenchPing);
    }
    void WriteState(std::vector<uint8_t>& out) override {
        if (samples && samples->measuring) ++writes;
        NetworkTransform::WriteState(out);
    }
    void ReadState(std::span<const uint8_t> state, double senderTime) override {
        if (samples && samples->measuring) ++reads;
        NetworkTransform::ReadState(state, senderTime);
    }
    void BenchPing(float sentAt) {
        if (samples && samples->measuring) samples->latencies.push_back(samples->Now() - sentAt);
    }
};

struct Peer {
    std::unique_ptr<UdpProxy> proxy;
    std::unique_ptr<World> world;
    NetworkClient* net = nullptr;
    Ref<GameObject> mover;
    Vector3 center{0};
    std::deque<std::pair<double, Vector3>> path;  // where the object was, a few seconds back
    double nextPing = 0;
    bool dropped = false;
};

Vector3 PathAt(const Peer& p, double t, int index) {
    // Every 4 s the circle moves 15 m along x and back: the object jumps.
    double phase = t + index * 1.3;
    float shift = (static_cast<long>(phase / 4.0) % 2) ? 15.0f : 0.0f;
    float a = static_cast<float>(phase * 1.5);
    return p.center + Vector3(shift + 4 * std::cos(a), 0, 4 * std::sin(a));
}

// Where the object was at time t (the frame at or before it).
Vector3 WasAt(const Peer& p, double t) {
    Vector3 at = p.path.empty() ? Vector3(0) : p.path.front().second;
    for (auto& [when, where] : p.path) {
        if (when > t) break;
        at = where;
    }
    return at;
}

double Quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    size_t i = std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())));
    std::nth_element(v.begin(), v.begin() + static_cast<long>(i), v.end());
    return v[i];
}

void BadNetwork(benchmark::State& state) {
    LinkConditions link;
    link.loss = static_cast<double>(state.range(0)) / 100.0;
    link.delayMs = static_cast<double>(state.range(1));
    link.jitterMs = link.delayMs > 0 ? 30 : 0;
    for (auto _ : state) {
        Samples samples;
        net::EnetServer::Options options;
        options.port = 0;
        net::ServerConfig config;
        config.logLevel = net::ServerLogLevel::Warning;
        std::string error;
        auto server = net::EnetServer::Start(options, config, &error);
        if (!server) {
            state.SkipWithError(error.c_str());
            return;
        }
        std::vector<std::unique_ptr<Peer>> peers;
        for (int i = 0; i < 3; ++i) {
            auto p = std::make_unique<Peer>();
            p->proxy = std::make_unique<UdpProxy>(server->port(), link, 100 + i);
            p->world = std::make_unique<World>(
                WorldOptions{"peer" + std::to_string(i), BENCH_CONTENT_DIR, 1});
            RegisterNetworkComponents(p->world->components());
            p->world->components().Register<BenchMover>("BenchMover");
            NetworkSettings s;
            s.nickname = "peer" + std::to_string(i);
            p->net = &NetworkClient::Install(*p->world, s);
            p->world->LoadSceneNow("Bench");
            p->center = Vector3(static_cast<float>(i) * 40.0f, 0, 0);
            p->net->room().ConnectToMaster("127.0.0.1", p->proxy->port());
            peers.push_back(std::move(p));
        }
        auto last = Clock::now();
        auto pump = [&] {
            server->Service(0);
            for (auto& p : peers)
                p->proxy->Pump();
        };
        // One frame of every participant, stepped by the real time that passed.
        auto frame = [&] {
            auto now = Clock::now();
            float dt = std::chrono::duration<float>(now - last).count();
            last = now;
            double t = samples.Now();
            for (size_t i = 0; i < peers.size(); ++i) {
                Peer& p = *peers[i];
                if (p.mover) {
                    Vector3 at = PathAt(p, t, static_cast<int>(i));
                    p.mover->transform().SetPosition(at);
                    p.path.emplace_back(t, at);
                    while (p.path.size() > 2 && p.path.front().first < t - 3)
                        p.path.pop_front();
                }
                p.world->Step(dt);
                pump();
                if (p.mover && t >= p.nextPing) {
                    p.nextPing = t + 0.1;
                    World::Scope scope(*p.world);
                    p.mover->GetComponent<NetworkView>()->Rpc("BenchPing", RpcTarget::Others,
                                                              static_cast<float>(t));
                }
            }
        };
        auto runFor = [&](double seconds, const std::function<bool()>& done) {
            double end = samples.Now() + seconds;
            double nextFrame = 0;
            while (samples.Now() < end) {
                pump();
                if (samples.Now() >= nextFrame) {
                    nextFrame = samples.Now() + 1.0 / 60.0;
                    frame();
                    if (done && done()) return true;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
            return false;
        };
        bool ready = runFor(30, [&] {
            for (auto& p : peers)
                if (!p->net->room().IsConnectedAndReady()) return false;
            return true;
        });
        peers[0]->net->room().CreateRoom("bench", {});
        ready = ready && runFor(30, [&] { return peers[0]->net->room().InRoom(); });
        for (size_t i = 1; i < peers.size(); ++i)
            peers[i]->net->room().JoinRoom("bench");
        ready = ready && runFor(30, [&] {
                    for (auto& p : peers)
                        if (!p->net->room().InRoom()) return false;
                    return true;
                });
        for (auto& p : peers) {
            World::Scope scope(*p->world);
            p->mover = Ref<GameObject>(*Network::Instantiate("BenchMover"));
            p->mover->GetComponent<BenchMover>()->samples = &samples;
        }
        auto copyOf = [&](Peer& observer, Peer& owner) -> GameObject* {
            NetworkView* v =
                observer.net->FindView(owner.mover->GetComponent<NetworkView>()->viewId());
            return v ? &v->gameObject() : nullptr;
        };
        ready = ready && runFor(30, [&] {
                    for (auto& a : peers)
                        for (auto& b : peers)
                            if (a != b && !copyOf(*a, *b)) return false;
                    return true;
                });
        if (!ready) {
            state.SkipWithError("the participants did not meet");
            return;
        }
        for (auto& p : peers) {
            World::Scope scope(*p->world);
            p->mover->GetComponent<BenchMover>()->samples = &samples;
            for (auto& o : peers)
                if (o != p)
                    if (auto* c = copyOf(*p, *o)) c->GetComponent<BenchMover>()->samples = &samples;
        }
        runFor(2, {});  // playback settles

        samples.measuring = true;
        std::vector<double> errors;
        struct Watch {
            Vector3 last{0};
            double since = 0, longest = 0;
        };
        std::vector<Watch> watches(peers.size() * peers.size());
        double t0 = samples.Now();
        for (auto& w : watches)
            w.since = t0;
        runFor(20, [&] {
            double t = samples.Now();
            for (size_t a = 0; a < peers.size(); ++a) {
                if (!peers[a]->net->room().InRoom()) peers[a]->dropped = true;
                for (size_t b = 0; b < peers.size(); ++b) {
                    if (a == b) continue;
                    GameObject* copy = copyOf(*peers[a], *peers[b]);
                    if (!copy) continue;
                    Vector3 seen = copy->transform().position();
                    double lag = copy->GetComponent<BenchMover>()->interpolationDelay +
                                 2 * std::max(0.0, link.delayMs - link.jitterMs) / 1000.0;
                    errors.push_back(Math::Distance(seen, WasAt(*peers[b], t - lag)));
                    Watch& w = watches[a * peers.size() + b];
                    if (Math::Distance(seen, w.last) > 1e-4f) {
                        w.longest = std::max(w.longest, t - w.since);
                        w.since = t;
                        w.last = seen;
                    }
                }
            }
            return false;
        });
        samples.measuring = false;
        double t1 = samples.Now();
        double longest = 0;
        for (auto& w : watches)
            longest = std::max({longest, w.longest, w.since > t0 ? t1 - w.since : 0});
        uint64_t writes = 0, reads = 0;
        int dropped = 0;
        for (auto& p : peers) {
            writes += p->mover->GetComponent<BenchMover>()->writes;
            for (auto& o : peers)
                if (o != p)
                    if (auto* c = copyOf(*p, *o)) reads += c->GetComponent<BenchMover>()->reads;
            dropped += p->dropped ? 1 : 0;
        }
        state.counters["err_p50_m"] = Quantile(errors, 0.5);
        state.counters["err_p99_m"] = Quantile(errors, 0.99);
        state.counters["freeze_max_s"] = longest;
        state.counters["state_share"] =
            writes ? static_cast<double>(reads) / static_cast<double>(writes * (peers.size() - 1))
                   : 0;
        state.counters["rel_p99_ms"] = Quantile(samples.latencies, 0.99) * 1000.0;
        state.counters["dropped"] = dropped;
    }
}

}  // namespace

BENCHMARK(BadNetwork)
    ->ArgNames({"loss_pct", "delay_ms"})
    ->Args({0, 0})
    ->Args({10, 0})
    ->Args({10, 100})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
