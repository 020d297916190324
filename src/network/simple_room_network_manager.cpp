/*
 * Takes a player from connecting through lobby, room and match scene back to the menu. Public
 * calls start an operation on the room service; the service's callbacks, in the later part,
 * continue it and raise the events that screens listen to. Flags such as isConnectOffline_,
 * isMatchMaking_ and startGameOnRoomCreated carry the intent from the call to the callback. The
 * master client starts a match by loading the online scene; after a load, a client in the room
 * reports to the master, which answers with the remote call that creates that client's player.
 */
#include "network/simple_room_network_manager.h"

#include <algorithm>

#include "data/game_instance.h"
#include "network/room_access.h"
#include "platform/engine/log.h"

namespace arena {

namespace {
// The events are stored beside the manager and not in it, so a screen can subscribe before a
// manager exists and its listeners survive the manager's destruction.
struct ManagerSlot {
    Ref<SimpleRoomNetworkManager> singleton;
    SimpleRoomNetworkManager::Events events;
};
ManagerSlot& Slot() {
    return World::Current().Global<ManagerSlot>();
}

// A missing key and a value that holds no T both give the fallback. Callers name T explicitly for
// strings, since a literal fallback would otherwise deduce a character pointer.
template <class T>
T Property(const net::Properties& props, const char* key, T fallback) {
    auto it = props.find(key);
    if (it == props.end()) return fallback;
    const T* v = it->second.Get<T>();
    return v ? *v : fallback;
}
}  // namespace

SimpleRoomNetworkManager::Events& SimpleRoomNetworkManager::events() {
    return Slot().events;
}
SimpleRoomNetworkManager* SimpleRoomNetworkManager::Singleton() {
    return Slot().singleton.get();
}

void SimpleRoomNetworkManager::Log(const std::string& line) const {
    if (isLog) Debug::Log(line);
}

// ---- lifecycle ---------------------------------------------------------------------------------

void SimpleRoomNetworkManager::Awake() {
    // A second manager stops here, before it sets up the network, the scene listener or the remote
    // calls; the first one stays in charge.
    if (!ClaimSingleton(Slot().singleton)) {
        duplicate_ = true;
        return;
    }
    // The manager has to outlive the scene changes it causes, as its routines and room state span
    // the menu and the match.
    world().DontDestroyOnLoad(gameObject());
    NetworkClient& nc = EnsureNetwork(world());
    nc.SetSendRate(sendRate);
    // Only a scene the catalogue lists as a map is loaded when a room's master asks for it.
    nc.acceptLevel = [](const std::string& scene) {
        return BaseNetworkGameInstance::MapListBySceneNames().contains(scene);
    };
    startPoints_.clear();
    // A fixed id gives the manager the same identity on each client, which the remote calls
    // registered below need to reach their counterpart.
    UseFixedViewId(UNIQUE_VIEW_ID);
    sceneLoadedId_ =
        world().AddSceneLoaded([this](const std::string& name) { OnSceneLoaded(name); });
    OnRpcFrom(manager_calls::RpcPlayerSceneChanged,
              [this](const RpcInfo& info, std::string id) { RpcPlayerSceneChanged(id, info); });
    OnRpcFrom(manager_calls::RpcAddPlayer, [this](const RpcInfo&) { RpcAddPlayer(); });
}

void SimpleRoomNetworkManager::OnDestroy() {
    // The listener captured a bare this, so it must not outlive the manager. A duplicate never
    // registered one and has nothing to remove.
    if (sceneLoadedId_) world().RemoveSceneLoaded(sceneLoadedId_);
}

void SimpleRoomNetworkManager::Update() {
    // A limit of 0 or less means no time limit. With a limit of 30 and a search begun at 100
    // seconds, StartGame is called from 130 on; it repeats the time test to waive the minimum
    // number of players.
    if (isMatchMaking_ && maxMatchMakingTime > 0 &&
        Time::unscaledTime() - startMatchMakingTime_ >= maxMatchMakingTime) {
        StartGame();
    }
}

// ---- connection --------------------------------------------------------------------------------

void SimpleRoomNetworkManager::ConnectToMaster() {
    // As for the regions: a player back from offline play goes to the lobby, not into a room.
    isConnectOffline_ = false;
    NetworkClient& nc = EnsureNetwork(world());
    nc.SetAutomaticallySyncScene(true);
    // Offline mode may still be on from an earlier offline match, so it is switched off before the
    // real connection is requested.
    nc.rooms().SetOfflineMode(false);
    if (!nc.rooms().ConnectToMaster(masterAddress, static_cast<uint16_t>(masterPort)))
        return ConnectRefused();
    // Raised once the service has accepted the request; a refusal goes through ConnectRefused
    // instead, so a screen does not show a connection that was never begun.
    events().onConnectingToMaster.Invoke();
}

void SimpleRoomNetworkManager::ConnectToBestCloudServer() {
    isConnectOffline_ = false;
    NetworkClient& nc = EnsureNetwork(world());
    nc.SetAutomaticallySyncScene(true);
    nc.rooms().SetOfflineMode(false);
    if (!nc.rooms().ConnectToBestRegion()) return ConnectRefused();
    events().onConnectingToMaster.Invoke();
}

void SimpleRoomNetworkManager::ConnectToRegion() {
    isConnectOffline_ = false;
    NetworkClient& nc = EnsureNetwork(world());
    nc.SetAutomaticallySyncScene(true);
    nc.rooms().SetOfflineMode(false);
    // Uses the region field as it stands, so callers set it before calling.
    if (!nc.rooms().ConnectToRegion(region)) return ConnectRefused();
    events().onConnectingToMaster.Invoke();
}

void SimpleRoomNetworkManager::ConnectRefused() {
    // The service refused at once (an unknown region, a port it cannot use): no connection
    // will report, so the screens hear of the failure now. A second connect while one is
    // under way changes nothing.
    RoomService* client = Rooms();
    if (client && !client->IsConnected())
        events().onConnectionError.Invoke(net::DisconnectCause::ConnectFailed);
}

// Makes no connection: it sets the flag and raises the lobby event at once, so screens act as if a
// lobby had been joined. The service itself enters offline mode later, in CreateRoom or
// StartMatchMaking.
void SimpleRoomNetworkManager::PlayOffline() {
    isConnectOffline_ = true;
    EnsureNetwork(world()).SetAutomaticallySyncScene(true);
    events().onJoinedLobby.Invoke();
}

void SimpleRoomNetworkManager::Disconnect() {
    RoomService* client = Rooms();
    // After PlayOffline but before an offline room, the service is not in offline mode and has no
    // offline session to end. The event is raised by hand here so that the screens still leave the
    // offline lobby.
    if (isConnectOffline_ && client && !client->OfflineMode()) events().onDisconnected.Invoke();
    if (client) client->Disconnect();
}

// ---- rooms -------------------------------------------------------------------------------------

void SimpleRoomNetworkManager::SetRoomName(const std::string& name) {
    // Kept locally in any case, for the next room this client creates. A room already joined is
    // changed only by its master.
    roomName = name;
    if (InRoom() && IsMasterClient()) SetRoomProperty(CUSTOM_ROOM_ROOM_NAME, net::NetValue(name));
}

void SimpleRoomNetworkManager::SetMaxConnections(uint8_t value) {
    maxConnections = value;
    if (InRoom() && IsMasterClient()) {
        Rooms()->SetMaxPlayers(value);
    }
}

void SimpleRoomNetworkManager::SetRoomOnlineScene(const SceneNameField& scene) {
    // OnlineSceneRoutine loads the scene from this field; the room property tells the lobby and
    // the waiting room which scene it will be.
    onlineScene = scene;
    if (InRoom() && IsMasterClient())
        SetRoomProperty(CUSTOM_ROOM_SCENE_NAME, net::NetValue(scene.sceneName));
}

// The room properties visible from the lobby. MakeRoomList and MakeDiscoveryData read their values
// from these, so a key newly used there has to be added here, or lobby clients would get its
// fallback.
std::vector<std::string> SimpleRoomNetworkManager::GetCustomRoomPropertiesForLobby() const {
    return {CUSTOM_ROOM_ROOM_NAME,  CUSTOM_ROOM_PLAYER_ID,  CUSTOM_ROOM_PLAYER_NAME,
            CUSTOM_ROOM_SCENE_NAME, CUSTOM_ROOM_MATCH_MAKE, CUSTOM_ROOM_STATE};
}

void SimpleRoomNetworkManager::CreateRoomWithOptions() {
    net::RoomOptions options;
    options.lobbyKeys = GetCustomRoomPropertiesForLobby();
    options.maxPlayers = maxConnections;
    // Players are matched by user id, in GetPlayerById and in the waiting room's maps, so the ids
    // have to be visible to the other clients.
    options.publishUserId = true;
    options.reconnectGrace = reconnectGrace;
    Rooms()->CreateRoom("", options);
}

void SimpleRoomNetworkManager::CreateRoom() {
    CreateRoom("Cannot create room, match making started", true);
}

void SimpleRoomNetworkManager::CreateWaitingRoom() {
    CreateRoom("Cannot create waiting room, match making started", false);
}

// Both kinds of room are made here. startOnCreated is remembered for OnCreatedRoom: true goes
// straight into the match, false leaves the players in the waiting room.
void SimpleRoomNetworkManager::CreateRoom(const char* refusal, bool startOnCreated) {
    if (isMatchMaking_) {
        Log(refusal);
        return;
    }
    if (isConnectOffline_) {
        // StartGame refuses to run outside a room, so this order counts on offline mode having
        // entered one by the time the call returns, through the random join in
        // OnConnectedToMaster.
        Rooms()->SetOfflineMode(true);
        StartGame();
        return;
    }
    CreateRoomWithOptions();
    isMatchMaking_ = false;
    startGameOnRoomCreated = startOnCreated;
}

void SimpleRoomNetworkManager::JoinRoom(const std::string& name) {
    Rooms()->JoinRoom(name);
    events().onJoiningRoom.Invoke();
}

void SimpleRoomNetworkManager::JoinRandomRoom() {
    JoinRandomRoom(net::Properties{});
}

void SimpleRoomNetworkManager::JoinRandomRoom(net::Properties filter) {
    // Replaces whatever the caller's filter says, so a plain random join does not land in a
    // matchmaking room.
    filter[CUSTOM_ROOM_MATCH_MAKE] = net::NetValue(false);
    Rooms()->JoinRandomRoom(filter, 0);
    events().onJoiningRoom.Invoke();
}

void SimpleRoomNetworkManager::LeaveRoom() {
    RoomService* client = Rooms();
    if (!client) return;
    // An offline room has no lobby behind it, so leaving it ends the whole session.
    if (isConnectOffline_) {
        client->Disconnect();
    } else {
        client->LeaveRoom();
    }
}

// ---- matchmaking -------------------------------------------------------------------------------

void SimpleRoomNetworkManager::StartMatchMaking() {
    StartMatchMaking(net::Properties{});
}

void SimpleRoomNetworkManager::StartMatchMaking(net::Properties filters) {
    if (isMatchMaking_) {
        Log("Cannot start match making, match making started");
        return;
    }
    if (isConnectOffline_) {
        Rooms()->SetOfflineMode(true);
        StartGame();
        return;
    }
    // Set before the join request, because OnJoinRandomFailed looks at it to decide between
    // creating a room and reporting an error.
    isMatchMaking_ = true;
    // A matchmaking room must not start on creation; it waits for enough players or for the time
    // limit.
    startGameOnRoomCreated = false;
    filters[CUSTOM_ROOM_MATCH_MAKE] = net::NetValue(true);
    Rooms()->JoinRandomRoom(filters, 0);
    // Kept for OnJoinedRoom: if this client becomes the master, it writes the filters into the
    // room, so that another player searching with the same filters can match it.
    cacheMatchMakingFilters = filters;
    startMatchMakingTime_ = Time::unscaledTime();
    events().onMatchMakingStarted.Invoke();
}

// Only leaves the room. The flag is cleared and the stopped event raised once OnLeftRoom or
// OnDisconnected arrives.
void SimpleRoomNetworkManager::StopMatchMaking() {
    LeaveRoom();
}

void SimpleRoomNetworkManager::OnStopMatchMaking() {
    // Several callbacks end here, so the flag makes the event fire once per search. It does not
    // fire after a successful start, where StartGame has already cleared the flag.
    if (!isMatchMaking_) return;
    isMatchMaking_ = false;
    events().onMatchMakingStopped.Invoke();
}

// ---- game start and players --------------------------------------------------------------------

void SimpleRoomNetworkManager::StartGame() {
    if (!InRoom()) {
        Debug::LogError("Player not joined room, cannot start game");
        return;
    }
    if (!IsMasterClient()) {
        Debug::LogError("Player is not master client, cannot start game");
        return;
    }
    if (isMatchMaking_) {
        // Running out of time waives the minimum. With matchMakingConnections 4 and a limit of 30
        // seconds, two players are refused after 10 seconds but may start after 30.
        bool timedOut = maxMatchMakingTime > 0 &&
                        Time::unscaledTime() - startMatchMakingTime_ >= maxMatchMakingTime;
        if (!timedOut && Rooms()->CurrentRoom()->PlayerCount() < matchMakingConnections) {
            Debug::LogError("Player is not enough to start game");
            return;
        }
    }
    // Cleared before the scene begins to load, so that neither Update nor a newly arriving player
    // starts the match a second time.
    isMatchMaking_ = false;
    StartRoutine(OnlineSceneRoutine());
}

Routine SimpleRoomNetworkManager::OnlineSceneRoutine() {
    NetworkClient* nc = Network::ClientOrNull();
    // A scene the program does not have ends the routine before anything is loaded, and the room
    // keeps its waiting state.
    if (!nc || !world().assets().HasScene(onlineScene.sceneName)) co_return;
    nc->LoadLevel(onlineScene.sceneName);
    while (nc->LevelLoadingProgress() < 1)
        co_await WaitForNextFrame();
    // Written after the master's own load has finished, so the room still counts as waiting while
    // the scene is loading.
    SetRoomProperty(CUSTOM_ROOM_STATE, net::NetValue(static_cast<uint8_t>(RoomState::Playing)));
    // The points of the previous scene are dropped and those of the loaded scene collected; before
    // the load was complete there would be nothing to find.
    startPoints_.clear();
    for (SimpleRoomStartPoint* p : world().FindObjectsOfType<SimpleRoomStartPoint>())
        startPoints_.emplace_back(p);
}

Routine SimpleRoomNetworkManager::WaitForLevelLoaded() {
    NetworkClient* nc = Network::ClientOrNull();
    while (nc && nc->LevelLoadingProgress() < 1)
        co_await WaitForNextFrame();
}

void SimpleRoomNetworkManager::OnSceneLoaded(const std::string& sceneName) {
    if (duplicate_) return;
    Log("OnSceneLoaded " + sceneName);
    StartRoutine(SceneLoadedRoutine(sceneName));
}

Routine SimpleRoomNetworkManager::SceneLoadedRoutine(std::string sceneName) {
    // Gives the new scene a frame, then waits for the message queue, so the report to the master
    // is not sent while messages are still held up.
    co_await WaitForNextFrame();
    RoomService* client = Rooms();
    while (client && !client->IsMessageQueueRunning())
        co_await WaitForNextFrame();
    // Arriving in the menu calls for no player. When both fields name the same scene this test
    // cannot tell them apart, and being in a room decides alone.
    if (offlineScene.sceneName != onlineScene.sceneName && sceneName == offlineScene.sceneName)
        co_return;
    if (!InRoom()) co_return;
    isMatchMaking_ = false;
    OnOnlineSceneChanged();
    // The master takes this route too. It checks the sender and answers with RpcAddPlayer, so a
    // player object is created only after its client has the scene.
    RpcMaster(manager_calls::RpcPlayerSceneChanged, Rooms()->UserId());
}

void SimpleRoomNetworkManager::TogglePlayerState() {
    if (!InRoom()) {
        Debug::LogError("Cannot toggle player state because you are not in room");
        return;
    }
    RoomService* client = Rooms();
    const net::NetworkPlayer* local = client->LocalPlayer();
    auto it = local->customProperties.find(CUSTOM_PLAYER_STATE);
    // A player without the property counts as not ready, so the first press gives Ready. After
    // that the two states alternate.
    net::NetValue next(static_cast<uint8_t>(PlayerState::Ready));
    if (it != local->customProperties.end()) {
        const uint8_t* state = it->second.Get<uint8_t>();
        if (state && *state == static_cast<uint8_t>(PlayerState::NotReady)) {
            next = net::NetValue(static_cast<uint8_t>(PlayerState::Ready));
        } else if (state && *state == static_cast<uint8_t>(PlayerState::Ready)) {
            next = net::NetValue(static_cast<uint8_t>(PlayerState::NotReady));
        } else {
            next = it->second;  // any other value is written back unchanged
        }
    }
    client->SetPlayerProperties(client->LocalActor(), {{CUSTOM_PLAYER_STATE, next}});
}

void SimpleRoomNetworkManager::SetPlayerState(PlayerState state) {
    if (!InRoom()) {
        Debug::LogError("Cannot set player state because you are not in room");
        return;
    }
    RoomService* client = Rooms();
    client->SetPlayerProperties(
        client->LocalActor(), {{CUSTOM_PLAYER_STATE, net::NetValue(static_cast<uint8_t>(state))}});
}

// The result points into the room's own player list, so it is good only until that list changes;
// copy what is needed for longer. Null outside a room or for an unknown id.
const net::NetworkPlayer* SimpleRoomNetworkManager::GetPlayerById(const std::string& id) const {
    RoomService* client = Rooms();
    const net::NetworkRoom* room = client ? client->CurrentRoom() : nullptr;
    if (!room) return nullptr;
    for (const auto& p : room->players) {
        if (p.userId == id) return &p;
    }
    return nullptr;
}

// A player without the property counts for neither state: with Ready, NotReady and one unset,
// asking for Ready gives 1 and asking for NotReady gives 1 as well.
int SimpleRoomNetworkManager::CountPlayerWithState(PlayerState state) const {
    RoomService* client = Rooms();
    const net::NetworkRoom* room = client ? client->CurrentRoom() : nullptr;
    if (!room) return 0;
    int count = 0;
    for (const auto& p : room->players) {
        auto it = p.customProperties.find(CUSTOM_PLAYER_STATE);
        if (it == p.customProperties.end()) continue;
        const uint8_t* v = it->second.Get<uint8_t>();
        if (v && *v == static_cast<uint8_t>(state)) ++count;
    }
    return count;
}

SimpleRoomNetworkManager::RoomState SimpleRoomNetworkManager::GetRoomState() {
    // Outside a room the answer is Waiting, so callers need no check of their own.
    if (!InRoom()) return RoomState::Waiting;
    return static_cast<RoomState>(
        GetRoomProperty<uint8_t>(CUSTOM_ROOM_STATE, static_cast<uint8_t>(RoomState::Waiting)));
}

bool SimpleRoomNetworkManager::RandomStartPoint(Vector3& position, Quaternion& rotation) const {
    // Start points of a scene that is gone read as empty handles and are skipped.
    std::vector<SimpleRoomStartPoint*> alive;
    for (auto& p : startPoints_) {
        if (p) alive.push_back(p.get());
    }
    // Set before the early return, so a caller that ignores a false result still gets the origin
    // and no rotation.
    position = Vector3(0);
    rotation = Math::Identity();
    if (alive.empty()) return false;
    // Relies on Range leaving out its upper bound: with three points the index is 0, 1 or 2.
    SimpleRoomStartPoint* p =
        alive[static_cast<size_t>(Random::Range(0, static_cast<int>(alive.size())))];
    position = p->transform().position();
    rotation = p->transform().rotation();
    return true;
}

// Passes the master role to the next player in list order, wrapping at the end. With actors 1, 2
// and 5 and 5 as master at index 2, (2 + 1) % 3 is 0, so actor 1 takes over. A master who is alone
// keeps the role.
void SimpleRoomNetworkManager::ChangeMasterClientifAvailble() {
    RoomService* client = Rooms();
    const net::NetworkRoom* room = client ? client->CurrentRoom() : nullptr;
    if (!room || !client->IsMasterClient() || room->PlayerCount() <= 1) return;
    const auto& players = room->players;
    for (size_t i = 0; i < players.size(); ++i) {
        if (players[i].actorNumber == room->masterActor) {
            client->SetMasterClient(players[(i + 1) % players.size()].actorNumber);
            return;
        }
    }
}

void SimpleRoomNetworkManager::OnApplicationPause(bool paused) {
    RoomService* client = Rooms();
    if (!paused || !client || !client->IsConnectedAndReady() || !client->InRoom() ||
        !client->IsMasterClient())
        return;
    // A paused application may stop answering, so the master hands over its role first. The flush
    // then sends the request at once, as no further frame may run before the pause.
    ChangeMasterClientifAvailble();
    client->Flush();
}

// ---- remote calls ------------------------------------------------------------------------------

void SimpleRoomNetworkManager::RpcPlayerSceneChanged(const std::string& userId,
                                                     const RpcInfo& info) {
    // The master alone answers, so one report leads to one player object.
    if (!IsMasterClient()) return;
    const net::NetworkPlayer* player = GetPlayerById(userId);
    // Only the player itself reports its scene: a call naming someone else is ignored.
    if (!player || player->actorNumber != info.senderActor) return;
    RpcTo(player->actorNumber, manager_calls::RpcAddPlayer);
}

// Runs on the client that reported its scene, which thereby creates its own player object. The
// result of RandomStartPoint can be ignored, since it sets a usable position and rotation in
// either case.
void SimpleRoomNetworkManager::RpcAddPlayer() {
    Vector3 position;
    Quaternion rotation;
    RandomStartPoint(position, rotation);
    if (NetworkClient* nc = Network::ClientOrNull(); nc && !playerPrefab.empty()) {
        nc->Instantiate(playerPrefab.name, position, rotation);
    }
}

// ---- room callbacks ----------------------------------------------------------------------------

void SimpleRoomNetworkManager::OnConnectedToMaster() {
    Log("OnConnectedToMaster");
    events().onConnectedToMaster.Invoke();
    // Offline there is no lobby to wait in, so the local room is entered directly; online the
    // player goes to the lobby and picks a room there.
    if (isConnectOffline_) {
        Rooms()->JoinRandomRoom({}, 0);
    } else {
        Rooms()->JoinLobby();
        events().onJoiningLobby.Invoke();
    }
}

void SimpleRoomNetworkManager::OnJoinedLobby() {
    Log("OnJoinedLobby");
    events().onJoinedLobby.Invoke();
}

NetworkDiscoveryData SimpleRoomNetworkManager::MakeDiscoveryData(const net::RoomInfo& room) const {
    NetworkDiscoveryData d;
    const auto& p = room.customProperties;
    // Two names: this one identifies the room to the service and is used for joining, while
    // roomName is the title its creator chose. Properties that are missing become empty strings or
    // 0.
    d.name = room.name;
    d.roomName = Property<std::string>(p, CUSTOM_ROOM_ROOM_NAME, "");
    d.playerId = Property<std::string>(p, CUSTOM_ROOM_PLAYER_ID, "");
    d.playerName = Property<std::string>(p, CUSTOM_ROOM_PLAYER_NAME, "");
    d.sceneName = Property<std::string>(p, CUSTOM_ROOM_SCENE_NAME, "");
    d.state = Property<uint8_t>(p, CUSTOM_ROOM_STATE, 0);
    d.numPlayers = room.playerCount;
    d.maxPlayers = room.maxPlayers;
    return d;
}

std::vector<NetworkDiscoveryData> SimpleRoomNetworkManager::MakeRoomList(
    const std::vector<net::RoomInfo>& rooms) const {
    std::vector<NetworkDiscoveryData> list;
    for (const auto& room : rooms) {
        // The properties are written by OnCreatedRoom after the room exists, so a room without
        // them has nothing to show yet.
        if (room.customProperties.empty()) continue;
        // Matchmaking rooms fill up through random joins and are kept out of the list.
        if (Property<bool>(room.customProperties, CUSTOM_ROOM_MATCH_MAKE, false)) continue;
        list.push_back(MakeDiscoveryData(room));
    }
    return list;
}

// Lets a caller fetch the rooms without waiting for the next update event. It is empty outside the
// lobby.
std::vector<NetworkDiscoveryData> SimpleRoomNetworkManager::CurrentRoomList() const {
    RoomService* client = Rooms();
    if (!client || !client->InLobby()) return {};
    return MakeRoomList(client->RoomList());
}

void SimpleRoomNetworkManager::OnRoomListUpdate(const std::vector<net::RoomInfo>& rooms) {
    events().onReceivedRoomListUpdate.Invoke(MakeRoomList(rooms));
}

void SimpleRoomNetworkManager::OnCreatedRoom() {
    Log("OnCreatedRoom");
    RoomService* client = Rooms();
    // Sent as one update, so others do not see a half-described room. The false matchmaking mark
    // is replaced by the cached filters in OnJoinedRoom for a matchmaking room, which requires
    // that callback to come after this one.
    SetRoomProperties(
        {{CUSTOM_ROOM_ROOM_NAME, net::NetValue(roomName)},
         {CUSTOM_ROOM_PLAYER_ID, net::NetValue(client->UserId())},
         {CUSTOM_ROOM_PLAYER_NAME, net::NetValue(client->Nickname())},
         {CUSTOM_ROOM_SCENE_NAME, net::NetValue(onlineScene.sceneName)},
         {CUSTOM_ROOM_MATCH_MAKE, net::NetValue(false)},
         {CUSTOM_ROOM_STATE, net::NetValue(static_cast<uint8_t>(RoomState::Waiting))}});
    if (startGameOnRoomCreated) StartGame();
}

void SimpleRoomNetworkManager::OnCreateRoomFailed(int16_t code, const std::string& message) {
    Log("OnCreateRoomFailed " + std::to_string(code) + " " + message);
    events().onRoomConnectError.Invoke(code, message);
    // Creating a room is the last resort of a search, so a failure here ends the matchmaking as
    // well.
    OnStopMatchMaking();
}

void SimpleRoomNetworkManager::OnJoinedRoom() {
    Log("OnJoinedRoom");
    RoomService* client = Rooms();
    if (client->IsMasterClient()) {
        if (startGameOnRoomCreated) StartRoutine(WaitForLevelLoaded());
        if (isMatchMaking_) SetRoomProperties(cacheMatchMakingFilters);
    }
    // Resets a ready state left from an earlier room. This has to come before the event below: the
    // waiting room may answer it by setting the host to Ready, which a later reset would undo.
    client->SetPlayerProperties(
        client->LocalActor(),
        {{CUSTOM_PLAYER_STATE, net::NetValue(static_cast<uint8_t>(PlayerState::NotReady))}});
    events().onJoinedRoom.Invoke();
}

void SimpleRoomNetworkManager::OnJoinRoomFailed(int16_t code, const std::string& message) {
    Log("OnJoinRoomFailed " + std::to_string(code) + " " + message);
    events().onRoomConnectError.Invoke(code, message);
}

void SimpleRoomNetworkManager::OnJoinRandomFailed(int16_t code, const std::string& message) {
    Log("OnJoinRandomFailed " + std::to_string(code) + " " + message);
    // During matchmaking a failed random join just means that no room fits: this client opens one
    // itself and waits for others, and no error is shown.
    if (isMatchMaking_) {
        CreateRoomWithOptions();
        return;
    }
    events().onRoomConnectError.Invoke(code, message);
}

void SimpleRoomNetworkManager::OnLeftRoom() {
    if (isQuitting) return;
    Debug::LogDebug("OnLeftRoom");
    // Leaving from a waiting room shown in the menu scene needs no load; only a player in another
    // scene is brought back.
    if (world().activeSceneName() != offlineScene.sceneName)
        world().LoadScene(offlineScene.sceneName);
    events().onLeftRoom.Invoke();
    OnStopMatchMaking();
}

void SimpleRoomNetworkManager::OnDisconnected(net::DisconnectCause cause) {
    if (isQuitting) return;
    // A disconnect the player asked for (leaving, the end of an offline match) is no news.
    Debug::Write(net::IsError(cause) ? LogLevel::Info : LogLevel::Debug,
                 std::string("OnDisconnected ") + net::DisconnectCauseName(cause));
    if (net::IsError(cause)) {
        // Nothing drives a match without its connection: the player goes back to the menu with
        // the error rather than playing on alone in a frozen room.
        if (!offlineScene.sceneName.empty() &&
            world().activeSceneName() != offlineScene.sceneName) {
            Debug::LogError(std::string("Connection to the server lost (") +
                            net::DisconnectCauseName(cause) + "): the match is over");
            world().LoadScene(offlineScene.sceneName);
        }
        // Raised before the attempt to get back to the lobby, so that screens see the error first
        // and the new connection after it.
        events().onConnectionError.Invoke(cause);
        // A room's process that went away leaves its region's master up: the player is taken
        // back to the lobby there, the error still shown; otherwise to the menu.
        if (RoomService* client = Rooms(); client && client->ReconnectToLobby()) {
            Debug::Log("The room's server is gone: back to the lobby");
            events().onConnectingToMaster.Invoke();
        } else {
            Debug::Log("Back to the menu");
        }
    } else {
        if (world().activeSceneName() != offlineScene.sceneName)
            world().LoadScene(offlineScene.sceneName);
        events().onDisconnected.Invoke();
    }
    // Ends a search on either path, whether the connection was lost or closed on request.
    OnStopMatchMaking();
}

void SimpleRoomNetworkManager::OnPlayerEnteredRoom(const net::NetworkPlayer& player) {
    // Listeners hear of the player before a start can follow from it.
    events().onPlayerConnected.Invoke(player);
    RoomService* client = Rooms();
    // With matchMakingConnections 4, the arrival that brings the count to 4 starts the match. The
    // flag is cleared by StartGame, so later arrivals do not start it again.
    if (client->IsMasterClient() && isMatchMaking_ &&
        client->CurrentRoom()->PlayerCount() >= matchMakingConnections) {
        StartGame();
    }
}

void SimpleRoomNetworkManager::OnPlayerLeftRoom(const net::NetworkPlayer& player) {
    events().onPlayerDisconnected.Invoke(player);
}

void SimpleRoomNetworkManager::OnMasterClientSwitched(const net::NetworkPlayer& newMaster) {
    // OnCreatedRoom recorded the creator as host; these two entries now have to follow the new
    // master. The waiting room rebuilds itself when it sees the changed id.
    SetRoomProperties({{CUSTOM_ROOM_PLAYER_ID, net::NetValue(newMaster.userId)},
                       {CUSTOM_ROOM_PLAYER_NAME, net::NetValue(newMaster.nickname)}});
    events().onMasterClientSwitched.Invoke(newMaster);
}

void SimpleRoomNetworkManager::OnReconnecting() {
    if (isQuitting) return;
    // The match scene stays: the player's own objects carry on while the client gets back in.
    Debug::LogWarning("Connection to the server lost: reconnecting...");
    events().onReconnecting.Invoke();
}

void SimpleRoomNetworkManager::OnRejoinedRoom() {
    if (isQuitting) return;
    Debug::Log("Reconnected: back in the room");
    events().onReconnected.Invoke();
}

void SimpleRoomNetworkManager::OnPlayerInactive(const net::NetworkPlayer& player) {
    Log("OnPlayerInactive " + std::to_string(player.actorNumber));
    events().onPlayerInactive.Invoke(player);
}

void SimpleRoomNetworkManager::OnPlayerRejoinedRoom(const net::NetworkPlayer& player) {
    // Not a newcomer: its ready state, team and character are the ones it had.
    Log("OnPlayerRejoinedRoom " + std::to_string(player.actorNumber));
    events().onPlayerReconnected.Invoke(player);
}

void SimpleRoomNetworkManager::OnRoomPropertiesUpdate(const net::Properties& changed) {
    events().onCustomRoomPropertiesChanged.Invoke(changed);
}

void SimpleRoomNetworkManager::OnPlayerPropertiesUpdate(const net::NetworkPlayer& target,
                                                        const net::Properties& changed) {
    events().onPlayerPropertiesChanged.Invoke(target, changed);
}

// Both groups are set on each update, so they follow a change of mode without listening for one.
// Objects that no longer exist are skipped.
void OnlineObjectActivator::Update() {
    bool offline = IsOfflineMode();
    for (auto& o : onlineObjects) {
        if (o) o->SetActive(!offline);
    }
    for (auto& o : offlineObjects) {
        if (o) o->SetActive(offline);
    }
}

}  // namespace arena
