// The per-world client of the room service on the engine: it pumps the engine-free RoomClient in
// the frame (incoming at step 2 unless the queue is paused, outgoing at step 10 at the send
// rate), turns creations, destroys, remote calls and state updates into scene objects and
// NetworkView calls, keeps the scene in step with the master's level, and forwards the room
// callbacks to every NetworkBehaviour of the world. `Network::` reads the current world's client.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/engine/fields.h"
#include "platform/engine/world.h"
#include "platform/net/network_view.h"
#include "platform/net/room_service.h"
#include "platform/net/room_types.h"

namespace arena {

namespace net {
class ClientTransport;
class RoomClient;
}  // namespace net

using net::DisconnectCause;
using net::NetworkRoom;
using net::Properties;
using net::RoomInfo;
using net::RoomOptions;

// A behaviour that receives the room callbacks (override the ones needed) and reaches its
// object's NetworkView. Callbacks go to active, enabled behaviours only.
class NetworkBehaviour : public Behaviour, public net::RoomCallbacks {
public:
    NetworkView* networkView() const { return GetComponent<NetworkView>(); }
    bool IsMine() const {
        NetworkView* v = networkView();
        return v && v->IsMine();
    }
};

struct NetworkSettings {
    std::string appId = "arena";
    std::string nickname;
    std::string userId;  // empty: the server makes one up
    std::vector<net::RegionEndpoint> regions{{"local", "127.0.0.1", 5055}};
    std::shared_ptr<net::ClientTransport> transport;  // null: ENet; a LocalHub's in tests
    int sendRate = 20;                                // outgoing flushes per second
    int serializationRate = 10;                       // object state updates per second
    bool automaticallySyncScene = false;
};

class NetworkClient : public WorldSystem, public net::RoomCallbacks, public net::RoomObjectHandler {
public:
    explicit NetworkClient(NetworkSettings settings = {});
    ~NetworkClient() override;

    // Adds the client to a world (one per world).
    static NetworkClient& Install(World& world, NetworkSettings settings = {});

    // The room operations: connection, lobby, rooms, properties, players.
    RoomService& rooms() { return rooms_; }
    const RoomService& rooms() const { return rooms_; }
    // The engine-free client itself (room_client.h), for tools and the network layer's tests.
    net::RoomClient& room() { return *room_; }
    const net::RoomClient& room() const { return *room_; }

    // ---- objects ----
    // Creates a network object from a template, owned by the local player, for everyone in the
    // room (late joiners too). Null, with an error logged, when not in a room or the template
    // does not load.
    GameObject* Instantiate(const std::string& templateName, Vector3 position = Vector3(0),
                            Quaternion rotation = Quaternion(1, 0, 0, 0), net::NetArray data = {});
    // The same, owned by the room: it stays when its creator leaves. Master client only.
    GameObject* InstantiateRoomObject(const std::string& templateName,
                                      Vector3 position = Vector3(0),
                                      Quaternion rotation = Quaternion(1, 0, 0, 0),
                                      net::NetArray data = {});
    // Destroys a network object for everyone (its owner, or the master for room objects).
    void Destroy(GameObject* object);
    NetworkView* FindView(int32_t viewId) const;

    // ---- scenes ----
    // Loads a scene; on the master client in a room, for the whole room (late joiners load it
    // when they join). The incoming queue is paused until the scene is there.
    void LoadLevel(const std::string& sceneName);
    // Progress of the last level load (1 when none is under way).
    float LevelLoadingProgress() const;
    bool IsLoadingLevel() const { return lastLoad_ && !lastLoad_->isDone; }
    void SetAutomaticallySyncScene(bool on) { settings_.automaticallySyncScene = on; }
    // Decides whether the master's level may be loaded here (the game accepts only its maps);
    // empty: any scene of the content.
    std::function<bool(const std::string& sceneName)> acceptLevel;
    bool AutomaticallySyncScene() const { return settings_.automaticallySyncScene; }

    bool IsMessageQueueRunning() const;
    void SetMessageQueueRunning(bool running);
    int SendRate() const { return settings_.sendRate; }
    void SetSendRate(int perSecond);
    int SerializationRate() const { return settings_.serializationRate; }
    void SetSerializationRate(int perSecond);

    // Listeners besides the world's NetworkBehaviours (screens, tests).
    void AddCallbacks(net::RoomCallbacks* callbacks);
    void RemoveCallbacks(net::RoomCallbacks* callbacks);

    // Maps a sender's state clock to this world's real time (smallest observed delay).
    double SenderTimeToLocal(int32_t sender, uint32_t senderTimeMs);

    // ---- WorldSystem ----
    void ReceiveNetwork(World& world) override;
    void SendNetwork(World& world) override;

private:
    friend class NetworkView;
    struct Pending {
        int32_t viewId = 0, owner = 0, creator = 0;
        net::NetArray data;
    };
    // A remote call an object sends while it is being made; it leaves after the creation.
    struct HeldCall {
        std::string method;
        RpcTarget target;
        int32_t actor = 0;
        net::NetArray args;
    };
    struct Creation {
        int32_t viewId = 0;
        std::vector<HeldCall> calls;
    };
    bool SendRpc(int32_t viewId, const std::string& method, RpcTarget target, int32_t actor,
                 net::NetArray args);
    GameObject* Spawn(const std::string& templateName, Vector3 position, Quaternion rotation,
                      net::NetArray data, bool roomOwned);
    GameObject* Build(const std::string& templateName, Vector3 position, Quaternion rotation,
                      const Pending& identity);
    void RegisterView(NetworkView& view);
    void UnregisterView(NetworkView& view);
    void StartLevelLoad(const std::string& sceneName);
    void WriteStates();
    template <class F>
    void Forward(F&& f);

    // RoomObjectHandler
    void OnRpc(const net::RpcEvent& e) override;
    void OnInstantiate(const net::InstantiateEvent& e) override;
    void OnDestroy(int32_t viewId) override;
    void OnSerialize(const net::SerializeEvent& e) override;
    void OnLevel(const std::string& scene, bool onJoin) override;
    void OnRoomClosed() override;
    void OnRoomRejoined() override;

    // RoomCallbacks, forwarded
    void OnConnectedToMaster() override;
    void OnJoinedLobby() override;
    void OnLeftLobby() override;
    void OnRoomListUpdate(const std::vector<RoomInfo>& rooms) override;
    void OnCreatedRoom() override;
    void OnCreateRoomFailed(int16_t code, const std::string& message) override;
    void OnJoinedRoom() override;
    void OnJoinRoomFailed(int16_t code, const std::string& message) override;
    void OnJoinRandomFailed(int16_t code, const std::string& message) override;
    void OnLeftRoom() override;
    void OnDisconnected(DisconnectCause cause) override;
    void OnPlayerEnteredRoom(const NetworkPlayer& player) override;
    void OnPlayerLeftRoom(const NetworkPlayer& player) override;
    void OnMasterClientSwitched(const NetworkPlayer& newMaster) override;
    void OnPlayerInactive(const NetworkPlayer& player) override;
    void OnPlayerRejoinedRoom(const NetworkPlayer& player) override;
    void OnReconnecting() override;
    void OnRejoinedRoom() override;
    void OnRoomPropertiesUpdate(const Properties& changed) override;
    void OnPlayerPropertiesUpdate(const NetworkPlayer& target, const Properties& changed) override;

    NetworkSettings settings_;
    std::unique_ptr<net::RoomClient> room_;
    RoomService rooms_;
    World* world_ = nullptr;
    std::unordered_map<int32_t, Ref<NetworkView>> views_;
    Pending* pending_ = nullptr;      // identity for the NetworkView of the object being built
    std::vector<Creation> creating_;  // objects this client is making, innermost last
    std::unordered_set<int32_t> destroySent_;  // views whose destroy has gone to the room
    // Own views destroyed while the client was getting back into its room: their destroy goes
    // out once it is back, and their cached creations are not made again.
    std::unordered_set<int32_t> destroyedAway_;
    std::shared_ptr<SceneLoadOperation> lastLoad_;
    bool pausedForLoad_ = false;
    std::vector<net::RoomCallbacks*> listeners_;
    std::unordered_map<int32_t, double> clockOffsets_;
    double sendAccumulator_ = 0, serializeAccumulator_ = 0;
};

// Static access to the current world's network client, for gameplay code.
struct Network {
    // The current world's client; asserts there is one.
    static NetworkClient& Client();
    static NetworkClient* ClientOrNull();
    static net::RoomClient& Room() { return Client().room(); }
    static RoomService& Rooms() { return Client().rooms(); }

    static bool IsConnected();
    static bool IsConnectedAndReady();
    static bool InLobby();
    static bool InRoom();
    static bool IsMasterClient();
    static bool OfflineMode();
    static void SetOfflineMode(bool offline);
    static const NetworkRoom* CurrentRoom();
    static const NetworkPlayer* LocalPlayer();
    static const NetworkPlayer* MasterClient();
    static std::vector<NetworkPlayer> PlayerList();
    static int Ping();

    static GameObject* Instantiate(const std::string& templateName, Vector3 position = Vector3(0),
                                   Quaternion rotation = Quaternion(1, 0, 0, 0),
                                   net::NetArray data = {});
    static GameObject* InstantiateRoomObject(const std::string& templateName,
                                             Vector3 position = Vector3(0),
                                             Quaternion rotation = Quaternion(1, 0, 0, 0),
                                             net::NetArray data = {});
    static void Destroy(GameObject* object);
    static NetworkView* FindView(int32_t viewId);
    static void LoadLevel(const std::string& sceneName);
    static float LevelLoadingProgress();
    static bool IsMessageQueueRunning();
    static void SetMessageQueueRunning(bool running);
};

// Registers NetworkView and NetworkTransform with the component registry (for templates and
// scenes that name them).
void RegisterNetworkComponents(ComponentRegistry& registry);

}  // namespace arena
