// Static access to the current world's physics (World::Current()), in the names gameplay code
// uses, and the registration of the physics components for JSON loading.
#pragma once

#include <optional>
#include <vector>

#include "platform/engine/assets.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace arena {

struct Physics {
    static constexpr int AllLayers = LayerMask::AllLayers;
    static constexpr float Infinity = PhysicsWorld::Infinity;

    static Vector3 gravity();
    static void SetGravity(Vector3 value);
    static void IgnoreLayerCollision(int a, int b, bool ignore = true);
    static bool GetIgnoreLayerCollision(int a, int b);

    static std::optional<RaycastHit> Raycast(
        Vector3 origin, Vector3 direction, float maxDistance = Infinity, int layerMask = AllLayers,
        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static std::vector<RaycastHit> RaycastAll(
        Vector3 origin, Vector3 direction, float maxDistance = Infinity, int layerMask = AllLayers,
        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static std::vector<Collider*> OverlapSphere(
        Vector3 center, float radius, int layerMask = AllLayers,
        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static Collider* FirstOverlap(
        Vector3 center, float radius, const std::function<bool(Collider&)>& accept,
        int layerMask = AllLayers,
        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static void SyncTransforms();
};

// Scene-level physics settings: applied to the world's physics when the component wakes.
// JSON: "gravity": [x, y, z], "ignoreLayerCollisions": [[a, b], ...], "queriesHitTriggers".
class PhysicsSettings : public Component {
public:
    std::optional<Vector3> gravity;
    std::vector<std::pair<int, int>> ignoreLayerCollisions;
    std::optional<bool> queriesHitTriggers;

    void Awake() override;
};

// Registers Rigidbody, BoxCollider, SphereCollider, CapsuleCollider and PhysicsSettings.
void RegisterPhysicsComponents(ComponentRegistry& registry);

}  // namespace arena
