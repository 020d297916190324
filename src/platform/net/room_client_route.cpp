// The room client following the master's routes: rooms that live in room processes are
// entered there with the master's ticket, and the client comes back to the master (the lobby)
// when it leaves such a room or the entry fails. One connection at a time: the master does not
// need the players it has sent on.
#include "platform/net/room_client.h"
#include "platform/net/route.h"

namespace arena::net {

void RoomClient::NotifyFailure(const OperationFailed& m) {
    int16_t code = static_cast<int16_t>(m.code);
    switch (m.operation) {
        case Operation::CreateRoom:
            Notify([&](RoomCallbacks& c) { c.OnCreateRoomFailed(code, m.message); });
            break;
        case Operation::JoinRoom:
            Notify([&](RoomCallbacks& c) { c.OnJoinRoomFailed(code, m.message); });
            break;
        case Operation::JoinRandomRoom:
            Notify([&](RoomCallbacks& c) { c.OnJoinRandomFailed(code, m.message); });
            break;
        case Operation::Other:
        case Operation::RejoinRoom:
            Log(1, "operation failed: " + m.message);
            break;
    }
}

void RoomClient::FollowRoute(const RoomRoute& route) {
    // Only the answer to this client's own create or join is followed.
    if (state_ != ClientState::Joining || hop_ != Hop::None || !connection_) return;
    std::string host;
    uint16_t port = 0;
    if (!ParseHostPort(route.address, host, port)) {
        state_ = ClientState::ConnectedToMaster;
        NotifyFailure(OperationFailed{route.operation, ErrorCode::InvalidOperation,
                                      "the master sent an unusable room address"});
        return;
    }
    route_ = route;
    routeFromLobby_ = inLobby_;
    Log(0, "room " + route.roomName + " lives at " + route.address);
    HopTo(host, port, Hop::ToRoom);
    roomAddress_ = route.address;
}

void RoomClient::HopTo(const std::string& host, uint16_t port, Hop hop) {
    if (connection_) {
        closedBytesReceived_ += connection_->BytesReceived();
        closedBytesSent_ += connection_->BytesSent();
        connection_->Disconnect();
        connection_->Flush();
        connection_.reset();
    }
    hop_ = hop;
    heard_ = silent_ = false;
    pendingCause_ = DisconnectCause::None;
    inLobby_ = false;
    // A room process that does not answer is given up after the connect time-out, as a server.
    connectStart_ = now_;
    connection_ = transport_->Connect(host, port);
}

bool RoomClient::HopConnected() {
    if (hop_ == Hop::None) return false;
    // The same player on every hop: the user id the master gave.
    Send(Hello{kProtocolVersion, settings_.appId, settings_.nickname, userId_});
    if (hop_ == Hop::ToRoom) Send(EnterRoom{route_.ticket});
    connection_->Flush();
    return true;
}

bool RoomClient::HopWelcome() {
    if (hop_ == Hop::ToRoom) return true;  // the room's answer follows
    if (hop_ != Hop::ToMaster) return false;
    hop_ = Hop::None;
    roomAddress_.clear();
    state_ = ClientState::ConnectedToMaster;
    if (hopFailure_) {
        OperationFailed failed = std::move(*hopFailure_);
        hopFailure_.reset();
        if (routeFromLobby_) Send(net::JoinLobby{});
        NotifyFailure(failed);
    } else if (hopLeftRoom_) {
        hopLeftRoom_ = false;
        Notify([](RoomCallbacks& c) { c.OnConnectedToMaster(); });
    }
    return true;
}

bool RoomClient::HopFailed(const OperationFailed& failed) {
    if (hop_ != Hop::ToRoom) return false;
    // The room process speaks for the entry the client asked the master for.
    hopFailure_ = OperationFailed{route_.operation, failed.code, failed.message};
    roomAddress_.clear();
    HopTo(masterHost_, masterPort_, Hop::ToMaster);
    return true;
}

bool RoomClient::HopLeftRoom() {
    if (roomAddress_.empty() || hop_ != Hop::None) return false;
    state_ = ClientState::Leaving;
    CloseRoom();
    roomAddress_.clear();
    hopLeftRoom_ = true;
    Notify([](RoomCallbacks& c) { c.OnLeftRoom(); });
    HopTo(masterHost_, masterPort_, Hop::ToMaster);
    return true;
}

bool RoomClient::HopLost() {
    if (hop_ != Hop::ToRoom) return false;
    hopFailure_ = OperationFailed{route_.operation, ErrorCode::InvalidOperation,
                                  "the room's process at " + route_.address + " does not answer"};
    roomAddress_.clear();
    HopTo(masterHost_, masterPort_, Hop::ToMaster);
    return true;
}

}  // namespace arena::net
