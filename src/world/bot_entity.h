// A character no player owns: the master client creates it as a room object and runs its
// decisions. Its name and team, which players get from the room service, travel in two remote
// calls of its own.
#pragma once

#include "character/character_entity.h"

namespace arena {

namespace bot_calls {
// Master to all (when set) or others (catch-up): the bot's name and its team.
ARENA_REMOTE_CALL(RpcUpdateBotName, std::string);
ARENA_REMOTE_CALL(RpcUpdateBotTeam, uint8_t);
}  // namespace bot_calls

class BotEntity : public CharacterEntity {
public:
    enum class Characteristic : uint8_t { Normal = 0, NoneAttack = 1 };
    static constexpr float ReachedTargetDistance = 0.1f;

    std::string botPlayerName;
    Team botPlayerTeam = Team::None;
    float updateMovementDuration = 2;
    float attackDuration = 0;
    float randomMoveDistance = 5;
    float detectEnemyDistance = 2;
    float turnSpeed = 5;
    Characteristic characteristic = Characteristic::Normal;
    CharacterStats startAddStats;
    bool isFixRandomMoveAroundPoint = false;
    Vector3 fixRandomMoveAroundPoint{0};
    float fixRandomMoveAroundDistance = 0;

    std::string playerName() const override { return botPlayerName; }
    void SetPlayerName(const std::string& value) override;
    Team playerTeam() const override { return botPlayerTeam; }
    void SetPlayerTeam(Team value) override;
    void SyncData() override;
    void OnPlayerEnteredRoom(const net::NetworkPlayer& newPlayer) override;
    void SetLocalPlayer() override {}
    void OnStartLocalPlayer() override {}
    void UpdateInput() override {}
    void OnSpawn() override;
    void Awake() override;

    // ---- the brain (master client): roam, find an enemy, attack, turn ----
    void UpdateMovements() override;
    void OnCollisionStay(const Collision& collision) override;
    bool IsReachedTargetPosition() const;
    // The first collider around the bot whose character is another living one that the bot may
    // hurt; public so that tests can ask.
    bool FindEnemy(CharacterEntity*& enemy) const;
    // The first slot after the current one, wrapping around, whose weapon can fire (rounds
    // loaded or in reserve, or no ammunition needed); -1 when no other slot can.
    int NextSlotThatCanFire() const;
    const Vector3& walkingTarget() const { return targetPosition; }

protected:
    float lastUpdateMovementTime = 0;
    float lastAttackTime = 0;
    Vector3 targetPosition{0};
    bool isWallHit = false;
};

void RegisterBotTypes(ComponentRegistry& registry);

}  // namespace arena
