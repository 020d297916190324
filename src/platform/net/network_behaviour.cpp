/*
 * Links a component to the network view on its game object and to the current network client. Both
 * are looked up on each use, so the methods have an answer for when either is missing. Incoming
 * calls go through HandleRpc() to the handlers registered by name, and outgoing ones through
 * Send(). Room callbacks are added and removed as the component is enabled and disabled.
 */
#include "platform/net/network_behaviour.h"

#include "platform/engine/log.h"

namespace arena {

NetworkView* NetworkBehaviour::networkView() const {
    return gameObject().GetComponent<NetworkView>();
}

int32_t NetworkBehaviour::viewId() const {
    NetworkView* v = networkView();
    return v ? v->viewId() : 0;
}

bool NetworkBehaviour::IsMine() const {
    NetworkView* v = networkView();
    // Without a view the object counts as this participant's own.
    return !v || v->IsMine();
}

bool NetworkBehaviour::IsRoomView() const {
    NetworkView* v = networkView();
    return v && v->IsRoomView();
}

int32_t NetworkBehaviour::ownerActor() const {
    NetworkView* v = networkView();
    return v ? v->ownerActor() : 0;
}

const net::NetworkPlayer* NetworkBehaviour::Owner() const {
    NetworkClient* nc = NetworkClient::Current();
    int32_t owner = ownerActor();
    // Owner 0 means a room object or no view, so there is no player to find.
    if (!nc || owner == 0) return nullptr;
    return nc->client().FindPlayer(owner);
}

bool NetworkBehaviour::FromMasterClient(const RpcInfo& info) const {
    NetworkClient* nc = NetworkClient::Current();
    const net::NetworkRoom* room = nc ? nc->client().CurrentRoom() : nullptr;
    // Compares with the master at the time of handling; outside a room the answer is false.
    return room && info.senderActor == room->masterActor;
}

bool NetworkBehaviour::FromOwner(const RpcInfo& info) const {
    int32_t owner = ownerActor();
    if (owner != 0) return info.senderActor == owner;
    return FromMasterClient(info);  // a room object is the master's
}

void NetworkBehaviour::Send(const std::string& method, net::RpcTarget target, int32_t actor,
                            net::NetArray args) {
    NetworkClient* nc = NetworkClient::Current();
    NetworkView* v = networkView();
    // Without a client or a view the call is dropped silently.
    if (!nc || !v) return;
    nc->SendRpc(*v, method, target, actor, std::move(args));
}

bool NetworkBehaviour::HandleRpc(const std::string& method, int32_t senderActor,
                                 const net::NetArray& args) {
    auto it = handlers_.find(method);
    if (it == handlers_.end()) return false;
    // The handler returns false before running any gameplay code if the arguments do not fit. The
    // method still counts as handled, so the result stays true.
    if (!it->second(RpcInfo{senderActor}, args)) {
        Debug::LogWarning("Dropped \"" + method + "\" from actor " + std::to_string(senderActor) +
                          ": arguments of the wrong number or types");
    }
    return true;
}

void NetworkBehaviour::OnEnable() {
    if (NetworkClient* nc = NetworkClient::Current()) {
        nc->client().AddCallbacks(this);
        // Remembers that the callbacks were really added; when no client exists at this point,
        // OnDisable() has nothing to remove.
        callbacksAdded_ = true;
    }
}

void NetworkBehaviour::OnDisable() {
    if (!callbacksAdded_) return;
    // The client may have gone since OnEnable(); the flag is cleared either way, so the next
    // enable starts afresh.
    if (NetworkClient* nc = NetworkClient::Current()) nc->client().RemoveCallbacks(this);
    callbacksAdded_ = false;
}

}  // namespace arena
