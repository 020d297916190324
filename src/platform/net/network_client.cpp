#include "platform/net/network_client.h"

#include "platform/engine/log.h"
#include "platform/engine/transform.h"

namespace arena {

// ---- NetworkView -------------------------------------------------------------------------------

bool NetworkView::IsMine() const {
    NetworkClient* nc = NetworkClient::Current();
    if (!nc) return true;  // no network: everything is local
    const net::RoomClient& c = nc->client();
    if (!c.InRoom()) return ownerActor_ == 0 || ownerActor_ == c.LocalActor();
    if (ownerActor_ == 0) return c.IsMasterClient();
    return ownerActor_ == c.LocalActor();
}

void NetworkView::SetViewId(int32_t viewId) {
    NetworkClient* nc = NetworkClient::Current();
    if (nc && registered_) nc->Unregister(*this);
    viewId_ = viewId;
    if (nc && viewId_ > 0) nc->Register(*this);
}

void NetworkView::Awake() {
    NetworkClient* nc = NetworkClient::Current();
    if (nc && viewId_ > 0 && !registered_) nc->Register(*this);
}

void NetworkView::OnDestroy() {
    NetworkClient* nc = NetworkClient::Current();
    if (nc && registered_) nc->Unregister(*this);
}

// ---- NetworkClient -----------------------------------------------------------------------------

struct NetworkClientSlot {
    NetworkClient* client = nullptr;
};

NetworkClient::NetworkClient(net::ClientSettings settings)
    : client_(std::make_unique<net::RoomClient>(std::move(settings))) {
    client_->SetObjectHandler(this);
}

NetworkClient::~NetworkClient() {
    client_->SetObjectHandler(nullptr);
}

NetworkClient* NetworkClient::Current() {
    World* w = World::CurrentOrNull();
    return w ? w->Global<NetworkClientSlot>().client : nullptr;
}

NetworkClient& NetworkClient::Ensure(World& world, net::ClientSettings settings) {
    auto& slot = world.Global<NetworkClientSlot>();
    if (!slot.client) {
        if (!settings.log) {
            settings.log = [](int level, const std::string& line) {
                Debug::Write(level >= 2   ? LogLevel::Error
                             : level == 1 ? LogLevel::Warning
                                          : LogLevel::Info,
                             line);
            };
        }
        slot.client = &world.AddSystem<NetworkClient>(std::move(settings));
        slot.client->world_ = &world;
    }
    return *slot.client;
}

void NetworkClient::Register(NetworkView& view) {
    auto [it, inserted] = views_.try_emplace(view.viewId_, &view);
    if (!inserted && it->second != &view) {
        Debug::LogWarning("View id " + std::to_string(view.viewId_) + " is taken by \"" +
                          it->second->gameObject().name() + "\"; \"" + view.gameObject().name() +
                          "\" replaces it");
        it->second->registered_ = false;
        it->second = &view;
    }
    view.registered_ = true;
}

void NetworkClient::Unregister(NetworkView& view) {
    auto it = views_.find(view.viewId_);
    if (it != views_.end() && it->second == &view) views_.erase(it);
    view.registered_ = false;
}

NetworkView* NetworkClient::FindView(int32_t viewId) const {
    auto it = views_.find(viewId);
    return it == views_.end() ? nullptr : it->second;
}

GameObject* NetworkClient::Create(const std::string& templateName, Vector3 position,
                                  Quaternion rotation, net::NetArray data, bool roomOwned) {
    if (!client_->InRoom()) {
        Debug::LogWarning("Cannot create \"" + templateName + "\" on the network: not in a room");
        return nullptr;
    }
    if (roomOwned && !client_->IsMasterClient()) {
        Debug::LogWarning("Cannot create room object \"" + templateName +
                          "\": not the master client");
        return nullptr;
    }
    int32_t viewId = client_->AllocateViewId();
    if (viewId == 0) return nullptr;
    int32_t local = client_->LocalActor();
    auto setUp = [&](GameObject& root) {
        NetworkView* view = root.GetComponent<NetworkView>();
        if (!view) view = &root.AddComponent<NetworkView>();
        view->viewId_ = viewId;
        view->ownerActor_ = roomOwned ? 0 : local;
        view->creatorActor_ = local;
        view->templateName_ = templateName;
        view->data_ = data;
        Register(*view);
        // Sent before the object wakes, so calls it makes at once find it on the others.
        net::Instantiate message;
        message.viewId = viewId;
        message.templateName = templateName;
        message.position = position;
        message.rotation = {rotation.w, rotation.x, rotation.y, rotation.z};
        message.data = data;
        message.roomOwned = roomOwned;
        client_->SendInstantiate(message);
    };
    return world_->Instantiate(templateName, position, rotation, nullptr, setUp);
}

GameObject* NetworkClient::Instantiate(const std::string& templateName, Vector3 position,
                                       Quaternion rotation, net::NetArray data) {
    return Create(templateName, position, rotation, std::move(data), false);
}

GameObject* NetworkClient::InstantiateRoomObject(const std::string& templateName, Vector3 position,
                                                 Quaternion rotation, net::NetArray data) {
    return Create(templateName, position, rotation, std::move(data), true);
}

void NetworkClient::Destroy(GameObject& object) {
    NetworkView* view = object.GetComponent<NetworkView>();
    if (view && view->viewId() >= net::kViewIdsPerActor && client_->InRoom()) {
        if (!view->IsMine()) {
            Debug::LogWarning("Cannot destroy \"" + object.name() + "\": not its owner");
            return;
        }
        client_->SendDestroy(view->viewId());
    }
    world_->Destroy(&object);
}

void NetworkClient::SendRpc(const NetworkView& view, const std::string& method,
                            net::RpcTarget target, int32_t actor, net::NetArray args) {
    if (!client_->InRoom()) return;
    client_->SendRpc(view.viewId(), method, target, actor, std::move(args));
}

bool NetworkClient::LoadLevel(const std::string& sceneName) {
    if (!client_->InRoom() || !client_->IsMasterClient()) {
        Debug::LogWarning("Only the master client in a room loads a level for the room");
        return false;
    }
    if (!IsSafeContentName(sceneName) || !world_->assets().HasScene(sceneName)) {
        Debug::LogError("No scene named \"" + sceneName + "\" to load");
        return false;
    }
    client_->SendLoadLevel(sceneName);
    StartLevelLoad(sceneName);
    return true;
}

float NetworkClient::LevelLoadingProgress() const {
    if (!levelLoad_) return 1;
    return levelLoad_->isDone ? 1 : levelLoad_->progress;
}

void NetworkClient::StartLevelLoad(const std::string& scene) {
    client_->SetMessageQueueRunning(false);
    levelLoad_ = world_->LoadSceneAsync(scene);
}

void NetworkClient::ReceiveNetwork(World& world) {
    world_ = &world;
    if (levelLoad_ && levelLoad_->isDone) {
        levelLoad_.reset();
        client_->SetMessageQueueRunning(true);
    }
    client_->Service(world.time().realtimeSinceStartup);
    client_->DispatchIncoming();
}

void NetworkClient::SendNetwork(World& world) {
    sinceFlush_ += world.time().unscaledDeltaTime;
    double period = sendRate > 0 ? 1.0 / sendRate : 0;
    if (sinceFlush_ + 1e-9 >= period) {
        sinceFlush_ = 0;
        client_->Flush();
    }
}

void NetworkClient::OnRpc(const net::RpcEvent& event) {
    NetworkView* view = FindView(event.viewId);
    if (!view) {
        Debug::LogWarning("Remote call \"" + event.method + "\" for unknown view " +
                          std::to_string(event.viewId));
        return;
    }
    GameObject& object = view->gameObject();
    for (RpcHandler* h : object.GetComponents<RpcHandler>()) {
        if (h->HandleRpc(event.method, event.sender, event.args)) return;
    }
    Debug::LogWarning("Remote call \"" + event.method + "\" from actor " +
                      std::to_string(event.sender) + " not handled by view " +
                      std::to_string(event.viewId));
}

void NetworkClient::OnInstantiate(const net::InstantiateEvent& e) {
    if (FindView(e.viewId)) return;
    Quaternion rotation(e.rotation[0], e.rotation[1], e.rotation[2], e.rotation[3]);
    auto setUp = [&](GameObject& root) {
        NetworkView* view = root.GetComponent<NetworkView>();
        if (!view) view = &root.AddComponent<NetworkView>();
        view->viewId_ = e.viewId;
        view->ownerActor_ = e.owner;
        view->creatorActor_ = e.creator;
        view->templateName_ = e.templateName;
        view->data_ = e.data;
        Register(*view);
    };
    if (!world_->Instantiate(e.templateName, e.position, glm::normalize(rotation), nullptr,
                             setUp)) {
        Debug::LogWarning("Could not create \"" + e.templateName + "\" for view " +
                          std::to_string(e.viewId));
    }
}

void NetworkClient::OnDestroy(int32_t viewId) {
    if (NetworkView* view = FindView(viewId)) world_->Destroy(&view->gameObject());
}

void NetworkClient::OnLevel(const std::string& scene, bool) {
    if (!automaticallySyncScene) return;
    if (!IsSafeContentName(scene) || !world_->assets().HasScene(scene)) {
        Debug::LogWarning("The room's level \"" + scene + "\" is not a scene here; not loaded");
        return;
    }
    StartLevelLoad(scene);
}

void NetworkClient::OnRoomClosed() {
    // Objects created over the network have no owner any more here.
    std::vector<NetworkView*> created;
    for (auto& [id, view] : views_) {
        if (id >= net::kViewIdsPerActor) created.push_back(view);
    }
    for (NetworkView* v : created)
        world_->Destroy(&v->gameObject());
}

void NetworkDestroy(GameObject& object) {
    if (NetworkClient* nc = NetworkClient::Current()) {
        nc->Destroy(object);
    } else {
        object.world().Destroy(&object);
    }
}

}  // namespace arena
