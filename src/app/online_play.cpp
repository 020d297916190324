/*
 * Turns server and region text into connection settings, then drives an online match from
 * connecting to its end without screen input. OnlineSession::Start registers error listeners and
 * begins connecting; Update, called after each frame, waits for the lobby, has TakeStep perform
 * the chosen step, then watches the active scene to see the match begin and end. Errors from the
 * listeners, the time limits and the steps meet in Fail, which settles the status once. Start has
 * to come before Update.
 */
#include "app/online_play.h"

#include <charconv>

#include "network/game_network_manager.h"
#include "network/room_access.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/net/network_client.h"
#include "platform/net/route.h"

namespace arena::app {

// The port is parsed into 16 bits and widened afterwards, so port keeps its old value when the
// text is rejected.
bool ParseAddress(const std::string& text, std::string& host, int& port) {
    uint16_t value = 0;
    if (!net::ParseHostPort(text, host, value)) return false;
    port = value;
    return true;
}

// Cuts the text at commas and each entry at its first '='. For "eu=hostA:5055,us=hostB:5056" the
// first comma is at 13, so entry one is "eu=hostA:5055" and start moves to 14; the second entry
// runs to the end at 27, start becomes 28 and the loop stops.
bool ParseRegions(const std::string& text, std::vector<net::RegionEndpoint>& regions,
                  std::string& error) {
    regions.clear();
    size_t start = 0;
    // The bound includes text.size() so that an empty last entry is still looked at:
    // "eu=hostA:5055," leaves start at 14, equal to the size, and the empty entry is refused.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        const std::string entry = text.substr(start, comma - start);
        const size_t equals = entry.find('=');
        net::RegionEndpoint region;
        int port = 0;
        // The '=' checks come first, so the address is parsed only when there is a name before it.
        // Regions accepted earlier stay in the vector on failure, so the return value has to be
        // checked before using them.
        if (equals == std::string::npos || equals == 0 ||
            !ParseAddress(entry.substr(equals + 1), region.host, port)) {
            error = entry;
            return false;
        }
        region.name = entry.substr(0, equals);
        region.port = static_cast<uint16_t>(port);
        regions.push_back(region);
        start = comma + 1;
    }
    return !regions.empty();
}

void StoreServer(World& world, const OnlineOptions& options) {
    World::Scope scope(world);
    GameNetworkManager* manager = GameNetworkManager::Singleton();
    if (!manager) return;
    manager->masterAddress = options.host;
    manager->masterPort = options.port;
    // "best" asks for a choice by ping and is not a region's name, so it is not stored; the
    // manager then keeps the region it had.
    if (!options.region.empty() && options.region != "best") manager->region = options.region;
}

void ConnectFromLobby(World& world, const OnlineOptions& options) {
    // The connect calls below take no arguments, so the address and region must be in the manager
    // before them.
    StoreServer(world, options);
    OpenMenuScreen(world, "lobby");
    World::Scope scope(world);
    GameNetworkManager* manager = GameNetworkManager::Singleton();
    if (!manager) return;
    if (options.region == "best")
        manager->ConnectToBestCloudServer();
    else if (!options.region.empty())
        manager->ConnectToRegion();
    else
        manager->ConnectToMaster();
}

OnlineSession::OnlineSession(World& world, OnlineOptions options)
    : world_(world), options_(std::move(options)) {}

OnlineSession::~OnlineSession() {
    World::Scope scope(world_);
    auto& events = SimpleRoomNetworkManager::events();
    // The listeners capture this session, so they must be gone before it is. An id of 0 means that
    // Start returned before adding one.
    if (connectionErrorId_) events.onConnectionError.RemoveListener(connectionErrorId_);
    if (roomErrorId_) events.onRoomConnectError.RemoveListener(roomErrorId_);
}

// Tests the region in the same order as Start, so that messages name the target that was really
// tried.
std::string OnlineSession::Where() const {
    if (options_.region == "best") return "the best region";
    if (!options_.region.empty()) return "region \"" + options_.region + "\"";
    return "the server at " + options_.host + ":" + std::to_string(options_.port);
}

void OnlineSession::Fail(const std::string& message) {
    // The first outcome stands: a disconnect event that follows an earlier failure, or a finished
    // match, cannot replace the status or the reason.
    if (status_ != Status::Running) return;
    status_ = Status::Failed;
    error_ = message;
}

OnlineSession::Status OnlineSession::Start() {
    World::Scope scope(world_);
    GameNetworkManager* manager = GameNetworkManager::Singleton();
    if (!manager) {
        Fail("the menu scene has no GameNetworkManager");
        return status_;
    }
    auto& events = SimpleRoomNetworkManager::events();
    // Both listeners are added before any connect call, so an error raised during connecting is
    // already heard.
    connectionErrorId_ = events.onConnectionError.AddListener([this](net::DisconnectCause cause) {
        Fail((stepTaken_ ? "lost the connection to " : "cannot reach ") + Where() + " (" +
             net::DisconnectCauseName(cause) + ")");
    });
    roomErrorId_ =
        events.onRoomConnectError.AddListener([this](int16_t code, const std::string& message) {
            // Quick play makes a room of its own when no room is open.
            if (options_.step == OnlineOptions::Step::QuickPlay && !joinRandomFailed_) {
                // Set before CreateRoom so that an error from the creation goes to Fail below
                // instead of starting another attempt. With no open room, the first error leads to
                // a new room and a second one ends the session.
                joinRandomFailed_ = true;
                World::Scope inner(world_);
                if (!PrepareRoom(world_, options_.play)) {
                    Fail("cannot make a room for quick play");
                    return;
                }
                GameNetworkManager::Singleton()->CreateRoom();
                return;
            }
            Fail("the room service refused (" + std::to_string(code) + "): " + message);
        });
    if (options_.maxPlayers > 0)
        manager->maxConnections = static_cast<uint8_t>(options_.maxPlayers);
    // Zero is a usable grace period, so negative values are what keep the manager's own; for
    // maxPlayers above, zero does.
    if (options_.reconnectGrace >= 0)
        manager->reconnectGrace = static_cast<uint16_t>(options_.reconnectGrace);
    manager->masterAddress = options_.host;
    manager->masterPort = options_.port;
    if (options_.region == "best") {
        manager->ConnectToBestCloudServer();
    } else if (!options_.region.empty()) {
        manager->region = options_.region;
        manager->ConnectToRegion();
    } else {
        manager->ConnectToMaster();
    }
    // A refused connect (an unknown region) leaves the client where it was; the best region is
    // found by pinging first.
    RoomService* rooms = Rooms();
    if (!rooms || (!rooms->IsConnected() && options_.region != "best"))
        Fail("cannot connect to " + Where());
    return status_;
}

// Runs in the lobby, from Update, until stepTaken_ is set. Join may need many calls while the room
// list fills; the other steps act on the first call. A failed PrepareRoom leaves stepTaken_ unset,
// but the Failed status stops further updates.
void OnlineSession::TakeStep() {
    GameNetworkManager* manager = GameNetworkManager::Singleton();
    RoomService* rooms = Rooms();
    const double now = Time::unscaledTime();
    // The wait for a room is counted from the first call in the lobby, so time spent connecting
    // does not shorten it.
    if (lobbySince_ < 0) lobbySince_ = now;
    switch (options_.step) {
        case OnlineOptions::Step::None:
            stepTaken_ = true;
            return;
        case OnlineOptions::Step::QuickPlay:
            manager->JoinRandomRoom();
            break;
        case OnlineOptions::Step::CreateRoom:
            if (!PrepareRoom(world_, options_.play)) {
                Fail("cannot make the room");
                return;
            }
            manager->SetRoomName(options_.roomName);
            if (options_.waitingRoom)
                manager->CreateWaitingRoom();
            else
                manager->CreateRoom();
            break;
        case OnlineOptions::Step::MatchMaking:
            if (!PrepareRoom(world_, options_.play)) {
                Fail("cannot start matchmaking");
                return;
            }
            manager->StartMatchMaking();
            break;
        case OnlineOptions::Step::Join: {
            // The room is looked for by the title its creator gave it, or by the service's name.
            for (const net::RoomInfo& room : rooms->RoomList()) {
                auto title =
                    room.customProperties.find(SimpleRoomNetworkManager::CUSTOM_ROOM_ROOM_NAME);
                const std::string* text = title == room.customProperties.end()
                                              ? nullptr
                                              : title->second.Get<std::string>();
                // Joining uses the service's name even when the title matched. If several rooms
                // share a title, the first in the list is taken.
                if (room.name == options_.roomName || (text && *text == options_.roomName)) {
                    manager->JoinRoom(room.name);
                    stepTaken_ = true;
                    return;
                }
            }
            // Checked after the search, so a room that appears on the last frame is still joined.
            // With a limit of 10, a lobby wait of 10.1 seconds without a match fails.
            if (now - lobbySince_ > options_.joinWaitSeconds)
                Fail("no room named \"" + options_.roomName + "\" on " + Where());
            return;
        }
    }
    stepTaken_ = true;
}

OnlineSession::Status OnlineSession::Update() {
    if (status_ != Status::Running) return status_;
    World::Scope scope(world_);
    RoomService* rooms = Rooms();
    // The connect limit runs from the first Update, not from Start; a negative value marks it as
    // unset.
    if (startedAt_ < 0) startedAt_ = Time::unscaledTime();
    // A server that does not answer is given up after a bound, not after the transport's own
    // much longer patience.
    if (!stepTaken_ && rooms && !rooms->InLobby() && !rooms->InRoom() &&
        Time::unscaledTime() - startedAt_ > options_.connectSeconds) {
        Fail("cannot reach " + Where() + " (no answer within " +
             std::to_string(static_cast<int>(options_.connectSeconds)) + " s)");
        // Disconnecting comes after Fail, so any connection error it raises cannot overwrite the
        // timeout message.
        rooms->Disconnect();
        return status_;
    }
    if (!stepTaken_ && rooms && rooms->InLobby() && !rooms->InRoom()) TakeStep();
    const bool inMenu = world_.activeSceneName() == "menu";
    // The session starts in the menu, so being there proves nothing until another scene has been
    // active and loaded. leftMenu_ records that, and played() reports it.
    if (!leftMenu_ && !inMenu && !world_.IsLoadingScene()) {
        leftMenu_ = true;
        Debug::Log("arena: the match is on (scene \"" + world_.activeSceneName() + "\", room \"" +
                   (rooms && rooms->CurrentRoom() ? rooms->CurrentRoom()->name : "") + "\")");
    }
    // The end countdown (or a lost connection) brings the player back to the menu.
    if (leftMenu_ && inMenu && status_ == Status::Running) status_ = Status::Finished;
    return status_;
}

}  // namespace arena::app
