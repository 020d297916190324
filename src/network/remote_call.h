// Remote calls declared once: a RemoteCall names the call and fixes its argument types. The
// senders (MatchBehaviour::RpcAll, RpcOthers, RpcMaster, RpcTo) and the handler registration
// (MatchBehaviour::OnRpcFrom) take the declaration, so the name is written in one place and an
// argument or handler parameter of another type does not compile.
//
//     namespace character_calls {
//     ARENA_REMOTE_CALL(RpcServerChangeWeapon, int);  // index
//     ARENA_REMOTE_CALL(RpcServerReady);
//     }
//     RpcMaster(character_calls::RpcServerChangeWeapon, index);
//     OnRpcFrom(character_calls::RpcServerChangeWeapon, [this](const RpcInfo& info, int index)
//     {...});
#pragma once

namespace arena {

template <class... A>
struct RemoteCall {
    const char* name;
};

// Declares `Name` as the remote call "Name" with the given argument types.
#define ARENA_REMOTE_CALL(Name, ...)                         \
    inline constexpr ::arena::RemoteCall<__VA_ARGS__> Name { \
#Name                                                \
    }

}  // namespace arena
