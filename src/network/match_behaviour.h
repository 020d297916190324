// Base of the match components on a network object: the object's identity, sender checks, and
// remote calls with typed arguments. A handler runs only when the call's arguments have exactly
// its parameter types; anything else is dropped with a warning by the network view.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "network/remote_call.h"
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

    // A player back after a drop missed what changed meanwhile: by default it gets the same
    // catch-up a newcomer gets.
    void OnPlayerRejoinedRoom(const net::NetworkPlayer& player) override {
        OnPlayerEnteredRoom(player);
    }

    // Declared remote calls (remote_call.h): the arguments take the declared types.
    template <class... A>
    void RpcAll(RemoteCall<A...> call, const std::type_identity_t<A>&... args) {
        RpcAll(call.name, args...);
    }
    template <class... A>
    void RpcOthers(RemoteCall<A...> call, const std::type_identity_t<A>&... args) {
        RpcOthers(call.name, args...);
    }
    template <class... A>
    void RpcMaster(RemoteCall<A...> call, const std::type_identity_t<A>&... args) {
        RpcMaster(call.name, args...);
    }
    template <class... A>
    void RpcTo(int32_t actor, RemoteCall<A...> call, const std::type_identity_t<A>&... args) {
        RpcTo(actor, call.name, args...);
    }
    // Registers the handler of a declared call: f takes const RpcInfo& then the declared types.
    template <class... A, class F>
    requires std::is_invocable_v<F&, const RpcInfo&, A&...>
    void OnRpcFrom(RemoteCall<A...> call, F&& f) { OnRpcFrom<A...>(call.name, std::forward<F>(f)); }

    // By name, for calls whose name is built at run time.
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
};

}  // namespace arena
