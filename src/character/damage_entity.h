// What a weapon's attack spawns: a projectile, blast or melee volume made from the weapon's
// damage template. It moves through the physics world as a trigger and hurts the characters it
// touches and those within its radius. Each participant spawns its own local copies (the master
// from the weapon's launch, the others from "RpcCharacterAttack"); only the master's copies
// apply damage.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/fields.h"
#include "platform/engine/game_object.h"

namespace arena {

class CharacterEntity;
class Collider;
class Rigidbody;

class DamageEntity : public Behaviour {
public:
    // ---- configured per template ----
    TemplateName spawnEffectPrefab;    // at the attacker when the weapon fires
    TemplateName explodeEffectPrefab;  // where the entity ends when it expires without a hit
    TemplateName hitEffectPrefab;      // on a character this weapon hits
    std::vector<std::string> hitFx;    // one is played where the entity hits
    float radius = 0;                  // area hit around the point of impact
    float lifeTime = 1;                // seconds until the entity removes itself
    float spawnForwardOffset = 0;      // distance ahead of the launch point
    float speed = 0;                   // tenths of a world unit per second
    bool relateToAttacker = false;     // follows the attacker's launch point (melee, flames)

    // ---- run time ----
    bool isDead = false;  // it has hit and asked to be removed
    bool isLeftHandWeapon = false;
    int attackerViewId = 0;
    float addRotationX = 0;  // pitch offset, degrees
    float addRotationY = 0;  // yaw offset, degrees
    int weaponDamage = 0;    // set by the master after spawning

    // The attacking character, if its network object exists on this participant.
    CharacterEntity* Attacker();

    // Spawns a local copy of the weapon's damage template; null when the weapon is not in the
    // catalogue or has no template.
    static DamageEntity* InstantiateNewEntity(int weaponId, bool isLeftHandWeapon, Vector3 position,
                                              Vector3 direction, int attackerViewId,
                                              float addRotationX, float addRotationY);
    // Spawns a local copy of a damage template. When the attacker exists here the copy starts at
    // its launch point for that hand, pushed ahead by spawnForwardOffset; otherwise at position.
    static DamageEntity* InstantiateNewEntity(const TemplateName& damagePrefab,
                                              bool isLeftHandWeapon, Vector3 position,
                                              Vector3 direction, int attackerViewId,
                                              float addRotationX, float addRotationY);
    // The configured values of a damage template, read once per world without making a copy;
    // null when the template has no DamageEntity on its root.
    static const DamageEntity* TemplateValues(const TemplateName& damagePrefab);
    // ⌈r·w + r·w·v⌉ in single precision: w the weapon damage, r the attacker's damage rate, v the
    // attack variation.
    static int CalculateDamage(float weaponDamageRate, int weaponDamage, float attackVaryRate);

    void InitAttackData(bool isLeftHandWeapon, int attackerViewId, float addRotationX,
                        float addRotationY);
    Vector3 GetForwardVelocity() const;
    float GetAttackRange() const;

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void OnTriggerEnter(Collider& other) override;

private:
    void Attach();
    void ApplyDamage(CharacterEntity& target);
    Rigidbody* TempRigidbody();

    Ref<CharacterEntity> attacker_;
    Ref<Rigidbody> tempRigidbody_;
};

}  // namespace arena
