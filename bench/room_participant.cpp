// One player of an online match for the room benchmark: the game's own participant (the world
// the game builds, on ENet) against a running arena-server, played by the autopilot at 60 frames
// a second of real time. With --create it makes a death match room without bots and prints
// "room NAME"; with --join NAME it joins that room. It prints "in match" once its character is in
// the arena, and plays until --seconds have passed since then.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/autopilot.h"
#include "app/match_setup.h"
#include "character/base_network_game_character.h"
#include "data/game_instance.h"
#include "network/game_network_manager.h"
#include "network/room_access.h"
#include "platform/engine/log.h"
#include "rules/death_match_network_game_rule.h"

using namespace arena;

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: room_participant --port N --nickname NAME (--create | --join ROOM) "
                 "[--players N] [--seconds S] [--seed N]\n");
    return 2;
}

}  // namespace

// Steps the world frame by frame and, between steps, asks for a room, prints the two lines the
// benchmark waits for and watches the clock. Exits with 2 for bad arguments, 1 when the setup
// fails or the match is not reached, and 0 after the asked playing time.
int main(int argc, char** argv) {
    int port = 0, players = 10, seed = 1;
    double seconds = 30;
    std::string nickname = "player", join;
    bool create = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // This option takes no value, so it is handled before the next argument is consumed as
        // one.
        if (a == "--create") {
            create = true;
            continue;
        }
        if (i + 1 >= argc) return Usage();
        std::string v = argv[++i];
        if (a == "--port") {
            port = std::atoi(v.c_str());
        } else if (a == "--nickname") {
            nickname = v;
        } else if (a == "--join") {
            join = v;
        } else if (a == "--players") {
            players = std::atoi(v.c_str());
        } else if (a == "--seconds") {
            seconds = std::atof(v.c_str());
        } else if (a == "--seed") {
            seed = std::atoi(v.c_str());
        } else {
            return Usage();
        }
    }
    // The comparison of create with join rejects both options together and neither of them:
    // --create alone compares true with false and passes. 255 is the most that maxConnections, a
    // uint8_t, can hold.
    if (port <= 0 || port > 65535 || create == !join.empty() || players < 1 || players > 255)
        return Usage();

    Debug::SetConsoleLevel(LogLevel::Error);
    app::ParticipantOptions options;
    options.name = nickname;
    options.nickname = nickname;
    options.seed = static_cast<uint64_t>(seed);
    auto world = app::MakeParticipant(options);
    if (!world) return 1;
    app::InstallAutopilot(*world, static_cast<uint64_t>(seed));
    GameNetworkManager* manager = nullptr;
    {
        World::Scope scope(*world);
        manager = GameNetworkManager::Singleton();
        if (!manager) return 1;
        manager->masterAddress = "127.0.0.1";
        manager->masterPort = port;
        manager->maxConnections = static_cast<uint8_t>(players);
        manager->ConnectToMaster();
    }

    using Clock = std::chrono::steady_clock;
    constexpr float kFrame = 1.0f / 60.0f;
    const auto start = Clock::now();
    auto next = start;
    bool asked = false, announced = false, inMatch = false;
    Clock::time_point matchStart;
    for (;;) {
        world->Step(kFrame);
        World::Scope scope(*world);
        // Holds in the first frame that finds the client in the lobby; asked stays true
        // afterwards, so the request is made only once. Rooms() is tested before use because it
        // may be null.
        if (!asked && Rooms() && Rooms()->InLobby()) {
            asked = true;
            if (create) {
                auto* rule =
                    BaseNetworkGameInstance::FindGameRule<DeathMatchNetworkGameRule>("death_match");
                if (!rule) return 1;
                // The rule is set up before SetGameRule and CreateRoom, so that the room is made
                // with these values.
                rule->botCount = 0;
                rule->matchTime = 3600;
                rule->matchKill = 0;
                manager->SetGameRule(rule);
                manager->CreateRoom();
            } else {
                manager->JoinRoom(join);
            }
        }
        if (create && !announced && InRoom()) {
            announced = true;
            std::printf("room %s\n", Rooms()->CurrentRoom()->name.c_str());
            // When stdout is a pipe it is buffered in blocks: without the flush the line would
            // stay here while the parent process waits for it.
            std::fflush(stdout);
        }
        // Needs both the arena scene and the local character. The playing time counts from here,
        // not from the start of the process.
        if (!inMatch && world->activeSceneName() == "arena" && BaseNetworkGameCharacter::Local()) {
            inMatch = true;
            matchStart = Clock::now();
            std::printf("in match\n");
            std::fflush(stdout);
        }
        const auto now = Clock::now();
        if (inMatch && now - matchStart >= std::chrono::duration<double>(seconds)) return 0;
        if (!inMatch && now - start >= std::chrono::seconds(60)) {
            std::fprintf(stderr, "room_participant %s: not in a match after a minute\n",
                         nickname.c_str());
            return 1;
        }
        // Each deadline is one frame after the previous deadline, not after now, so a late frame
        // is followed by shorter sleeps until the pace of 60 a second is made up. The world still
        // advances by the same kFrame each time.
        next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<float>(kFrame));
        std::this_thread::sleep_until(next);
    }
}
