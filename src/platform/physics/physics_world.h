// The per-world physics simulation: gravity, the layer-pair collision table, queries, and the
// fixed step that moves bodies and then delivers contacts to the objects involved. It owns only
// its simulation data; colliders and bodies stay the engine's components.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace arena {

// Whether a query reports trigger colliders; UseGlobal follows
// PhysicsWorld::queriesHitTriggers().
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

// Bit masks over the 32 object layers.
struct LayerMask {
    static constexpr int AllLayers = ~0;
    static constexpr int None = 0;
    static constexpr int Of(int layer) {
        return layer >= 0 && layer < 32 ? static_cast<int>(1u << layer) : 0;
    }
    static constexpr int GetMask(std::initializer_list<int> layers) {
        int mask = 0;
        for (int l : layers)
            mask |= Of(l);
        return mask;
    }
    static constexpr bool Contains(int mask, int layer) { return (mask & Of(layer)) != 0; }
};

struct RaycastHit {
    Vector3 point{0};
    Vector3 normal{0};  // surface normal at the hit, facing the ray's origin side
    float distance = 0;
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;  // the collider's body, or null when static
    Transform* transform() const;
};

class PhysicsWorld final : public WorldSystem {
public:
    static constexpr int LayerCount = 32;
    static constexpr float Infinity = std::numeric_limits<float>::infinity();

    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    World& world() const { return world_; }

    Vector3 gravity() const;
    void SetGravity(Vector3 value);

    // Objects on layers a and b neither collide nor report trigger overlaps with each other.
    void IgnoreLayerCollision(int a, int b, bool ignore = true);
    bool GetIgnoreLayerCollision(int a, int b) const;
    // Mask of the layers that interact with the given layer.
    int GetLayerCollisionMask(int layer) const;

    // Default trigger handling of queries (true).
    bool queriesHitTriggers() const { return queriesHitTriggers_; }
    void SetQueriesHitTriggers(bool value) { queriesHitTriggers_ = value; }
    // When on (the default), queries first pick up transforms moved since the last step.
    bool autoSyncTransforms() const { return autoSyncTransforms_; }
    void SetAutoSyncTransforms(bool value) { autoSyncTransforms_ = value; }

    // Nearest hit along the ray within maxDistance. A collider that contains the origin is not
    // hit. The direction need not be normalised; a zero direction hits nothing.
    std::optional<RaycastHit> Raycast(
        Vector3 origin, Vector3 direction, float maxDistance = Infinity,
        int layerMask = LayerMask::AllLayers,
        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Every collider the ray hits, nearest first, one hit per collider.
    std::vector<RaycastHit> RaycastAll(
        Vector3 origin, Vector3 direction, float maxDistance = Infinity,
        int layerMask = LayerMask::AllLayers,
        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Every collider touching or inside the sphere, in the order the colliders were enabled.
    std::vector<Collider*> OverlapSphere(
        Vector3 center, float radius, int layerMask = LayerMask::AllLayers,
        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // The first collider of OverlapSphere's list that accept takes, or null; it tests only as
    // far as it has to. accept must not change the physics world.
    Collider* FirstOverlap(Vector3 center, float radius,
                           const std::function<bool(Collider&)>& accept,
                           int layerMask = LayerMask::AllLayers,
                           QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    // Brings the simulation up to date with moved transforms and edited colliders now.
    void SyncTransforms();

    // Counts for tests and benchmarks.
    struct Stats {
        int bodies = 0;
        int colliders = 0;
        int triggerPairs = 0;
        int collisionPairs = 0;
        int sweeps = 0;  // trigger sweeps in the last step
    };
    Stats stats() const;

    // One simulation step of dt seconds, then contact delivery.
    void FixedStep(World& world, float dt) override;

    struct Impl;  // the simulation behind it, private to this module

private:
    friend class Collider;
    friend class Rigidbody;
    friend struct physics_detail::Access;

    World& world_;
    std::unique_ptr<Impl> impl_;
    std::array<uint32_t, LayerCount> layerMasks_;
    bool queriesHitTriggers_ = true;
    bool autoSyncTransforms_ = true;
};

// The world's physics, added on first use.
PhysicsWorld& EnsurePhysics(World& world);

}  // namespace arena
