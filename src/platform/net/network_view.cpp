/*
 * Ties a scene object's view id to the world's NetworkClient and hands incoming remote calls to
 * the handlers its components registered. Awake registers the view, either under the identity the
 * client has pending or under an id set beforehand, and OnDestroy takes it out again. Here id,
 * owner, creator and data are written in SetIdentity alone, so that registration follows a change
 * of id. Calls leave through SendRpc and arrive through Deliver; in a world without a client the
 * view counts as local and sends nothing.
 */
#include "platform/net/network_view.h"

#include "platform/net/network_client.h"
#include "platform/net/room_client.h"

namespace arena {

NetworkClient* NetworkView::Client() const {
    return world().GetSystem<NetworkClient>();
}

void NetworkView::Awake() {
    // Set before the rest because SetIdentity registers a view only once it is awake.
    awake_ = true;
    NetworkClient* client = Client();
    if (client && client->pending_) {
        // Created by the network client: take the identity it is handing out.
        auto* p = client->pending_;
        // Emptied before the identity is applied, so the next view to wake does not take it too.
        client->pending_ = nullptr;
        SetIdentity(p->viewId, p->owner, p->creator, p->data);
        return;
    }
    if (viewId_ != 0 && client) client->RegisterView(*this);
}

void NetworkView::OnDestroy() {
    if (NetworkClient* client = Client()) client->UnregisterView(*this);
}

void NetworkView::SetIdentity(int32_t viewId, int32_t owner, int32_t creator, net::NetArray data) {
    // Before Awake (fields read from a scene) the view is not registered yet.
    NetworkClient* client = awake_ ? Client() : nullptr;
    // Runs while viewId_ still holds the old id; RegisterView below then sees the new one.
    if (client && viewId != viewId_) client->UnregisterView(*this);
    viewId_ = viewId;
    ownerActor_ = owner;
    creatorActor_ = creator;
    data_ = std::move(data);
    if (client && awake_ && viewId_ != 0) client->RegisterView(*this);
}

void NetworkView::SetViewId(int32_t id) {
    // The by-value parameter copies data_, so SetIdentity can move it back into the same member.
    SetIdentity(id, ownerActor_, creatorActor_, data_);
}

bool NetworkView::IsMine() const {
    NetworkClient* client = Client();
    if (!client) return true;
    const auto& room = client->room();
    if (ownerActor_ != 0) return room.InRoom() && ownerActor_ == room.LocalActor();
    return room.IsMasterClient();
}

const NetworkPlayer* NetworkView::Owner() const {
    NetworkClient* client = Client();
    if (!client || ownerActor_ == 0) return nullptr;
    return client->room().FindPlayer(ownerActor_);
}

bool NetworkView::SendRpc(const std::string& method, RpcTarget target, int32_t actor,
                          net::NetArray args) {
    NetworkClient* client = Client();
    if (!client) {
        Debug::LogWarning("Remote call " + method + " not sent: this world has no network client");
        return false;
    }
    if (viewId_ == 0) {
        Debug::LogError("Remote call " + method + " not sent: " + gameObject().name() +
                        " has no view id");
        return false;
    }
    return client->SendRpc(viewId_, method, target, actor, std::move(args));
}

void NetworkView::RegisterRpc(const std::string& method, Component& owner, RawHandler handler) {
    handlers_[method].push_back(Handler{Ref<Component>(owner), std::move(handler)});
}

void NetworkView::Deliver(const std::string& method, const net::NetArray& args,
                          const RpcInfo& info) {
    auto it = handlers_.find(method);
    if (it == handlers_.end()) {
        Debug::LogWarning("Remote call " + method + " on view " + std::to_string(viewId_) + " (" +
                          gameObject().name() + "): no handler");
        return;
    }
    // A handler may register others or destroy its component while this runs.
    auto handlers = it->second;
    for (auto& h : handlers) {
        if (h.owner) h.call(args, info);
    }
    // Looked up afresh: a handler that registered a new method may have rehashed the map, which
    // invalidates the iterator.
    std::erase_if(handlers_[method], [](const Handler& h) { return !h.owner; });
}

NetworkObservable* NetworkView::Observed() const {
    for (auto& c : gameObject().components()) {
        // The first living observable in component order wins; a second one on the same object is
        // not streamed.
        if (auto* o = dynamic_cast<NetworkObservable*>(c.get()); o && c->IsAlive()) return o;
    }
    return nullptr;
}

}  // namespace arena
