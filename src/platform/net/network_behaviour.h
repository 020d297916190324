// Base of match components that live on a network object: the object's view, its owner, room
// callbacks while enabled, and remote calls by method name with typed arguments. A handler
// runs only when the call's arguments have exactly the registered types; anything else is
// dropped with a warning, so a malformed call never reaches gameplay code.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/engine/world.h"
#include "platform/net/network_client.h"

namespace arena {

// Who sent the remote call being handled (stamped by the server, never read from the payload).
struct RpcInfo {
    int32_t senderActor = 0;
};

namespace detail {
template <class T>
struct RpcArg;
template <>
struct RpcArg<int> {
    static net::NetValue To(int v) { return net::NetValue(static_cast<int32_t>(v)); }
    static bool From(const net::NetValue& v, int& out) {
        auto* p = v.Get<int32_t>();
        if (p) out = *p;
        return p != nullptr;
    }
};
template <>
struct RpcArg<float> {
    static net::NetValue To(float v) { return net::NetValue(v); }
    static bool From(const net::NetValue& v, float& out) {
        auto* p = v.Get<float>();
        if (p) out = *p;
        return p != nullptr;
    }
};
template <>
struct RpcArg<bool> {
    static net::NetValue To(bool v) { return net::NetValue(v); }
    static bool From(const net::NetValue& v, bool& out) {
        auto* p = v.Get<bool>();
        if (p) out = *p;
        return p != nullptr;
    }
};
template <>
struct RpcArg<uint8_t> {
    static net::NetValue To(uint8_t v) { return net::NetValue(v); }
    static bool From(const net::NetValue& v, uint8_t& out) {
        auto* p = v.Get<uint8_t>();
        if (p) out = *p;
        return p != nullptr;
    }
};
template <>
struct RpcArg<std::string> {
    static net::NetValue To(const std::string& v) { return net::NetValue(v); }
    static bool From(const net::NetValue& v, std::string& out) {
        auto* p = v.Get<std::string>();
        if (p) out = *p;
        return p != nullptr;
    }
};
template <>
struct RpcArg<Vector3> {
    static net::NetValue To(Vector3 v) { return net::NetValue(glm::vec3(v)); }
    static bool From(const net::NetValue& v, Vector3& out) {
        auto* p = v.Get<glm::vec3>();
        if (p) out = *p;
        return p != nullptr;
    }
};
template <>
struct RpcArg<std::vector<int>> {
    static net::NetValue To(const std::vector<int>& v) {
        return net::NetValue(std::vector<int32_t>(v.begin(), v.end()));
    }
    static bool From(const net::NetValue& v, std::vector<int>& out) {
        auto* p = v.Get<std::vector<int32_t>>();
        if (p) out.assign(p->begin(), p->end());
        return p != nullptr;
    }
};
template <>
struct RpcArg<net::NetArray> {
    static net::NetValue To(const net::NetArray& v) { return net::NetValue(v); }
    static bool From(const net::NetValue& v, net::NetArray& out) {
        auto* p = v.Get<net::NetArray>();
        if (p) out = *p;
        return p != nullptr;
    }
};

template <class... A, size_t... I>
bool UnpackArgs(const net::NetArray& args, std::tuple<A...>& out, std::index_sequence<I...>) {
    return (RpcArg<A>::From(args[I], std::get<I>(out)) && ...);
}
}  // namespace detail

class NetworkBehaviour : public Behaviour, public net::RoomCallbacks, public RpcHandler {
public:
    NetworkView* networkView() const;
    int32_t viewId() const;
    // Owned by this participant (a room object counts as the master client's).
    bool IsMine() const;
    bool IsRoomView() const;
    int32_t ownerActor() const;
    const net::NetworkPlayer* Owner() const;
    // The call came from the current master client (broadcasts of match state must).
    bool FromMasterClient(const RpcInfo& info) const;
    // The call came from the owner of this object (commands to the master must).
    bool FromOwner(const RpcInfo& info) const;

    // Remote calls on this object's view.
    template <class... A>
    void RpcAll(const std::string& method, const A&... args) {
        Send(method, net::RpcTarget::All, 0, Pack(args...));
    }
    template <class... A>
    void RpcOthers(const std::string& method, const A&... args) {
        Send(method, net::RpcTarget::Others, 0, Pack(args...));
    }
    template <class... A>
    void RpcMaster(const std::string& method, const A&... args) {
        Send(method, net::RpcTarget::MasterClient, 0, Pack(args...));
    }
    template <class... A>
    void RpcTo(int32_t actor, const std::string& method, const A&... args) {
        Send(method, net::RpcTarget::Actor, actor, Pack(args...));
    }

    // Registers the handler of a remote call on this object; its parameter types are the call's.
    template <class... A>
    void OnRpc(const std::string& method, std::function<void(const RpcInfo&, A...)> handler) {
        handlers_[method] = [method, handler](const RpcInfo& info, const net::NetArray& args) {
            std::tuple<std::decay_t<A>...> values;
            if (args.size() != sizeof...(A) ||
                !detail::UnpackArgs(args, values, std::index_sequence_for<A...>{})) {
                return false;
            }
            std::apply([&](auto&... v) { handler(info, v...); }, values);
            return true;
        };
    }
    // The same without the sender.
    template <class... A, class F>
    void OnRpcFrom(const std::string& method, F&& f) {
        OnRpc<A...>(method, std::function<void(const RpcInfo&, A...)>(std::forward<F>(f)));
    }
    template <class... A, class F>
    void OnRpcSimple(const std::string& method, F&& f) {
        std::function<void(A...)> fn(std::forward<F>(f));
        OnRpc<A...>(method, std::function<void(const RpcInfo&, A...)>(
                                [fn](const RpcInfo&, A... a) { fn(a...); }));
    }

    // Runs the handler of a call that arrived; false when the method is not this component's.
    // A known method with arguments of other types is dropped with a warning.
    bool HandleRpc(const std::string& method, int32_t senderActor,
                   const net::NetArray& args) override;

    void OnEnable() override;
    void OnDisable() override;

private:
    template <class... A>
    static net::NetArray Pack(const A&... args) {
        return net::NetArray{detail::RpcArg<std::decay_t<A>>::To(args)...};
    }
    void Send(const std::string& method, net::RpcTarget target, int32_t actor, net::NetArray args);

    std::unordered_map<std::string, std::function<bool(const RpcInfo&, const net::NetArray&)>>
        handlers_;
    bool callbacksAdded_ = false;
};

}  // namespace arena
