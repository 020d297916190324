// Base of the match components on a network object: the object's identity, sender checks, and
// remote calls with typed arguments. A handler runs only when the call's arguments have exactly
// its parameter types; anything else is dropped with a warning by the network view.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <utility>

#include "platform/net/network_client.h"

namespace arena {

class MatchBehaviour : public NetworkBehaviour {
public:
    int32_t viewId() const;
    int32_t ownerActor() const;
    bool IsRoomView() const;
    // The owning player while in a room (null for room objects).
    const net::NetworkPlayer* Owner() const;
    // The call came from the current master client (broadcasts of match state must).
    bool FromMasterClient(const RpcInfo& info) const;
    // The call came from the object's owner (commands to the master must); a room object's
    // owner is the master client.
    bool FromOwner(const RpcInfo& info) const;

    // Makes this component the world's instance in the slot, or, when a live one is there
    // already, switches itself off and destroys its object (false).
    template <class T>
    bool ClaimSingleton(Ref<T>& slot) {
        if (slot && slot.get() != this) {
            SetEnabled(false);
            world().Destroy(&gameObject());
            return false;
        }
        slot = static_cast<T*>(this);
        return true;
    }
    // Gives the object's network view a fixed scene view id (adding the view when missing).
    void UseFixedViewId(int32_t id);

    template <class... A>
    void RpcAll(const std::string& method, const A&... args) {
        if (NetworkView* v = networkView()) v->Rpc(method, net::RpcTarget::All, args...);
    }
    template <class... A>
    void RpcOthers(const std::string& method, const A&... args) {
        if (NetworkView* v = networkView()) v->Rpc(method, net::RpcTarget::Others, args...);
    }
    template <class... A>
    void RpcMaster(const std::string& method, const A&... args) {
        if (NetworkView* v = networkView()) v->Rpc(method, net::RpcTarget::MasterClient, args...);
    }
    template <class... A>
    void RpcTo(int32_t actor, const std::string& method, const A&... args) {
        if (NetworkView* v = networkView()) v->RpcTo(actor, method, args...);
    }

    // Registers a handler (f takes const RpcInfo& then the arguments) on this object's view.
    template <class... A, class F>
    void OnRpcFrom(const std::string& method, F&& f) {
        NetworkView* view = networkView();
        if (!view) view = &gameObject().AddComponent<NetworkView>();
        std::function<void(const RpcInfo&, A...)> handler(std::forward<F>(f));
        view->RegisterRpc(
            method, *this, [method, handler](const net::NetArray& args, const RpcInfo& info) {
                if (args.size() != sizeof...(A)) {
                    Debug::LogWarning("Remote call " + method + ": " + std::to_string(args.size()) +
                                      " arguments, expected " + std::to_string(sizeof...(A)));
                    return;
                }
                if constexpr (sizeof...(A) == 0) {
                    handler(info);
                } else {
                    std::tuple<std::decay_t<A>...> values;
                    if (!detail::UnpackArgs(method, args, values, std::index_sequence_for<A...>{}))
                        return;
                    std::apply([&](auto&... v) { handler(info, v...); }, values);
                }
            });
    }
    template <class... A, class F>
    void OnRpcSimple(const std::string& method, F&& f) {
        std::function<void(A...)> fn(std::forward<F>(f));
        OnRpcFrom<A...>(method, [fn](const RpcInfo&, A... a) { fn(a...); });
    }
};

}  // namespace arena
