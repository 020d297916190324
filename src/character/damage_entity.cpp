/*
 * Carries a weapon's hit from spawn to removal. InstantiateNewEntity reads the template's values
 * from a per-world cache, places a copy at the attacker's launch point, fills in who fired it and
 * calls Attach, which ties copies with relateToAttacker to the attacker. FixedUpdate then moves it
 * until OnTriggerEnter finds something to hit or the timer begun in Start runs out. Both ends
 * destroy the object, and isDead tells them apart. Contacts, sounds and removal are worked out on
 * each participant's own copy, while ApplyDamage goes through on the master alone.
 */
#include "character/damage_entity.h"

#include <cmath>
#include <map>
#include <memory>
#include <set>

#include "character/character_entity.h"
#include "character/combat_audio.h"
#include "character/effect_entity.h"
#include "data/game_instance.h"
#include "network/room_access.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/physics/physics.h"
#include "world/gameplay_manager.h"
#include "world/pickup_entity.h"
#include "world/power_up_entity.h"

namespace arena {

namespace {

// Template values by template name, per world.
struct DamageTemplateCache {
    // A null value is kept too: it marks a template that gave no usable DamageEntity, so it is
    // neither parsed nor logged again.
    std::map<std::string, std::unique_ptr<DamageEntity>, std::less<>> values;
};

Routine RemoveAfterLifeTime(DamageEntity& entity, float seconds) {
    co_await WaitForSeconds(seconds);
    // isDead is set on a hit, so a projectile that struck something in time doesn't show the
    // explode effect as well.
    if (!entity.isDead) {
        // Expired without a hit: the explode effect is where it is now.
        EffectEntity::PlayEffect(entity.explodeEffectPrefab, &entity.transform());
    }
    entity.world().Destroy(&entity.gameObject());
}

}  // namespace

CharacterEntity* DamageEntity::Attacker() {
    if (attacker_) return attacker_.get();
    // The lookup is repeated on later calls until it succeeds, because the character's network
    // object may show up after the projectile.
    if (CharacterEntity* found = CharacterEntity::FindByViewId(attackerViewId)) {
        attacker_ = found;
        return found;
    }
    return nullptr;
}

DamageEntity* DamageEntity::InstantiateNewEntity(int weaponId, bool isLeftHandWeapon,
                                                 Vector3 position, Vector3 direction,
                                                 int attackerViewId, float addRotationX,
                                                 float addRotationY) {
    WeaponData* weapon = GameInstance::GetWeapon(weaponId);
    if (!weapon) return nullptr;
    return InstantiateNewEntity(weapon->damagePrefab, isLeftHandWeapon, position, direction,
                                attackerViewId, addRotationX, addRotationY);
}

DamageEntity* DamageEntity::InstantiateNewEntity(const TemplateName& damagePrefab,
                                                 bool isLeftHandWeapon, Vector3 position,
                                                 Vector3 direction, int attackerViewId,
                                                 float addRotationX, float addRotationY) {
    const DamageEntity* values = TemplateValues(damagePrefab);
    if (!values) return nullptr;
    if (CharacterEntity* attacker = CharacterEntity::FindByViewId(attackerViewId)) {
        // The attacker's place on this participant wins over the position passed in, so the shot
        // leaves the weapon where it is seen here even if the two differ.
        position = attacker->GetDamageLaunchTransform(isLeftHandWeapon)->position() +
                   attacker->transform().forward() * values->spawnForwardOffset;
    }
    Vector3 euler = Math::EulerAngles(Math::LookRotation(direction, Vector3(0, 1, 0)));
    // The offsets are added as Euler angles in degrees, on top of the pitch and yaw that face
    // along direction.
    Quaternion rotation = Math::Euler(euler + Vector3(addRotationX, addRotationY, 0));
    World& world = World::Current();
    GameObject* copy = world.Instantiate(damagePrefab.name, position, rotation);
    if (!copy) return nullptr;
    DamageEntity* entity = copy->GetComponent<DamageEntity>();
    if (!entity) {
        world.Destroy(copy);
        return nullptr;
    }
    // Attach finds the attacker through attackerViewId and uses the hand and both offsets, so
    // these are set before it runs.
    entity->attackerViewId = attackerViewId;
    entity->isLeftHandWeapon = isLeftHandWeapon;
    entity->addRotationX = addRotationX;
    entity->addRotationY = addRotationY;
    entity->Attach();
    return entity;
}

const DamageEntity* DamageEntity::TemplateValues(const TemplateName& damagePrefab) {
    if (damagePrefab.empty()) return nullptr;
    World& world = World::Current();
    auto& cache = world.Global<DamageTemplateCache>().values;
    if (auto it = cache.find(damagePrefab.name); it != cache.end()) return it->second.get();
    std::unique_ptr<DamageEntity> values;
    try {
        const Json& root = world.assets().TemplateJson(damagePrefab.name);
        const auto* type = world.components().FindComponent("DamageEntity");
        auto components = root.find("components");
        if (type && type->read && components != root.end() && components->is_array()) {
            for (size_t i = 0; i < components->size(); ++i) {
                const Json& c = (*components)[i];
                if (!c.is_object() || c.value("type", std::string()) != "DamageEntity") continue;
                LoadContext context;
                context.file = world.assets().TemplatePath(damagePrefab.name).string();
                context.assets = &world.assets();
                FieldReader reader(c, context, "/components/" + std::to_string(i));
                // The values go into a bare object outside the world, so no Awake or Start runs
                // and nothing appears in the scene. The first DamageEntity in the list is the one
                // used.
                values = std::make_unique<DamageEntity>();
                type->read(reader, *values);
                break;
            }
        }
    } catch (const LoadError& e) {
        Debug::LogError("Damage template \"" + damagePrefab.name + "\": " + e.what());
        values.reset();
    }
    if (!values) Debug::LogWarning("Template \"" + damagePrefab.name + "\" has no DamageEntity");
    return cache.emplace(damagePrefab.name, std::move(values)).first->second.get();
}

int DamageEntity::CalculateDamage(float weaponDamageRate, int weaponDamage, float attackVaryRate) {
    float base = weaponDamageRate * static_cast<float>(weaponDamage);
    // Rounds up: rate 1.5 and damage 20 make 30; a variation of 0.05 turns that into 31.5, so 32,
    // and one of -0.05 into 28.5, so 29.
    return static_cast<int>(std::ceil(base + base * attackVaryRate));
}

void DamageEntity::InitAttackData(bool left, int viewId, float rotationX, float rotationY) {
    isLeftHandWeapon = left;
    attackerViewId = viewId;
    addRotationX = rotationX;
    addRotationY = rotationY;
    // Attacker() returns the cached character first, so the old one must go before Attach looks up
    // the new id.
    attacker_.reset();
    Attach();
}

Vector3 DamageEntity::GetForwardVelocity() const {
    // A speed of 50 moves it 5 units per second.
    return transform().forward() * speed * 0.1f;
}

float DamageEntity::GetAttackRange() const {
    // The distance flown plus half the radius: speed 50, lifetime 2 and radius 1 give 10 + 0.5 =
    // 10.5.
    return speed * lifeTime * 0.1f + radius * 0.5f;
}

Rigidbody* DamageEntity::TempRigidbody() {
    if (!tempRigidbody_) tempRigidbody_ = GetComponent<Rigidbody>();
    return tempRigidbody_.get();
}

void DamageEntity::Attach() {
    CharacterEntity* attacker = Attacker();
    if (!attacker || !relateToAttacker) return;
    transform().SetParent(attacker->GetDamageLaunchTransform(isLeftHandWeapon), true);
    transform().SetRotation(
        Math::Euler(attacker->transform().eulerAngles() + Vector3(addRotationX, addRotationY, 0)));
}

void DamageEntity::Awake() {
    // The entity passes through everything and only reports what it touches.
    for (Collider* c : gameObject().GetComponents<Collider>())
        c->SetIsTrigger(true);
}

void DamageEntity::Start() {
    StartRoutine(RemoveAfterLifeTime(*this, lifeTime));
}

void DamageEntity::FixedUpdate() {
    CharacterEntity* attacker = Attacker();
    Vector3 velocity = GetForwardVelocity();
    if (attacker && relateToAttacker) {
        // Catches up on an attacker that wasn't found at spawn time.
        if (!transform().parent()) Attach();
        transform().SetRotation(Math::Euler(attacker->transform().eulerAngles() +
                                            Vector3(addRotationX, addRotationY, 0)));
        // Adds the attacker's own motion, so speed counts relative to the attacker and not to the
        // ground.
        if (Rigidbody* body = attacker->GetComponent<Rigidbody>()) velocity += body->velocity();
    }
    if (Rigidbody* body = TempRigidbody()) {
        body->SetVelocity(velocity);
    } else {
        transform().Translate(velocity * Time::fixedDeltaTime());
    }
}

void DamageEntity::OnTriggerEnter(Collider& other) {
    // Once it has hit, the entity is on its way out: later contacts of the same step hit nothing.
    if (isDead) return;
    GameObject& object = other.gameObject();
    if (object.GetComponent<PowerUpEntity>() || object.GetComponent<PickupEntity>() ||
        object.GetComponent<DamageEntity>())
        return;
    CharacterEntity* target = object.GetComponentInParent<CharacterEntity>();
    if (target && target->viewId() == attackerViewId) return;

    bool hit = false;
    // hit is set even where ApplyDamage does nothing, as on participants other than the master, so
    // their copies sound and vanish too.
    if (target && target->hp() > 0) {
        ApplyDamage(*target);
        hit = true;
    }
    int characterLayer = 8;
    if (GameInstance* catalogue = GameInstance::Singleton())
        characterLayer = catalogue->characterLayer;
    std::set<CharacterEntity*> damaged;
    // The direct target has been dealt with above and is left out here. With no target, as on a
    // wall, this still hurts characters within the radius before the entity goes.
    for (Collider* c :
         Physics::OverlapSphere(transform().position(), radius, LayerMask::Of(characterLayer))) {
        CharacterEntity* near = c->gameObject().GetComponentInParent<CharacterEntity>();
        if (!near || near == target || near->viewId() == attackerViewId || near->hp() <= 0)
            continue;
        // A character of several colliders is hit once.
        if (!damaged.insert(near).second) continue;
        ApplyDamage(*near);
        hit = true;
    }
    if (target && !hit) return;  // a corpse and nobody near: fly on

    if (hit && !hitFx.empty() && HasCombatAudio()) {
        int index = PickClipIndex(hitFx.size());
        PlayCombatSound(hitFx[static_cast<size_t>(index)], transform().position());
    }
    // Set before Destroy, so that further contacts and the lifetime routine see the hit.
    isDead = true;
    world().Destroy(&gameObject());
}

void DamageEntity::ApplyDamage(CharacterEntity& target) {
    if (!IsMasterClient()) return;
    // The attacker may have left the room while the projectile flew: nobody to credit, and no
    // rates to compute the hit with, so it hurts nobody.
    CharacterEntity* attacker = Attacker();
    if (!attacker) return;
    GameplayManager* gameplay = GameplayManager::Singleton();
    // Without a gameplay manager the damage varies by up to 7 percent either way.
    float minVary = gameplay ? gameplay->minAttackVaryRate : -0.07f;
    float maxVary = gameplay ? gameplay->maxAttackVaryRate : 0.07f;
    float vary = Random::Range(minVary, maxVary);
    target.ReceiveDamage(attacker,
                         CalculateDamage(attacker->TotalWeaponDamageRate(), weaponDamage, vary));
}

}  // namespace arena
