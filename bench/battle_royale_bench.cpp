// Master-side cost of one frame of a battle royale on the in-process room service: a master
// client and one other player in a room filled with bots (25, 50, 100 and 200 characters), for
// the minute after the waiting phase: the flight, the drop (bots drop close together and most
// fall in the first fights), and a zone that shrinks (bots' brains, attacks, physics, zone
// damage, the room's traffic). Only the master's frames are
// timed; the other player's world is stepped too, so that the master really sends to someone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <numeric>
#include <vector>

#include "app/match_setup.h"
#include "battle_royale/battle_royale_network_game_rule.h"
#include "battle_royale/br_gameplay_manager.h"
#include "data/game_instance.h"
#include "network/game_network_manager.h"
#include "network/room_access.h"
#include "platform/engine/log.h"
#include "platform/net/local_hub.h"

namespace arena {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// The room service's per-peer limits stop floods; a master that speaks for 200 fighting
// characters sends more than the default 2000 messages a second, so the limit is raised here.
net::ServerConfig BenchServer() {
    net::ServerConfig config;
    config.messagesPerSecond = 100000;
    config.messageBurst = 200000;
    config.bytesPerSecond = config.byteBurst = 64 * 1024 * 1024;
    return config;
}

struct HubMatch {
    net::LocalHub hub{BenchServer()};
    std::unique_ptr<World> host;
    std::unique_ptr<World> guest;

    void Step() {
        hub.Advance(kFrame);
        host->Step(kFrame);
        guest->Step(kFrame);
    }
    bool StepUntil(const std::function<bool()>& condition, int maxFrames) {
        for (int i = 0; i < maxFrames && !condition(); ++i)
            Step();
        return condition();
    }
    static bool In(World& w, const std::function<bool()>& f) {
        World::Scope scope(w);
        return f();
    }

    // Both players in the battle royale scene, room made for `characters`, waiting phase over.
    bool Start(int characters) {
        app::ParticipantOptions o;
        o.transport = hub.Transport();
        o.name = o.nickname = "host";
        o.seed = 1;
        host = app::MakeParticipant(o);
        o.name = o.nickname = "guest";
        o.seed = 2;
        guest = app::MakeParticipant(o);
        if (!host || !guest) return false;
        for (World* w : {host.get(), guest.get()}) {
            In(*w, [] {
                GameNetworkManager::Singleton()->ConnectToMaster();
                return true;
            });
        }
        if (!StepUntil(
                [&] {
                    return In(*host, [] { return Rooms()->InLobby(); }) &&
                           In(*guest, [] { return Rooms()->InLobby(); });
                },
                600))
            return false;
        In(*host, [&] {
            auto* rule =
                BaseNetworkGameInstance::FindGameRule<BattleRoyaleNetworkGameRule>("battle_royale");
            if (!rule) return false;
            rule->fillBots = characters - 2;
            GameNetworkManager* manager = GameNetworkManager::Singleton();
            manager->maxConnections = static_cast<uint8_t>(characters);
            manager->SetRoomOnlineScene(SceneNameField{"battle_royale"});
            manager->SetGameRule(rule);
            manager->CreateRoom();
            return true;
        });
        if (!StepUntil([&] { return In(*host, [] { return InRoom(); }); }, 600)) return false;
        std::string room;
        In(*host, [&] {
            room = Rooms()->CurrentRoom()->name;
            return true;
        });
        In(*guest, [&] {
            GameNetworkManager::Singleton()->JoinRoom(room);
            return true;
        });
        if (!StepUntil(
                [&] {
                    return In(*host, [] {
                        auto* m = GameNetworkManager::Singleton();
                        return BRGameplayManager::Singleton() && m->Characters.size() == 2;
                    });
                },
                1200))
            return false;
        // Shorter phases, so that the measured minute sees the flight, the drop, the fights
        // and two shrinks (the first circle at 15 s, shrinking from 25 s to 45 s and from 55 s).
        In(*host, [] {
            BRGameplayManager* br = BRGameplayManager::Singleton();
            br->waitForFirstCircleDuration = 15;
            for (BRPattern& p : br->patterns) {
                for (BRCircle& c : p.circles) {
                    c.shrinkDelay = 10;
                    c.shrinkDuration = 20;
                }
            }
            br->set_currentCountdown(0);
            return true;
        });
        if (!StepUntil(
                [&] {
                    return In(*host, [&] {
                        return GameNetworkManager::Singleton()->Characters.size() ==
                               static_cast<size_t>(characters);
                    });
                },
                120))
            return false;
        return true;
    }

    int Alive() {
        int alive = 0;
        In(*host, [&] {
            alive = GameNetworkManager::Singleton()->CountAliveCharacters();
            return true;
        });
        return alive;
    }
};

void BM_BattleRoyaleMasterFrame(benchmark::State& state) {
    Debug::SetConsoleLevel(LogLevel::Error);
    const int characters = static_cast<int>(state.range(0));
    HubMatch match;
    if (!match.Start(characters)) {
        state.SkipWithError("the battle royale did not start");
        return;
    }
    int aliveAfter30s = 0;
    std::vector<double> ms;
    ms.reserve(static_cast<size_t>(state.max_iterations));
    for (auto _ : state) {
        match.hub.Advance(kFrame);
        const auto begin = std::chrono::steady_clock::now();
        match.host->Step(kFrame);
        const auto end = std::chrono::steady_clock::now();
        match.guest->Step(kFrame);
        ms.push_back(std::chrono::duration<double, std::milli>(end - begin).count());
        if (ms.size() == 60 * 30) aliveAfter30s = match.Alive();
    }
    if (ms.empty()) return;
    const double mean = std::accumulate(ms.begin(), ms.end(), 0.0) / static_cast<double>(ms.size());
    const size_t p99 = std::min(ms.size() - 1, ms.size() * 99 / 100);
    std::nth_element(ms.begin(), ms.begin() + static_cast<long>(p99), ms.end());
    state.counters["mean_ms"] = mean;
    state.counters["p99_ms"] = ms[p99];
    state.counters["characters"] = characters;
    state.counters["alive_after_30s"] = aliveAfter30s;
    state.counters["alive_at_end"] = match.Alive();
    state.counters["mean_us_per_character"] = mean * 1000 / characters;
}
// A minute of play at 60 frames a second for each size.
BENCHMARK(BM_BattleRoyaleMasterFrame)
    ->Arg(25)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Iterations(3600)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace arena
