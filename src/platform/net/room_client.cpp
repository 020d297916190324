/*
 * Runs a client's link to a room server as a state machine held in state_. PollConnection turns
 * transport events into entries in inbox_, and DispatchIncoming later applies them in order to
 * room_, state_ and the registered callbacks, so receiving and reacting are separate steps.
 * Service has to be called regularly with the current time, because pings, probes and timeouts are
 * all judged there. Operations check the state, send a message and mostly wait for the answer to
 * arrive through the same queue. In offline mode the same messages go to a LocalHub in this
 * process, and the answers are normally applied before the operation returns.
 */
#include "platform/net/room_client.h"

#include <algorithm>
#include <cstdio>

#include "platform/net/enet_transport.h"
#include "platform/net/local_hub.h"
#include "platform/net/route.h"

namespace arena::net {

// The switch has no default, so a compiler can warn when a new cause is added without a name. The
// final return covers values outside the enum. The strings are literals, so callers may keep the
// pointer.
const char* DisconnectCauseName(DisconnectCause cause) {
    switch (cause) {
        case DisconnectCause::None:
            return "None";
        case DisconnectCause::DisconnectByClient:
            return "DisconnectByClient";
        case DisconnectCause::ConnectFailed:
            return "ConnectFailed";
        case DisconnectCause::Timeout:
            return "Timeout";
        case DisconnectCause::InvalidAppId:
            return "InvalidAppId";
        case DisconnectCause::ProtocolMismatch:
            return "ProtocolMismatch";
        case DisconnectCause::ServerFull:
            return "ServerFull";
        case DisconnectCause::ClosedByServer:
            return "ClosedByServer";
    }
    return "Unknown";
}

const char* ClientStateName(ClientState state) {
    switch (state) {
        case ClientState::Disconnected:
            return "Disconnected";
        case ClientState::PingingRegions:
            return "PingingRegions";
        case ClientState::Connecting:
            return "Connecting";
        case ClientState::ConnectedToMaster:
            return "ConnectedToMaster";
        case ClientState::Joining:
            return "Joining";
        case ClientState::InRoom:
            return "InRoom";
        case ClientState::Leaving:
            return "Leaving";
        case ClientState::Rejoining:
            return "Rejoining";
    }
    return "Unknown";
}

namespace {

// Goes through 64 bits because converting a double that does not fit straight to uint32_t is
// undefined. The result then wraps about every 49.7 days: 4294968 s gives 4294968000 ms, which
// becomes 704. Use it only for differences taken in unsigned arithmetic.
uint32_t Millis(double seconds) {
    return static_cast<uint32_t>(static_cast<uint64_t>(seconds * 1000.0));
}

std::string Seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", s);
    return text;
}

// Takes the raw number because it serves both the code in a Refused message and the code a
// transport attaches to a disconnect. A code without a case of its own becomes ClosedByServer.
DisconnectCause CauseOf(uint32_t code) {
    switch (static_cast<RefuseCode>(code)) {
        case RefuseCode::InvalidAppId:
            return DisconnectCause::InvalidAppId;
        case RefuseCode::ProtocolMismatch:
            return DisconnectCause::ProtocolMismatch;
        case RefuseCode::ServerFull:
            return DisconnectCause::ServerFull;
        default:
            return DisconnectCause::ClosedByServer;
    }
}

}  // namespace

RoomClient::RoomClient(ClientSettings settings) : settings_(std::move(settings)) {}

// The close is not polled here, so no Disconnected entry is queued or dispatched for it and
// OnDisconnected is not called for this close.
RoomClient::~RoomClient() {
    SendLeaveBeforeClosing();
    if (connection_) connection_->Disconnect();
}

std::unique_ptr<NetworkRoom> RoomClient::RoomFromJoined(const JoinedRoom& joined) const {
    auto room = std::make_unique<NetworkRoom>();
    room->name = joined.roomName;
    // An empty address means the answer names no other place, so the address the client is already
    // using is kept. That one is empty too while the client talks to the master.
    room->address = joined.address.empty() ? roomAddress_ : joined.address;
    room->maxPlayers = joined.maxPlayers;
    room->isOpen = joined.isOpen;
    room->isVisible = joined.isVisible;
    room->lobbyKeys = joined.lobbyKeys;
    room->customProperties = joined.properties;
    room->masterActor = joined.masterActor;
    // The master and local flags start as false here; RefreshMasterFlags sets them once room_ and
    // localActor_ are both in place.
    for (auto& p : joined.players)
        room->players.push_back(
            NetworkPlayer{p.actor, p.nickname, p.userId, p.properties, false, false, p.inactive});
    // Players stay sorted by actor number for the life of the room. PlayerJoined relies on this
    // when it looks for the insertion point with a binary search.
    std::sort(room->players.begin(), room->players.end(),
              [](const NetworkPlayer& a, const NetworkPlayer& b) {
                  return a.actorNumber < b.actorNumber;
              });
    return room;
}

// Without a log callback, level 0 lines are dropped and higher levels go to stderr.
void RoomClient::Log(int level, const std::string& line) const {
    if (settings_.log) {
        settings_.log(level, line);
    } else if (level > 0) {
        std::fprintf(stderr, "[net] %s\n", line.c_str());
    }
}

// The result is always false, so an operation can log and fail in one return statement.
bool RoomClient::Refuse(const char* operation, const char* why) {
    // While the link is down, what is refused is what the lost link would have lost.
    if (state_ == ClientState::Rejoining) return false;
    Log(1,
        std::string(operation) + " refused: " + why + " (state " + ClientStateName(state_) + ")");
    return false;
}

// The pointer is stored as it is, so the object must stay alive until RemoveCallbacks. Adding the
// same pointer twice has no effect, which keeps a listener from hearing an event twice.
void RoomClient::AddCallbacks(RoomCallbacks* callbacks) {
    if (std::find(callbacks_.begin(), callbacks_.end(), callbacks) == callbacks_.end())
        callbacks_.push_back(callbacks);
}

void RoomClient::RemoveCallbacks(RoomCallbacks* callbacks) {
    std::erase(callbacks_, callbacks);
}

// Totals span reconnects: PollConnection adds a connection's counts to the closed totals just
// before releasing it, and the live connection is added here. Traffic of the region probes is not
// included.
uint64_t RoomClient::BytesReceived() const {
    return closedBytesReceived_ + (connection_ ? connection_->BytesReceived() : 0);
}
uint64_t RoomClient::BytesSent() const {
    return closedBytesSent_ + (connection_ ? connection_->BytesSent() : 0);
}

// False in the states between request and answer, such as Joining and Leaving, and also while
// Rejoining. Service sends its regular pings only while this holds.
bool RoomClient::IsConnectedAndReady() const {
    return state_ == ClientState::ConnectedToMaster || state_ == ClientState::InRoom;
}

// ---- connection ----

bool RoomClient::StartConnection(const std::string& host, uint16_t port, bool toMaster) {
    // An existing transport is reused, which is how offline mode gets its hub and how the
    // transport used for probing serves the real connection. Callers that want a fresh one reset
    // transport_ first.
    if (!transport_)
        transport_ = settings_.transport ? settings_.transport : MakeEnetClientTransport();
    // Everything noted about the previous link is cleared before connecting. A cause left over
    // from it would otherwise be reported as the reason this link ended.
    disconnectRequested_ = false;
    pendingCause_ = DisconnectCause::None;
    lastReason_.clear();
    lobbyElsewhere_ = false;
    state_ = ClientState::Connecting;
    // The clock starts at the next Service call, not here, so time that passes before the client
    // is serviced does not count against the connect timeout.
    connectStart_.reset();
    host_ = host;
    port_ = port;
    // Only a connection to the master replaces the remembered master address. When the client goes
    // on to a room process the master's address is kept, and ReconnectToLobby can use it later.
    if (toMaster) {
        masterHost_ = host;
        masterPort_ = port;
        roomAddress_.clear();
    }
    hop_ = Hop::None;
    connection_ = transport_->Connect(host, port);
    // True means the attempt has started. Success or failure comes later as an event through the
    // inbox.
    return true;
}

bool RoomClient::ConnectToMaster(const std::string& host, uint16_t port) {
    if (offline_) return Refuse("ConnectToMaster", "offline mode is on");
    // Both conditions matter. PollConnection releases connection_ as soon as the link ends, but
    // state_ changes only when the queued Disconnected entry is applied. After an online
    // disconnect, dispatch that entry before connecting again.
    if (state_ != ClientState::Disconnected || connection_)
        return Refuse("ConnectToMaster", "already connected");
    transport_.reset();
    return StartConnection(host, port);
}

// Works only after Apply has set lobbyElsewhere_, when a link to a room process ended with an
// error. StartConnection clears the flag again, so one loss allows one call. Unlike the other
// connect methods, it returns false without logging.
bool RoomClient::ReconnectToLobby() {
    if (!lobbyElsewhere_ || offline_ || state_ != ClientState::Disconnected || connection_)
        return false;
    Log(0, "connecting to the lobby at " + masterHost_ + ":" + std::to_string(masterPort_));
    transport_.reset();
    return StartConnection(masterHost_, masterPort_);
}

bool RoomClient::ConnectToRegion(const std::string& region) {
    for (const auto& r : settings_.regions) {
        if (r.name == region) return ConnectToMaster(r.host, r.port);
    }
    Log(1, "ConnectToRegion refused: no region named \"" + region + "\"");
    return false;
}

bool RoomClient::ConnectToBestRegion() {
    if (offline_) return Refuse("ConnectToBestRegion", "offline mode is on");
    if (state_ != ClientState::Disconnected || connection_)
        return Refuse("ConnectToBestRegion", "already connected");
    if (settings_.regions.empty()) return Refuse("ConnectToBestRegion", "no regions configured");
    // With a single region there is nothing to compare, so probing is skipped and regionPings_ is
    // not refreshed.
    if (settings_.regions.size() == 1) return ConnectToRegion(settings_.regions.front().name);
    transport_ = settings_.transport ? settings_.transport : MakeEnetClientTransport();
    probes_.clear();
    regionPings_.clear();
    for (const auto& r : settings_.regions) {
        RegionProbe probe;
        probe.endpoint = r;
        probe.connection = transport_->Connect(r.host, r.port);
        probes_.push_back(std::move(probe));
    }
    // Service fills this in on its next call, before it runs ServiceProbes. The timeout therefore
    // starts with the first servicing, and the dereference in ServiceProbes relies on that order.
    probeStart_.reset();
    state_ = ClientState::PingingRegions;
    return true;
}

// Opens one connection per region, sends a single ping over each and waits until every probe has
// answered, failed or run out of time. One slow region can therefore delay the choice up to
// regionPingTimeout, but not beyond it.
void RoomClient::ServiceProbes(double now) {
    if (state_ != ClientState::PingingRegions) return;
    bool timedOut = now - *probeStart_ > settings_.regionPingTimeout;
    for (auto& probe : probes_) {
        if (probe.done) continue;
        TransportEvent ev;
        while (!probe.done && probe.connection->Poll(ev)) {
            if (ev.kind == TransportEvent::Kind::Connected) {
                // Timing starts when the link is up, so connection setup is not part of the
                // measured round trip.
                probe.sentAt = now;
                auto bytes = Encode(net::Ping{Millis(now)});
                probe.connection->Send(bytes, Channel::Reliable);
                probe.connection->Flush();
            } else if (ev.kind == TransportEvent::Kind::Received) {
                auto decoded = Decode(ev.data);
                if (decoded.message && std::holds_alternative<Pong>(*decoded.message)) {
                    // Rounds to the nearest millisecond: a ping sent at 10.0000 and answered at
                    // 10.0326 gives 32.6 + 0.5, cut to 33. Both times are Service times, so the
                    // result is no finer than the interval between calls.
                    probe.rttMs =
                        static_cast<int>(std::max(0.0, (now - probe.sentAt) * 1000.0) + 0.5);
                    probe.done = true;
                }
            } else {
                // A probe whose link fails counts as done without a round trip being stored.
                // FinishProbes accepts only values of zero or more.
                probe.done = true;
            }
        }
        if (timedOut) probe.done = true;
    }
    if (std::all_of(probes_.begin(), probes_.end(), [](const RegionProbe& p) { return p.done; }))
        FinishProbes();
}

void RoomClient::FinishProbes() {
    const RegionProbe* best = nullptr;
    for (auto& probe : probes_) {
        regionPings_.emplace_back(probe.endpoint.name, probe.rttMs);
        // The comparison is strict, so on a tie the region listed first wins: with 40, 25 and 25
        // ms the second region is chosen.
        if (probe.rttMs >= 0 && (!best || probe.rttMs < best->rttMs)) best = &probe;
        probe.connection->Disconnect();
    }
    // The endpoint is copied because best points into probes_, which the next line empties.
    RegionEndpoint target = best ? best->endpoint : RegionEndpoint{};
    probes_.clear();
    state_ = ClientState::Disconnected;
    if (!best) {
        Log(1, "no region answered a ping");
        // The failure is queued like a lost connection, so the application hears of it as
        // OnDisconnected from DispatchIncoming and not from inside Service.
        Incoming in;
        in.kind = Incoming::Kind::Disconnected;
        in.cause = DisconnectCause::ConnectFailed;
        inbox_.push_back(std::move(in));
        return;
    }
    StartConnection(target.host, target.port);
}

// Each path reports the end by way of inbox_, so online OnDisconnected arrives with a later
// DispatchIncoming. When there is neither a connection nor an attempt in progress, nothing happens
// and nothing is reported.
void RoomClient::Disconnect() {
    if (state_ == ClientState::PingingRegions) {
        for (auto& probe : probes_)
            probe.connection->Disconnect();
        probes_.clear();
        state_ = ClientState::Disconnected;
        Incoming in;
        in.kind = Incoming::Kind::Disconnected;
        in.cause = DisconnectCause::DisconnectByClient;
        inbox_.push_back(std::move(in));
        return;
    }
    if (state_ == ClientState::Rejoining && !connection_) {
        // Between two attempts to get back in: nothing to close but the kept room.
        Incoming in;
        in.kind = Incoming::Kind::Disconnected;
        in.cause = DisconnectCause::DisconnectByClient;
        inbox_.push_back(std::move(in));
        state_ = ClientState::Disconnected;
        return;
    }
    if (!connection_) return;
    SendLeaveBeforeClosing();
    // Set before closing, because PollConnection reads it when the disconnect event comes back and
    // gives it precedence over other causes. If the event is not ready at once, a later Service
    // picks it up.
    disconnectRequested_ = true;
    connection_->Disconnect();
    PollConnection();
    DispatchIfOffline();
}

void RoomClient::SetOfflineMode(bool offline) {
    // Switching off goes through Disconnect, and offline_ stays true until Apply handles the
    // queued Disconnected entry. With the queue stopped, the client therefore remains in offline
    // mode after this call.
    if (offline == offline_) return;
    if (offline) {
        if (connection_ || state_ != ClientState::Disconnected) {
            Refuse("SetOfflineMode", "connected: disconnect first");
            return;
        }
        ServerConfig config;
        config.appId = settings_.appId;
        config.region = "offline";
        // The only peer of an offline room is this client: nothing to protect the server from,
        // and a match with many bots sends far more than a remote player may.
        config.messagesPerSecond = config.messageBurst = 1e12;
        config.bytesPerSecond = config.byteBurst = 1e12;
        config.log = [this](ServerLogLevel level, const std::string& line) {
            if (level >= ServerLogLevel::Warning) Log(1, "offline room: " + line);
        };
        offlineHub_ = std::make_unique<LocalHub>(config, "offline", 1);
        // The flag and the transport must be set before StartConnection. It would otherwise create
        // a network transport, and PollConnection would treat the hub as a remote link with
        // silence limits.
        offline_ = true;
        transport_ = offlineHub_->Transport();
        StartConnection("offline", 1);
        DispatchIfOffline();
    } else {
        Disconnect();
    }
}

void RoomClient::DispatchIfOffline() {
    // An operation called from a callback finds dispatching_ set and returns here. Its answer is
    // then applied by the DispatchIncoming loop already running, after the current message,
    // instead of nesting inside it.
    if (!offline_ || dispatching_) return;
    // Offline answers come back synchronously: apply them before the caller goes on, so that
    // "connected", "joined" and local remote calls happen at once.
    for (int round = 0; round < 64 && offline_; ++round) {
        PollConnection();
        if (inbox_.empty() || !queueRunning_) break;
        DispatchIncoming();
    }
}

// Drains the transport without touching the room: messages and the end of the link are queued for
// Apply. Pongs are handled on the spot, so the measured ping stays right even while the queue is
// stopped.
void RoomClient::PollConnection() {
    if (!connection_) return;
    TransportEvent ev;
    // connection_ is tested on every pass because the Disconnected case below releases it.
    while (connection_ && connection_->Poll(ev)) {
        switch (ev.kind) {
            case TransportEvent::Kind::Connected:
                // Silence and connect timeouts apply to real links only, so an offline connection
                // never counts as heard and WatchSilence leaves it alone.
                heard_ = !offline_;
                silent_ = false;
                lastHeard_ = now_;
                // When HopConnected takes the event, no Hello is sent from here.
                if (HopConnected()) break;
                Send(
                    Hello{kProtocolVersion, settings_.appId, settings_.nickname, settings_.userId});
                connection_->Flush();
                break;
            case TransportEvent::Kind::Received: {
                if (silent_) {
                    Log(1, "the server is heard again after " + Seconds(now_ - lastHeard_));
                    silent_ = false;
                }
                lastHeard_ = now_;
                auto decoded = Decode(ev.data);
                if (!decoded.message) {
                    Log(2, "malformed message from the server: " + decoded.error);
                    // The cause is noted before closing. The disconnect event that follows would
                    // otherwise be described by the transport's own reason, which knows nothing of
                    // the unreadable message.
                    pendingCause_ = DisconnectCause::ClosedByServer;
                    connection_->Disconnect();
                    break;
                }
                if (auto* pong = std::get_if<Pong>(&*decoded.message)) {
                    // The unsigned subtraction stays correct across the wrap of Millis: sent at
                    // 4294967290 and received at 20 gives 26 ms.
                    pingMs_ = static_cast<int>(Millis(now_) - pong->clientTimeMs);
                    break;
                }
                if (auto* refused = std::get_if<Refused>(&*decoded.message)) {
                    lastReason_ = refused->reason;
                    // The refusal is remembered now because it says more than the disconnect event
                    // that may follow. The message is also queued, though ApplyMessage has no
                    // branch for it and changes nothing.
                    pendingCause_ = CauseOf(static_cast<uint32_t>(refused->code));
                    Log(1, std::string("server refused the connection (") +
                               RefuseCodeName(refused->code) + "): " + refused->reason);
                }
                Incoming in;
                in.message = std::move(*decoded.message);
                inbox_.push_back(std::move(in));
                break;
            }
            case TransportEvent::Kind::Disconnected: {
                Incoming in;
                in.kind = Incoming::Kind::Disconnected;
                // The most specific knowledge wins: the client's own request, then a cause noted
                // earlier, then the transport's reason, and last the code sent with the close. A
                // link closed by WatchSilence for silence is thus reported as Timeout, although
                // this side closed it.
                if (disconnectRequested_) {
                    in.cause = DisconnectCause::DisconnectByClient;
                } else if (pendingCause_ != DisconnectCause::None) {
                    in.cause = pendingCause_;
                } else if (ev.reason == TransportEvent::Reason::ConnectFailed) {
                    in.cause = DisconnectCause::ConnectFailed;
                } else if (ev.reason == TransportEvent::Reason::Timeout) {
                    in.cause = DisconnectCause::Timeout;
                } else {
                    in.cause = CauseOf(ev.code);
                }
                // Queued behind the messages received before the link ended, so those are still
                // applied first.
                inbox_.push_back(std::move(in));
                heard_ = silent_ = false;
                // The counts must be read before the connection is released, or BytesReceived and
                // BytesSent would drop back.
                closedBytesReceived_ += connection_->BytesReceived();
                closedBytesSent_ += connection_->BytesSent();
                connection_.reset();
                break;
            }
        }
    }
}

// The order matters. The time is set first because the later steps read now_, and the connection
// is polled before silence is judged. After a long pause between calls, messages that were already
// waiting then count as word from the server.
void RoomClient::Service(double now) {
    now_ = now;
    if (!probeStart_) probeStart_ = now;
    if (!connectStart_) connectStart_ = now;
    ServiceProbes(now);
    PollConnection();
    WatchSilence();
    ServiceRejoin();
    if (connection_ && IsConnectedAndReady() && now - lastPingSent_ >= settings_.pingInterval) {
        lastPingSent_ = now;
        Send(net::Ping{Millis(now)});
        // At once rather than at the send rate: the round trip measures the network.
        connection_->Flush();
    }
}

void RoomClient::WatchSilence() {
    // First phase: the transport has not reported a connection yet, so only the connect timeout
    // applies. Once Connected arrives, heard_ is set and the silence limits below take over.
    if (connection_ && !heard_ && !offline_ &&
        (state_ == ClientState::Connecting || hop_ != Hop::None) &&
        ConnectingFor() >= settings_.connectTimeout) {
        Log(2, "no answer from the server within " + Seconds(ConnectingFor()));
        pendingCause_ = DisconnectCause::ConnectFailed;
        connection_->Disconnect();
        PollConnection();
        return;
    }
    if (!connection_ || !heard_) return;
    double quiet = now_ - lastHeard_;
    // The warning is given once per silence, since silent_ stays set until PollConnection receives
    // something. With a warning at 3 s and a timeout at 10 s, a server quiet for 5 s causes one
    // line and keeps its link.
    if (!silent_ && quiet >= settings_.silenceWarning) {
        silent_ = true;
        Log(1, "no word from the server for " + Seconds(quiet));
    }
    if (quiet >= settings_.silenceTimeout) {
        Log(2, "no word from the server for " + Seconds(quiet) + ": the connection is lost");
        // Apply offers a rejoin only for Timeout, so this cause decides whether the room can be
        // kept.
        pendingCause_ = DisconnectCause::Timeout;
        connection_->Disconnect();
        PollConnection();
    }
}

void RoomClient::Flush() {
    if (connection_) connection_->Flush();
}

// Applies queued entries until the inbox is empty or the queue is stopped. queueRunning_ is read
// before each entry, so a callback can stop the queue and the rest stays in order for later.
void RoomClient::DispatchIncoming() {
    if (dispatching_) return;
    dispatching_ = true;
    for (;;) {
        if (!queueRunning_) break;
        // Offline, callbacks may have sent messages that the hub has already answered. Polling
        // again applies those answers in the same call.
        if (inbox_.empty() && offline_) PollConnection();
        if (inbox_.empty()) break;
        // The entry is taken out before it is applied, because callbacks may add to inbox_
        // meanwhile.
        Incoming in = std::move(inbox_.front());
        inbox_.pop_front();
        Apply(in);
    }
    dispatching_ = false;
}

void RoomClient::Apply(Incoming& in) {
    if (in.kind == Incoming::Kind::Disconnected) {
        // A disconnect the client asked for skips all recovery. Otherwise the handlers are tried
        // in turn, and the room is closed only if none of them takes over.
        if (in.cause != DisconnectCause::DisconnectByClient) {
            if (HopLost()) return;
            // One attempt to get back in failed: the next comes after the retry interval.
            if (state_ == ClientState::Rejoining) {
                RetryRejoin(settings_.reconnectRetryInterval);
                return;
            }
            // The link is lost in a room that keeps the place: the room stays while the
            // client gets back in.
            if (state_ == ClientState::InRoom && in.cause == DisconnectCause::Timeout &&
                StartRejoin())
                return;
        }
        // A room process that is gone takes its rooms, not the region: its master still has
        // the lobby (ReconnectToLobby).
        lobbyElsewhere_ = IsError(in.cause) && !roomAddress_.empty() && !offline_;
        roomAddress_.clear();
        CloseRoom();
        state_ = ClientState::Disconnected;
        inLobby_ = false;
        roomList_.clear();
        lastCause_ = in.cause;
        if (offline_) {
            offline_ = false;
            transport_.reset();
            // The hub may still be on the call stack of a poll: release it after this message.
            offlineHub_.reset();
        }
        // Comes last, when the state is Disconnected and the room is gone, so a callback already
        // sees the final state and may start a new connection.
        Notify([&](RoomCallbacks& c) { c.OnDisconnected(in.cause); });
        return;
    }
    ApplyMessage(in.message);
}

// Method numbers belong to one room and are dropped even when no room is open. The rest runs only
// if there was a room, so objects_ is told once per room, after room_ is empty.
void RoomClient::CloseRoom() {
    methods_.clear();
    methodNumbers_.clear();
    if (!room_) return;
    room_.reset();
    localActor_ = 0;
    if (objects_) objects_->OnRoomClosed();
}

// Returns null without a room or for an unknown actor. The pointer leads into the players vector,
// so adding or removing a player invalidates it. That is why ApplyMessage hands copies to the
// callbacks.
NetworkPlayer* RoomClient::MutablePlayer(int32_t actor) {
    if (!room_) return nullptr;
    for (auto& p : room_->players)
        if (p.actorNumber == actor) return &p;
    return nullptr;
}

const NetworkPlayer* RoomClient::FindPlayer(int32_t actor) const {
    return const_cast<RoomClient*>(this)->MutablePlayer(actor);
}
const NetworkPlayer* RoomClient::LocalPlayer() const {
    return FindPlayer(localActor_);
}
const NetworkPlayer* RoomClient::MasterClient() const {
    return room_ ? FindPlayer(room_->masterActor) : nullptr;
}
// False while rejoining even if this client was the master before the link broke, since that may
// have changed meanwhile. Operations reserved for the master are refused during that time.
bool RoomClient::IsMasterClient() const {
    return room_ && state_ != ClientState::Rejoining && localActor_ != 0 &&
           room_->masterActor == localActor_;
}

// The flags are derived data. Call this after any change to masterActor, localActor_ or the list
// of players.
void RoomClient::RefreshMasterFlags() {
    if (!room_) return;
    for (auto& p : room_->players) {
        p.isMasterClient = p.actorNumber == room_->masterActor;
        p.isLocal = p.actorNumber == localActor_;
    }
}

// Picks the branch by message type at compile time; a type without a branch is ignored. A return
// inside leaves only the visitor, which ends the handling of this one message.
void RoomClient::ApplyMessage(Message& message) {
    std::visit(
        [&](auto& m) {
            using M = std::remove_cvref_t<decltype(m)>;
            if constexpr (std::is_same_v<M, net::Welcome>) {
                // While getting back in, a Welcome leads to a RejoinRoom request instead of
                // OnConnectedToMaster, so the application does not see the detour. asked records
                // whether the request could be sent.
                if (state_ == ClientState::Rejoining) {
                    region_ = m.region;
                    // The master only says where the room is: the token is not its business.
                    rejoin_.asked =
                        Send(RejoinRoom{rejoin_.roomName, rejoin_.actor,
                                        rejoin_.atMaster ? std::vector<uint8_t>{} : rejoin_.token});
                    return;
                }
                if (HopWelcome()) return;
                state_ = ClientState::ConnectedToMaster;
                region_ = m.region;
                userId_ = m.userId;
                Notify([](RoomCallbacks& c) { c.OnConnectedToMaster(); });
            } else if constexpr (std::is_same_v<M, net::JoinedLobby>) {
                inLobby_ = true;
                Notify([](RoomCallbacks& c) { c.OnJoinedLobby(); });
            } else if constexpr (std::is_same_v<M, net::LeftLobby>) {
                inLobby_ = false;
                Notify([](RoomCallbacks& c) { c.OnLeftLobby(); });
            } else if constexpr (std::is_same_v<M, net::RoomList>) {
                roomList_.clear();
                for (auto& r : m.rooms)
                    roomList_.push_back(
                        RoomInfo{r.name, r.playerCount, r.maxPlayers, r.isOpen, r.lobbyProperties});
                Notify([&](RoomCallbacks& c) { c.OnRoomListUpdate(roomList_); });
            } else if constexpr (std::is_same_v<M, net::AppStats>) {
                stats_ = m;
            } else if constexpr (std::is_same_v<M, net::OperationFailed>) {
                if (m.operation == Operation::RejoinRoom) {
                    // An answer that arrives after the attempt has ended is dropped.
                    if (state_ != ClientState::Rejoining) return;
                    // The master speaks for the room only when it knows the room is gone;
                    // anything else (its directory unreachable) is one more failed attempt.
                    if (rejoin_.atMaster && m.code != ErrorCode::RoomNotFound) {
                        EndRejoinAttempt();
                        RetryRejoin(settings_.reconnectRetryInterval);
                        return;
                    }
                    GiveUpRejoin(m.message);
                    return;
                }
                if (HopFailed(m)) return;
                // Only a failed join or create changes the state, and it returns to the point
                // where another can be tried. Other failures are just reported.
                if (state_ == ClientState::Joining) state_ = ClientState::ConnectedToMaster;
                NotifyFailure(m);
            } else if constexpr (std::is_same_v<M, net::RoomRoute>) {
                if (state_ == ClientState::Rejoining) {
                    RejoinWhereTheMasterSays(m);
                    return;
                }
                FollowRoute(m);
            } else if constexpr (std::is_same_v<M, net::JoinedRoom>) {
                if (state_ == ClientState::Rejoining) {
                    // The room was kept during the loss, so it is not set up as new; the master
                    // known before is passed along with the fresh data.
                    ApplyRejoined(m, room_ ? room_->masterActor : 0);
                    return;
                }
                hop_ = Hop::None;
                room_ = RoomFromJoined(m);
                // Numbers given by a previous room mean nothing in this one. View ids also start
                // over, since they are built from the new actor number.
                methods_.clear();
                methodNumbers_.clear();
                localActor_ = m.localActor;
                nextViewId_ = 0;
                // Saved at every join so that a later loss of the link can be followed by a return
                // to the same room under the same actor number.
                rejoin_ = Rejoin{host_,        m.roomName,       port_,
                                 m.localActor, m.reconnectGrace, m.reconnectToken};
                // A room in a room process is got back into there, not at the master.
                if (!roomAddress_.empty()) ParseHostPort(roomAddress_, rejoin_.host, rejoin_.port);
                state_ = ClientState::InRoom;
                inLobby_ = false;
                // Needs masterActor from room_ and localActor_, so it follows both and comes
                // before the callbacks that may read the flags.
                RefreshMasterFlags();
                // The creator gets both calls, OnCreatedRoom first and OnJoinedRoom after it.
                if (m.created) Notify([](RoomCallbacks& c) { c.OnCreatedRoom(); });
                Notify([](RoomCallbacks& c) { c.OnJoinedRoom(); });
                // The level comes before the cached objects, which may belong to it.
                if (!m.level.empty() && room_ && objects_) objects_->OnLevel(m.level, true);
            } else if constexpr (std::is_same_v<M, net::LeftRoom>) {
                if (HopLeftRoom()) return;
                CloseRoom();
                state_ = ClientState::ConnectedToMaster;
                // Leaving a room puts the client back at the master, so both events are reported,
                // and a listener that joins on OnConnectedToMaster works here too.
                Notify([](RoomCallbacks& c) { c.OnLeftRoom(); });
                Notify([](RoomCallbacks& c) { c.OnConnectedToMaster(); });
            } else if constexpr (std::is_same_v<M, net::PlayerJoined>) {
                if (!room_) return;
                auto& p = m.player;
                NetworkPlayer player{p.actor, p.nickname, p.userId, p.properties, false, false};
                // Keeps the list sorted: with actors 1, 3 and 4 present, actor 2 goes in before 3.
                auto at = std::lower_bound(
                    room_->players.begin(), room_->players.end(), p.actor,
                    [](const NetworkPlayer& a, int32_t actor) { return a.actorNumber < actor; });
                room_->players.insert(at, std::move(player));
                RefreshMasterFlags();
                if (auto* added = MutablePlayer(p.actor)) {
                    NetworkPlayer copy = *added;
                    Notify([&](RoomCallbacks& c) { c.OnPlayerEnteredRoom(copy); });
                }
            } else if constexpr (std::is_same_v<M, net::PlayerLeft>) {
                if (!room_) return;
                NetworkPlayer* p = MutablePlayer(m.actor);
                if (!p) return;
                // Copied before the removal, so callbacks still get the name and properties of the
                // player who left.
                NetworkPlayer copy = *p;
                std::erase_if(room_->players,
                              [&](const NetworkPlayer& x) { return x.actorNumber == m.actor; });
                Notify([&](RoomCallbacks& c) { c.OnPlayerLeftRoom(copy); });
            } else if constexpr (std::is_same_v<M, net::PlayerInactive> ||
                                 std::is_same_v<M, net::PlayerRejoined>) {
                constexpr bool gone = std::is_same_v<M, net::PlayerInactive>;
                NetworkPlayer* p = MutablePlayer(m.actor);
                // Unknown actors and this client itself are skipped. An inactive player stays in
                // the list with the flag set, because the place is kept for a return.
                if (!p || m.actor == localActor_) return;
                p->isInactive = gone;
                NetworkPlayer copy = *p;
                Notify([&](RoomCallbacks& c) {
                    if (gone) {
                        c.OnPlayerInactive(copy);
                    } else {
                        c.OnPlayerRejoinedRoom(copy);
                    }
                });
            } else if constexpr (std::is_same_v<M, net::MasterChanged>) {
                if (!room_) return;
                room_->masterActor = m.actor;
                RefreshMasterFlags();
                // The new master is recorded even if that actor is not in the list; the callback
                // is made only when the player is found.
                if (auto* master = MutablePlayer(m.actor)) {
                    NetworkPlayer copy = *master;
                    Notify([&](RoomCallbacks& c) { c.OnMasterClientSwitched(copy); });
                }
            } else if constexpr (std::is_same_v<M, net::RoomPropertiesChanged>) {
                if (!room_) return;
                // The callback receives only the changed properties, while the merged set is in
                // the room.
                MergeProperties(room_->customProperties, m.properties);
                Notify([&](RoomCallbacks& c) { c.OnRoomPropertiesUpdate(m.properties); });
            } else if constexpr (std::is_same_v<M, net::PlayerPropertiesChanged>) {
                NetworkPlayer* p = MutablePlayer(m.actor);
                if (!p) return;
                MergeProperties(p->customProperties, m.properties);
                NetworkPlayer copy = *p;
                Notify([&](RoomCallbacks& c) { c.OnPlayerPropertiesUpdate(copy, m.properties); });
            } else if constexpr (std::is_same_v<M, net::NicknameChanged>) {
                if (NetworkPlayer* p = MutablePlayer(m.actor)) p->nickname = m.nickname;
            } else if constexpr (std::is_same_v<M, net::RoomOptionsChanged>) {
                if (!room_) return;
                room_->maxPlayers = m.maxPlayers;
                room_->isOpen = m.isOpen;
                room_->isVisible = m.isVisible;
            } else if constexpr (std::is_same_v<M, net::MethodNames>) {
                if (!room_) return;
                for (size_t i = 0; i < m.names.size(); ++i) {
                    // Numbers on the wire start at 1 and slots at 0: first = 5 with two names
                    // fills slots 4 and 5, and those methods get numbers 5 and 6. Slots skipped by
                    // the resize stay empty, which RpcEvent treats as not named.
                    const size_t at = m.first - 1 + i;  // the codec bounds it
                    if (methods_.size() <= at) methods_.resize(at + 1);
                    methods_[at] = m.names[i];
                    methodNumbers_[m.names[i]] = static_cast<uint16_t>(at + 1);
                }
            } else if constexpr (std::is_same_v<M, net::RpcEvent>) {
                if (!room_ || !objects_) return;
                // Zero means the call carries its name in full. Any other number is turned back
                // into the name here, so objects_ always works with names.
                if (m.methodIndex != 0) {
                    if (m.methodIndex > methods_.size() || methods_[m.methodIndex - 1].empty()) {
                        Log(1, "a call of method number " + std::to_string(m.methodIndex) +
                                   ", which the room has not named, ignored");
                        return;
                    }
                    m.method = methods_[m.methodIndex - 1];
                }
                objects_->OnRpc(m);
            } else if constexpr (std::is_same_v<M, net::InstantiateEvent>) {
                if (room_ && objects_) objects_->OnInstantiate(m);
            } else if constexpr (std::is_same_v<M, net::DestroyEvent>) {
                if (room_ && objects_) objects_->OnDestroy(m.viewId);
            } else if constexpr (std::is_same_v<M, net::SerializeEvent>) {
                if (room_ && objects_) objects_->OnSerialize(m);
            } else if constexpr (std::is_same_v<M, net::SerializeEvents>) {
                // A batch is handed over one event at a time, so objects_ needs no separate
                // handling for it.
                for (const auto& e : m.events)
                    if (room_ && objects_) objects_->OnSerialize(e);
            } else if constexpr (std::is_same_v<M, net::LevelEvent>) {
                if (room_ && objects_) objects_->OnLevel(m.scene, false);
            }
        },
        message);
}

// ---- operations ----

bool RoomClient::Send(const Message& message, Channel channel) {
    // True means the message was encoded and handed to the connection, not that the server
    // accepted it. A message that cannot be encoded is logged and dropped, and the link stays up.
    if (!connection_) return false;
    std::vector<uint8_t> bytes;
    if (!Encode(message, bytes)) {
        Log(2, std::string(MessageName(message)) +
                   " not sent: a value is beyond the wire format's bounds");
        return false;
    }
    connection_->Send(bytes, channel);
    return true;
}

bool RoomClient::JoinLobby() {
    if (state_ != ClientState::ConnectedToMaster)
        return Refuse("JoinLobby", "not connected to the master");
    // inLobby_ changes only when the JoinedLobby answer is applied, not here.
    bool ok = Send(net::JoinLobby{});
    DispatchIfOffline();
    return ok;
}

bool RoomClient::LeaveLobby() {
    if (!inLobby_) return Refuse("LeaveLobby", "not in the lobby");
    bool ok = Send(net::LeaveLobby{});
    DispatchIfOffline();
    return ok;
}

bool RoomClient::CreateRoom(const std::string& name, const RoomOptions& options) {
    if (state_ != ClientState::ConnectedToMaster)
        return Refuse("CreateRoom", "not connected to the master");
    if (!Send(net::CreateRoom{name, options})) return false;
    // Must be set before DispatchIfOffline. Offline, the answer may be applied inside that call
    // and set InRoom, which a later assignment would overwrite.
    state_ = ClientState::Joining;
    DispatchIfOffline();
    return true;
}

bool RoomClient::JoinRoom(const std::string& name) {
    // An offline hub starts with no rooms to join, so a room of that name is created with default
    // options.
    if (offline_) return CreateRoom(name, RoomOptions{});
    if (state_ != ClientState::ConnectedToMaster)
        return Refuse("JoinRoom", "not connected to the master");
    if (!Send(net::JoinRoom{name})) return false;
    state_ = ClientState::Joining;
    return true;
}

bool RoomClient::JoinRandomRoom(const Properties& expected, uint8_t maxPlayers) {
    // Offline there is nothing to find: the player's own room is made instead.
    if (offline_) {
        RoomOptions options;
        options.maxPlayers = maxPlayers;
        options.initialProperties = expected;
        return CreateRoom("", options);
    }
    if (state_ != ClientState::ConnectedToMaster)
        return Refuse("JoinRandomRoom", "not connected to the master");
    if (!Send(net::JoinRandomRoom{expected, maxPlayers})) return false;
    state_ = ClientState::Joining;
    return true;
}

bool RoomClient::LeaveRoom() {
    // Still getting back in: leaving is giving that up.
    if (state_ == ClientState::Rejoining) {
        // The application hears OnDisconnected with DisconnectByClient in this case, not
        // OnLeftRoom.
        Disconnect();
        return true;
    }
    if (!InRoom()) return Refuse("LeaveRoom", "not in a room");
    if (!Send(net::LeaveRoom{})) return false;
    state_ = ClientState::Leaving;
    DispatchIfOffline();
    return true;
}

bool RoomClient::SetRoomProperties(const Properties& properties) {
    if (!InRoom()) return Refuse("SetRoomProperties", "not in a room");
    if (!Send(net::SetRoomProperties{properties})) return false;
    // Merged at once rather than on the server's word, so the caller reads its own change straight
    // away.
    MergeProperties(room_->customProperties, properties);
    DispatchIfOffline();
    return true;
}

bool RoomClient::SetPlayerProperties(int32_t actor, const Properties& properties) {
    if (!InRoom()) return Refuse("SetPlayerProperties", "not in a room");
    NetworkPlayer* target = MutablePlayer(actor);
    if (!target) return Refuse("SetPlayerProperties", "no such player in the room");
    // A player may change their own properties; changing those of others is reserved for the
    // master client.
    if (actor != localActor_ && !IsMasterClient())
        return Refuse("SetPlayerProperties", "not the master client");
    if (!Send(net::SetPlayerProperties{actor, properties})) return false;
    // target is used before DispatchIfOffline, which may apply messages that change the list and
    // invalidate the pointer.
    MergeProperties(target->customProperties, properties);
    DispatchIfOffline();
    return true;
}

void RoomClient::SetNickname(const std::string& nickname) {
    settings_.nickname = nickname.substr(0, kMaxNameBytes);
    if (NetworkPlayer* p = MutablePlayer(localActor_)) p->nickname = settings_.nickname;
    // Before Hello goes out there is nothing to send, because Hello carries the name from
    // settings_.
    if (IsConnectedAndReady() || state_ == ClientState::Joining)
        Send(net::SetNickname{settings_.nickname});
    DispatchIfOffline();
}

bool RoomClient::SetMasterClient(int32_t actor) {
    if (!IsMasterClient()) return Refuse("SetMasterClient", "not the master client");
    if (!FindPlayer(actor)) return Refuse("SetMasterClient", "no such player in the room");
    // The room's master is not changed here; that happens when MasterChanged is applied.
    bool ok = Send(net::SetMasterClient{actor});
    DispatchIfOffline();
    return ok;
}

bool RoomClient::SetRoomOptions(const net::SetRoomOptions& options) {
    if (!IsMasterClient()) return Refuse("SetRoomOptions", "not the master client");
    if (!Send(options)) return false;
    // Only the options that are present are copied; the others keep their value.
    if (options.maxPlayers) room_->maxPlayers = *options.maxPlayers;
    if (options.isOpen) room_->isOpen = *options.isOpen;
    if (options.isVisible) room_->isVisible = *options.isVisible;
    DispatchIfOffline();
    return true;
}

// Gives each actor a range of its own, so clients can number objects without asking the server.
// Zero means failure and is never a valid id.
int32_t RoomClient::AllocateViewId() {
    if (!InRoom() || localActor_ <= 0 || localActor_ > kMaxActorNumber) return 0;
    // If kViewIdsPerActor were 1000, actor 3 would get 3001 to 3999, and one more would be 4000,
    // at the edge of actor 4's range. Ids are not handed back, so the count covers the whole stay
    // in the room.
    if (nextViewId_ >= kViewIdsPerActor - 1) {
        Log(2, "out of view ids for actor " + std::to_string(localActor_));
        return 0;
    }
    return localActor_ * kViewIdsPerActor + ++nextViewId_;
}

bool RoomClient::SendRpc(int32_t viewId, const std::string& method, RpcTarget target,
                         int32_t targetActor, NetArray args) {
    if (!InRoom()) return Refuse("remote call", "not in a room");
    // An empty result means the short way does not apply, and the call goes on below through the
    // connection. args is still intact then, since SendRpcToSelf moves it only after its last
    // check of that kind.
    if (offline_) {
        if (std::optional<bool> sent = SendRpcToSelf(viewId, method, target, targetActor, args))
            return *sent;
    }
    // By the room's number for the name once it has given one.
    auto number = methodNumbers_.find(method);
    // A known number replaces the name, which is left empty to save bytes on repeated calls. The
    // receiving side looks the name up again from MethodNames.
    bool ok = number != methodNumbers_.end()
                  ? Send(Rpc{viewId, {}, target, targetActor, std::move(args), number->second})
                  : Send(Rpc{viewId, method, target, targetActor, std::move(args)});
    DispatchIfOffline();
    return ok;
}

std::optional<bool> RoomClient::SendRpcToSelf(int32_t viewId, const std::string& method,
                                              RpcTarget target, int32_t targetActor,
                                              NetArray& args) {
    // The offline room's only player is this client: a call comes back to it as the room would
    // relay it, without the trip through the codec and the room. Only when nothing the room
    // said before waits to be applied (this client then sees the room as the room sees
    // itself, and the call keeps its place after everything sent before it); otherwise the
    // call goes the long way, behind what is waiting.
    if (!connection_ || !queueRunning_ || !room_ || room_->PlayerCount() != 1) return std::nullopt;
    // Brings over anything the hub has already said, so that the check of inbox_ sees it.
    PollConnection();
    if (!inbox_.empty()) return std::nullopt;
    // The same bounds as on the wire.
    Message message = Rpc{viewId, method, target, targetActor, std::move(args)};
    // The encoded bytes are thrown away; only success matters, so a call too big for the wire
    // fails offline as well. The buffer is a member so that its memory is reused from call to
    // call.
    encodeScratch_.clear();
    if (!Encode(message, encodeScratch_)) {
        Log(2, std::string(MessageName(message)) +
                   " not sent: a value is beyond the wire format's bounds");
        return false;
    }
    Rpc& call = std::get<Rpc>(message);
    // These are the targets that include this client. Any other target reaches nobody in a room of
    // one, and the call still counts as sent.
    const bool toSelf = target == RpcTarget::All ||
                        (target == RpcTarget::MasterClient && room_->masterActor == localActor_) ||
                        (target == RpcTarget::Actor && targetActor == localActor_);
    if (toSelf) {
        Incoming in;
        in.message = RpcEvent{localActor_, viewId, std::move(call.method), std::move(call.args), 0};
        inbox_.push_back(std::move(in));
    }
    // If this is called from a callback, the queued call runs after the current message, in the
    // order it was sent.
    DispatchIfOffline();
    return true;
}

bool RoomClient::SendInstantiate(const Instantiate& message) {
    if (!InRoom()) return Refuse("Instantiate", "not in a room");
    bool ok = Send(message);
    DispatchIfOffline();
    return ok;
}

bool RoomClient::SendDestroy(int32_t viewId) {
    if (!InRoom()) return Refuse("Destroy", "not in a room");
    bool ok = Send(Destroy{viewId});
    DispatchIfOffline();
    return ok;
}

bool RoomClient::SendLoadLevel(const std::string& scene) {
    if (!IsMasterClient()) return Refuse("LoadLevel", "not the master client");
    // Nothing is loaded here. objects_ is told to change the level when a LevelEvent arrives.
    bool ok = Send(LoadLevel{scene});
    DispatchIfOffline();
    return ok;
}

bool RoomClient::SendSerialize(const Serialize& message) {
    // Offline there is nobody else to receive the state, so it is not sent. This returns false
    // without a log line, unlike the other operations.
    if (!InRoom() || offline_) return false;
    // Sent unreliably: an update that gets lost is not sent again, so late state does not hold up
    // newer state.
    return Send(message, Channel::Unreliable);
}

}  // namespace arena::net
