// The game's network manager: creates the local player's character with the saved loadout,
// relays weapon attacks to the other participants and passes scores and kill notices on to the
// gameplay screen.
#pragma once

#include <functional>

#include "network/base_network_game_manager.h"

namespace arena {

namespace manager_calls {
// Master to others, per projectile: weapon id, left hand, position, direction, attacker view id,
// added rotation x and y.
ARENA_REMOTE_CALL(RpcCharacterAttack, int, bool, Vector3, Vector3, int, float, float);
}  // namespace manager_calls

class GameNetworkManager : public BaseNetworkGameManager {
public:
    static GameNetworkManager* Singleton();

    // The last table received, for screens and the headless summary.
    std::vector<NetworkGameScore> lastScores;
    // Screens hook in here (the gameplay screen shows rankings and kill notices).
    std::function<void(const std::vector<NetworkGameScore>&)> onUpdateRankings;
    std::function<void(const std::string&, const std::string&, const std::string&)> onKillNotify;
    // Spawns the look-alike projectiles of an attack fired on the master (set by the combat code).
    std::function<void(int weaponId, bool isLeftHandWeapon, Vector3 position, Vector3 direction,
                       int attackerViewId, float addRotationX, float addRotationY)>
        spawnRemoteAttack;

    void RpcAddPlayer() override;
    void UpdateScores(const std::vector<NetworkGameScore>& scores) override;
    void KillNotify(const std::string& killerName, const std::string& victimName,
                    const std::string& weaponId) override;
    void RpcCharacterAttack(int weaponId, bool isLeftHandWeapon, Vector3 position,
                            Vector3 direction, int attackerViewId, float addRotationX,
                            float addRotationY);

    void Awake() override;
};

}  // namespace arena
