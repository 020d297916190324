/*
 * Grants a power-up's boost once, then hides and replaces the item. Every participant that sees
 * the touch plays the effect and marks the item taken, but only the master changes the character's
 * stats, and only the owning player's device adds currency. RemoveRoutine then runs on each of
 * them, and the master alone destroys the object and asks for a new one.
 */
#include "world/power_up_entity.h"

#include <cmath>

#include "character/character_entity.h"
#include "character/effect_entity.h"
#include "character/mesh_renderer.h"
#include "economy/monetization_manager.h"
#include "network/room_access.h"
#include "platform/physics/collider.h"
#include "world/bot_entity.h"
#include "world/match_stats.h"

namespace arena {

namespace {
// Rounds fractions up, so a small positive bonus never shrinks to nothing: 0.2 becomes 1.
int CeilToInt(float v) {
    return static_cast<int>(std::ceil(v));
}
}  // namespace

void PowerUpEntity::Awake() {
    OnRpcFrom(world_calls::RpcUpdatePrefabName, [this](const RpcInfo& info, std::string name) {
        if (FromMasterClient(info)) _prefabName = name;
    });
    for (Collider* c : gameObject().GetComponents<Collider>())
        c->SetIsTrigger(true);
}

void PowerUpEntity::SetPrefabName(const std::string& value) {
    if (!IsMasterClient() || value == _prefabName) return;
    _prefabName = value;
    RpcOthers(world_calls::RpcUpdatePrefabName, value);
}

void PowerUpEntity::OnTriggerEnter(Collider& other) {
    if (isDead) return;
    CharacterEntity* character = other.GetComponentInParent<CharacterEntity>();
    if (!character || character->hp() <= 0) return;
    // Set first, because the object stays in the world during the removal delay and must not
    // reward a second touch.
    isDead = true;
    EffectEntity::PlayEffect(powerUpEffect, character->effectTransform.get());
    if (IsMasterClient()) {
        // The rate scales only the bonus, not the current value. With 40 hit points, hp 25 and a
        // rate of 1.5, the bonus 37.5 rounds up to 38 and SetHp receives 78.
        character->SetHp(character->Hp() +
                         CeilToInt(character->TotalHpRecoveryRate() * static_cast<float>(hp)));
        character->SetArmor(character->Armor() + CeilToInt(character->TotalArmorRecoveryRate() *
                                                           static_cast<float>(armor)));
        character->SetExp(character->Exp() +
                          CeilToInt(character->TotalExpRate() * static_cast<float>(exp)));
        MatchStats::CountPowerUp(*character);
    }
    // Bots are excluded because one run by this device can also count as its own, and its takings
    // must not reach the player's save.
    if (character->IsMine() && !dynamic_cast<BotEntity*>(character)) {
        if (BaseMonetizationSave* save = MonetizationManager::Save()) {
            for (const InGameCurrency& c : currencies)
                save->AddCurrency(c.id, c.amount);
        }
    }
    StartRoutine(RemoveRoutine());
}

Routine PowerUpEntity::RemoveRoutine() {
    // Only the renderers are switched off; the object itself must live on for the wait below.
    for (Renderer* r : gameObject().GetComponentsInChildren<Renderer>(true))
        r->SetEnabled(false);
    co_await WaitForSeconds(DestroyDelay);
    if (!IsMasterClient()) co_return;
    // Copied before the destroy call, because _prefabName belongs to the object being destroyed.
    std::string name = _prefabName;
    Network::Destroy(&gameObject());
    if (GameplayManager* gameplay = GameplayManager::Singleton()) gameplay->SpawnPowerUp(name);
}

}  // namespace arena
