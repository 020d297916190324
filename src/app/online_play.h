// Online play without screens: the steps a player takes in the lobby (connect, then quick play,
// create a room, join one by name, or matchmaking) taken by the program for headless runs, and
// followed until the match has brought the player back to the menu or something failed.
#pragma once

#include <string>
#include <vector>

#include "app/match_setup.h"
#include "platform/engine/world.h"
#include "platform/net/room_types.h"

namespace arena::app {

struct OnlineOptions {
    enum class Step { None, QuickPlay, CreateRoom, Join, MatchMaking };
    Step step = Step::None;
    std::string roomName;  // the room's title to create, or to find in the lobby and join
    std::string host = "127.0.0.1";
    int port = 5055;
    std::string region;           // empty: the self-hosted master at host:port; "best": the fastest
    QuickPlay play;               // the rule and its options of a room this player creates
    int maxPlayers = 0;           // 0: the manager's own
    int reconnectGrace = -1;      // seconds; -1: the manager's own
    double joinWaitSeconds = 10;  // how long --join looks for the room in the lobby
    double connectSeconds = 10;   // how long the server may take to let the player in
    bool waitingRoom = false;     // the room made waits for its host to start it
};

// "HOST:PORT" into host and port; false for anything else.
bool ParseAddress(const std::string& text, std::string& host, int& port);
// "NAME=HOST:PORT,..." into regions; false, with the bad entry in `error`, for anything else.
bool ParseRegions(const std::string& text, std::vector<net::RegionEndpoint>& regions,
                  std::string& error);

// In the menu: the command line's server (or region) becomes what the lobby connects to.
void StoreServer(World& world, const OnlineOptions& options);
// Opens the lobby and connects as its buttons do: to the region, the best region, or the stored
// server address.
void ConnectFromLobby(World& world, const OnlineOptions& options);

class OnlineSession {
public:
    enum class Status { Running, Finished, Failed };

    OnlineSession(World& world, OnlineOptions options);
    ~OnlineSession();
    OnlineSession(const OnlineSession&) = delete;
    OnlineSession& operator=(const OnlineSession&) = delete;

    // Starts connecting; Failed (with the reason) when the options cannot be acted on.
    Status Start();
    // After each frame: the next step once its time has come.
    Status Update();
    Status status() const { return status_; }
    const std::string& error() const { return error_; }
    bool played() const { return leftMenu_; }

private:
    void Fail(const std::string& message);
    void TakeStep();
    std::string Where() const;

    World& world_;
    OnlineOptions options_;
    Status status_ = Status::Running;
    std::string error_;
    bool stepTaken_ = false, joinRandomFailed_ = false, leftMenu_ = false;
    double lobbySince_ = -1, startedAt_ = -1;
    int connectionErrorId_ = 0, roomErrorId_ = 0;
};

}  // namespace arena::app
