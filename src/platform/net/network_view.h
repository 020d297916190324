// The network identity of a scene object: its view id, owning player (0: the room, or a scene
// view), the owned-locally test, and remote calls by method name with typed arguments that
// reach the handlers registered by the object's components, each told who sent the call.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/net/room_types.h"
#include "platform/net/rpc_args.h"

namespace arena {

class NetworkClient;
using net::NetworkPlayer;
using net::RpcTarget;

// Who sent a remote call, as the server stamped it. Never take an identity from the arguments.
struct RpcInfo {
    int32_t senderActor = 0;
    const NetworkPlayer* sender = nullptr;  // null when that player has left (valid for the call)
    class NetworkView* view = nullptr;
};

// A component that streams its state with the object's transform-sync traffic (the owner
// writes, everyone else reads). NetworkTransform is one.
class NetworkObservable {
public:
    virtual ~NetworkObservable() = default;
    virtual void WriteState(std::vector<uint8_t>& out) = 0;
    // senderTime is the sender's clock in seconds, already mapped to this world's real time.
    virtual void ReadState(std::span<const uint8_t> state, double senderTime) = 0;
};

class NetworkView : public Component {
public:
    // Dynamic objects get ids from their creator's range; fixed scene views use ids below this
    // (998 and 999 are the managers').
    static constexpr int32_t kFirstDynamicViewId = net::kViewIdsPerActor;

    int32_t viewId() const { return viewId_; }
    // Sets the id (scene views; created objects get theirs from the network client).
    void SetViewId(int32_t id);
    // 0: owned by the room (room objects and scene views).
    int32_t ownerActor() const { return ownerActor_; }
    int32_t creatorActor() const { return creatorActor_; }
    bool IsRoomObject() const { return ownerActor_ == 0; }
    bool IsSceneView() const { return viewId_ > 0 && viewId_ < kFirstDynamicViewId; }
    // Controlled here: owned by the local player, or a room object while this client is the
    // master client. True in a world without a network client.
    bool IsMine() const;
    // The owning player while in a room (null for room objects).
    const NetworkPlayer* Owner() const;
    const net::NetArray& instantiationData() const { return data_; }

    // ---- sending ----
    template <class... A>
    bool Rpc(const std::string& method, RpcTarget target, const A&... args) {
        return SendRpc(method, target, 0, ToNetArgs(args...));
    }
    template <class... A>
    bool RpcTo(int32_t actor, const std::string& method, const A&... args) {
        return SendRpc(method, RpcTarget::Actor, actor, ToNetArgs(args...));
    }
    bool SendRpc(const std::string& method, RpcTarget target, int32_t actor, net::NetArray args);

    // ---- receiving ----
    using RawHandler = std::function<void(const net::NetArray& args, const RpcInfo& info)>;
    void RegisterRpc(const std::string& method, Component& owner, RawHandler handler);
    // A member function whose parameters are the call's argument types, optionally followed by
    // const RpcInfo&. Register in Awake; the handler goes with its component.
    template <class C, class... P>
    void RegisterRpc(const std::string& method, C* owner, void (C::*fn)(P...));
    bool HasRpc(const std::string& method) const { return handlers_.count(method) > 0; }

    // Runs the handlers of one call (the network client calls this).
    void Deliver(const std::string& method, const net::NetArray& args, const RpcInfo& info);
    NetworkObservable* Observed() const;

    void Awake() override;
    void OnDestroy() override;

private:
    friend class NetworkClient;
    NetworkClient* Client() const;
    void SetIdentity(int32_t viewId, int32_t owner, int32_t creator, net::NetArray data);

    struct Handler {
        Ref<Component> owner;
        RawHandler call;
    };
    int32_t viewId_ = 0;
    int32_t ownerActor_ = 0;
    int32_t creatorActor_ = 0;
    net::NetArray data_;
    bool awake_ = false;
    std::unordered_map<std::string, std::vector<Handler>> handlers_;
};

namespace detail {
template <class T>
struct IsRpcInfo : std::is_same<std::remove_cvref_t<T>, RpcInfo> {};

template <class Tuple, size_t... I>
bool UnpackArgs(const std::string& method, const net::NetArray& args, Tuple& out,
                std::index_sequence<I...>) {
    bool ok = true;
    auto one = [&](auto index, auto& slot) {
        using T = std::remove_reference_t<decltype(slot)>;
        if (!ok) return;
        auto v = FromNetValue<T>(args[index]);
        if (!v) {
            Debug::LogWarning("Remote call " + method + ": argument " + std::to_string(index + 1) +
                              " is " + net::ValueTypeName(args[index].type()) + ", expected " +
                              NetTypeName<T>());
            ok = false;
            return;
        }
        slot = std::move(*v);
    };
    (one(std::integral_constant<size_t, I>{}, std::get<I>(out)), ...);
    (void)one;  // unused for calls without arguments
    return ok;
}
}  // namespace detail

template <class C, class... P>
void NetworkView::RegisterRpc(const std::string& method, C* owner, void (C::*fn)(P...)) {
    constexpr size_t n = sizeof...(P);
    constexpr bool withInfo =
        n > 0 &&
        detail::IsRpcInfo<std::tuple_element_t<n == 0 ? 0 : n - 1, std::tuple<P..., int>>>::value;
    constexpr size_t argc = withInfo ? n - 1 : n;
    RegisterRpc(
        method, *owner, [owner, fn, method](const net::NetArray& args, const RpcInfo& info) {
            if (args.size() != argc) {
                Debug::LogWarning("Remote call " + method + ": " + std::to_string(args.size()) +
                                  " arguments, expected " + std::to_string(argc));
                return;
            }
            auto call = [&]<size_t... I>(std::index_sequence<I...>) {
                using Params = std::tuple<std::remove_cvref_t<P>...>;
                std::tuple<std::remove_cvref_t<std::tuple_element_t<I, Params>>...> values;
                if (!detail::UnpackArgs(method, args, values, std::index_sequence<I...>{})) return;
                if constexpr (withInfo) {
                    (owner->*fn)(std::get<I>(values)..., info);
                } else {
                    (owner->*fn)(std::get<I>(values)...);
                }
            };
            call(std::make_index_sequence<argc>{});
        });
}

}  // namespace arena
