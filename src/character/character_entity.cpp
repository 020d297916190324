/*
 * Keeps one fighter's state in step between the participants. The owner's commands go to the
 * master client, which changes its own copy through the property setters, and the receivers
 * registered here apply the resulting updates elsewhere. Selection receivers turn ids into
 * catalogue data, models and weapon slots, and the totals add the stats of those pieces to the
 * tuning each time they are read, so no total is stored. Awake has to register the handlers before
 * the base class runs Init. A newcomer gets the properties first and the weapon slots second,
 * because applying the weapon selection refills the slots.
 */
#include "character/character_entity.h"

#include <cmath>

#include "data/formats.h"
#include "data/game_instance.h"
#include "network/base_network_game_manager.h"
#include "network/room_access.h"
#include "platform/engine/log.h"
#include "rules/io_network_game_rule.h"
#include "world/gameplay_manager.h"

namespace arena {

// Returns a list even when there are no ids, so the receivers can use it in place of a null one
// and iterate without a check.
ItemIdList MakeItemIdList(std::vector<int> ids) {
    return std::make_shared<const std::vector<int>>(std::move(ids));
}

// Gives null when there is no network client, no view with that id, or no CharacterEntity on the
// view's object.
CharacterEntity* CharacterEntity::FindByViewId(int32_t viewId) {
    NetworkClient* nc = Network::ClientOrNull();
    NetworkView* view = nc ? nc->FindView(viewId) : nullptr;
    return view ? view->gameObject().GetComponent<CharacterEntity>() : nullptr;
}

// ---- replicated properties ---------------------------------------------------------------------

#define CHARACTER_ENTITY_SETTER(...) ARENA_PROPERTY_SETTER(CharacterEntity, __VA_ARGS__)
// Generates one setter for each entry of the property list in the header, so a property added
// there gets its setter without more code here.
CHARACTER_ENTITY_PROPERTIES(CHARACTER_ENTITY_SETTER)
#undef CHARACTER_ENTITY_SETTER

void CharacterEntity::RpcUpdateAddStats(const std::string& json) {
    // Starts from default stats: text that does not parse clears the added stats instead of
    // keeping the previous ones.
    CharacterStats stats;
    if (auto parsed = CharacterStatsFromJsonText(json)) stats = *parsed;
    _addStats = stats;
}

// ---- selection receivers -----------------------------------------------------------------------

void CharacterEntity::RpcUpdateSelectCharacter(int value) {
    _selectCharacter = value;
    // The old model goes before the new id is looked up, so an unknown character, or one without a
    // model, leaves the fighter with no body at all.
    if (characterModel) world().Destroy(characterModel.get());
    characterModel.reset();
    characterData = GameInstance::GetCharacter(value);
    if (!characterData || characterData->modelObject.empty()) return;
    // Falls back to the fighter's own transform when no separate parent for the model is set.
    Transform* parent = characterModelTransform ? characterModelTransform.get() : &transform();
    GameObject* model = world().Instantiate(characterData->modelObject.name, parent->position(),
                                            parent->rotation(), parent);
    if (!model) return;
    // The model is created at the parent's world pose; resetting the local values makes it sit
    // exactly on the parent, whatever offset or scale it came with.
    model->transform().SetLocalPosition(Vector3(0));
    model->transform().SetLocalRotation(Math::Identity());
    model->transform().SetLocalScale(Vector3(1));
    characterModel = model;
    // The head, equipment and weapon receivers attach nothing while there is no body, so
    // selections that arrived earlier are put on here.
    AttachModels();
    model->SetActive(true);
    ApplyHiddingState();
}

void CharacterEntity::RpcUpdateSelectHead(int value) {
    _selectHead = value;
    headData = GameInstance::GetHead(value);
    if (characterModel && headData) AttachModels();
    ApplyHiddingState();
}

void CharacterEntity::RpcUpdateSelectCustomEquipments(ItemIdList value) {
    _selectCustomEquipments = value ? value : MakeItemIdList();
    customEquipmentDict.clear();
    for (int id : *_selectCustomEquipments) {
        CustomEquipmentData* e = GameInstance::GetCustomEquipment(id);
        // The first item for a container wins: if ids 4 and 7 both have containerIndex 2, item 4
        // is kept, and 7 adds neither an entry nor stats.
        if (e && !customEquipmentDict.count(e->containerIndex))
            customEquipmentDict[e->containerIndex] = e;
    }
    if (characterModel) AttachModels();
    ApplyHiddingState();
}

void CharacterEntity::RpcUpdateSelectWeaponIndex(int value) {
    _selectWeaponIndex = value;
    // The value is stored even when it is out of range, as with the initial -1, which means that
    // no slot is held; there is then no weapon model to attach.
    if (value < 0 || value >= MAX_EQUIPPABLE_WEAPON_AMOUNT) return;
    if (characterModel && GetWeaponData()) AttachModels();
    ApplyHiddingState();
}

// Each participant fills the slots from the same list. Slots that the list does not mention keep
// their content, and of two weapons for one slot the later one stays.
void CharacterEntity::RpcUpdateSelectWeapons(ItemIdList value) {
    _selectWeapons = value ? value : MakeItemIdList();
    int minimum = std::numeric_limits<int>::max();
    for (int id : *_selectWeapons) {
        WeaponData* w = GameInstance::GetWeapon(id);
        if (!w) continue;
        int p = w->equipPosition;
        // A slot outside 0-9 cannot hold the weapon: every participant skips it alike.
        if (p < 0 || p >= MAX_EQUIPPABLE_WEAPON_AMOUNT) continue;
        // The lowest occupied slot becomes the default: weapons for slots 3, 1 and 5 set it to 3,
        // then to 1, and 5 changes nothing. A list without a usable weapon leaves the earlier
        // default.
        if (p < minimum) {
            defaultWeaponIndex = p;
            minimum = p;
        }
        EquippedWeapon slot;
        slot.defaultId = slot.weaponId = w->GetHashId();
        slot.SetMaxAmmo();
        equippedWeapons[static_cast<size_t>(p)] = slot;
        // The other copies have filled this slot themselves; the master's message then settles the
        // ids and ammunition they hold.
        if (IsMasterClient()) {
            RpcAll(character_calls::RpcUpdateEquippedWeapons, p, slot.defaultId, slot.weaponId,
                   slot.currentAmmo, slot.currentReserveAmmo);
        }
    }
    // Acts on the master only; the other copies receive the index as an update of its own, after
    // the slots it points into.
    set_selectWeaponIndex(defaultWeaponIndex);
}

// ---- derived -----------------------------------------------------------------------------------

EquippedWeapon CharacterEntity::CurrentEquippedWeapon() const {
    // Covers the initial index of -1. The result is a copy, so changing it does not change the
    // slot.
    if (_selectWeaponIndex < 0 || _selectWeaponIndex >= MAX_EQUIPPABLE_WEAPON_AMOUNT)
        return EquippedWeapon::Empty;
    return equippedWeapons[static_cast<size_t>(_selectWeaponIndex)];
}

WeaponData* CharacterEntity::GetWeaponData() const {
    if (_selectWeaponIndex < 0 || _selectWeaponIndex >= MAX_EQUIPPABLE_WEAPON_AMOUNT)
        return nullptr;
    return equippedWeapons[static_cast<size_t>(_selectWeaponIndex)].GetWeaponData();
}

// Gives the elapsed share of the reload: started at 10 with a duration of 2, it is 0.75 at 11.5.
// It is not capped and passes 1 once the duration is over.
float CharacterEntity::FinishReloadTimeRate() const {
    // No duration counts as finished, which also avoids dividing by zero.
    if (reload.reloadDuration <= 0) return 1;
    return (Time::unscaledTime() - reload.startReloadTime) / reload.reloadDuration;
}

// Of the weapons only the held one counts, so changing slots can change the maximum hit points,
// speed and rates derived from this sum.
CharacterStats CharacterEntity::SumAddStats() const {
    CharacterStats sum = _addStats;
    if (headData) sum = sum + headData->stats;
    if (characterData) sum = sum + characterData->stats;
    if (WeaponData* w = GetWeaponData()) sum = sum + w->stats;
    for (auto& [container, e] : customEquipmentDict) {
        if (e) sum = sum + e->stats;
    }
    return sum;
}

namespace {
// The tuning a world without a gameplay manager plays with: the manager's defaults.
struct DefaultTuning {
    GameplayManager values;
};

// The scene's tuning, or the defaults when the scene has none.
const GameplayManager& Tuning() {
    // Looked up on each call, so a manager in the scene takes precedence over the defaults as soon
    // as there is one.
    if (GameplayManager* g = GameplayManager::Singleton()) return *g;
    return World::Current().Global<DefaultTuning>().values;
}
}  // namespace

// Losing a bonus does not lower the current hit points by itself; SetHp applies this ceiling the
// next time it runs.
int CharacterEntity::TotalHp() const {
    return Tuning().baseMaxHp + SumAddStats().addMaxHp;
}
int CharacterEntity::TotalArmor() const {
    return Tuning().baseMaxArmor + SumAddStats().addMaxArmor;
}
int CharacterEntity::TotalMoveSpeed() const {
    return Tuning().baseMoveSpeed + SumAddStats().addMoveSpeed;
}
// Only the upper end is limited: a base of 1 with a bonus of 0.8 and a maximum of 1.5 gives 1.5,
// while negative bonuses pass through.
float CharacterEntity::TotalWeaponDamageRate() const {
    return std::min(Tuning().baseWeaponDamageRate + SumAddStats().addWeaponDamageRate,
                    Tuning().maxWeaponDamageRate);
}
float CharacterEntity::TotalReduceDamageRate() const {
    return std::min(Tuning().baseReduceDamageRate + SumAddStats().addReduceDamageRate,
                    Tuning().maxReduceDamageRate);
}
float CharacterEntity::TotalArmorReduceDamage() const {
    return std::min(Tuning().baseArmorReduceDamage + SumAddStats().addArmorReduceDamage,
                    Tuning().maxArmorReduceDamage);
}
// A multiplier around 1: a bonus of 0.2 gives 1.2, and no bonus leaves the amount as it is.
float CharacterEntity::TotalExpRate() const {
    return 1 + SumAddStats().addExpRate;
}
float CharacterEntity::TotalScoreRate() const {
    return 1 + SumAddStats().addScoreRate;
}
float CharacterEntity::TotalHpRecoveryRate() const {
    return 1 + SumAddStats().addHpRecoveryRate;
}
float CharacterEntity::TotalArmorRecoveryRate() const {
    return 1 + SumAddStats().addArmorRecoveryRate;
}
// Has neither a base nor a maximum, so it is 0 without bonuses. At 0.1, a hit that costs 25 heals
// the attacker by 3 in ReceiveDamage, which rounds up.
float CharacterEntity::TotalDamageRateLeechHp() const {
    return SumAddStats().addDamageRateLeechHp;
}

// The value is the experience within the current level, and what a level costs is taken off. If
// level 1 needs 100 and level 2 needs 150, SetExp(270) at level 1 ends at level 3 with 20 left and
// two grants of stat points. At the maximum level it simply adds up.
void CharacterEntity::SetExp(int value) {
    if (!IsMasterClient()) return;
    const GameplayManager& g = Tuning();
    // Only below the maximum: a level already above it (maxLevel lowered, or under 1) would
    // otherwise climb on past it, and forever where a level costs nothing.
    while (_level < g.maxLevel) {
        // Read again in each round, because set_level has just moved the level whose cost is due.
        int need = g.GetExp(_level);
        if (value < need) break;
        set_level(_level + 1);
        set_statPoint(_statPoint + g.addingStatPoint);
        value -= need;
    }
    set_exp(value);
}

// ---- commands ----------------------------------------------------------------------------------

void CharacterEntity::CmdInit(int head, int body, const std::vector<int>& weapons,
                              const std::vector<int>& equipments, const std::string& extraText) {
    // Head comes before body, as the handler of RpcServerInit reads them; both are plain ints, so
    // swapping them would still compile.
    RpcMaster(character_calls::RpcServerInit, head, body, weapons, equipments, extraText);
}
void CharacterEntity::CmdReady() {
    RpcMaster(character_calls::RpcServerReady);
}
void CharacterEntity::CmdRespawn(bool isWatchedAds) {
    RpcMaster(character_calls::RpcServerRespawn, isWatchedAds);
}
void CharacterEntity::CmdAttack() {
    RpcMaster(character_calls::RpcServerAttack);
}
void CharacterEntity::CmdStopAttack() {
    RpcMaster(character_calls::RpcServerStopAttack);
}
void CharacterEntity::CmdReload() {
    RpcMaster(character_calls::RpcServerReload);
}
void CharacterEntity::CmdAddAttribute(const std::string& name) {
    RpcMaster(character_calls::RpcServerAddAttribute, name);
}
void CharacterEntity::CmdChangeWeapon(int index) {
    RpcMaster(character_calls::RpcServerChangeWeapon, index);
}
void CharacterEntity::CmdPickup(int pickupViewId) {
    RpcMaster(character_calls::RpcServerPickup, pickupViewId);
}
// Goes straight to the other participants and not through the master, which is why its handler
// checks for the owner as sender.
void CharacterEntity::CmdDash() {
    RpcOthers(character_calls::RpcDash);
}

// Runs on every copy. The handlers ask for the master role when a call arrives, not at
// registration, so they do not depend on who was master during Awake.
void CharacterEntity::RegisterRemoteCalls() {
    // Property updates: accepted from the master client only.
    CHARACTER_ENTITY_PROPERTIES(ARENA_PROPERTY_RECEIVER)
    auto fromMaster = [this](const RpcInfo& info) { return FromMasterClient(info); };
    OnRpcFrom(character_calls::RpcUpdateEquippedWeapons,
              [this, fromMaster](const RpcInfo& info, int index, int defaultId, int weaponId,
                                 int ammo, int reserve) {
                  // The index arrives over the network and is checked before it reaches the array.
                  if (!fromMaster(info) || index < 0 || index >= MAX_EQUIPPABLE_WEAPON_AMOUNT)
                      return;
                  EquippedWeapon& slot = equippedWeapons[static_cast<size_t>(index)];
                  slot.defaultId = defaultId;
                  slot.weaponId = weaponId;
                  slot.currentAmmo = ammo;
                  slot.currentReserveAmmo = reserve;
                  // The pointer belongs to the previous weapon id; clearing it keeps the old
                  // weapon's data from staying with the new id.
                  slot.weaponData = nullptr;
                  // A new weapon in the held slot brings no index update, so the receiver is run
                  // by hand to attach its model.
                  if (index == _selectWeaponIndex) RpcUpdateSelectWeaponIndex(_selectWeaponIndex);
              });
    OnRpcFrom(character_calls::RpcUpdateEquippedWeaponsAmmo,
              [this, fromMaster](const RpcInfo& info, int index, int ammo, int reserve) {
                  if (!fromMaster(info) || index < 0 || index >= MAX_EQUIPPABLE_WEAPON_AMOUNT)
                      return;
                  // The weapon stays the same, so no model has to be attached again.
                  equippedWeapons[static_cast<size_t>(index)].currentAmmo = ammo;
                  equippedWeapons[static_cast<size_t>(index)].currentReserveAmmo = reserve;
              });
    OnRpcFrom(character_calls::RpcTargetDead, [this, fromMaster](const RpcInfo& info) {
        // Gives the owner a local start time for the countdown in Update that makes it leave the
        // room.
        if (fromMaster(info)) deathTime = Time::unscaledTime();
    });
    OnRpcFrom(character_calls::RpcTargetSpawn,
              [this, fromMaster](const RpcInfo& info, float x, float y, float z) {
                  if (fromMaster(info)) transform().SetPosition(Vector3(x, y, z));
              });
    OnRpcFrom(character_calls::RpcEffect,
              [this, fromMaster](const RpcInfo& info, int triggerViewId, uint8_t type) {
                  if (fromMaster(info)) PlayEffect(type, triggerViewId);
              });
    OnRpcFrom(character_calls::RpcReload, [this, fromMaster](const RpcInfo& info) {
        // The master started its routine in ServerReload, so it must not start another one here.
        if (fromMaster(info) && !IsMasterClient()) StartReloadRoutine();
    });
    OnRpcFrom(character_calls::RpcInterruptAttack, [this, fromMaster](const RpcInfo& info) {
        if (fromMaster(info) && !IsMasterClient()) InterruptAttack();
    });
    OnRpcFrom(character_calls::RpcInterruptReload, [this, fromMaster](const RpcInfo& info) {
        if (fromMaster(info) && !IsMasterClient()) InterruptReload();
    });
    // Commands: run on the master, only for the character's own owner.
    auto command = [this](const RpcInfo& info) { return IsMasterClient() && FromOwner(info); };
    OnRpcFrom(character_calls::RpcServerInit,
              [this, command](const RpcInfo& info, int head, int body, std::vector<int> weapons,
                              std::vector<int> equipments, std::string extraText) {
                  if (!command(info)) return;
                  BaseNetworkGameManager* manager = BaseNetworkGameManager::Singleton();
                  if (manager) {
                      manager->RegisterCharacter(this);
                      if (auto* rule = dynamic_cast<IONetworkGameRule*>(manager->gameRule)) {
                          rule->NewPlayer(*this, head, body, weapons, equipments, extraText);
                          // The maximum depends on the stats of the selection, so the hit points
                          // are filled after the rule has dealt with the new player.
                          SetHp(TotalHp());
                          return;
                      }
                  }
                  set_selectHead(head);
                  set_selectCharacter(body);
                  set_selectWeapons(MakeItemIdList(std::move(weapons)));
                  set_selectCustomEquipments(MakeItemIdList(std::move(equipments)));
                  set_extra(extraText);
                  // Comes last for the same reason: the setters above have by now applied head,
                  // body, weapons and equipment on the master.
                  SetHp(TotalHp());
              });
    OnRpcFrom(character_calls::RpcServerReady, [this, command](const RpcInfo& info) {
        // Only the first ready spawns the fighter; a repeat would otherwise refill and move a
        // living one. Later lives go through RpcServerRespawn.
        if (!command(info) || isReady) return;
        ServerSpawn(false);
        isReady = true;
    });
    OnRpcFrom(character_calls::RpcServerRespawn, [this, command](const RpcInfo& info, bool ads) {
        if (command(info)) ServerRespawn(ads);
    });
    OnRpcFrom(character_calls::RpcServerAttack, [this, command](const RpcInfo& info) {
        if (command(info)) ServerAttack();
    });
    OnRpcFrom(character_calls::RpcServerStopAttack, [this, command](const RpcInfo& info) {
        // -1 is also the property's initial value and means that no attack is wanted.
        if (command(info)) set_attackingActionId(-1);
    });
    OnRpcFrom(character_calls::RpcServerReload, [this, command](const RpcInfo& info) {
        if (command(info)) ServerReload();
    });
    OnRpcFrom(character_calls::RpcServerAddAttribute,
              [this, command](const RpcInfo& info, std::string name) {
                  if (command(info)) ServerAddAttribute(name);
              });
    OnRpcFrom(character_calls::RpcServerChangeWeapon,
              [this, command](const RpcInfo& info, int index) {
                  if (command(info)) ServerChangeWeapon(index);
              });
    OnRpcFrom(character_calls::RpcServerPickup,
              [this, command](const RpcInfo& info, int pickupViewId) {
                  if (command(info)) ServerPickup(pickupViewId, info.senderActor);
              });
    OnRpcFrom(character_calls::RpcDash, [this](const RpcInfo& info) {
        // Dashes come from the character's owner only.
        if (FromOwner(info))
            dash.isDashing = true, dash.dashingTime = Time::unscaledTime(),
            dash.dashInputMove = intent.inputMove;
    });
    OnRpcFrom(character_calls::RpcTargetRewardCurrency,
              [this, fromMaster](const RpcInfo& info, std::string id, int amount) {
                  if (fromMaster(info)) OnRewardCurrency(id, amount);
              });
}

// ---- lifecycle ---------------------------------------------------------------------------------

void CharacterEntity::Init() {
    // Only the master resets the properties; the other copies get their values from its updates.
    if (!IsMasterClient()) return;
    BaseNetworkGameCharacter::Init();
    CHARACTER_ENTITY_PROPERTIES(ARENA_PROPERTY_RESET)
}

void CharacterEntity::Awake() {
    // Must precede the base Awake, so that the receivers exist when Init resets the properties.
    RegisterRemoteCalls();
    BaseNetworkGameCharacter::Awake();  // runs Init
    if (GameInstance* catalogue = GameInstance::Singleton())
        gameObject().SetLayer(catalogue->characterLayer);
    // From here on these three transforms are set, and code that launches, plays effects or places
    // the model needs no check of its own.
    if (!damageLaunchTransform) damageLaunchTransform = &transform();
    if (!effectTransform) effectTransform = &transform();
    if (!characterModelTransform) characterModelTransform = &transform();
    // Hidden on every copy at first; OnStartLocalPlayer shows them again on the owner's copy
    // alone.
    for (auto& o : localPlayerObjects) {
        if (o) o->SetActive(false);
    }
    // Hit points are 0 until the first spawn, so Update already treats the fighter as dead. With a
    // start time of 0, an owner joining when the clock stands at 500 would leave the room at once.
    deathTime = Time::unscaledTime();
}

void CharacterEntity::SendProperties(int32_t actor) {
    CHARACTER_ENTITY_PROPERTIES(ARENA_PROPERTY_SEND)
}

void CharacterEntity::SyncData() {
    if (!IsMasterClient()) return;
    BaseNetworkGameCharacter::SyncData();
    // Actor 0 addresses all the others, while OnPlayerEnteredRoom names one actor.
    SendProperties(0);
}

void CharacterEntity::OnPlayerEnteredRoom(const net::NetworkPlayer& newPlayer) {
    if (!IsMasterClient()) return;
    BaseNetworkGameCharacter::OnPlayerEnteredRoom(newPlayer);
    SendProperties(newPlayer.actorNumber);
    // The selection above resets the slots to full default weapons; what they hold now (picked
    // weapons, spent ammunition) follows, for a newcomer and for an owner back after a drop.
    for (int i = 0; i < MAX_EQUIPPABLE_WEAPON_AMOUNT; ++i) {
        const EquippedWeapon& slot = equippedWeapons[static_cast<size_t>(i)];
        // A slot with neither a default nor a current weapon has nothing to report.
        if (slot.defaultId == 0 && slot.weaponId == 0) continue;
        RpcTo(newPlayer.actorNumber, character_calls::RpcUpdateEquippedWeapons, i, slot.defaultId,
              slot.weaponId, slot.currentAmmo, slot.currentReserveAmmo);
    }
}

void CharacterEntity::OnStartLocalPlayer() {
    for (auto& o : localPlayerObjects) {
        if (o) o->SetActive(true);
    }
    OnLocalPlayerStarted();
    // Sent last, because the master answers it with the spawn: the local objects and the hook
    // above are ready by then.
    CmdReady();
}

void CharacterEntity::Update() {
    BaseNetworkGameCharacter::Update();
    BaseNetworkGameManager* manager = BaseNetworkGameManager::Singleton();
    // Once the match has ended, the whole frame step below stops, including the countdown to
    // leaving and the end of invincibility.
    if (manager && manager->IsMatchEnded()) return;
    float now = Time::unscaledTime();
    if (_hp <= 0) {
        // Applies to the owner's copy on a client that is not the master: a death at 100 without a
        // respawn makes it leave the room from 160 on.
        if (!IsMasterClient() && IsMine() &&
            now - deathTime >= DISCONNECT_WHEN_NOT_RESPAWN_DURATION) {
            if (manager) manager->LeaveRoom();
        }
        // A set action would start the attack routine again from UpdateAnimation, so a dead
        // fighter's action is cleared. Repeating this each frame sends nothing once the value is
        // -1.
        if (IsMasterClient()) set_attackingActionId(-1);
    }
    // Only the master measures the time; the other copies wait for the flag to change.
    if (IsMasterClient() && _isInvincible && now - invincibleTime >= Tuning().invincibleDuration)
        set_isInvincible(false);
    if (invincibleEffect) invincibleEffect->SetActive(_isInvincible);
    UpdateAnimation();
    UpdateInput();
    // Each copy ends the dash by its own clock, so no message is needed for the end.
    if (dash.isDashing && now - dash.dashingTime > dashDuration) dash.isDashing = false;
    if (attackSignalObject) attackSignalObject->SetActive(attack.isPlayingAttackAnim);
    if (attackSignalObjectForTeamA)
        attackSignalObjectForTeamA->SetActive(attack.isPlayingAttackAnim &&
                                              playerTeam() == Team::TeamA);
    if (attackSignalObjectForTeamB)
        attackSignalObjectForTeamB->SetActive(attack.isPlayingAttackAnim &&
                                              playerTeam() == Team::TeamB);
}

void CharacterEntity::FixedUpdate() {
    // Stands before the match check, so the velocity is still measured after the match has ended,
    // when movement no longer runs.
    MeasureVelocity();
    BaseNetworkGameManager* manager = BaseNetworkGameManager::Singleton();
    if (manager && manager->IsMatchEnded()) return;
    UpdateMovements();
}

}  // namespace arena
