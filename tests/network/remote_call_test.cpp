// Declared remote calls check their argument and handler types when the code compiles.
#include <string>
#include <vector>

#include "character/character_entity.h"
#include "network/game_network_manager.h"

namespace arena {
namespace {

// Turns the rules of the remote call templates into build-time checks. Two concepts ask whether
// sending or handling a call with given types would compile on a MatchBehaviour, and the
// static_asserts state which combinations must and must not. No test runs here: a broken rule
// stops the build.
template <class Call, class... Args>
concept Sendable = requires(MatchBehaviour& b, Call call, Args... args) {
    b.RpcAll(call, args...);
    b.RpcTo(1, call, args...);
};

template <class Call, class Handler>
concept Handled = requires(MatchBehaviour& b, Call call, Handler h) {
    b.OnRpcFrom(call, h);
};

using ChangeWeapon = decltype(character_calls::RpcServerChangeWeapon);
using Init = decltype(character_calls::RpcServerInit);

static_assert(Sendable<ChangeWeapon, int>);
// A negated case needs the mismatch to be rejected in the signature or constraints of RpcAll and
// RpcTo. A check inside their bodies would leave the concept true and fail this line.
static_assert(!Sendable<ChangeWeapon, std::string>);
static_assert(!Sendable<ChangeWeapon>);
static_assert(!Sendable<ChangeWeapon, int, int>);
static_assert(Sendable<Init, int, int, std::vector<int>, std::vector<int>, std::string>);
static_assert(!Sendable<Init, int, int, std::string, std::vector<int>, std::string>);
static_assert(Sendable<decltype(character_calls::RpcServerReady)>);

static_assert(Handled<ChangeWeapon, void (*)(const RpcInfo&, int)>);
static_assert(!Handled<ChangeWeapon, void (*)(const RpcInfo&, std::string)>);
static_assert(!Handled<ChangeWeapon, void (*)(const RpcInfo&)>);
static_assert(Handled<decltype(manager_calls::RpcCharacterAttack),
                      void (*)(const RpcInfo&, int, bool, Vector3, Vector3, int, float, float)>);

}  // namespace
}  // namespace arena
