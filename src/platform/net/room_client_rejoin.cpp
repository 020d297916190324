// Getting back into a room after the connection dropped: the client keeps its room, connects
// to the same server again and takes its place back with the secret the room gave it, for up
// to the room's reconnect grace (docs/protocol.md, "Reconnect").
#include <cstdio>

#include "platform/net/room_client.h"
#include "platform/net/route.h"

namespace arena::net {

void RoomClient::SendLeaveBeforeClosing() {
    // A client that goes on purpose says so first: the room does not keep its place.
    if (state_ != ClientState::InRoom || !connection_ || offline_) return;
    Send(net::LeaveRoom{});
    connection_->Flush();
}

bool RoomClient::StartRejoin() {
    if (offline_ || !room_ || rejoin_.grace == 0 || rejoin_.token.empty() ||
        rejoin_.roomName != room_->name)
        return false;
    state_ = ClientState::Rejoining;
    rejoin_.deadline = now_ + rejoin_.grace;
    rejoin_.nextAttempt = now_;
    rejoin_.asked = false;
    Log(1, "the connection to the server dropped: getting back into room \"" + room_->name +
               "\" for up to " + std::to_string(rejoin_.grace) + " s");
    Notify([](RoomCallbacks& c) { c.OnReconnecting(); });
    return true;
}

void RoomClient::ServiceRejoin() {
    if (state_ != ClientState::Rejoining) return;
    if (now_ >= rejoin_.deadline) {
        char text[96];
        std::snprintf(text, sizeof text, "not back within the room's %u s",
                      static_cast<unsigned>(rejoin_.grace));
        GiveUpRejoin(text);
        return;
    }
    if (connection_ && !heard_ && ConnectingFor() >= settings_.reconnectRetryInterval * 3) {
        // An attempt the dead link swallowed: a fresh one gets through sooner once it is back.
        pendingCause_ = DisconnectCause::ConnectFailed;
        connection_->Disconnect();
        PollConnection();
        return;
    }
    if (connection_ || now_ < rejoin_.nextAttempt) return;
    if (rejoin_.atMaster) {
        StartConnection(masterHost_, masterPort_, /*toMaster=*/false);
    } else {
        StartConnection(rejoin_.host, rejoin_.port, /*toMaster=*/false);
    }
    state_ = ClientState::Rejoining;
}

void RoomClient::RetryRejoin(double after) {
    rejoin_.asked = false;
    rejoin_.nextAttempt = now_ + after;
    // A room process that does not answer may be gone with the room: the region's master,
    // which sees its directory, is asked next, and says so (or where the room lives) at once
    // instead of the player waiting out the grace.
    rejoin_.atMaster = !rejoin_.atMaster && !roomAddress_.empty() && masterPort_ != 0;
}

void RoomClient::EndRejoinAttempt() {
    if (!connection_) return;
    closedBytesReceived_ += connection_->BytesReceived();
    closedBytesSent_ += connection_->BytesSent();
    connection_->Disconnect();
    connection_.reset();
}

void RoomClient::RejoinWhereTheMasterSays(const RoomRoute& route) {
    // Only the master's answer to this client's own question is taken.
    if (!rejoin_.atMaster || !rejoin_.asked || route.operation != Operation::RejoinRoom ||
        route.roomName != rejoin_.roomName)
        return;
    std::string host;
    uint16_t port = 0;
    if (!ParseHostPort(route.address, host, port)) return;
    Log(1, "room \"" + rejoin_.roomName + "\" still lives at " + route.address +
               ": trying there again");
    EndRejoinAttempt();
    rejoin_.host = host;
    rejoin_.port = port;
    roomAddress_ = route.address;
    RetryRejoin(0);  // at once, there: the turn passes from the master
}

void RoomClient::GiveUpRejoin(const std::string& why) {
    Log(2, "could not get back into room \"" + rejoin_.roomName + "\": " + why);
    rejoin_ = Rejoin{};
    // Closed here, and told to the game as the drop it was.
    EndRejoinAttempt();
    heard_ = silent_ = false;
    Incoming in;
    in.kind = Incoming::Kind::Disconnected;
    in.cause = DisconnectCause::Timeout;
    state_ = ClientState::Disconnected;
    // Next in the queue, before anything else the dead attempt left there.
    inbox_.push_front(std::move(in));
}

void RoomClient::ApplyRejoined(const JoinedRoom& joined, int32_t previousMaster) {
    room_ = RoomFromJoined(joined);
    // The same actor: its view ids go on from where they were, so nothing it made is reused.
    localActor_ = joined.localActor;
    // The room's method numbers come again right after, as to a joiner.
    methods_.clear();
    methodNumbers_.clear();
    rejoin_.token = joined.reconnectToken;
    rejoin_.grace = joined.reconnectGrace;
    rejoin_.asked = false;
    state_ = ClientState::InRoom;
    inLobby_ = false;
    RefreshMasterFlags();
    Log(1, "back in room \"" + room_->name + "\" as actor " + std::to_string(localActor_));
    if (objects_) objects_->OnRoomRejoined();
    Notify([](RoomCallbacks& c) { c.OnRejoinedRoom(); });
    // Nobody else was there to take the master role: it is this client's again.
    if (room_ && room_->masterActor == localActor_ && previousMaster != localActor_) {
        if (auto* master = MutablePlayer(room_->masterActor)) {
            NetworkPlayer copy = *master;
            Notify([&](RoomCallbacks& c) { c.OnMasterClientSwitched(copy); });
        }
    }
    if (!joined.level.empty() && room_ && objects_) objects_->OnLevel(joined.level, true);
}

}  // namespace arena::net
