// The engine layer of the room client: a per-world system that pumps the RoomClient at its
// places in the frame, turns the room's object traffic into objects (creation by template name,
// destruction, remote calls delivered to the components of the object's view), keeps the
// master's level in sync, and pauses incoming messages while a scene loads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/engine/world.h"
#include "platform/net/room_client.h"

namespace arena {

// A component that takes remote calls arriving for its object's view.
class RpcHandler {
public:
    virtual ~RpcHandler() = default;
    // True when the call was this handler's (known method, arguments of the right types).
    virtual bool HandleRpc(const std::string& method, int32_t senderActor,
                           const net::NetArray& args) = 0;
};

// The network identity of an object: its view id, owner and creation data.
class NetworkView : public Behaviour {
public:
    int32_t viewId() const { return viewId_; }
    // Gives a scene object a fixed view id (below the first player range; 998 and 999 are the
    // managers'). Re-registers the view under the new id.
    void SetViewId(int32_t viewId);
    // 0 for an object owned by the room (driven by the master client).
    int32_t ownerActor() const { return ownerActor_; }
    int32_t creatorActor() const { return creatorActor_; }
    bool IsRoomView() const { return ownerActor_ == 0; }
    bool IsSceneView() const { return viewId_ > 0 && viewId_ < net::kViewIdsPerActor; }
    // Owned here: the local player's object, or a room or scene object on the master client.
    bool IsMine() const;
    const std::string& templateName() const { return templateName_; }
    const net::NetArray& instantiationData() const { return data_; }

    void Awake() override;
    void OnDestroy() override;

private:
    friend class NetworkClient;
    int32_t viewId_ = 0;
    int32_t ownerActor_ = 0;
    int32_t creatorActor_ = 0;
    std::string templateName_;
    net::NetArray data_;
    bool registered_ = false;
};

class NetworkClient : public WorldSystem, public net::RoomObjectHandler {
public:
    explicit NetworkClient(net::ClientSettings settings = {});
    ~NetworkClient() override;

    // The current world's client, or null when the world has none.
    static NetworkClient* Current();
    static NetworkClient& Ensure(World& world, net::ClientSettings settings = {});

    net::RoomClient& client() { return *client_; }
    const net::RoomClient& client() const { return *client_; }

    // Messages per second sent out (flushes); default 20.
    int sendRate = 20;
    // When the master loads a level, the others load it too; a late joiner loads the last one.
    bool automaticallySyncScene = false;

    // ---- objects ----
    // A network object from a template, owned by the local player; null outside a room or
    // when the template fails to load.
    GameObject* Instantiate(const std::string& templateName, Vector3 position, Quaternion rotation,
                            net::NetArray data = {});
    // The same owned by the room (master client only).
    GameObject* InstantiateRoomObject(const std::string& templateName, Vector3 position,
                                      Quaternion rotation, net::NetArray data = {});
    // Destroys a network object for everybody (its owner, or the master for room objects); a
    // plain object is just destroyed.
    void Destroy(GameObject& object);
    NetworkView* FindView(int32_t viewId) const;
    void SendRpc(const NetworkView& view, const std::string& method, net::RpcTarget target,
                 int32_t actor, net::NetArray args);

    // ---- levels ----
    // Master client: loads the scene here and for the whole room.
    bool LoadLevel(const std::string& sceneName);
    // 0..1 of the running level load; 1 when none runs.
    float LevelLoadingProgress() const;

    // WorldSystem
    void ReceiveNetwork(World& world) override;
    void SendNetwork(World& world) override;

    // RoomObjectHandler
    void OnRpc(const net::RpcEvent& event) override;
    void OnInstantiate(const net::InstantiateEvent& event) override;
    void OnDestroy(int32_t viewId) override;
    void OnLevel(const std::string& scene, bool onJoin) override;
    void OnRoomClosed() override;

private:
    friend class NetworkView;
    GameObject* Create(const std::string& templateName, Vector3 position, Quaternion rotation,
                       net::NetArray data, bool roomOwned);
    void Register(NetworkView& view);
    void Unregister(NetworkView& view);
    void StartLevelLoad(const std::string& scene);

    World* world_ = nullptr;
    std::unique_ptr<net::RoomClient> client_;
    std::unordered_map<int32_t, NetworkView*> views_;
    std::shared_ptr<SceneLoadOperation> levelLoad_;
    double sinceFlush_ = 0;
};

// Destroys a network object through the current world's client (or just destroys it).
void NetworkDestroy(GameObject& object);

}  // namespace arena
