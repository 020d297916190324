// A match participant run as its own process by the integration tests: the game's own world
// (menu, game network manager, rules, characters) on ENet in real time, the local character on
// the autopilot. With --create it opens a waiting room, prints "room NAME" and starts a death
// match once --players are in; otherwise it joins --room. It prints what a player would notice,
// one line each: "joined", "started", "character VIEW" (its own, once it has one and again
// after a reconnect), "silent" and "heard" (the server went quiet and came back),
// "reconnecting" and "rejoined" (its connection dropped and it got back into the room),
// "inactive NAME" and "back NAME" (another player's did), "disconnected CAUSE", "menu" (back
// from the match), and, when the match ends, "table" and the score table it shows. It exits a
// moment after the match ends (the creator a few seconds later) or after --seconds.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>

#include "app/autopilot.h"
#include "app/match_setup.h"
#include "character/base_network_game_character.h"
#include "data/game_instance.h"
#include "network/game_network_manager.h"
#include "network/room_access.h"
#include "platform/engine/log.h"
#include "platform/net/network_client.h"
#include "rules/death_match_network_game_rule.h"

using namespace arena;

namespace {

void Line(const std::string& s) {
    std::printf("%s\n", s.c_str());
    std::fflush(stdout);
}

std::string TableText(const std::vector<NetworkGameScore>& rows) {
    std::string text;
    for (const auto& r : rows) {
        text += r.playerName + ":" + std::to_string(r.score) + "/" + std::to_string(r.killCount) +
                "/" + std::to_string(r.dieCount) + " ";
    }
    return text;
}

struct Watcher : net::RoomCallbacks {
    bool rejoined = false;
    void OnJoinedRoom() override { Line("joined"); }
    void OnReconnecting() override { Line("reconnecting"); }
    void OnRejoinedRoom() override {
        Line("rejoined");
        rejoined = true;
    }
    void OnPlayerInactive(const net::NetworkPlayer& p) override { Line("inactive " + p.nickname); }
    void OnPlayerRejoinedRoom(const net::NetworkPlayer& p) override { Line("back " + p.nickname); }
    void OnDisconnected(net::DisconnectCause c) override {
        Line(std::string("disconnected ") + net::DisconnectCauseName(c));
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::string room, nickname = "player";
    int port = 5055, players = 2, bots = 0, matchTime = 20, grace = -1;
    double seconds = 120;
    bool create = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--port") {
            port = std::atoi(next().c_str());
        } else if (a == "--room") {
            room = next();
        } else if (a == "--nickname") {
            nickname = next();
        } else if (a == "--players") {
            players = std::atoi(next().c_str());
        } else if (a == "--bots") {
            bots = std::atoi(next().c_str());
        } else if (a == "--time") {
            matchTime = std::atoi(next().c_str());
        } else if (a == "--seconds") {
            seconds = std::atof(next().c_str());
        } else if (a == "--reconnect-grace") {
            grace = std::atoi(next().c_str());
        } else if (a == "--create") {
            create = true;
        } else {
            std::fprintf(stderr,
                         "usage: net_match_client --port N (--create [--players N] [--bots N] "
                         "[--time S] [--reconnect-grace S] | --room NAME) [--nickname N] "
                         "[--seconds S]\n");
            return 2;
        }
    }
    Debug::SetConsoleLevel(LogLevel::Warning);
    app::ParticipantOptions options;
    options.name = nickname;
    options.nickname = nickname;
    options.seed = std::hash<std::string>{}(nickname);
    auto world = app::MakeParticipant(options);
    if (!world) return 1;
    app::InstallAutopilot(*world, options.seed);
    Watcher watcher;
    GameNetworkManager* manager = nullptr;
    {
        World::Scope scope(*world);
        manager = GameNetworkManager::Singleton();
        manager->masterAddress = "127.0.0.1";
        manager->masterPort = port;
        Network::Client().AddCallbacks(&watcher);
        manager->ConnectToMaster();
    }
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now(), last = start;
    double endedAt = -1;
    bool asked = false, told = false, started = false, inMatch = false, silent = false;
    bool characterTold = false;
    // The room's creator stays a while after the end, so the others hear it end.
    const double linger = create ? 6.0 : 1.0;
    for (;;) {
        auto now = Clock::now();
        double t = std::chrono::duration<double>(now - start).count();
        if (t > seconds || (endedAt >= 0 && t > endedAt + linger)) break;
        world->Step(std::chrono::duration<float>(now - last).count());
        last = now;
        World::Scope scope(*world);
        RoomService& client = *Rooms();
        if (!asked && client.InLobby()) {
            asked = true;
            if (create) {
                auto* rule =
                    BaseNetworkGameInstance::FindGameRule<DeathMatchNetworkGameRule>("death_match");
                rule->botCount = bots;
                rule->matchTime = matchTime;
                rule->matchKill = 0;
                manager->maxConnections = static_cast<uint8_t>(players + bots);
                if (grace >= 0) manager->reconnectGrace = static_cast<uint16_t>(grace);
                manager->SetGameRule(rule);
                manager->CreateWaitingRoom();
            } else {
                manager->JoinRoom(room);
            }
        }
        if (create && client.InRoom() && !started) {
            if (!told) Line("room " + client.CurrentRoom()->name);
            told = true;
            if (client.CurrentRoom()->PlayerCount() >= players) {
                started = true;
                manager->StartGame();
            }
        }
        if (!inMatch && world->activeSceneName() == "arena" && !world->IsLoadingScene()) {
            inMatch = true;
            Line("started");
        }
        if (inMatch && world->activeSceneName() == "menu") {
            inMatch = false;
            Line("menu");
            if (endedAt < 0) endedAt = t;
        }
        if (std::exchange(watcher.rejoined, false)) characterTold = false;
        if (auto* mine = BaseNetworkGameCharacter::Local(); inMatch && mine && !characterTold) {
            characterTold = true;
            Line("character " + std::to_string(mine->viewId()));
        }
        if (client.ServerSilent() != silent) {
            silent = client.ServerSilent();
            Line(silent ? "silent" : "heard");
        }
        if (endedAt < 0 && inMatch && manager->IsMatchEnded()) {
            endedAt = t;
            Line("table " + TableText(manager->lastScores));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    {
        World::Scope scope(*world);
        Network::Client().RemoveCallbacks(&watcher);
    }
    return 0;
}
