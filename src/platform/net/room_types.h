// The room service as the engine layer and gameplay see it: players, rooms, the lobby list,
// room options, remote-call targets, disconnect causes and the callbacks. No wire codec and no
// transport here (protocol.h, room_client.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/net/net_value.h"

namespace arena::net {

// View identifiers: fixed scene views are below kViewIdsPerActor (998 and 999 are taken by the
// managers); an object created by actor a gets an id in [a * kViewIdsPerActor + 1, ...).
inline constexpr int32_t kViewIdsPerActor = 100000;
inline constexpr int32_t kMaxActorNumber = 20000;
// Seconds a dropped player's place is kept unless the room says otherwise.
inline constexpr uint16_t kDefaultReconnectGrace = 20;

enum class RpcTarget : uint8_t { All = 0, Others = 1, MasterClient = 2, Actor = 3 };

// Why the connection ended. Every cause but None and DisconnectByClient is an error.
enum class DisconnectCause {
    None,
    DisconnectByClient,
    ConnectFailed,  // nothing answered at the address
    Timeout,        // the server stopped answering
    InvalidAppId,   // the server serves another application identifier
    ProtocolMismatch,
    ServerFull,
    ClosedByServer,  // malformed traffic, rate limit or a kick
};
const char* DisconnectCauseName(DisconnectCause cause);
inline bool IsError(DisconnectCause cause) {
    return cause != DisconnectCause::None && cause != DisconnectCause::DisconnectByClient;
}

struct RoomOptions {
    uint8_t maxPlayers = 0;  // 0: no limit beyond kMaxPlayersPerRoom
    bool isOpen = true;
    bool isVisible = true;
    bool publishUserId = false;
    std::vector<std::string> lobbyKeys;  // room properties shown in the lobby list
    Properties initialProperties;
    // Seconds a player whose connection drops keeps its place (actor, objects, properties) to
    // come back in with its reconnect token; 0: it leaves at once.
    uint16_t reconnectGrace = kDefaultReconnectGrace;
};

// What the service counts across the application.
struct ServiceCounts {
    int players = 0, playersInRooms = 0, playersOnMaster = 0, rooms = 0;
};

struct RegionEndpoint {
    std::string name, host;
    uint16_t port = 5055;
};

struct NetworkPlayer {
    int32_t actorNumber = 0;
    std::string nickname;
    std::string userId;
    Properties customProperties;
    bool isLocal = false;
    bool isMasterClient = false;
    // Its connection dropped; its place is kept until it comes back or the grace runs out.
    bool isInactive = false;
};

struct NetworkRoom {
    std::string name;
    std::string address;
    uint8_t maxPlayers = 0;
    bool isOpen = true, isVisible = true;
    std::vector<std::string> lobbyKeys;
    Properties customProperties;
    int32_t masterActor = 0;
    std::vector<NetworkPlayer> players;  // by actor number
    int PlayerCount() const { return static_cast<int>(players.size()); }
};

// One room of the lobby list.
struct RoomInfo {
    std::string name;
    int playerCount = 0, maxPlayers = 0;
    bool isOpen = true;
    Properties customProperties;  // the lobby-visible ones only
};

// Room callbacks, in the names gameplay code overrides. References passed in are valid for the
// call only.
class RoomCallbacks {
public:
    virtual ~RoomCallbacks() = default;
    virtual void OnConnectedToMaster() {}
    virtual void OnJoinedLobby() {}
    virtual void OnLeftLobby() {}
    virtual void OnRoomListUpdate(const std::vector<RoomInfo>& /*rooms*/) {}
    virtual void OnCreatedRoom() {}
    virtual void OnCreateRoomFailed(int16_t /*code*/, const std::string& /*message*/) {}
    virtual void OnJoinedRoom() {}
    virtual void OnJoinRoomFailed(int16_t /*code*/, const std::string& /*message*/) {}
    virtual void OnJoinRandomFailed(int16_t /*code*/, const std::string& /*message*/) {}
    virtual void OnLeftRoom() {}
    virtual void OnDisconnected(DisconnectCause /*cause*/) {}
    virtual void OnPlayerEnteredRoom(const NetworkPlayer& /*player*/) {}
    virtual void OnPlayerLeftRoom(const NetworkPlayer& /*player*/) {}
    virtual void OnMasterClientSwitched(const NetworkPlayer& /*newMaster*/) {}
    // Another player's connection dropped (it may come back within the room's grace), and came
    // back: what it missed meanwhile is to be sent to it as to a newcomer.
    virtual void OnPlayerInactive(const NetworkPlayer& /*player*/) {}
    virtual void OnPlayerRejoinedRoom(const NetworkPlayer& /*player*/) {}
    // This client lost its connection in a room and is getting back in (the room and its
    // objects are kept meanwhile), and got back in (the room's state is current again).
    virtual void OnReconnecting() {}
    virtual void OnRejoinedRoom() {}
    virtual void OnRoomPropertiesUpdate(const Properties& /*changed*/) {}
    virtual void OnPlayerPropertiesUpdate(const NetworkPlayer& /*target*/,
                                          const Properties& /*changed*/) {}
};

struct RpcEvent;
struct InstantiateEvent;
struct SerializeEvent;

// Receives the object traffic of the room, in order with the room callbacks.
class RoomObjectHandler {
public:
    virtual ~RoomObjectHandler() = default;
    virtual void OnRpc(const RpcEvent&) {}
    virtual void OnInstantiate(const InstantiateEvent&) {}
    virtual void OnDestroy(int32_t /*viewId*/) {}
    virtual void OnSerialize(const SerializeEvent&) {}
    // The master's level: on joining a room (onJoin) or when the master loads one.
    virtual void OnLevel(const std::string& /*scene*/, bool /*onJoin*/) {}
    // The room is gone (left or disconnected): objects of other players are no longer driven.
    virtual void OnRoomClosed() {}
    // Back in the room after a drop, before its cached creations come again: what this client
    // owns stays; everything else is made afresh from them.
    virtual void OnRoomRejoined() {}
};

}  // namespace arena::net
