#include "world/bot_enemy_search.h"

#include <algorithm>
#include <cmath>

#include "character/character_entity.h"
#include "platform/physics/physics.h"
#include "world/gameplay_manager.h"

namespace arena {

CharacterEntity* EnemySearch::FirstEnemy(World& world, const CharacterEntity& bot, Vector3 center,
                                         float radius) {
    GameplayManager* gameplay = GameplayManager::Singleton();
    auto enemy = [&](CharacterEntity* candidate) {
        if (!candidate || candidate == &bot || candidate->hp() <= 0) return false;
        return !gameplay || gameplay->CanReceiveDamage(*candidate, &bot);
    };
    auto askPhysics = [&] {
        CharacterEntity* found = nullptr;
        Physics::FirstOverlap(center, radius, [&](Collider& collider) {
            CharacterEntity* candidate = collider.GetComponentInParent<CharacterEntity>();
            if (!enemy(candidate)) return false;
            found = candidate;
            return true;
        });
        return found;
    };
    // Without the automatic sync the physics world may still hold older poses than the
    // transforms: only it can say what it would find.
    PhysicsWorld& physics = EnsurePhysics(world);
    if (!(radius >= 0) || !std::isfinite(radius) || !physics.autoSyncTransforms())
        return askPhysics();
    EnemySearch& search = world.Global<EnemySearch>();
    if (search.Stale(world)) search.Rebuild(world);
    const bool triggers = physics.queriesHitTriggers();
    for (const Entry& e : search.entries_) {
        if (!triggers && e.collider->isTrigger()) continue;
        if (!enemy(e.owner)) continue;
        switch (Touches(*e.collider, center, radius)) {
            case Touch::Yes:
                return e.owner;
            case Touch::No:
                continue;
            case Touch::Unsure:
                return askPhysics();
        }
    }
    return nullptr;
}

bool EnemySearch::Stale(World& world) const {
    uint64_t colliders = 0;
    world.EnabledInOrder<Collider>(&colliders);
    return !built_ || colliders != colliders_ ||
           world.ComponentsOfTypeVersion<CharacterEntity>() != characters_ ||
           world.parentChanges() != parents_;
}

void EnemySearch::Rebuild(World& world) {
    // Every enabled collider with a character on its object or above it, as the sphere
    // query's caller finds it; objects on their way out included, as their colliders stay in
    // the physics world until the end of the frame.
    entries_.clear();
    CastCache& casts = world.casts();
    for (Component* c : world.EnabledInOrder<Collider>(&colliders_)) {
        Collider* collider = casts.Cast<Collider>(c);
        if (CharacterEntity* owner = collider->GetComponentInParent<CharacterEntity>())
            entries_.push_back({collider, owner});
    }
    characters_ = world.ComponentsOfTypeVersion<CharacterEntity>();
    parents_ = world.parentChanges();
    built_ = true;
}

EnemySearch::Touch EnemySearch::Touches(const Collider& c, Vector3 center, float radius) {
    // The physics world's test, on the shape as it builds it from the collider and its scale.
    const Transform& t = c.transform();
    const Quaternion q = glm::normalize(t.rotation());
    const Vector3 origin = t.TransformPoint(c.center());
    const Vector3 local = glm::inverse(q) * (center - origin);
    const Vector3 sc = glm::abs(t.lossyScale());
    constexpr float kMin = 1e-4f;
    float gap = 0;     // from the sphere's surface to the shape; negative when they overlap
    float extent = 0;  // from the shape's centre to its farthest point
    switch (c.kind()) {
        case Collider::Kind::Box: {
            const Vector3 half =
                glm::max(glm::abs(static_cast<const BoxCollider&>(c).size()) * sc, Vector3(kMin)) *
                0.5f;
            gap = Math::Magnitude(local - glm::clamp(local, -half, half)) - radius;
            extent = Math::Magnitude(half);
            break;
        }
        case Collider::Kind::Sphere: {
            const float r = std::max(std::fabs(static_cast<const SphereCollider&>(c).radius()) *
                                         std::max({sc.x, sc.y, sc.z}),
                                     kMin);
            gap = Math::Magnitude(local) - (radius + r);
            extent = r;
            break;
        }
        case Collider::Kind::Capsule: {
            const auto& capsule = static_cast<const CapsuleCollider&>(c);
            const int axis = std::clamp(capsule.direction(), 0, 2);
            const float across = std::max(sc[(axis + 1) % 3], sc[(axis + 2) % 3]);
            const float r = std::max(std::fabs(capsule.radius()) * across, kMin);
            const float half = std::max(0.0f, std::fabs(capsule.height()) * sc[axis] - 2 * r) / 2;
            Vector3 onAxis(0);
            onAxis[axis] = std::clamp(local[axis], -half, half);
            gap = Math::Magnitude(local - onAxis) - (radius + r);
            extent = half + r;
            break;
        }
    }
    // The physics world tests its own copy of pose and shape: it differs by rounding, and a
    // collider that moved against its body by under 1e-5 in position and 3e-3 rad in turn keeps
    // its older place there. Nearer the surface than that, only the physics world can tell.
    float lever = extent + Math::Distance(origin, t.position());
    for (const Transform* a = &t; a->parent(); a = a->parent())
        lever += Math::Distance(a->position(), a->parent()->position());
    const float margin = 1e-3f + 3e-3f * lever;
    if (gap < -margin) return Touch::Yes;
    if (gap > margin) return Touch::No;
    return Touch::Unsure;
}

}  // namespace arena
