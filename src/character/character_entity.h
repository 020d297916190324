// The networked fighter a player controls (and, through BotEntity, the master drives for bots).
// One copy per participant: the owner's copy reads input and moves, the master client's copy
// is the authority for every gameplay value, the others mirror. Fifteen replicated properties
// are get/set pairs whose setter acts on the master only, when the value changes, and sends
// "RpcUpdate" + the property's name; commands ("Cmd" + action) go from the owner to the master.
//
// The class is split over several files by concern: character_entity.cpp (state, replication,
// lifecycle), character_combat.cpp (hit points, spawn, weapons slots), and the files of movement,
// attacks, levels and model. Its run-time state is grouped the same way: input intent and dash
// (character_movement.cpp), attack and reload (character_attack.cpp), pickups in reach
// (pickup_entity.cpp).
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "character/base_network_game_character.h"
#include "character/equipped_weapon.h"
#include "data/character_stats.h"
#include "data/item_data.h"
#include "data/weapon_data.h"
#include "network/replicated_property.h"

namespace arena {

class PickupEntity;
class CharacterModel;
class FollowCameraControls;
class CharacterCamera;
class Rigidbody;
class CharacterEntity;

// The selected item lists travel and compare by identity: setting the same list again is no
// change, a new list with equal content is.
using ItemIdList = std::shared_ptr<const std::vector<int>>;
ItemIdList MakeItemIdList(std::vector<int> ids = {});

// The pickups a character may take by hand, in the order it came to touch them. The entries are
// weak: a destroyed pickup is never reached through the list (pickup_entity.cpp).
class PickupList {
public:
    bool contains(const PickupEntity* pickup) const;
    void insert(PickupEntity* pickup);
    void erase(const PickupEntity* pickup);
    // Counts live pickups only.
    bool empty() const { return size() == 0; }
    size_t size() const;
    std::vector<PickupEntity*> live() const;

private:
    std::vector<Ref<PickupEntity>> items_;
};

// What the owner's input asks for, read each frame (UpdateInput) and acted on each physics step.
struct CharacterInputIntent {
    bool isMobileInput = false;
    Vector2 inputMove{0};
    Vector2 inputDirection{0};
    bool inputAttack = false;
    bool inputJump = false;
};

// A dash: its start (unscaled time) and the move it keeps while it lasts.
struct CharacterDash {
    bool isDashing = false;
    Vector2 dashInputMove{0};
    float dashingTime = 0;
};

// The attack routine running on this copy.
struct CharacterAttackState {
    RoutineHandle attackRoutine;
    bool isPlayingAttackAnim = false;
};

// The reload routine, when it started (unscaled time) and how long it takes.
struct CharacterReload {
    RoutineHandle reloadRoutine;
    bool isReloading = false;
    bool hasAttackInterruptReload = false;
    float startReloadTime = 0;
    float reloadDuration = 0;
};

// The character's remote calls besides its property updates; the handlers are registered in
// character_entity.cpp (RegisterRemoteCalls).
namespace character_calls {
// Master to all: a weapon slot (slot, default id, weapon id, ammo, reserve ammo) and its ammo.
ARENA_REMOTE_CALL(RpcUpdateEquippedWeapons, int, int, int, int, int);
ARENA_REMOTE_CALL(RpcUpdateEquippedWeaponsAmmo, int, int, int);
// Master to the owner: death, spawn position, a kill reward (currency id, amount).
ARENA_REMOTE_CALL(RpcTargetDead);
ARENA_REMOTE_CALL(RpcTargetSpawn, float, float, float);
ARENA_REMOTE_CALL(RpcTargetRewardCurrency, std::string, int);
// Master to all or others: an effect (trigger view id, RPC_EFFECT_…), reload and interrupts.
ARENA_REMOTE_CALL(RpcEffect, int, uint8_t);
ARENA_REMOTE_CALL(RpcReload);
ARENA_REMOTE_CALL(RpcInterruptAttack);
ARENA_REMOTE_CALL(RpcInterruptReload);
// Owner to others.
ARENA_REMOTE_CALL(RpcDash);
// Commands, owner to master: head, body, weapons, equipment, extra text; the others.
ARENA_REMOTE_CALL(RpcServerInit, int, int, std::vector<int>, std::vector<int>, std::string);
ARENA_REMOTE_CALL(RpcServerReady);
ARENA_REMOTE_CALL(RpcServerRespawn, bool);
ARENA_REMOTE_CALL(RpcServerAttack);
ARENA_REMOTE_CALL(RpcServerStopAttack);
ARENA_REMOTE_CALL(RpcServerReload);
ARENA_REMOTE_CALL(RpcServerAddAttribute, std::string);
ARENA_REMOTE_CALL(RpcServerChangeWeapon, int);
ARENA_REMOTE_CALL(RpcServerPickup, int);
}  // namespace character_calls

// An id list travels as its ids; stats as JSON text.
template <>
struct WireForm<ItemIdList> {
    using Wire = std::vector<int>;
    static const std::vector<int>& ToWire(const ItemIdList& value) { return *value; }
    static ItemIdList FromWire(std::vector<int> ids) { return MakeItemIdList(std::move(ids)); }
    static void Normalise(ItemIdList& value) {
        if (!value) value = MakeItemIdList();
    }
};
template <>
struct WireForm<CharacterStats> {
    using Wire = std::string;
    static std::string ToWire(const CharacterStats& value) { return ToJson(value).dump(); }
    static CharacterStats FromWire(const std::string& json) {
        return CharacterStatsFromJsonText(json).value_or(CharacterStats{});
    }
    static void Normalise(CharacterStats&) {}
};

// The fifteen replicated properties, in the late joiner's catch-up order (and Init's): value
// type, name, receiver (the remote call's name), reach, change rule, initial value, and what the
// master's setter runs after sending (network/replicated_property.h). Selections go to all: the
// master applies them through its own receiver, in call order. The stats are sent on every set.
#define CHARACTER_ENTITY_PROPERTIES(X)                                                        \
    X(int, hp, RpcUpdateHp, Others, IfChanged, 0, nullptr)                                    \
    X(int, armor, RpcUpdateArmor, Others, IfChanged, 0, nullptr)                              \
    X(int, exp, RpcUpdateExp, Others, IfChanged, 0, nullptr)                                  \
    X(int, level, RpcUpdateLevel, Others, IfChanged, 1, nullptr)                              \
    X(int, statPoint, RpcUpdateStatPoint, Others, IfChanged, 0, nullptr)                      \
    X(int, watchAdsCount, RpcUpdateWatchAdsCount, Others, IfChanged, 0, nullptr)              \
    X(int, selectCharacter, RpcUpdateSelectCharacter, All, IfChanged, 0, nullptr)             \
    X(int, selectHead, RpcUpdateSelectHead, All, IfChanged, 0, nullptr)                       \
    X(ItemIdList, selectWeapons, RpcUpdateSelectWeapons, All, IfChanged, MakeItemIdList(),    \
      nullptr)                                                                                \
    X(ItemIdList, selectCustomEquipments, RpcUpdateSelectCustomEquipments, All, IfChanged,    \
      MakeItemIdList(), nullptr)                                                              \
    X(int, selectWeaponIndex, RpcUpdateSelectWeaponIndex, All, IfChanged, -1, nullptr)        \
    X(bool, isInvincible, RpcUpdateIsInvincible, Others, IfChanged, false, nullptr)           \
    X(int, attackingActionId, RpcUpdateAttackingActionId, Others, IfChanged, -1,              \
      &CharacterEntity::OnAttackActionChanged)                                                \
    X(CharacterStats, addStats, RpcUpdateAddStats, Others, Always, CharacterStats{}, nullptr) \
    X(std::string, extra, RpcUpdateExtra, Others, IfChanged, std::string(), nullptr)

class CharacterEntity : public BaseNetworkGameCharacter {
public:
    static constexpr float DISCONNECT_WHEN_NOT_RESPAWN_DURATION = 60;
    static constexpr uint8_t RPC_EFFECT_DAMAGE_SPAWN = 0;
    static constexpr uint8_t RPC_EFFECT_DAMAGE_HIT = 1;
    static constexpr uint8_t RPC_EFFECT_TRAP_HIT = 2;
    static constexpr int MAX_EQUIPPABLE_WEAPON_AMOUNT = 10;

    // ---- configured ----
    Ref<Transform> damageLaunchTransform;
    Ref<Transform> effectTransform;
    Ref<Transform> characterModelTransform;
    std::vector<Ref<GameObject>> localPlayerObjects;
    float jumpHeight = 2;
    float dashDuration = 1.5f;
    float dashMoveSpeedMultiplier = 1.5f;
    Ref<GameObject> attackSignalObject;
    Ref<GameObject> attackSignalObjectForTeamA;
    Ref<GameObject> attackSignalObjectForTeamB;
    Ref<GameObject> invincibleEffect;

    // ---- run time ----
    int rank = 0;
    std::vector<std::function<void()>> onDead;
    // Grouped by concern, each worked on by the file of that concern.
    CharacterInputIntent intent;  // character_movement.cpp
    CharacterDash dash;           // character_movement.cpp
    CharacterAttackState attack;  // character_attack.cpp
    CharacterReload reload;       // character_attack.cpp
    PickupList PickableEntities;  // pickup_entity.cpp
    std::array<EquippedWeapon, MAX_EQUIPPABLE_WEAPON_AMOUNT> equippedWeapons{};
    Ref<GameObject> characterModel;  // the instantiated body model
    CharacterData* characterData = nullptr;
    HeadData* headData = nullptr;
    std::map<int, CustomEquipmentData*> customEquipmentDict;
    int defaultWeaponIndex = -1;
    std::optional<Vector3> previousPosition;
    Vector3 currentVelocity{0};
    bool isReady = false;
    bool isDead = false;
    bool isGround = false;
    float deathTime = 0;
    float invincibleTime = 0;
    bool isHidding = false;

    float startReloadTime() const { return reload.startReloadTime; }
    float reloadDuration() const { return reload.reloadDuration; }

    // ---- replicated properties (CHARACTER_ENTITY_PROPERTIES: setters act on the master only) ----
    CHARACTER_ENTITY_PROPERTIES(ARENA_PROPERTY_ACCESSORS)

    // Receivers (every participant the call reaches).
    virtual void RpcUpdateHp(int value) { _hp = value; }
    virtual void RpcUpdateArmor(int value) { _armor = value; }
    virtual void RpcUpdateExp(int value) { _exp = value; }
    virtual void RpcUpdateLevel(int value) { _level = value; }
    virtual void RpcUpdateStatPoint(int value) { _statPoint = value; }
    virtual void RpcUpdateWatchAdsCount(int value) { _watchAdsCount = value; }
    virtual void RpcUpdateSelectCharacter(int value);
    virtual void RpcUpdateSelectHead(int value);
    virtual void RpcUpdateSelectWeapons(ItemIdList value);
    virtual void RpcUpdateSelectCustomEquipments(ItemIdList value);
    virtual void RpcUpdateSelectWeaponIndex(int value);
    virtual void RpcUpdateIsInvincible(bool value) { _isInvincible = value; }
    virtual void RpcUpdateAttackingActionId(int value);
    virtual void RpcUpdateAddStats(const std::string& json);
    virtual void RpcUpdateExtra(const std::string& value) { _extra = value; }

    // ---- derived ----
    bool IsDead() const override { return _hp <= 0; }
    // Hit points with death handling; armour clamped (master only).
    int Hp() const { return _hp; }
    void SetHp(int value);
    int Armor() const { return _armor; }
    void SetArmor(int value);
    int Exp() const { return _exp; }
    virtual void SetExp(int value);
    EquippedWeapon CurrentEquippedWeapon() const;
    WeaponData* GetWeaponData() const;
    float FinishReloadTimeRate() const;
    bool IsHidding() const { return isHidding; }
    CharacterStats SumAddStats() const;
    int TotalHp() const;
    int TotalArmor() const;
    int TotalMoveSpeed() const;
    float TotalWeaponDamageRate() const;
    float TotalReduceDamageRate() const;
    float TotalArmorReduceDamage() const;
    float TotalExpRate() const;
    float TotalScoreRate() const;
    float TotalHpRecoveryRate() const;
    float TotalArmorRecoveryRate() const;
    float TotalDamageRateLeechHp() const;

    // ---- commands (owner -> master) ----
    void CmdInit(int selectHead, int selectCharacter, const std::vector<int>& selectWeapons,
                 const std::vector<int>& selectCustomEquipments, const std::string& extra);
    void CmdReady();
    void CmdRespawn(bool isWatchedAds);
    void CmdAttack();
    void CmdStopAttack();
    void CmdReload();
    void CmdAddAttribute(const std::string& name);
    void CmdChangeWeapon(int index);
    void CmdPickup(int viewId);
    void CmdDash();

    // ---- master side ----
    void Heal(int amount);
    virtual void ReceiveDamage(CharacterEntity* attacker, int damage);
    virtual void KilledTarget(CharacterEntity& target);
    void ServerInvincible();
    virtual void OnSpawn() {}
    virtual Vector3 GetSpawnPosition();
    void ServerSpawn(bool isWatchedAds);
    void ServerRespawn(bool isWatchedAds);
    void ServerRevive();
    void ServerChangeWeapon(int index);
    bool ServerChangeSelectWeapon(WeaponData* weaponData, int ammoAmount);
    bool ServerFillWeaponAmmo(WeaponData* weaponData, int ammoAmount);
    void ServerReload();
    void ServerAttack();
    void ServerAddAttribute(const std::string& name);
    void ServerPickup(int viewId, int32_t senderActor);

    // ---- weapons, reloads and attacks ----
    void Reload();
    void Attack();
    void StopAttack();
    void InterruptAttack();
    void InterruptReload();
    void ChangeWeapon(int index);

    // ---- hooks filled by movement, attacks and the model ----
    virtual void UpdateAnimation();
    virtual void UpdateInput();
    virtual void UpdateMovements();
    virtual void OnAttackActionChanged();
    virtual void StartReloadRoutine();
    virtual void StartAttackRoutine();
    virtual void ApplyHiddingState();
    virtual void AttachModels();
    virtual void PlayEffect(uint8_t effectType, int32_t triggerViewId);
    // The owner's device adds a kill reward to its local save.
    virtual void OnRewardCurrency(const std::string& currencyId, int amount);
    // The owner's device found its character: camera, screen fade.
    virtual void OnLocalPlayerStarted() {}

    // ---- movement, input, animation and the model (character_movement.cpp,
    //      character_appearance.cpp) ----
    // The follow camera (owner only): aim is relative to its heading; desktop aim projects the
    // character through it. Null: heading 0 and no pointer aim.
    Ref<CharacterCamera> targetCamera;
    // TotalMoveSpeed in world units per second.
    virtual float GetMoveSpeed() const;
    // Moves along the ground at the move speed (the dash speed while dashing); a direction
    // longer than 1 is normalised, and a zero direction leaves the body's velocity alone.
    virtual void Move(Vector3 direction);
    // Faces the screen-plane direction, relative to the camera's heading, in whole degrees.
    void Rotate(Vector2 direction);
    float CalculateJumpVerticalSpeed() const;
    void SetIsHidding(bool value);
    // The model's renderers follow isHidding (newly attached copies included).
    void UpdateCharacterModelHiddingState();
    // The body model's component, or null when the character has no model.
    CharacterModel* GetCharacterModel() const;
    Rigidbody* TempRigidbody() const;
    void OnCollisionEnter(const Collision& collision) override;
    void OnCollisionStay(const Collision& collision) override;

    // ---- attacks, reloads and effects (character_attack.cpp) ----
    // The attack routine starts on every copy as soon as attackingActionId is set (the master's
    // setter, the others' receiver) and, from UpdateAnimation, each frame while it stays set;
    // StartAttackRoutine starts nothing while an attack plays or none is wanted.
    Routine AttackRoutine(int actionId);
    Routine ReloadRoutine();
    // The body model's launch point for that hand, else damageLaunchTransform (never null).
    Transform* GetDamageLaunchTransform(bool isLeftHandWeapon) const;
    // How far the current weapon's projectiles reach; 0 without a weapon or damage template.
    float GetAttackRange() const;

    void SyncData() override;
    void OnStartLocalPlayer() override;
    void OnPlayerEnteredRoom(const net::NetworkPlayer& newPlayer) override;
    void Init() override;
    void Awake() override;
    void Update() override;
    void FixedUpdate() override;

    // The character on the network object with that view id in the current world, or null.
    static CharacterEntity* FindByViewId(int32_t viewId);

protected:
    // Sends the fifteen properties to others (targetActor 0) or to one actor.
    void SendProperties(int32_t targetActor);
    void RegisterRemoteCalls();

    CHARACTER_ENTITY_PROPERTIES(ARENA_PROPERTY_VALUES)

private:
    // ---- movement (character_movement.cpp) ----
    // Start of each physics step: currentVelocity, and the body kinematic while the transform
    // sync places this copy.
    void MeasureVelocity();
    // The owner's weapon keys: "Weapon1".."Weapon10", "NextWeapon", "PreviousWeapon".
    void UpdateWeaponKeys();
    mutable Ref<Rigidbody> tempRigidbody_;
    bool followingSync_ = false;  // the body was made kinematic to follow the transform sync
};

}  // namespace arena
