// Private to platform/physics: the simulation records behind colliders and bodies, and the
// PhysicsWorld implementation on Bullet. Nothing outside this folder includes it.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/engine/ref.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/scanned_broadphase.h"

namespace arena::physics_detail {

inline btVector3 ToBt(Vector3 v) {
    return btVector3(v.x, v.y, v.z);
}
inline Vector3 FromBt(const btVector3& v) {
    return Vector3(v.x(), v.y(), v.z());
}
inline btQuaternion ToBt(Quaternion q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline Quaternion FromBt(const btQuaternion& q) {
    return Quaternion(q.w(), q.x(), q.y(), q.z());
}

// Reaches the private simulation links of the components.
struct Access {
    static ColliderState*& State(Collider& c) { return c.state_; }
    static PhysicsWorld*& Physics(Collider& c) { return c.physics_; }
    static BodyState*& State(Rigidbody& r) { return r.state_; }
    static PhysicsWorld*& Physics(Rigidbody& r) { return r.physics_; }
    static Vector3& PendingVelocity(Rigidbody& r) { return r.pendingVelocity_; }
    static Vector3& PendingAngularVelocity(Rigidbody& r) { return r.pendingAngularVelocity_; }
    static PhysicsWorld::Impl& Impl(PhysicsWorld& w) { return *w.impl_; }
    static uint32_t LayerMaskOf(const PhysicsWorld& w, int layer) { return w.layerMasks_[layer]; }
};

// Bullet's user pointer on every collision object leads to one of these.
struct Entry {
    enum class Type : uint8_t { Body, Collider };
    explicit Entry(Type t) : type(t) {}
    Type type;
};

struct BodyState;

struct ColliderState : Entry {
    ColliderState() : Entry(Type::Collider) {}

    Collider* collider = nullptr;
    uint64_t id = 0;  // registration order: sorts pairs and query results

    // Shape as built, in world units (scale applied).
    std::unique_ptr<btConvexShape> shape;
    Collider::Kind kind = Collider::Kind::Box;
    btVector3 halfExtents{0, 0, 0};  // box
    float radius = 0;                // sphere, capsule
    float halfHeight = 0;            // capsule: half the length of the straight part
    int axis = 1;                    // capsule
    float innerRadius = 0;           // largest sphere that fits inside, for sweep decisions
    Vector3 builtScale{1};
    bool builtTrigger = false;

    BodyState* body = nullptr;  // the body it moves with, or null when static
    int childIndex = -1;        // index among the body's solid colliders
    btTransform local;          // pose relative to the body's object (attached colliders)
    // Static solids and triggers have a collision object of their own.
    std::unique_ptr<btCollisionObject> object;
    bool inWorld = false;

    unsigned version = 0;  // Transform::version() when last read
    int layer = 0;
    bool dirty = true;  // needs (re)building
    bool queued = false;
    bool nested = false;  // in Impl::nestedColliders

    // Triggers: where the shape was after the last step, for the sweep along its motion.
    btTransform lastPose;
    bool hasLastPose = false;
    bool teleported = true;
};

struct BodyState : Entry {
    BodyState() : Entry(Type::Body) {}

    Rigidbody* rb = nullptr;
    uint64_t id = 0;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btSphereShape> placeholder;  // a body without solid colliders
    std::vector<ColliderState*> solids;
    std::vector<ColliderState*> triggers;
    btTransform local;  // pose of the simulated body relative to its object
    bool noSolid = true;
    bool builtKinematic = false;
    bool inWorld = false;
    unsigned version = 0;
    int layer = 0;
    bool dirty = true;
    bool queued = false;
    std::optional<btVector3> movePosition;
    std::optional<btQuaternion> moveRotation;
    bool moveQueued = false;  // in Impl::movingBodies
    bool nested = false;      // in Impl::nestedBodies
};

// A collider whose bounds meet a query's, with its id beside it so that ordering the candidates
// reads no collider.
struct QueryCandidate {
    uint64_t id = 0;
    ColliderState* state = nullptr;
};

// A contact between two colliders, a and b ordered by id.
struct PairKey {
    bool collision;  // false: trigger overlap (sorted first)
    uint64_t a, b;
    friend bool operator<(const PairKey& x, const PairKey& y) {
        if (x.collision != y.collision) return !x.collision;
        if (x.a != y.a) return x.a < y.a;
        return x.b < y.b;
    }
    friend bool operator==(const PairKey&, const PairKey&) = default;
};

// A pair touching after the last step.
struct PairRecord {
    PairKey key;
    ColliderState* a;
    ColliderState* b;
};

struct PairContact {
    PairKey key;
    ColliderState* a = nullptr;
    ColliderState* b = nullptr;
    uint32_t first = 0, count = 0;  // its points in ContactBatch::points, seen from a
    Vector3 impulse{0};             // applied to a
};

// What one step found touching; the deliveries of the step share it.
struct ContactBatch {
    std::vector<PairContact> pairs;
    std::vector<ContactPoint> points;
    void clear() {
        pairs.clear();
        points.clear();
    }
};

enum class HookType {
    TriggerEnter,
    TriggerStay,
    TriggerExit,
    CollisionEnter,
    CollisionStay,
    CollisionExit
};

// A pair's contact change found by a step, before it becomes the two sides' deliveries.
struct PairEvent {
    HookType type;
    PairKey key;
    ColliderState* a;
    ColliderState* b;
    bool withContacts;
    uint32_t pair;  // in the step's ContactBatch
};

struct Delivery {
    HookType type;
    PairKey key;
    Ref<Collider> self;
    Ref<Collider> other;
    std::shared_ptr<const ContactBatch> contacts;  // collisions; null for exits
    uint32_t pair = 0;                             // index in contacts->pairs
    bool selfIsA = true;
    uint64_t removals = 0;  // Impl::removals when queued
};

class DynamicsWorld;
class PairFilter;

}  // namespace arena::physics_detail

namespace arena {

struct PhysicsWorld::Impl {
    explicit Impl(PhysicsWorld& owner);
    ~Impl();

    PhysicsWorld& owner;

    // Outlive the dispatcher that calls them.
    std::unique_ptr<btCollisionAlgorithmCreateFunc> capsuleBox, boxCapsule;
    std::unique_ptr<btDefaultCollisionConfiguration> configuration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<physics_detail::ScannedBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<physics_detail::PairFilter> filter;
    std::unique_ptr<physics_detail::DynamicsWorld> dynamics;
    // Triggers live in a collision-only world of their own: they never pair up in the simulation,
    // and moving them each step costs the solid broadphase nothing.
    std::unique_ptr<physics_detail::ScannedBroadphase> triggerBroadphase;
    std::unique_ptr<btCollisionWorld> triggers;
    btVector3 gravity{0, -9.81f, 0};

    uint64_t nextId = 1;
    std::vector<std::unique_ptr<physics_detail::ColliderState>> colliders;  // by id
    std::vector<std::unique_ptr<physics_detail::BodyState>> bodies;         // by id
    std::vector<physics_detail::ColliderState*> dirtyColliders;
    std::vector<physics_detail::BodyState*> dirtyBodies;
    // Shapes a body may still point at until it is rebuilt.
    std::vector<std::unique_ptr<btConvexShape>> retiredShapes;
    bool filterDirty = false;
    // World::transformChangeCount() when the simulation last matched every transform.
    unsigned syncedTransforms = ~0u;
    // Bodies with a MovePosition or MoveRotation waiting for the next sync.
    std::vector<physics_detail::BodyState*> movingBodies;
    // What the current sync looks at (kept to reuse their storage).
    std::vector<Transform*> changedTransforms;
    std::vector<physics_detail::BodyState*> changedBodies;
    std::vector<physics_detail::ColliderState*> changedColliders;
    // Scratch lists of OverlapSphere and FirstOverlap.
    std::vector<physics_detail::QueryCandidate> queryCandidates;
    std::vector<physics_detail::ColliderState*> queryFound;
    // Scratch lists of the step (kept to reuse their storage).
    std::shared_ptr<physics_detail::ContactBatch> stepContacts;
    std::vector<physics_detail::PairRecord> nextPairs;
    std::vector<physics_detail::PairEvent> eventGroups[2][3];
    Collision collisionScratch;
    std::vector<physics_detail::ColliderState*> activeTriggers;
    std::vector<physics_detail::ColliderState*> touchedScratch;
    std::vector<btCollisionObject*> candidateObjects;
    // Bodies and colliders that are (or were once) on an object with a parent: they also move
    // when an ancestor does, which the list of changed transforms names only at the ancestor.
    std::vector<physics_detail::BodyState*> nestedBodies;
    std::vector<physics_detail::ColliderState*> nestedColliders;
    // The registered colliders and bodies on each object's transform, so that a changed transform
    // leads to them without looking through the object's components.
    struct OnTransform {
        std::vector<physics_detail::ColliderState*> colliders;
        std::vector<physics_detail::BodyState*> bodies;
    };
    std::unordered_map<const Transform*, OnTransform> onTransform;

    std::vector<physics_detail::PairRecord> pairs;  // sorted by key
    uint64_t removals = 0;  // bumped whenever a collider leaves, dropping its pairs
    std::vector<physics_detail::Delivery> deliveries;
    size_t nextDelivery = 0;  // the first of deliveries not yet delivered
    bool delivering = false;
    Stats lastStats;

    // ---- registration (components) ----
    void AddCollider(Collider& c);
    // notify: deliver exits to whatever the collider was touching.
    void RemoveCollider(Collider& c, bool notify = true);
    void MarkDirty(physics_detail::ColliderState& s);
    void Forget(const Transform& t, const physics_detail::Entry* e);
    void AddBody(Rigidbody& rb);
    void RemoveBody(Rigidbody& rb);
    void MarkDirty(physics_detail::BodyState& s);
    void ApplyBodySettings(physics_detail::BodyState& s);

    // ---- building ----
    void SyncStructure();
    void Detach(physics_detail::ColliderState& s);
    void Attach(physics_detail::ColliderState& s);
    void BuildShape(physics_detail::ColliderState& s);
    void RebuildBody(physics_detail::BodyState& s);
    void RemoveFromWorld(physics_detail::BodyState& s);
    void RefreshFilters();

    // ---- stepping ----
    void SyncTransforms();
    // Fills changedBodies and changedColliders from the world's changed transforms.
    void CollectChanged();
    void NoteMove(physics_detail::BodyState& b);
    void NoteNesting(physics_detail::ColliderState& s);
    void NoteNesting(physics_detail::BodyState& b);
    void Step(float dt);
    void IntegrateDetached(float dt);
    void WriteBack();
    void CollectCollisions(physics_detail::ContactBatch& out);
    void CollectTriggers(physics_detail::ContactBatch& out);
    void Deliver(std::shared_ptr<physics_detail::ContactBatch> current);
    bool HasPair(const physics_detail::PairKey& key) const;
    bool MayTouch(const physics_detail::ColliderState& trigger,
                  const btCollisionObject* other) const;
    void RunDeliveries();
    void DeliverOne(const physics_detail::Delivery& d);

    // ---- helpers ----
    physics_detail::BodyState* FindBody(const Collider& c) const;
    physics_detail::ColliderState* ColliderOf(const btCollisionObject* object,
                                              int childIndex) const;
    int LayerOf(const physics_detail::BodyState& b) const;
    bool SolidPairAllowed(const physics_detail::Entry* e0, const physics_detail::Entry* e1) const;
    bool TriggerPairAllowed(const physics_detail::ColliderState* t,
                            const physics_detail::ColliderState* o) const;
    bool LayersInteract(int a, int b) const;
    bool QueryAccepts(const physics_detail::ColliderState* c, int mask, bool hitTriggers) const;
    bool HitTriggers(QueryTriggerInteraction q) const;
    btTransform ColliderPose(const Collider& c) const;
    btTransform WorldPoseOf(const physics_detail::ColliderState& c) const;
    void QueryPrepare();
    btCollisionWorld& WorldOf(const physics_detail::ColliderState& s) const;
    std::vector<RaycastHit> RayQuery(Vector3 origin, Vector3 direction, float maxDistance,
                                     int layerMask, QueryTriggerInteraction triggerMode,
                                     bool nearest);
};

}  // namespace arena
