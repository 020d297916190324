/*
 * Answers questions about the object's network view and about who sent a remote call. Without a
 * view the ids read 0 and the owner is null, so callers need no check of their own.
 */
#include "network/match_behaviour.h"

namespace arena {

int32_t MatchBehaviour::viewId() const {
    NetworkView* v = networkView();
    return v ? v->viewId() : 0;
}

int32_t MatchBehaviour::ownerActor() const {
    NetworkView* v = networkView();
    return v ? v->ownerActor() : 0;
}

bool MatchBehaviour::IsRoomView() const {
    NetworkView* v = networkView();
    return v && v->IsRoomObject();
}

const net::NetworkPlayer* MatchBehaviour::Owner() const {
    NetworkView* v = networkView();
    return v ? v->Owner() : nullptr;
}

void MatchBehaviour::UseFixedViewId(int32_t id) {
    NetworkView* view = networkView();
    if (!view) view = &gameObject().AddComponent<NetworkView>();
    view->SetViewId(id);
}

// Outside a room there is no master to compare with, so the answer is false.
bool MatchBehaviour::FromMasterClient(const RpcInfo& info) const {
    NetworkClient* nc = Network::ClientOrNull();
    const net::NetworkRoom* room = nc ? nc->rooms().CurrentRoom() : nullptr;
    return room && info.senderActor == room->masterActor;
}

// Owner 0 means no player owns the view, and the master client then has to be the sender.
bool MatchBehaviour::FromOwner(const RpcInfo& info) const {
    int32_t owner = ownerActor();
    if (owner != 0) return info.senderActor == owner;
    return FromMasterClient(info);
}

}  // namespace arena
