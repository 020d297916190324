// Attacks, reloads and the fire and hit effects of CharacterEntity. Every copy of a character
// plays the same attack and reload routines; only the master's routines launch projectiles that
// hurt and change ammunition, and the master tells the others what changed.
#include <cmath>

#include "character/character_animator.h"
#include "character/character_entity.h"
#include "character/character_model.h"
#include "character/combat_audio.h"
#include "character/damage_entity.h"
#include "character/effect_entity.h"
#include "character/weapon_launch.h"
#include "network/base_network_game_manager.h"
#include "network/room_access.h"
#include "world/match_stats.h"
#include "world/trap_entity.h"

namespace arena {

namespace {

// Without a manager the match counts as not ended, so attacks still start.
bool MatchEnded() {
    BaseNetworkGameManager* manager = BaseNetworkGameManager::Singleton();
    return manager && manager->IsMatchEnded();
}

// One of the clips, every clip equally likely, at the character's position.
void PlayOneOf(const std::vector<std::string>& clips, Vector3 position) {
    // The empty check must come first, as there is no valid index to pick from an empty list.
    if (clips.empty() || !HasCombatAudio()) return;
    PlayCombatSound(clips[static_cast<size_t>(PickClipIndex(clips.size()))], position);
}

}  // namespace

// ---- requesting and stopping attacks (owner) ---------------------------------------------------

void CharacterEntity::Attack() {
    // Attack held late in a one-cartridge cycle ends the cycle with this attack (ReloadRoutine).
    if (IsMine() && reload.isReloading && FinishReloadTimeRate() > 0.8f)
        reload.hasAttackInterruptReload = true;
    // This exit has to follow the interrupt check above, since a running reload is itself a reason
    // to leave here.
    if (attack.isPlayingAttackAnim || reload.isReloading) return;
    // Repeated each physics step until the master's value arrives.
    if (CurrentEquippedWeapon().CanShoot() && _attackingActionId < 0 && IsMine()) CmdAttack();
}

// Does nothing unless an attack is under way on the copy controlled here, so repeated calls after
// the id has turned negative send no more requests.
void CharacterEntity::StopAttack() {
    if (_attackingActionId >= 0 && IsMine()) CmdStopAttack();
}

// The master draws the random animation and shares its id, so the copies play the same one instead
// of each drawing its own. With no weapon the id becomes -1, which means no attack.
void CharacterEntity::ServerAttack() {
    if (!IsMasterClient()) return;
    WeaponData* weapon = GetWeaponData();
    set_attackingActionId(weapon ? weapon->GetRandomAttackAnimation().actionId : -1);
}

// ---- starting the attack routine (every copy) --------------------------------------------------

void CharacterEntity::RpcUpdateAttackingActionId(int value) {
    _attackingActionId = value;
    OnAttackActionChanged();
}

// A negative id starts nothing, and it does not cut short a routine already playing; that one runs
// on to its end.
void CharacterEntity::OnAttackActionChanged() {
    if (_attackingActionId < 0 || MatchEnded() || !gameObject().activeInHierarchy()) return;
    // UpdateAnimation starts the next ones, each frame while an attack is wanted.
    StartAttackRoutine();
}

void CharacterEntity::StartAttackRoutine() {
    if (_attackingActionId < 0 || attack.isPlayingAttackAnim) return;
    // The id is passed by value, so the routine keeps playing the action it began with even if the
    // field changes meanwhile.
    attack.attackRoutine = StartRoutine(AttackRoutine(_attackingActionId));
}

Routine CharacterEntity::AttackRoutine(int actionId) {
    CharacterModel* model = GetCharacterModel();
    CharacterAnimator* animator = model ? model->TempAnimator() : nullptr;
    // The conditions are checked again here because ammunition, health or the model may differ
    // from when the attack was requested. Leaving at this point has set no flag, so there is
    // nothing to undo.
    if (attack.isPlayingAttackAnim || reload.isReloading || !CurrentEquippedWeapon().CanShoot() ||
        _hp <= 0 || !animator)
        co_return;
    // Nothing is awaited between the check above and this line, so two routines cannot both get
    // past it.
    attack.isPlayingAttackAnim = true;
    // The animator may go away during a wait, so it is held by a reference that is tested again
    // after each one.
    Ref<CharacterAnimator> animatorRef(animator);

    WeaponData* weapon = GetWeaponData();
    const AttackAnimation* found = weapon ? weapon->AttackAnimations.Find(actionId) : nullptr;
    if (found) {
        // Copied, because the weapon that owns the entry may change during the waits; timing and
        // hand stay those of this attack.
        const AttackAnimation animation = *found;
        animator->SetBool("DoAction", false);
        // A fresh rising edge of "DoAction" for the animator.
        co_await WaitForEndOfFrame();
        if (animatorRef) {
            animatorRef->SetBool("DoAction", true);
            animatorRef->SetInteger("ActionID", actionId);
        }
        const float speed = animation.speed;
        const float d = animation.animationDuration;
        // Capping the launch at the animation's length keeps the second wait from going negative.
        // With duration 1, launch 0.4 and speed 2 the waits are 0.2 and 0.3 seconds, 0.5 in all; a
        // launch of 1.5 is capped to 1 and leaves a second wait of 0.
        const float l = std::min(animation.animationDuration, animation.launchDuration);
        co_await WaitForSeconds(l / speed);

        // Launch moment.
        weapon = GetWeaponData();
        // The weapon was fetched anew after the wait, so the shot comes from the one held at the
        // launch moment. Other copies skip this block and only play the sound below.
        if (IsMasterClient() && weapon) {
            LaunchWeapon(*weapon, this, animation.isAnimationForLeftHandWeapon);
            MatchStats::CountShot(*this);
            if (_selectWeaponIndex >= 0 && _selectWeaponIndex < MAX_EQUIPPABLE_WEAPON_AMOUNT) {
                EquippedWeapon slot = equippedWeapons[static_cast<size_t>(_selectWeaponIndex)];
                slot.DecreaseAmmo(1);
                equippedWeapons[static_cast<size_t>(_selectWeaponIndex)] = slot;
                // Sends the resulting amounts, not the decrease, so a receiver needs no earlier
                // value to be right.
                RpcAll(character_calls::RpcUpdateEquippedWeaponsAmmo, _selectWeaponIndex,
                       slot.currentAmmo, slot.currentReserveAmmo);
            }
        }
        if (weapon) PlayOneOf(weapon->attackFx, transform().position());
        co_await WaitForSeconds((d - l) / speed);
    }

    // While the attack is still wanted the master draws the action for the next round. The playing
    // flag is still set, so StartAttackRoutine would turn the new id away until this routine has
    // cleared it. This also runs when the id was not found among the weapon's animations.
    if (IsMasterClient() && _attackingActionId >= 0) {
        if (WeaponData* current = GetWeaponData())
            set_attackingActionId(current->GetRandomAttackAnimation().actionId);
    }
    co_await WaitForEndOfFrame();
    if (animatorRef) animatorRef->SetBool("DoAction", false);
    attack.isPlayingAttackAnim = false;
}

// ---- reloading (every copy) --------------------------------------------------------------------

void CharacterEntity::StartReloadRoutine() {
    RoutineHandle started = StartRoutine(ReloadRoutine());
    // A request while a reload runs ends at once; the running reload keeps its handle, so an
    // interrupt still stops it.
    if (world().IsRoutineRunning(started) || !reload.isReloading) reload.reloadRoutine = started;
}

Routine CharacterEntity::ReloadRoutine() {
    // Starts each cycle without an interrupt, so an attack pressed during the last cartridge does
    // not end this cycle too.
    reload.hasAttackInterruptReload = false;
    if (reload.isReloading || !CurrentEquippedWeapon().CanReload()) co_return;
    reload.isReloading = true;
    WeaponData* weapon = GetWeaponData();
    reload.startReloadTime = Time::unscaledTime();
    reload.reloadDuration = weapon->reloadDuration;
    if (HasCombatAudio()) PlayCombatSound(weapon->clipOutFx, transform().position());

    co_await WaitForSeconds(reloadDuration());

    // Only the master fills the slot, and only now that the wait is over, so a reload stopped
    // earlier leaves the ammunition unchanged.
    if (IsMasterClient() && _selectWeaponIndex >= 0 &&
        _selectWeaponIndex < MAX_EQUIPPABLE_WEAPON_AMOUNT) {
        EquippedWeapon slot = equippedWeapons[static_cast<size_t>(_selectWeaponIndex)];
        slot.Reload();
        equippedWeapons[static_cast<size_t>(_selectWeaponIndex)] = slot;
        RpcAll(character_calls::RpcUpdateEquippedWeaponsAmmo, _selectWeaponIndex, slot.currentAmmo,
               slot.currentReserveAmmo);
    }
    weapon = GetWeaponData();
    if (weapon && HasCombatAudio()) PlayCombatSound(weapon->clipInFx, transform().position());
    // A held attack resumes with a fresh action.
    if (IsMasterClient() && _attackingActionId >= 0 && weapon)
        set_attackingActionId(weapon->GetRandomAttackAnimation().actionId);

    co_await WaitForEndOfFrame();
    // Must be cleared before the calls below, because Attack() sends no request while a reload is
    // running.
    reload.isReloading = false;
    if (IsMine()) {
        weapon = GetWeaponData();
        // A weapon loaded one cartridge at a time repeats the cycle until CanReload() says no or
        // an attack breaks in. Only the owner's copy decides this, so the next step is requested
        // once and not by every copy.
        if (weapon && weapon->reloadOneAmmoAtATime && CurrentEquippedWeapon().CanReload()) {
            if (reload.hasAttackInterruptReload) {
                Attack();
            } else {
                Reload();
            }
        }
    }
}

// ---- launch point and range --------------------------------------------------------------------

Transform* CharacterEntity::GetDamageLaunchTransform(bool isLeftHandWeapon) const {
    // Tries the model's launch point for the given hand, then the character's own launch point,
    // then its transform, so the result is never null. The model may report success yet leave the
    // pointer null, hence the extra test.
    Transform* launch = nullptr;
    if (CharacterModel* model = GetCharacterModel();
        model && model->TryGetDamageLaunchTransform(isLeftHandWeapon, launch) && launch)
        return launch;
    return damageLaunchTransform ? damageLaunchTransform.get() : &transform();
}

float CharacterEntity::GetAttackRange() const {
    WeaponData* weapon = GetWeaponData();
    if (!weapon) return 0;
    // The range comes from the weapon's damage template, so no projectile has to be created to
    // learn it; without a weapon or template it is 0.
    const DamageEntity* values = DamageEntity::TemplateValues(weapon->damagePrefab);
    return values ? values->GetAttackRange() : 0;
}

// ---- fire and hit effects (every participant) --------------------------------------------------

void CharacterEntity::PlayEffect(uint8_t effectType, int32_t triggerViewId) {
    // The id names the object that caused the effect, which may not exist on this device; then
    // nothing is played.
    NetworkClient* client = Network::ClientOrNull();
    NetworkView* view = client ? client->FindView(triggerViewId) : nullptr;
    if (!view) return;
    TemplateName effect;
    if (effectType == RPC_EFFECT_DAMAGE_SPAWN || effectType == RPC_EFFECT_DAMAGE_HIT) {
        CharacterEntity* character = view->gameObject().GetComponent<CharacterEntity>();
        WeaponData* weapon = character ? character->GetWeaponData() : nullptr;
        // The effect is looked up through the weapon the triggering character holds now, so only
        // an effect type and a view id are needed to choose it.
        const DamageEntity* values =
            weapon ? DamageEntity::TemplateValues(weapon->damagePrefab) : nullptr;
        if (!values) return;
        effect = effectType == RPC_EFFECT_DAMAGE_SPAWN ? values->spawnEffectPrefab
                                                       : values->hitEffectPrefab;
    } else if (effectType == RPC_EFFECT_TRAP_HIT) {
        TrapEntity* trap = view->gameObject().GetComponent<TrapEntity>();
        if (!trap) return;
        effect = trap->hitEffectPrefab;
    } else {
        return;
    }
    // The effect plays on this character, not on the one that triggered it.
    EffectEntity::PlayEffect(effect, effectTransform ? effectTransform.get() : &transform());
}

}  // namespace arena
