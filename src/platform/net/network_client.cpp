/*
 * Connects a RoomClient with the scene objects of one World. Each frame ReceiveNetwork dispatches
 * what has arrived to the handlers here, which find views by id and build, destroy or feed them,
 * while SendNetwork collects the states of locally controlled views and flushes. Local creations
 * pass through Spawn and incoming ones through OnInstantiate; both end in Build, which gives the
 * view its identity. A new object's creation message has to leave before its remote calls, so
 * SendRpc holds calls made during a build. The static functions at the end look up the current
 * world's client on each call.
 */
#include "platform/net/network_client.h"

#include <algorithm>
#include <cstdlib>

#include "platform/engine/log.h"
#include "platform/net/network_transform.h"
#include "platform/net/room_client.h"

namespace arena {

namespace {

// Maps the room client's numeric levels to the engine log: 2 and above are errors, 1 is a warning,
// and everything else, negative values included, is a plain line.
void LogFromClient(int level, const std::string& line) {
    if (level >= 2) {
        Debug::LogError(line);
    } else if (level == 1) {
        Debug::LogWarning(line);
    } else {
        Debug::Log(line);
    }
}

}  // namespace

// The settings are copied field by field rather than moved, because settings_ stays in use
// afterwards for the rates and the scene sync flag. The RoomClient has to exist before rooms_ can
// be bound to it, so rooms_ starts out default-constructed and is assigned in the body.
NetworkClient::NetworkClient(NetworkSettings settings) : settings_(std::move(settings)) {
    net::ClientSettings s;
    s.appId = settings_.appId;
    s.nickname = settings_.nickname;
    s.userId = settings_.userId;
    s.regions = settings_.regions;
    s.transport = settings_.transport;
    s.log = LogFromClient;
    room_ = std::make_unique<net::RoomClient>(std::move(s));
    rooms_ = RoomService(*room_);
    room_->AddCallbacks(this);
    room_->SetObjectHandler(this);
    // Running the stored rates through their own setters clamps what the caller configured: a rate
    // of 0 becomes 1, so the intervals in SendNetwork never divide by zero.
    SetSendRate(settings_.sendRate);
    SetSerializationRate(settings_.serializationRate);
}

// Detaches before the members go. listeners_, views_ and clockOffsets_ are declared after room_
// and so are destroyed before it; a callback arriving from room_ in between would touch dead
// members.
NetworkClient::~NetworkClient() {
    room_->RemoveCallbacks(this);
    room_->SetObjectHandler(nullptr);
}

NetworkClient& NetworkClient::Install(World& world, NetworkSettings settings) {
    auto& client = world.AddSystem<NetworkClient>(std::move(settings));
    // Set here as well as in the frame methods, so that objects can be created or levels loaded
    // before the first frame has run.
    client.world_ = &world;
    return client;
}

bool NetworkClient::IsMessageQueueRunning() const {
    return room_->IsMessageQueueRunning();
}
void NetworkClient::SetMessageQueueRunning(bool running) {
    room_->SetMessageQueueRunning(running);
}

// Out-of-range rates are pulled in silently: 0 gives 1 and 500 gives 120. SendRate() then reports
// the clamped value, not the requested one.
void NetworkClient::SetSendRate(int perSecond) {
    settings_.sendRate = std::clamp(perSecond, 1, 120);
}
void NetworkClient::SetSerializationRate(int perSecond) {
    settings_.serializationRate = std::clamp(perSecond, 1, 120);
}

// Adding a listener twice has no effect, so each one hears an event once. The pointer is not
// owned: a listener must be removed before it is destroyed.
void NetworkClient::AddCallbacks(net::RoomCallbacks* callbacks) {
    if (std::find(listeners_.begin(), listeners_.end(), callbacks) == listeners_.end())
        listeners_.push_back(callbacks);
}
void NetworkClient::RemoveCallbacks(net::RoomCallbacks* callbacks) {
    std::erase(listeners_, callbacks);
}

// ---- frame ----

void NetworkClient::ReceiveNetwork(World& world) {
    world_ = &world;
    // Only a pause made by StartLevelLoad sets pausedForLoad_, so when no level load is pending, a
    // pause set through SetMessageQueueRunning is left alone. Resuming comes before the dispatch
    // below, so the waiting messages need not wait another frame.
    if (pausedForLoad_ && lastLoad_ && lastLoad_->isDone) {
        // The scene is there: what waited for it may now be applied.
        pausedForLoad_ = false;
        room_->SetMessageQueueRunning(true);
    }
    room_->Service(world.time().realtimeSinceStartup);
    room_->DispatchIncoming();
}

void NetworkClient::SendNetwork(World& world) {
    world_ = &world;
    // Unscaled time keeps the network rates steady when the game slows down or stops its own
    // clock.
    double dt = world.time().unscaledDeltaTime;
    serializeAccumulator_ += dt;
    // At 10 updates per second the interval is 0.1 s. With frames of 0.016 s the seventh frame
    // reaches 0.112, writes, and carries 0.012 over, so the average rate holds.
    double serializeInterval = 1.0 / settings_.serializationRate;
    if (serializeAccumulator_ >= serializeInterval) {
        // The carry-over is capped at one interval. After a 0.5 s hitch at an interval of 0.1, the
        // remaining 0.4 becomes 0.1, which causes one more write in the next frame instead of a
        // burst of four.
        serializeAccumulator_ =
            std::min(serializeAccumulator_ - serializeInterval, serializeInterval);
        WriteStates();
    }
    // Flushing has its own accumulator with the same cap. It runs after WriteStates, so when both
    // fall due in one frame the fresh states are handed over before the flush.
    sendAccumulator_ += dt;
    double sendInterval = 1.0 / settings_.sendRate;
    if (sendAccumulator_ >= sendInterval) {
        sendAccumulator_ = std::min(sendAccumulator_ - sendInterval, sendInterval);
        room_->Flush();
    }
}

void NetworkClient::WriteStates() {
    // With no other player in the room nobody would read the states, so no WriteState call is made
    // at all.
    if (!room_->InRoom() || room_->OfflineMode() || room_->CurrentRoom()->PlayerCount() < 2) return;
    net::Serialize message;
    // The time in milliseconds goes through 64 bits so that a value too large for 32 bits wraps
    // around; converting such a double straight to uint32_t would be undefined.
    message.timeMs =
        static_cast<uint32_t>(static_cast<uint64_t>(world_->time().realtimeSinceStartup * 1000.0));
    // Sends the batch and empties it for reuse. timeMs is kept, so all batches of one pass carry
    // the same time.
    auto flush = [&] {
        if (!message.entries.empty()) room_->SendSerialize(message);
        message.entries.clear();
    };
    // WriteState runs inside this loop and must not create network objects: registering a view
    // inserts into views_, which can rehash the map and invalidate the iterator.
    for (auto& [id, ref] : views_) {
        NetworkView* view = ref.get();
        if (!view || !view->IsMine() || !view->gameObject().activeInHierarchy()) continue;
        NetworkObservable* observed = view->Observed();
        if (!observed) continue;
        net::SerializeEntry entry{id, {}};
        observed->WriteState(entry.state);
        // An empty state means the object has nothing to report this time. An oversized one is
        // left out whole, not truncated, and the other views' entries still go.
        if (entry.state.empty() || entry.state.size() > net::kMaxSerializeBytes) continue;
        message.entries.push_back(std::move(entry));
        // A full batch leaves at once. If the limit were 3, seven entries would go as 3, 3 and 1;
        // with six, the final flush finds an empty batch and sends nothing.
        if (message.entries.size() == net::kMaxSerializeEntries) flush();
    }
    flush();
}

// Keeps one offset per sender, and every call feeds it a sample, so call it once per message.
// Sender time 5.0 s seen at local 12.10 stores 7.10 and returns 12.10. Then 5.1 at 12.18 gives the
// smaller 7.08, taken at once. Then 5.2 at 12.38 gives 7.18, which moves the offset only to 7.081,
// so the result is 12.281 rather than the late arrival time.
double NetworkClient::SenderTimeToLocal(int32_t sender, uint32_t senderTimeMs) {
    double senderTime = senderTimeMs / 1000.0;
    double sample = world_->time().realtimeSinceStartup - senderTime;
    auto [it, fresh] = clockOffsets_.try_emplace(sender, sample);
    double& offset = it->second;
    // The least-delayed sample is the best estimate; creep up slowly so a clock that drifts, or
    // one lucky early packet, does not pin it forever.
    if (!fresh) offset = sample < offset ? sample : offset + (sample - offset) * 0.01;
    return senderTime + offset;
}

// ---- views ----

void NetworkClient::RegisterView(NetworkView& view) {
    // The lookup creates an empty slot for an unknown id. A live view keeps its id against a
    // newcomer, but one whose object is already being destroyed gives way, so an id can be taken
    // over before the old object is gone.
    auto& slot = views_[view.viewId()];
    NetworkView* existing = slot.get();
    if (existing && existing != &view && !existing->gameObject().IsDestroying()) {
        Debug::LogWarning("View id " + std::to_string(view.viewId()) + " of " +
                          view.gameObject().name() + " is taken by " +
                          existing->gameObject().name() + "; it gets no network traffic");
        return;
    }
    slot = Ref<NetworkView>(view);
}

void NetworkClient::UnregisterView(NetworkView& view) {
    destroySent_.erase(view.viewId());
    auto it = views_.find(view.viewId());
    // The slot is erased only if it holds this view or a dead reference. A duplicate that
    // RegisterView turned away must not remove the rightful holder when it goes.
    if (it != views_.end() && (it->second.get() == &view || !it->second)) views_.erase(it);
}

// Null means either that the id is unknown or that the slot's view no longer exists, so callers
// need only one check.
NetworkView* NetworkClient::FindView(int32_t viewId) const {
    auto it = views_.find(viewId);
    return it == views_.end() ? nullptr : it->second.get();
}

// ---- objects ----

GameObject* NetworkClient::Build(const std::string& templateName, Vector3 position,
                                 Quaternion rotation, const Pending& identity) {
    // The template's view gets its identity before any component of the object wakes.
    GameObject* object =
        world_->Instantiate(templateName, position, rotation, nullptr, [&](GameObject& root) {
            if (NetworkView* v = root.GetComponent<NetworkView>())
                v->SetIdentity(identity.viewId, identity.owner, identity.creator, identity.data);
        });
    if (!object) return nullptr;
    NetworkView* view = object->GetComponent<NetworkView>();
    // A template without a NetworkView gets one added. AddComponent takes no identity argument, so
    // pending_ exposes it to the new view during that call. It points at a local copy and must be
    // reset before that copy goes out of scope.
    if (!view) {
        Pending p = identity;
        pending_ = &p;
        view = &object->AddComponent<NetworkView>();
        pending_ = nullptr;
    }
    // Also covers a view whose Awake has not run yet (inactive template).
    view->SetIdentity(identity.viewId, identity.owner, identity.creator, identity.data);
    return object;
}

// Checks the right to create, allocates an id, builds the object locally, then sends the creation
// and finally the calls held meanwhile. Refusals come before the allocation, so they use up no id.
GameObject* NetworkClient::Spawn(const std::string& templateName, Vector3 position,
                                 Quaternion rotation, net::NetArray data, bool roomOwned) {
    const char* what = roomOwned ? "InstantiateRoomObject" : "Instantiate";
    if (!room_->InRoom()) {
        Debug::LogError(std::string(what) + "(\"" + templateName + "\") refused: not in a room");
        return nullptr;
    }
    if (roomOwned && !room_->IsMasterClient()) {
        Debug::LogError(std::string(what) + "(\"" + templateName +
                        "\") refused: not the master client");
        return nullptr;
    }
    int32_t id = room_->AllocateViewId();
    if (id == 0) return nullptr;
    // Owner 0 stands for the room, while the creator is the local actor in both cases. data is
    // copied here because the message below takes the original.
    Pending identity{id, roomOwned ? 0 : room_->LocalActor(), room_->LocalActor(), data};
    // The object's components may send remote calls while it is built (Awake, Init): they wait
    // for the creation message, so that every other participant has the object when they come.
    creating_.push_back(Creation{id, {}});
    GameObject* object = Build(templateName, position, rotation, identity);
    // A component may spawn further objects during Build. Each nested Spawn pops its own entry
    // before returning, so back() is this object's entry again.
    std::vector<HeldCall> held = std::move(creating_.back().calls);
    creating_.pop_back();
    // After a failed build neither the creation nor the held calls are sent, so the others never
    // hear of the id.
    if (!object) return nullptr;
    // The rotation travels as w, x, y, z, the order in which OnInstantiate passes it to the
    // Quaternion constructor. Both places must change together.
    net::Instantiate message{id,
                             templateName,
                             glm::vec3(position),
                             {rotation.w, rotation.x, rotation.y, rotation.z},
                             roomOwned,
                             std::move(data)};
    if (!room_->SendInstantiate(message)) {
        Debug::LogError(std::string(what) + "(\"" + templateName +
                        "\"): could not be sent; the object is local only");
    }
    // Held calls leave in the order they were made. They go directly to room_, since the entry in
    // creating_ that would hold them has been popped.
    for (HeldCall& call : held)
        room_->SendRpc(id, call.method, call.target, call.actor, std::move(call.args));
    return object;
}

// Returns true when the call was held for an object still being created, false when its destroy
// has already been sent, and otherwise whatever the room client reports.
bool NetworkClient::SendRpc(int32_t viewId, const std::string& method, RpcTarget target,
                            int32_t actor, net::NetArray args) {
    // Offline, calls come back at once and no one else is there: nothing waits.
    if (!room_->OfflineMode()) {
        // Once its destroy has gone, the others have dropped the object: calls for it go nowhere.
        if (destroySent_.count(viewId)) return false;
        // Searches all objects under construction, not just the innermost: while A's Awake is
        // spawning B, a call on A has to wait in A's entry.
        for (auto it = creating_.rbegin(); it != creating_.rend(); ++it) {
            if (it->viewId != viewId) continue;
            it->calls.push_back(HeldCall{method, target, actor, std::move(args)});
            return true;
        }
    }
    return room_->SendRpc(viewId, method, target, actor, std::move(args));
}

GameObject* NetworkClient::Instantiate(const std::string& templateName, Vector3 position,
                                       Quaternion rotation, net::NetArray data) {
    return Spawn(templateName, position, rotation, std::move(data), false);
}

GameObject* NetworkClient::InstantiateRoomObject(const std::string& templateName, Vector3 position,
                                                 Quaternion rotation, net::NetArray data) {
    return Spawn(templateName, position, rotation, std::move(data), true);
}

void NetworkClient::Destroy(GameObject* object) {
    if (!object) return;
    NetworkView* view = object->GetComponent<NetworkView>();
    if (!view || view->viewId() < NetworkView::kFirstDynamicViewId) {
        world_->Destroy(object);  // not created through the network: a local destroy
        return;
    }
    // A player's object may be destroyed by that player only, a room object (owner 0) by the
    // master client only. The check applies only inside a room; outside one, the object is simply
    // destroyed locally.
    bool allowed = view->ownerActor() != 0 ? view->ownerActor() == room_->LocalActor()
                                           : room_->IsMasterClient();
    if (room_->InRoom() && !allowed) {
        Debug::LogWarning("Destroy of view " + std::to_string(view->viewId()) + " (" +
                          object->name() + ") refused: owned by another player");
        return;
    }
    // The id is recorded only if the send succeeded; from then on SendRpc refuses calls for this
    // view, until it unregisters.
    if (room_->InRoom() && room_->SendDestroy(view->viewId())) destroySent_.insert(view->viewId());
    // While rejoining, the destroy is remembered for OnRoomRejoined to send. Room objects are left
    // out, as only player-owned views count as this client's own.
    if (room_->Rejoining() && allowed && view->ownerActor() != 0)
        destroyedAway_.insert(view->viewId());
    world_->Destroy(object);
}

void NetworkClient::OnInstantiate(const net::InstantiateEvent& e) {
    if (destroyedAway_.count(e.viewId)) return;
    // An id already in use is never built twice. An own object returning from the cache is
    // expected and passes silently; any other clash is logged, and the existing object stays.
    if (NetworkView* existing = FindView(e.viewId)) {
        // Back in the room, the cache brings this client's own objects again: it has them.
        if (existing->ownerActor() == e.owner && e.owner == room_->LocalActor()) return;
        Debug::LogWarning("Creation of view " + std::to_string(e.viewId) + " ignored: it exists");
        return;
    }
    Quaternion rotation(e.rotation[0], e.rotation[1], e.rotation[2], e.rotation[3]);
    if (!Build(e.templateName, Vector3(e.position), rotation,
               Pending{e.viewId, e.owner, e.creator, e.data})) {
        Debug::LogError("Creation of view " + std::to_string(e.viewId) + " from template \"" +
                        e.templateName + "\" failed");
    }
}

void NetworkClient::OnDestroy(int32_t viewId) {
    if (NetworkView* view = FindView(viewId)) world_->Destroy(&view->gameObject());
}

void NetworkClient::OnRpc(const net::RpcEvent& e) {
    NetworkView* view = FindView(e.viewId);
    // A call for an unknown view is dropped, not stored for later, so a view must exist before
    // calls for it are dispatched.
    if (!view) {
        Debug::LogWarning("Remote call " + e.method + " for view " + std::to_string(e.viewId) +
                          ", which does not exist here");
        return;
    }
    RpcInfo info{e.sender, room_->FindPlayer(e.sender), view};
    view->Deliver(e.method, e.args, info);
}

void NetworkClient::OnSerialize(const net::SerializeEvent& e) {
    // Converted once for the whole message: all its entries share one time, and the sender's
    // offset gets a single sample however many views are listed.
    double senderTime = SenderTimeToLocal(e.sender, e.timeMs);
    for (const auto& entry : e.entries) {
        NetworkView* view = FindView(entry.viewId);
        // A view this client controls is never steered by others (a master switch in flight).
        if (!view || view->IsMine()) continue;
        if (NetworkObservable* observed = view->Observed())
            observed->ReadState(entry.state, senderTime);
    }
}

void NetworkClient::OnRoomRejoined() {
    // What this client owns carries on; everything else was driven by others meanwhile and
    // comes again, current, with the room's cached creations.
    std::vector<int32_t> others;
    // The ids are collected first because the second loop erases from views_, which would
    // invalidate the iterator of a loop over the map.
    for (auto& [id, ref] : views_) {
        if (ref && id >= NetworkView::kFirstDynamicViewId &&
            ref->ownerActor() != room_->LocalActor())
            others.push_back(id);
    }
    for (int32_t id : others) {
        world_->Destroy(&views_[id]->gameObject());
        // Erased at once instead of waiting for the view to unregister. Otherwise OnInstantiate
        // could still find the old view under this id and ignore the cached creation meant to
        // replace it.
        views_.erase(id);
    }
    // The ids stay in the set after sending, so a cached creation that arrives later is still
    // skipped. OnRoomClosed empties it.
    for (int32_t id : destroyedAway_) {
        if (room_->SendDestroy(id)) destroySent_.insert(id);
    }
    clockOffsets_.clear();
}

void NetworkClient::OnRoomClosed() {
    // These ids mean something only in the room being left. Kept, they would make OnInstantiate
    // skip unrelated objects with the same ids in the next room.
    destroyedAway_.clear();
    // Objects created in the room belong to it; scene views stay with their scene.
    for (auto& [id, ref] : views_) {
        if (ref && id >= NetworkView::kFirstDynamicViewId) world_->Destroy(&ref->gameObject());
    }
    // Offsets belong to actor numbers of this room; a sender met later starts again from its first
    // sample.
    clockOffsets_.clear();
}

// ---- scenes ----

void NetworkClient::StartLevelLoad(const std::string& sceneName) {
    lastLoad_ = world_->LoadSceneAsync(sceneName);
    // Returning before the pause leaves the queue running when a load fails straight away.
    if (lastLoad_->failed) return;  // the engine logged why
    pausedForLoad_ = true;
    room_->SetMessageQueueRunning(false);
}

void NetworkClient::LoadLevel(const std::string& sceneName) {
    // The level is announced before the local load starts and whatever its outcome. Clients that
    // are not master load the scene for themselves alone.
    if (room_->InRoom() && room_->IsMasterClient()) room_->SendLoadLevel(sceneName);
    StartLevelLoad(sceneName);
}

float NetworkClient::LevelLoadingProgress() const {
    return lastLoad_ ? lastLoad_->progress : 1.0f;
}

void NetworkClient::OnLevel(const std::string& scene, bool onJoin) {
    if (!settings_.automaticallySyncScene) return;
    // A joiner already in the right scene keeps it. A level sent while in the room is loaded even
    // if its name matches the active scene, which lets the master restart a map.
    if (onJoin && world_->activeSceneName() == scene) return;
    if (acceptLevel && !acceptLevel(scene)) {
        Debug::LogWarning("The room's level \"" + scene +
                          "\" is not one of this game's maps; not loaded");
        return;
    }
    // Uses StartLevelLoad rather than LoadLevel, so following the room's level never announces it
    // again.
    StartLevelLoad(scene);
}

// ---- callbacks ----

template <class F>
void NetworkClient::Forward(F&& f) {
    // Iterates over a copy because a callback may add or remove listeners. The lookup in the live
    // list skips one that an earlier callback removed and that may no longer exist; one added
    // meanwhile hears only later events.
    auto listeners = listeners_;
    for (auto* l : listeners) {
        if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) f(*l);
    }
    // Before Install or a first frame has set the world there are no behaviours to reach, but the
    // explicit listeners above have been served.
    if (!world_) return;
    for (NetworkBehaviour* b : world_->FindObjectsOfType<NetworkBehaviour>()) {
        // Tested just before each call, so a behaviour that an earlier callback disabled is passed
        // over.
        if (b->isActiveAndEnabled()) f(*static_cast<net::RoomCallbacks*>(b));
    }
}

// This object is the callback registered with the RoomClient; this and the overrides below replay
// each event with its arguments unchanged.
void NetworkClient::OnConnectedToMaster() {
    Forward([](net::RoomCallbacks& c) { c.OnConnectedToMaster(); });
}
void NetworkClient::OnJoinedLobby() {
    Forward([](net::RoomCallbacks& c) { c.OnJoinedLobby(); });
}
void NetworkClient::OnLeftLobby() {
    Forward([](net::RoomCallbacks& c) { c.OnLeftLobby(); });
}
// Capturing by reference is enough here and below, because Forward finishes all its calls before
// returning and keeps no copy of the lambda.
void NetworkClient::OnRoomListUpdate(const std::vector<RoomInfo>& rooms) {
    Forward([&](net::RoomCallbacks& c) { c.OnRoomListUpdate(rooms); });
}
void NetworkClient::OnCreatedRoom() {
    Forward([](net::RoomCallbacks& c) { c.OnCreatedRoom(); });
}
void NetworkClient::OnCreateRoomFailed(int16_t code, const std::string& message) {
    Forward([&](net::RoomCallbacks& c) { c.OnCreateRoomFailed(code, message); });
}
void NetworkClient::OnJoinedRoom() {
    Forward([](net::RoomCallbacks& c) { c.OnJoinedRoom(); });
}
void NetworkClient::OnJoinRoomFailed(int16_t code, const std::string& message) {
    Forward([&](net::RoomCallbacks& c) { c.OnJoinRoomFailed(code, message); });
}
void NetworkClient::OnJoinRandomFailed(int16_t code, const std::string& message) {
    Forward([&](net::RoomCallbacks& c) { c.OnJoinRandomFailed(code, message); });
}
void NetworkClient::OnLeftRoom() {
    Forward([](net::RoomCallbacks& c) { c.OnLeftRoom(); });
}
void NetworkClient::OnDisconnected(DisconnectCause cause) {
    Forward([&](net::RoomCallbacks& c) { c.OnDisconnected(cause); });
}
void NetworkClient::OnPlayerEnteredRoom(const NetworkPlayer& player) {
    Forward([&](net::RoomCallbacks& c) { c.OnPlayerEnteredRoom(player); });
}
void NetworkClient::OnPlayerLeftRoom(const NetworkPlayer& player) {
    Forward([&](net::RoomCallbacks& c) { c.OnPlayerLeftRoom(player); });
}
void NetworkClient::OnMasterClientSwitched(const NetworkPlayer& newMaster) {
    Forward([&](net::RoomCallbacks& c) { c.OnMasterClientSwitched(newMaster); });
}
void NetworkClient::OnPlayerInactive(const NetworkPlayer& player) {
    Forward([&](net::RoomCallbacks& c) { c.OnPlayerInactive(player); });
}
void NetworkClient::OnPlayerRejoinedRoom(const NetworkPlayer& player) {
    Forward([&](net::RoomCallbacks& c) { c.OnPlayerRejoinedRoom(player); });
}
void NetworkClient::OnReconnecting() {
    Forward([](net::RoomCallbacks& c) { c.OnReconnecting(); });
}
void NetworkClient::OnRejoinedRoom() {
    Forward([](net::RoomCallbacks& c) { c.OnRejoinedRoom(); });
}
void NetworkClient::OnRoomPropertiesUpdate(const Properties& changed) {
    Forward([&](net::RoomCallbacks& c) { c.OnRoomPropertiesUpdate(changed); });
}
void NetworkClient::OnPlayerPropertiesUpdate(const NetworkPlayer& target,
                                             const Properties& changed) {
    Forward([&](net::RoomCallbacks& c) { c.OnPlayerPropertiesUpdate(target, changed); });
}

// ---- static access ----

NetworkClient* Network::ClientOrNull() {
    World* world = World::CurrentOrNull();
    return world ? world->GetSystem<NetworkClient>() : nullptr;
}

// For operations that cannot do without a client: it logs and ends the process instead of
// returning null. Code that may run without one should use ClientOrNull.
NetworkClient& Network::Client() {
    NetworkClient* client = ClientOrNull();
    if (!client) {
        Debug::LogError(
            "Network::Client(): the current world has no network client (NetworkClient::Install)");
        std::abort();
    }
    return *client;
}

// The queries from here on accept a missing client and answer with a neutral value such as false,
// null or 0, so they can be asked at any time. Operations that change something go through
// Client() and abort.
bool Network::IsConnected() {
    auto* c = ClientOrNull();
    return c && c->room().IsConnected();
}
bool Network::IsConnectedAndReady() {
    auto* c = ClientOrNull();
    return c && c->room().IsConnectedAndReady();
}
bool Network::InLobby() {
    auto* c = ClientOrNull();
    return c && c->room().InLobby();
}
bool Network::InRoom() {
    auto* c = ClientOrNull();
    return c && c->room().InRoom();
}
bool Network::IsMasterClient() {
    auto* c = ClientOrNull();
    return c && c->room().IsMasterClient();
}
bool Network::OfflineMode() {
    auto* c = ClientOrNull();
    return c && c->room().OfflineMode();
}
void Network::SetOfflineMode(bool offline) {
    Client().room().SetOfflineMode(offline);
}
const NetworkRoom* Network::CurrentRoom() {
    auto* c = ClientOrNull();
    return c ? c->room().CurrentRoom() : nullptr;
}
const NetworkPlayer* Network::LocalPlayer() {
    auto* c = ClientOrNull();
    return c ? c->room().LocalPlayer() : nullptr;
}
const NetworkPlayer* Network::MasterClient() {
    auto* c = ClientOrNull();
    return c ? c->room().MasterClient() : nullptr;
}
// Returns a copy, empty outside a room, so the caller can keep or iterate it while players come
// and go.
std::vector<NetworkPlayer> Network::PlayerList() {
    const NetworkRoom* room = CurrentRoom();
    return room ? room->players : std::vector<NetworkPlayer>{};
}
int Network::Ping() {
    auto* c = ClientOrNull();
    return c ? c->room().Ping() : 0;
}
GameObject* Network::Instantiate(const std::string& templateName, Vector3 position,
                                 Quaternion rotation, net::NetArray data) {
    return Client().Instantiate(templateName, position, rotation, std::move(data));
}
GameObject* Network::InstantiateRoomObject(const std::string& templateName, Vector3 position,
                                           Quaternion rotation, net::NetArray data) {
    return Client().InstantiateRoomObject(templateName, position, rotation, std::move(data));
}
void Network::Destroy(GameObject* object) {
    Client().Destroy(object);
}
NetworkView* Network::FindView(int32_t viewId) {
    auto* c = ClientOrNull();
    return c ? c->FindView(viewId) : nullptr;
}
void Network::LoadLevel(const std::string& sceneName) {
    Client().LoadLevel(sceneName);
}
float Network::LevelLoadingProgress() {
    auto* c = ClientOrNull();
    return c ? c->LevelLoadingProgress() : 1.0f;
}
// Without a client nothing is paused, so the answer is true, unlike the other yes-or-no queries
// here.
bool Network::IsMessageQueueRunning() {
    auto* c = ClientOrNull();
    return !c || c->IsMessageQueueRunning();
}
void Network::SetMessageQueueRunning(bool running) {
    Client().SetMessageQueueRunning(running);
}

void RegisterNetworkComponents(ComponentRegistry& registry) {
    registry.Register<NetworkView>("NetworkView", [](FieldReader& r, NetworkView& v) {
        int id = 0;
        r("viewId", id);
        // Scene ids must stay below kFirstDynamicViewId, since Destroy, OnRoomRejoined and
        // OnRoomClosed tell scene views from network-created ones by that bound alone.
        if (id < 0 || id >= NetworkView::kFirstDynamicViewId) {
            r.Fail("viewId", "must be a scene view id from 1 to " +
                                 std::to_string(NetworkView::kFirstDynamicViewId - 1));
        }
        // Zero passes the check above but sets no id; a template's view can stay that way, as
        // Build assigns its identity on creation.
        if (id) v.SetViewId(id);
    });
    RegisterNetworkTransform(registry);
}

}  // namespace arena
