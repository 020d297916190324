// The one component through which the game talks to the room service outside the match:
// connecting (self-hosted master, best region, chosen region) or offline play, the lobby and
// its room list, creating and joining rooms, matchmaking, ready states, and loading the online
// scene on every participant. Screens call its operations and subscribe to its events.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/map_selection.h"
#include "economy/event.h"
#include "network/match_behaviour.h"

namespace arena {

// One room of the lobby list.
struct NetworkDiscoveryData {
    std::string name;  // the service's room name, used to join
    std::string roomName;
    std::string playerId;
    std::string playerName;
    std::string sceneName;
    uint8_t state = 0;
    int numPlayers = 0;
    int maxPlayers = 0;
    std::string gameRule;
    int botCount = 0;
    int matchTime = 0;
    int matchKill = 0;
    int matchScore = 0;
};

// A spawn marker of a match map.
class SimpleRoomStartPoint : public Behaviour {};

// Shows the online objects and hides the offline ones while not in offline mode, and the reverse.
class OnlineObjectActivator : public Behaviour {
public:
    std::vector<Ref<GameObject>> onlineObjects;
    std::vector<Ref<GameObject>> offlineObjects;
    void Update() override;
};

// The remote calls of the managers' view (999), over the three manager classes.
namespace manager_calls {
// Any player to the master: this player's scene is loaded (its user id).
ARENA_REMOTE_CALL(RpcPlayerSceneChanged, std::string);
// Master to a player: make your character.
ARENA_REMOTE_CALL(RpcAddPlayer);
}  // namespace manager_calls

class SimpleRoomNetworkManager : public MatchBehaviour {
public:
    static constexpr int32_t UNIQUE_VIEW_ID = 999;
    static constexpr const char* CUSTOM_ROOM_ROOM_NAME = "R";
    static constexpr const char* CUSTOM_ROOM_PLAYER_ID = "Id";
    static constexpr const char* CUSTOM_ROOM_PLAYER_NAME = "P";
    static constexpr const char* CUSTOM_ROOM_SCENE_NAME = "S";
    static constexpr const char* CUSTOM_ROOM_MATCH_MAKE = "MM";
    static constexpr const char* CUSTOM_ROOM_STATE = "St";
    static constexpr const char* CUSTOM_PLAYER_STATE = "St";

    enum class RoomState : uint8_t { Waiting = 0, Playing = 1 };
    enum class PlayerState : uint8_t { NotReady = 0, Ready = 1 };

    // Configured.
    bool isLog = false;
    SceneNameField offlineScene;
    SceneNameField onlineScene;
    TemplateName playerPrefab;
    std::string masterAddress = "127.0.0.1";
    int masterPort = 5055;
    std::string region;
    int sendRate = 20;
    uint8_t maxConnections = 10;
    uint8_t matchMakingConnections = 2;
    float maxMatchMakingTime = 60;
    std::string roomName;
    // Seconds a player of a room this client makes keeps its place after its connection drops.
    uint16_t reconnectGrace = net::kDefaultReconnectGrace;

    // Run time.
    bool startGameOnRoomCreated = false;
    net::Properties cacheMatchMakingFilters;
    bool isQuitting = false;
    const std::vector<Ref<SimpleRoomStartPoint>>& StartPoints() const { return startPoints_; }
    bool isConnectOffline() const { return isConnectOffline_; }
    bool isMatchMaking() const { return isMatchMaking_; }
    float startMatchMakingTime() const { return startMatchMakingTime_; }

    // The per-world events screens subscribe to.
    struct Events {
        Event<const std::vector<NetworkDiscoveryData>&> onReceivedRoomListUpdate;
        Event<net::DisconnectCause> onConnectionError;
        Event<int16_t, const std::string&> onRoomConnectError;
        Event<> onConnectingToMaster, onConnectedToMaster, onJoiningLobby, onJoinedLobby,
            onJoiningRoom, onJoinedRoom, onLeftRoom, onDisconnected, onMatchMakingStarted,
            onMatchMakingStopped;
        Event<const net::NetworkPlayer&> onPlayerConnected, onPlayerDisconnected,
            onMasterClientSwitched;
        // This client lost its connection mid-room and is getting back in (the scene stays),
        // and is back; another player dropped (its place is kept) and is back.
        Event<> onReconnecting, onReconnected;
        Event<const net::NetworkPlayer&> onPlayerInactive, onPlayerReconnected;
        Event<const net::NetworkPlayer&, const net::Properties&> onPlayerPropertiesChanged;
        Event<const net::Properties&> onCustomRoomPropertiesChanged;
    };
    static Events& events();
    static SimpleRoomNetworkManager* Singleton();

    // Connection.
    virtual void ConnectToMaster();
    virtual void ConnectToBestCloudServer();
    virtual void ConnectToRegion();
    virtual void PlayOffline();
    virtual void Disconnect();

    // Rooms.
    void SetRoomName(const std::string& name);
    void SetMaxConnections(uint8_t value);
    void SetRoomOnlineScene(const SceneNameField& scene);
    void CreateRoom();
    void CreateWaitingRoom();
    void JoinRoom(const std::string& name);
    void JoinRandomRoom();
    void JoinRandomRoom(net::Properties filter);
    virtual void LeaveRoom();
    virtual std::vector<std::string> GetCustomRoomPropertiesForLobby() const;
    // The lobby list as the last delivery left it, in the rows onReceivedRoomListUpdate carries
    // (for a screen that opens after the delivery).
    std::vector<NetworkDiscoveryData> CurrentRoomList() const;

    // Matchmaking.
    void StartMatchMaking();
    void StartMatchMaking(net::Properties filters);
    void StopMatchMaking();
    void OnStopMatchMaking();

    // Game start and players.
    void StartGame();
    void TogglePlayerState();
    void SetPlayerState(PlayerState state);
    const net::NetworkPlayer* GetPlayerById(const std::string& id) const;
    int CountPlayerWithState(PlayerState state) const;
    static RoomState GetRoomState();
    bool RandomStartPoint(Vector3& position, Quaternion& rotation) const;
    void ChangeMasterClientifAvailble();
    virtual void OnOnlineSceneChanged() {}
    // The application is paused (e.g. sent to the background).
    void OnApplicationPause(bool paused);
    void OnApplicationQuit() { isQuitting = true; }

    // Remote calls on view 999.
    virtual void RpcAddPlayer();
    virtual void RpcPlayerSceneChanged(const std::string& userId, const RpcInfo& info);

    // Room callbacks.
    void OnConnectedToMaster() override;
    void OnJoinedLobby() override;
    void OnRoomListUpdate(const std::vector<net::RoomInfo>& rooms) override;
    void OnCreatedRoom() override;
    void OnCreateRoomFailed(int16_t code, const std::string& message) override;
    void OnJoinedRoom() override;
    void OnJoinRoomFailed(int16_t code, const std::string& message) override;
    void OnJoinRandomFailed(int16_t code, const std::string& message) override;
    void OnLeftRoom() override;
    void OnDisconnected(net::DisconnectCause cause) override;
    void OnPlayerEnteredRoom(const net::NetworkPlayer& player) override;
    void OnPlayerLeftRoom(const net::NetworkPlayer& player) override;
    void OnMasterClientSwitched(const net::NetworkPlayer& newMaster) override;
    void OnReconnecting() override;
    void OnRejoinedRoom() override;
    void OnPlayerInactive(const net::NetworkPlayer& player) override;
    void OnPlayerRejoinedRoom(const net::NetworkPlayer& player) override;
    void OnRoomPropertiesUpdate(const net::Properties& changed) override;
    void OnPlayerPropertiesUpdate(const net::NetworkPlayer& target,
                                  const net::Properties& changed) override;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

protected:
    // A row of the lobby list from a room (the first eight fields).
    virtual NetworkDiscoveryData MakeDiscoveryData(const net::RoomInfo& room) const;
    void Log(const std::string& line) const;
    bool isDuplicate() const { return duplicate_; }
    void SetMatchMaking(bool value) { isMatchMaking_ = value; }

private:
    void CreateRoomWithOptions();
    void ConnectRefused();
    std::vector<NetworkDiscoveryData> MakeRoomList(const std::vector<net::RoomInfo>& rooms) const;
    // Creates a room (or plays offline); refused with that log line while matchmaking.
    void CreateRoom(const char* refusal, bool startOnCreated);
    Routine WaitForLevelLoaded();
    Routine OnlineSceneRoutine();
    Routine SceneLoadedRoutine(std::string sceneName);
    void OnSceneLoaded(const std::string& sceneName);

    std::vector<Ref<SimpleRoomStartPoint>> startPoints_;
    bool isConnectOffline_ = false;
    bool isMatchMaking_ = false;
    float startMatchMakingTime_ = 0;
    int sceneLoadedId_ = 0;
    bool duplicate_ = false;
};

}  // namespace arena
