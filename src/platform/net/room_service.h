// The room operations on a world's network client, for code above the engine layer: connection,
// offline mode, lobby, rooms, their properties and players. It forwards to the engine-free
// RoomClient, so gameplay never sees the wire codec or the transports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/net/room_types.h"

namespace arena {

namespace net {
class RoomClient;
}

class RoomService {
public:
    RoomService() = default;
    explicit RoomService(net::RoomClient& client) : client_(&client) {}

    // ---- connection ----  (each returns false, with a warning logged, when refused)
    bool ConnectToMaster(const std::string& host, uint16_t port);
    bool ConnectToRegion(const std::string& region);
    bool ConnectToBestRegion();
    // The names of the regions this client knows, in configured order.
    std::vector<std::string> RegionNames() const;
    // After a room's process was lost: connects again to the master that sent this client
    // there (false, nothing done, after any other disconnect).
    bool ReconnectToLobby();
    void Disconnect();
    // Offline: a local room without a server, the player its master.
    void SetOfflineMode(bool offline);
    bool OfflineMode() const;
    bool IsConnected() const;
    // Connected to the master or in a room, with no operation under way.
    bool IsConnectedAndReady() const;
    net::DisconnectCause LastDisconnectCause() const;
    // Round-trip time in milliseconds from the last ping (0 before any).
    int Ping() const;
    // The region the server named when it let this client in (empty before).
    const std::string& Region() const;
    // The service's counts as the server last reported them: players connected, in rooms, on
    // the master without a room, and rooms.
    net::ServiceCounts Counts() const;
    // Nothing heard from the server for a few seconds (the connection may be lost), and for how
    // long (0 while no connection is up).
    bool ServerSilent() const;
    double SecondsSinceHeard() const;

    // ---- lobby ----
    bool JoinLobby();
    bool LeaveLobby();
    bool InLobby() const;
    const std::vector<net::RoomInfo>& RoomList() const;

    // ---- rooms ----
    bool CreateRoom(const std::string& name, const net::RoomOptions& options);
    bool JoinRoom(const std::string& name);
    bool JoinRandomRoom(const net::Properties& expected = {}, uint8_t maxPlayers = 0);
    bool LeaveRoom();
    bool InRoom() const;
    // The connection dropped in a room that keeps the player's place: the room is kept here
    // while the client gets back in (InRoom is false meanwhile).
    bool Rejoining() const;
    // Seconds the current room keeps a dropped player's place (0: none).
    int ReconnectGrace() const;
    const net::NetworkRoom* CurrentRoom() const;
    const net::NetworkPlayer* LocalPlayer() const;
    const net::NetworkPlayer* FindPlayer(int32_t actor) const;
    const net::NetworkPlayer* MasterClient() const;
    bool IsMasterClient() const;
    int32_t LocalActor() const;

    // The local copy changes at once; everyone (this client too) gets the change notice.
    bool SetRoomProperties(const net::Properties& properties);
    // Own properties; the master client may set anyone's.
    bool SetPlayerProperties(int32_t actor, const net::Properties& properties);
    void SetNickname(const std::string& nickname);
    const std::string& Nickname() const;
    void SetUserId(const std::string& userId);
    const std::string& UserId() const;
    // Master client only.
    bool SetMasterClient(int32_t actor);
    bool SetMaxPlayers(uint8_t maxPlayers);
    // Sends what is queued now rather than at the next send slot.
    void Flush();
    // False while a level load holds the incoming queue.
    bool IsMessageQueueRunning() const;

private:
    net::RoomClient* client_ = nullptr;
};

}  // namespace arena
