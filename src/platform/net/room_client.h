// The engine-free client of the room service: connection (a master, a named region or the
// best region), offline mode, lobby and room list, rooms and their properties, players and the
// master client, and the raw object traffic (remote calls, creations, destroys, state updates,
// level loads) that the engine layer (network_client.h) turns into objects. Incoming messages
// wait in a queue that DispatchIncoming applies in order, unless the queue is paused.
#pragma once

// Gameplay reaches the room service through the engine layer (network_client.h, room_service.h).
#ifdef ARENA_GAMEPLAY_BAND
#error "gameplay code must not include the engine-free room client; use platform/net/room_service.h"
#endif

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/net/protocol.h"
#include "platform/net/room_types.h"
#include "platform/net/transport.h"

namespace arena::net {

class LocalHub;

enum class ClientState {
    Disconnected,
    PingingRegions,
    Connecting,  // transport and Hello under way
    ConnectedToMaster,
    Joining,  // create or join sent
    InRoom,
    Leaving,
    // The connection dropped in a room: the room is kept here while the client connects again
    // and takes its place back with the room's reconnect token, for up to the room's grace.
    Rejoining,
};
const char* ClientStateName(ClientState state);

struct ClientSettings {
    std::string appId = "arena";
    std::string nickname;
    std::string userId;  // empty: the server makes one up
    std::vector<RegionEndpoint> regions{{"local", "127.0.0.1", 5055}};
    std::shared_ptr<ClientTransport> transport;  // null: ENet
    double regionPingTimeout = 2.0;              // seconds
    double pingInterval = 1.0;
    // Nothing heard from the server for silenceWarning seconds: the connection is reported
    // silent at once (ServerSilent, a log line); for silenceTimeout seconds: it is given up as
    // timed out, which takes the client out of its room.
    double silenceWarning = 2.5;
    double silenceTimeout = 8.0;
    // A server that does not take the connection within this many seconds is given up as
    // unreachable (ConnectFailed), rather than after the transport's own patience.
    double connectTimeout = 10.0;
    // While rejoining, a failed connection attempt is retried after this many seconds, and one
    // that has not connected after three times as long is given up for a fresh one.
    double reconnectRetryInterval = 1.0;
    std::function<void(int level, const std::string&)> log;  // 0 info, 1 warning, 2 error
};

class RoomClient {
public:
    explicit RoomClient(ClientSettings settings = {});
    ~RoomClient();
    RoomClient(const RoomClient&) = delete;
    RoomClient& operator=(const RoomClient&) = delete;

    // ---- connection ----  (each returns false, with a warning logged, when refused)
    bool ConnectToMaster(const std::string& host, uint16_t port);
    bool ConnectToRegion(const std::string& region);
    bool ConnectToBestRegion();
    // After the connection to a room process ended in error (the room is lost, and with the
    // reconnect grace over): connects again to the master that sent this client there, for its
    // lobby. False, with nothing done, after any other end or once connected again.
    bool ReconnectToLobby();
    void Disconnect();
    // Offline: a local room without a server, the player its master. Leaving offline mode
    // disconnects.
    void SetOfflineMode(bool offline);
    bool OfflineMode() const { return offline_; }

    ClientState State() const { return state_; }
    bool IsConnected() const {
        return state_ != ClientState::Disconnected && state_ != ClientState::PingingRegions;
    }
    // Connected to the master or in a room, with no operation under way.
    bool IsConnectedAndReady() const;
    DisconnectCause LastDisconnectCause() const { return lastCause_; }
    // The server's reason when it refused or closed the connection.
    const std::string& LastDisconnectReason() const { return lastReason_; }
    const std::string& Region() const { return region_; }
    // Round-trip time in milliseconds from the last ping (0 before any).
    int Ping() const { return pingMs_; }
    // Seconds since the server was last heard from (0 while no connection is up).
    double SecondsSinceHeard() const { return heard_ ? std::max(0.0, now_ - lastHeard_) : 0; }
    // The server has been silent for at least silenceWarning seconds.
    bool ServerSilent() const { return silent_; }
    // Measured per region by ConnectToBestRegion (-1: no answer).
    const std::vector<std::pair<std::string, int>>& RegionPings() const { return regionPings_; }
    const AppStats& Stats() const { return stats_; }
    const ClientSettings& settings() const { return settings_; }
    uint64_t BytesReceived() const;
    uint64_t BytesSent() const;

    // ---- lobby ----
    bool JoinLobby();
    bool LeaveLobby();
    bool InLobby() const { return inLobby_; }
    const std::vector<RoomInfo>& RoomList() const { return roomList_; }

    // ---- rooms ----
    bool CreateRoom(const std::string& name, const RoomOptions& options);
    bool JoinRoom(const std::string& name);
    bool JoinRandomRoom(const Properties& expected = {}, uint8_t maxPlayers = 0);
    bool LeaveRoom();
    bool InRoom() const { return state_ == ClientState::InRoom && room_ != nullptr; }
    // Getting back into the room after the connection dropped (room_client.h, Rejoining).
    bool Rejoining() const { return state_ == ClientState::Rejoining; }
    // Seconds the room keeps a dropped player's place (0: none, or not in a room).
    uint16_t ReconnectGrace() const { return room_ ? rejoin_.grace : 0; }
    const NetworkRoom* CurrentRoom() const { return room_.get(); }
    const NetworkPlayer* LocalPlayer() const;
    const NetworkPlayer* FindPlayer(int32_t actor) const;
    const NetworkPlayer* MasterClient() const;
    bool IsMasterClient() const;
    int32_t LocalActor() const { return localActor_; }

    // The local copy changes at once; everyone (this client too) gets the change notice.
    bool SetRoomProperties(const Properties& properties);
    // Own properties; the master client may set anyone's.
    bool SetPlayerProperties(int32_t actor, const Properties& properties);
    void SetNickname(const std::string& nickname);
    const std::string& Nickname() const { return settings_.nickname; }
    void SetUserId(const std::string& userId) { settings_.userId = userId; }
    const std::string& UserId() const { return userId_; }
    // Master client only.
    bool SetMasterClient(int32_t actor);
    bool SetRoomOptions(const SetRoomOptions& options);

    // ---- objects ----
    // A fresh view id owned by the local actor (0 when not in a room or out of ids).
    int32_t AllocateViewId();
    bool SendRpc(int32_t viewId, const std::string& method, RpcTarget target, int32_t targetActor,
                 NetArray args);
    bool SendInstantiate(const Instantiate& message);
    bool SendDestroy(int32_t viewId);
    bool SendLoadLevel(const std::string& scene);
    bool SendSerialize(const Serialize& message);

    // ---- pumping ----
    // Reads the transport into the queue, runs region pings and keep-alive pings. `now` is the
    // caller's clock in seconds.
    void Service(double now);
    // Applies queued messages in order until the queue is empty or paused.
    void DispatchIncoming();
    void Flush();
    // What to wait on between calls (ClientConnection::WaitHandle; -1 without a connection).
    // It changes whenever the client connects elsewhere (a route to a room process).
    int WaitHandle() const { return connection_ ? connection_->WaitHandle() : -1; }
    void SetMessageQueueRunning(bool running) { queueRunning_ = running; }
    bool IsMessageQueueRunning() const { return queueRunning_; }
    size_t QueuedMessages() const { return inbox_.size(); }

    void AddCallbacks(RoomCallbacks* callbacks);
    void RemoveCallbacks(RoomCallbacks* callbacks);
    void SetObjectHandler(RoomObjectHandler* handler) { objects_ = handler; }

private:
    struct Incoming {
        enum class Kind { Message, Disconnected } kind = Kind::Message;
        Message message;
        DisconnectCause cause = DisconnectCause::None;
    };
    struct RegionProbe {
        RegionEndpoint endpoint;
        std::unique_ptr<ClientConnection> connection;
        double sentAt = -1;
        int rttMs = -1;
        bool done = false;
    };

    // A fresh connection; `toMaster`: it is to the lobby's master (a return to a room process
    // keeps where the master and the room are).
    bool StartConnection(const std::string& host, uint16_t port, bool toMaster = true);
    // Routes to room processes (room_client_route.cpp): the master answers a create or join
    // with where the room lives; the client moves its one connection there, presents the
    // ticket, and comes back to the master when it leaves the room or the entry fails.
    enum class Hop { None, ToRoom, ToMaster };
    void FollowRoute(const RoomRoute& route);
    void HopTo(const std::string& host, uint16_t port, Hop hop);
    // True when the message or event was part of a hop and has been dealt with.
    bool HopConnected();
    bool HopWelcome();
    bool HopFailed(const OperationFailed& failed);
    bool HopLeftRoom();
    bool HopLost();
    void NotifyFailure(const OperationFailed& failed);
    bool Send(const Message& message, Channel channel = Channel::Reliable);
    bool Refuse(const char* operation, const char* why);
    void PollConnection();
    void WatchSilence();
    void ServiceProbes(double now);
    void FinishProbes();
    void Apply(Incoming& incoming);
    void ApplyMessage(Message& message);
    void EndConnection(DisconnectCause cause);
    // The room as an entry (first or again) describes it.
    std::unique_ptr<NetworkRoom> RoomFromJoined(const JoinedRoom& joined) const;
    // Reconnect (reconnect.cpp).
    bool StartRejoin();
    void ServiceRejoin();
    void GiveUpRejoin(const std::string& why);
    // The next attempt to get back in, `after` seconds from now, at the room's server or, in
    // turn, at the region's master.
    void RetryRejoin(double after);
    // Closes the connection of the current attempt, unheard by the game.
    void EndRejoinAttempt();
    // The master's answer that the room still lives, and where.
    void RejoinWhereTheMasterSays(const RoomRoute& route);
    void ApplyRejoined(const JoinedRoom& joined, int32_t previousMaster);
    void SendLeaveBeforeClosing();
    void CloseRoom();
    NetworkPlayer* MutablePlayer(int32_t actor);
    void RefreshMasterFlags();
    template <class F>
    void Notify(F&& f) {
        auto list = callbacks_;
        for (RoomCallbacks* c : list) {
            // A callback may remove others (or itself) while the list runs.
            if (std::find(callbacks_.begin(), callbacks_.end(), c) != callbacks_.end()) f(*c);
        }
    }
    void Log(int level, const std::string& line) const;
    void DispatchIfOffline();
    // An offline remote call delivered straight to this client; nullopt when it must go
    // through the offline room instead.
    std::optional<bool> SendRpcToSelf(int32_t viewId, const std::string& method, RpcTarget target,
                                      int32_t targetActor, NetArray& args);

    ClientSettings settings_;
    std::shared_ptr<ClientTransport> transport_;
    std::unique_ptr<ClientConnection> connection_;
    std::unique_ptr<LocalHub> offlineHub_;
    bool offline_ = false;
    ClientState state_ = ClientState::Disconnected;
    bool inLobby_ = false;
    bool disconnectRequested_ = false;
    DisconnectCause lastCause_ = DisconnectCause::None;
    DisconnectCause pendingCause_ = DisconnectCause::None;
    std::string lastReason_;
    std::string region_;
    std::string userId_;
    std::vector<RoomInfo> roomList_;
    AppStats stats_;
    std::unique_ptr<NetworkRoom> room_;
    // The room's numbers for method names (MethodNames), 1 up: calls in and out carry them.
    std::vector<std::string> methods_;
    std::unordered_map<std::string, uint16_t> methodNumbers_;
    int32_t localActor_ = 0;
    int32_t nextViewId_ = 0;

    // What takes this client back into its room after a drop: where the room is, who it is
    // there and the room's secret for it (never logged), and until when to try.
    struct Rejoin {
        std::string host, roomName;
        uint16_t port = 0;
        int32_t actor = 0;
        uint16_t grace = 0;
        std::vector<uint8_t> token;
        double deadline = 0, nextAttempt = 0;
        bool asked = false;  // RejoinRoom sent on the current connection
        // The current attempt asks the region's master whether the room still lives (a room
        // in a room process: attempts there and at the master take turns).
        bool atMaster = false;
    };
    Rejoin rejoin_;
    std::string host_;
    uint16_t port_ = 0;

    std::vector<RegionProbe> probes_;
    // When the region pings and the current connection attempt started, on the caller's clock:
    // empty until the next Service, since the clock may have moved on after the last one.
    std::optional<double> probeStart_, connectStart_;
    double ConnectingFor() const { return connectStart_ ? now_ - *connectStart_ : 0; }
    std::vector<std::pair<std::string, int>> regionPings_;

    double now_ = 0;
    double lastPingSent_ = -1e9;
    int pingMs_ = 0;
    bool heard_ = false;  // the transport is up and its silence is watched
    bool silent_ = false;
    double lastHeard_ = 0;

    std::deque<Incoming> inbox_;
    bool queueRunning_ = true;
    bool dispatching_ = false;
    std::vector<uint8_t> encodeScratch_;  // offline remote calls are checked against the codec
    std::vector<RoomCallbacks*> callbacks_;
    RoomObjectHandler* objects_ = nullptr;
    uint64_t closedBytesReceived_ = 0, closedBytesSent_ = 0;

    Hop hop_ = Hop::None;
    std::string masterHost_;  // where the lobby is: the master the client connected to
    uint16_t masterPort_ = 0;
    std::string roomAddress_;  // the room process the client is in ("": the master's own room)
    RoomRoute route_;
    bool routeFromLobby_ = false;
    std::optional<OperationFailed> hopFailure_;  // told once the client is back on the master
    bool hopLeftRoom_ = false;
    bool lobbyElsewhere_ = false;  // the last connection was a room process's and ended in error
};

}  // namespace arena::net
