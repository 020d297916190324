// Hit points, damage, death, spawn and revive, and the weapon slots, of CharacterEntity. Every
// change of state here runs on the master client.
#include <cmath>

#include "character/character_entity.h"
#include "data/game_instance.h"
#include "economy/monetization_manager.h"
#include "network/base_network_game_manager.h"
#include "network/room_access.h"
#include "world/gameplay_manager.h"
#include "world/match_stats.h"

namespace arena {

namespace {
// Rounds towards positive infinity, so a fraction of a point counts as a whole one: 2.1 becomes 3,
// and -2.5 becomes -2.
int CeilToInt(float v) {
    return static_cast<int>(std::ceil(v));
}
}  // namespace

// The route for hit points that also handles death. The plain property setter only stores and
// sends the value, so code that can bring hit points to zero has to come through here.
void CharacterEntity::SetHp(int value) {
    if (!IsMasterClient()) return;
    if (value <= 0) {
        // isDead is a latch: until ServerRevive clears it, setting zero again neither notifies the
        // owner nor raises the death count.
        if (!isDead) {
            // A room object's owner is the master client itself.
            if (ownerActor() != 0) {
                RpcTo(ownerActor(), character_calls::RpcTargetDead);
            } else {
                RpcMaster(character_calls::RpcTargetDead);
            }
            deathTime = Time::unscaledTime();
            SetDieCount(dieCount() + 1);
            isDead = true;
        }
        value = 0;
    }
    // The ceiling is worked out on each call, because TotalHp() moves with the gear and the held
    // weapon.
    value = std::min(value, TotalHp());
    set_hp(value);
}

void CharacterEntity::SetArmor(int value) {
    if (!IsMasterClient()) return;
    value = std::max(value, 0);
    value = std::min(value, TotalArmor());
    set_armor(value);
}

void CharacterEntity::Heal(int amount) {
    if (IsMasterClient() && _hp > 0) SetHp(_hp + amount);
}

// Order matters here: reductions first, then armor, then hit points, and only then the leech and
// the kill, which both depend on what SetHp stored. A dead or invincible target leaves at once,
// without even the hit effect.
void CharacterEntity::ReceiveDamage(CharacterEntity* attacker, int damage) {
    if (!IsMasterClient() || _hp <= 0 || _isInvincible) return;
    GameplayManager* gameplay = GameplayManager::Singleton();
    if (gameplay && !gameplay->CanReceiveDamage(*this, attacker)) return;
    RpcAll(character_calls::RpcEffect, attacker ? attacker->viewId() : 0, RPC_EFFECT_DAMAGE_HIT);
    // The reduction is rounded up, in the target's favour: 15 damage at a rate of 0.1 loses
    // CeilToInt(1.5) = 2 and leaves 13.
    int total = damage - CeilToInt(TotalReduceDamageRate() * damage);
    if (_armor > 0) {
        // Armor that covers the hit pays the full damage, while hit points lose what both
        // reductions leave. With 50 armor, 20 damage, a reduce rate of 0.25 and an armor rate of
        // 0.5, total is 20 - 5 - 10 = 5 and armor drops to 30.
        if (_armor >= damage) {
            total -= CeilToInt(TotalArmorReduceDamage() * damage);
            SetArmor(_armor - damage);
        } else {
            total =
                total - CeilToInt(TotalArmorReduceDamage() * _armor) - std::abs(_armor - damage);
            SetArmor(0);
        }
    }
    // Together the reductions can exceed the damage; a negative total would raise the target's hit
    // points in the SetHp below.
    total = std::max(total, 0);
    const int hpBefore = _hp;
    SetHp(_hp - total);
    // Counts the points really lost: with 10 left and a total of 25, SetHp stores 0 and 10 is
    // recorded.
    MatchStats::CountDamage(attacker, *this, hpBefore - _hp);
    if (!attacker) return;
    // Heal only heals the living: a projectile still flying when its owner died brings back
    // no one, and its owner's next death is still counted.
    attacker->Heal(CeilToInt(attacker->TotalDamageRateLeechHp() * total));
    // The entry check turned away targets already at zero, so this block runs for the hit that
    // kills and not for later ones.
    if (_hp == 0) {
        // Iterating over a copy lets a callback add or remove onDead entries without invalidating
        // the loop.
        auto callbacks = onDead;
        for (auto& cb : callbacks) {
            if (cb) cb();
        }
        // The master stops its own routines directly, since the receivers of the two calls below
        // do nothing on the master.
        InterruptAttack();
        InterruptReload();
        RpcOthers(character_calls::RpcInterruptAttack);
        RpcOthers(character_calls::RpcInterruptReload);
        attacker->KilledTarget(*this);
    }
}

// Runs on the killer and pays by the victim's level, not its own.
void CharacterEntity::KilledTarget(CharacterEntity& target) {
    if (!IsMasterClient()) return;
    const int L = target.level();
    GameplayManager* gameplay = GameplayManager::Singleton();
    CharacterStats sum = SumAddStats();
    int rewardExp = gameplay ? gameplay->GetRewardExp(L) : 0;
    int killScore = gameplay ? gameplay->GetKillScore(L) : 0;
    // The bonus is rounded up: 15 experience at an addExpRate of 0.1 gives CeilToInt(16.5) = 17.
    // SetExp then turns the sum into levels where it suffices.
    SetExp(Exp() + CeilToInt((1 + sum.addExpRate) * static_cast<float>(rewardExp)));
    SetScore(score() + CeilToInt((1 + sum.addScoreRate) * static_cast<float>(killScore)));
    if (gameplay) {
        int32_t owner = ownerActor();
        for (const auto& reward : gameplay->rewardCurrencies) {
            int amount = reward.amount.Calculate(L, gameplay->maxLevel);
            // A bot's owner is the room: its rewards reach nobody's save.
            if (owner != 0)
                RpcTo(owner, character_calls::RpcTargetRewardCurrency, reward.currencyId, amount);
        }
    }
    SetKillCount(killCount() + 1);
    if (BaseNetworkGameManager* manager = BaseNetworkGameManager::Singleton()) {
        WeaponData* weapon = GetWeaponData();
        manager->SendKillNotify(playerName(), target.playerName(), weapon ? weapon->GetId() : "");
    }
}

// Reached on the owner's device through RpcTargetRewardCurrency; without a save the reward is
// dropped.
void CharacterEntity::OnRewardCurrency(const std::string& currencyId, int amount) {
    if (BaseMonetizationSave* save = MonetizationManager::Save())
        save->AddCurrency(currencyId, amount);
}

// Stamps the master's clock before raising the flag; Update on the master lowers it again after
// the tuning's invincibleDuration.
void CharacterEntity::ServerInvincible() {
    if (!IsMasterClient()) return;
    invincibleTime = Time::unscaledTime();
    set_isInvincible(true);
}

Vector3 CharacterEntity::GetSpawnPosition() {
    GameplayManager* gameplay = GameplayManager::Singleton();
    return gameplay ? gameplay->GetCharacterSpawnPosition(*this) : Vector3(0);
}

void CharacterEntity::ServerSpawn(bool isWatchedAds) {
    if (!IsMasterClient()) return;
    // A refused respawn skips the rest, revive included, so hit points stay as they are.
    if (!Respawn({isWatchedAds})) return;
    ServerInvincible();
    OnSpawn();
    Vector3 p = GetSpawnPosition();
    transform().SetPosition(p);
    previousPosition.reset();
    int32_t owner = ownerActor();
    // The owner's copy does its own moving, so it has to be told the new position. For a bot the
    // master's transform set above is enough.
    if (owner != 0) RpcTo(owner, character_calls::RpcTargetSpawn, p.x, p.y, p.z);
    ServerRevive();
}

void CharacterEntity::ServerRespawn(bool isWatchedAds) {
    if (IsMasterClient() && CanRespawn({isWatchedAds})) ServerSpawn(isWatchedAds);
}

// Puts each slot back to its default weapon with full ammunition, so weapons picked up in the last
// life are lost.
void CharacterEntity::ServerRevive() {
    if (!IsMasterClient()) return;
    for (int i = 0; i < MAX_EQUIPPABLE_WEAPON_AMOUNT; ++i) {
        EquippedWeapon slot = equippedWeapons[static_cast<size_t>(i)];
        slot.ChangeWeaponId(slot.defaultId, 0);
        slot.SetMaxAmmo();
        equippedWeapons[static_cast<size_t>(i)] = slot;
        RpcAll(character_calls::RpcUpdateEquippedWeapons, i, slot.defaultId, slot.weaponId,
               slot.currentAmmo, slot.currentReserveAmmo);
    }
    // Selected after the slots are restored, so that the receivers find the default weapon when
    // they attach the model.
    set_selectWeaponIndex(defaultWeaponIndex);
    reload.isReloading = false;
    attack.isPlayingAttackAnim = false;
    // Rearms the latch in SetHp: the next drop to zero is a new death.
    isDead = false;
    SetHp(TotalHp());
}

// ---- weapon slots ------------------------------------------------------------------------------

void CharacterEntity::InterruptAttack() {
    if (attack.attackRoutine) {
        StopRoutine(attack.attackRoutine);
        // The routine is cut off midway, so the flag is cleared here; left set, it would make
        // Reload refuse from then on.
        attack.isPlayingAttackAnim = false;
    }
}

void CharacterEntity::InterruptReload() {
    if (reload.reloadRoutine) {
        StopRoutine(reload.reloadRoutine);
        reload.isReloading = false;
    }
}

// Choosing the slot already held sends no index update, but still interrupts a running attack or
// reload.
void CharacterEntity::ServerChangeWeapon(int index) {
    if (!IsMasterClient() || index < 0 || index >= MAX_EQUIPPABLE_WEAPON_AMOUNT) return;
    if (equippedWeapons[static_cast<size_t>(index)].IsEmpty()) return;
    set_selectWeaponIndex(index);
    InterruptAttack();
    InterruptReload();
    RpcOthers(character_calls::RpcInterruptAttack);
    RpcOthers(character_calls::RpcInterruptReload);
}

void CharacterEntity::ChangeWeapon(int index) {
    CmdChangeWeapon(index);
}

// Puts the weapon in the slot named by its equipPosition. The work is done on a copy, so a false
// result leaves the stored slot untouched.
bool CharacterEntity::ServerChangeSelectWeapon(WeaponData* weaponData, int ammoAmount) {
    if (!IsMasterClient() || !weaponData) return false;
    int p = weaponData->equipPosition;
    if (p < 0 || p >= MAX_EQUIPPABLE_WEAPON_AMOUNT) return false;
    EquippedWeapon slot = equippedWeapons[static_cast<size_t>(p)];
    if (!slot.ChangeWeaponId(weaponData->GetHashId(), ammoAmount)) return false;
    InterruptAttack();
    InterruptReload();
    RpcOthers(character_calls::RpcInterruptAttack);
    RpcOthers(character_calls::RpcInterruptReload);
    equippedWeapons[static_cast<size_t>(p)] = slot;
    RpcAll(character_calls::RpcUpdateEquippedWeapons, p, slot.defaultId, slot.weaponId,
           slot.currentAmmo, slot.currentReserveAmmo);
    // The index is unchanged, so its setter would do nothing; calling the receiver directly
    // attaches the new weapon's model.
    if (p == _selectWeaponIndex) RpcUpdateSelectWeaponIndex(_selectWeaponIndex);
    return true;
}

bool CharacterEntity::ServerFillWeaponAmmo(WeaponData* weaponData, int ammoAmount) {
    if (!IsMasterClient() || !weaponData) return false;
    int p = weaponData->equipPosition;
    if (p < 0 || p >= MAX_EQUIPPABLE_WEAPON_AMOUNT) return false;
    EquippedWeapon slot = equippedWeapons[static_cast<size_t>(p)];
    // Ammunition fits only the weapon the slot holds now, which may differ from its default.
    if (slot.weaponId != weaponData->GetHashId()) return false;
    if (!slot.AddReserveAmmo(ammoAmount)) return false;
    equippedWeapons[static_cast<size_t>(p)] = slot;
    RpcAll(character_calls::RpcUpdateEquippedWeaponsAmmo, p, slot.currentAmmo,
           slot.currentReserveAmmo);
    return true;
}

// Asks on the owner's copy; the reload itself begins when the master runs ServerReload.
void CharacterEntity::Reload() {
    if (attack.isPlayingAttackAnim || reload.isReloading) return;
    if (CurrentEquippedWeapon().CanReload() && IsMine()) CmdReload();
}

void CharacterEntity::ServerReload() {
    if (!IsMasterClient() || !GetWeaponData()) return;
    StartReloadRoutine();
    RpcOthers(character_calls::RpcReload);
}

void CharacterEntity::ServerAddAttribute(const std::string& name) {
    if (!IsMasterClient() || _statPoint < 1) return;
    GameplayManager* gameplay = GameplayManager::Singleton();
    if (!gameplay) return;
    auto it = gameplay->attributes.find(name);
    // An unknown name returns before the point is spent.
    if (it == gameplay->attributes.end() || !it->second) return;
    set_addStats(_addStats + it->second->stats);
    set_statPoint(_statPoint - 1);
}

}  // namespace arena
