/*
 * Runs a Bullet simulation beside the engine's objects and keeps the two in step. Edits to
 * colliders and bodies only queue dirty states; SyncStructure rebuilds them later, and
 * SyncTransforms carries moved objects into Bullet. Step syncs, simulates, gathers touching pairs,
 * writes poses back, tests triggers, and compares the pairs with the last step's to queue enter,
 * stay and exit calls. Solids and triggers live in separate Bullet worlds, so the solver deals
 * with solids alone while queries can look at both. Ids given at registration order pairs, hits
 * and results.
 */
#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine/log.h"
#include "platform/engine/transform.h"
#include "platform/physics/bullet_backend.h"
#include "platform/physics/capsule_box.h"

namespace arena {

using namespace physics_detail;

namespace {

// Points closer than this count as touching (the solver keeps resting contacts about here).
constexpr float kContactOffset = 0.01f;
// Trigger overlaps allow for the rounding of the narrow phase.
constexpr float kOverlapTolerance = 1e-4f;
// Rays longer than this lose too much precision in single-precision Bullet.
constexpr float kMaxRayLength = 1e4f;
// Every object takes part in the broadphase; PairFilter decides what pairs up.
constexpr int kGroup = btBroadphaseProxy::DefaultFilter;
constexpr int kMask = btBroadphaseProxy::AllFilter;

// The user pointer is stored as an Entry pointer, cast from the derived state, and has to be read
// back as exactly that. The caller then looks at type before casting on to ColliderState or
// BodyState.
Entry* EntryOf(const btCollisionObject* object) {
    return object ? static_cast<Entry*>(object->getUserPointer()) : nullptr;
}

btTransform ObjectPose(const Transform& t) {
    Quaternion q = glm::normalize(t.rotation());
    return btTransform(ToBt(q), ToBt(t.position()));
}

// Positions may differ by 1e-5 (1e-10 squared). For unit quaternions the dot is the cosine of half
// the angle between them, so the second limit allows about 0.003 radians. The absolute value is
// needed because q and -q are the same rotation.
bool NearlySame(const btTransform& a, const btTransform& b) {
    if ((a.getOrigin() - b.getOrigin()).length2() > 1e-10f) return false;
    float dot = std::fabs(a.getRotation().dot(b.getRotation()));
    return dot > 1 - 1e-6f;
}

bool SameScale(Vector3 a, Vector3 b) {
    return glm::all(glm::lessThanEqual(glm::abs(a - b), Vector3(1e-6f)));
}

bool IsExit(HookType t) {
    return t == HookType::TriggerExit || t == HookType::CollisionExit;
}

// Exact test of a sphere against one built collider shape at a pose.
bool SphereTouches(const ColliderState& c, const btTransform& pose, const btVector3& center,
                   float r) {
    // In the shape's own space the sphere's centre is clamped to the nearest point of the shape's
    // core: a point, a box or a segment. Squared distances then decide, and exact touching counts.
    // With half extents of 1, a centre at local (3, 0, 0) and r = 2, the nearest point is (1, 0,
    // 0) and 4 <= 4 holds.
    btVector3 local = pose.invXform(center);
    switch (c.kind) {
        case Collider::Kind::Sphere: {
            float d = r + c.radius;
            return local.length2() <= d * d;
        }
        case Collider::Kind::Box: {
            btVector3 q(std::clamp(local.x(), -c.halfExtents.x(), c.halfExtents.x()),
                        std::clamp(local.y(), -c.halfExtents.y(), c.halfExtents.y()),
                        std::clamp(local.z(), -c.halfExtents.z(), c.halfExtents.z()));
            return (local - q).length2() <= r * r;
        }
        case Collider::Kind::Capsule: {
            btVector3 s(0, 0, 0);
            // Only the coordinate along the axis is clamped; the other two stay 0, which puts s on
            // the capsule's middle segment. The round caps come in through c.radius in d.
            s[c.axis] = std::clamp(local[c.axis], -c.halfHeight, c.halfHeight);
            float d = r + c.radius;
            return (local - s).length2() <= d * d;
        }
    }
    return false;
}

}  // namespace

namespace physics_detail {

class DynamicsWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    // Speculative contacts from the continuous detection would otherwise stay in the dispatcher
    // until the next step, pointing at bodies that may be gone by then.
    void ReleasePredictive() { releasePredictiveContacts(); }
};

// Asked when the broadphase is about to record a pair, so a refused pair does not reach the narrow
// phase. The answer is not asked for again while the pair lasts: after a change of layer or of the
// layer table the proxy must be refreshed, as RefreshFilters and SyncTransforms do.
class PairFilter : public btOverlapFilterCallback {
public:
    explicit PairFilter(const PhysicsWorld::Impl& impl) : impl_(impl) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        return impl_.SolidPairAllowed(EntryOf(static_cast<btCollisionObject*>(p0->m_clientObject)),
                                      EntryOf(static_cast<btCollisionObject*>(p1->m_clientObject)));
    }

private:
    const PhysicsWorld::Impl& impl_;
};

}  // namespace physics_detail

namespace {

// The contact points of a trigger against one candidate, at its current pose.
struct TriggerContactCallback : btCollisionWorld::ContactResultCallback {
    TriggerContactCallback(const PhysicsWorld::Impl& impl, ColliderState& trigger,
                           std::vector<ColliderState*>& out)
        : impl(impl), trigger(trigger), out(out) {}

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int,
                             int index0, const btCollisionObjectWrapper* w1, int,
                             int index1) override {
        // Bullet also reports points where the shapes are still a little apart. A gap of 0.00005
        // passes as overlap, one of 0.01 does not.
        if (cp.getDistance() > kOverlapTolerance) return 0;
        bool firstIsTrigger = w0->getCollisionObject() == trigger.object.get();
        const btCollisionObject* other =
            firstIsTrigger ? w1->getCollisionObject() : w0->getCollisionObject();
        // The child index has to come from the same side as the other object: index1 when the
        // trigger is the first of the two, index0 when it is the second.
        ColliderState* c = impl.ColliderOf(other, firstIsTrigger ? index1 : index0);
        if (c && impl.TriggerPairAllowed(&trigger, c)) out.push_back(c);
        return 0;
    }

    const PhysicsWorld::Impl& impl;
    ColliderState& trigger;
    std::vector<ColliderState*>& out;
};

// Where a trigger meets one candidate on its way from one pose to the next.
struct TriggerSweepCallback : btCollisionWorld::ConvexResultCallback {
    TriggerSweepCallback(const PhysicsWorld::Impl& impl, ColliderState& trigger,
                         std::vector<ColliderState*>& out)
        : impl(impl), trigger(trigger), out(out) {}

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
        // For a compound shape Bullet puts the child's index into m_triangleIndex. Without shape
        // info the -1 makes ColliderOf settle on the body's first solid, which is the right one
        // when there is only one.
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderState* c = impl.ColliderOf(r.m_hitCollisionObject, child);
        if (c && impl.TriggerPairAllowed(&trigger, c)) out.push_back(c);
        return m_closestHitFraction;  // keep collecting every hit
    }

    const PhysicsWorld::Impl& impl;
    ColliderState& trigger;
    std::vector<ColliderState*>& out;
};

// One hit as Bullet reports it. The fraction runs from 0 at the ray's start to 1 at its end; the
// normal is in world space and is brought to unit length only in RayQuery.
struct RayHitRecord {
    ColliderState* collider;
    float fraction;
    btVector3 normal;
};

struct RayCallback : btCollisionWorld::RayResultCallback {
    RayCallback(const PhysicsWorld::Impl& impl, int mask, bool hitTriggers, bool nearestOnly)
        : impl(impl), mask(mask), hitTriggers(hitTriggers), nearestOnly(nearestOnly) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        Entry* e = EntryOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
        if (!e) return false;
        // A body passes as a whole, because its solids may lie on different layers. The mask is
        // applied to the single collider once addSingleResult knows which one was hit.
        if (e->type == Entry::Type::Body) return !static_cast<BodyState*>(e)->noSolid;
        return impl.QueryAccepts(static_cast<ColliderState*>(e), mask, hitTriggers);
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r,
                             bool normalInWorldSpace) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderState* c = impl.ColliderOf(r.m_collisionObject, child);
        // A collider holding the origin is not hit (and must not cut the ray short).
        if (!c || r.m_hitFraction <= 0 || !impl.QueryAccepts(c, mask, hitTriggers))
            return m_closestHitFraction;
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_collisionObject->getWorldTransform().getBasis() *
                                               r.m_hitNormalLocal;
        hits.push_back({c, r.m_hitFraction, n});
        m_collisionObject = r.m_collisionObject;
        // Shortening the ray lets Bullet skip what lies farther away. RaycastAll leaves the
        // fraction at 1 and so collects everything along the ray.
        if (nearestOnly) m_closestHitFraction = r.m_hitFraction;
        return m_closestHitFraction;
    }

    const PhysicsWorld::Impl& impl;
    int mask;
    bool hitTriggers;
    bool nearestOnly;
    std::vector<RayHitRecord> hits;
};

// Gathers objects without judging them. CollectTriggers runs it over both broadphases and filters
// the list with MayTouch afterwards, outside the broadphase's own walk.
struct AabbCollector : btBroadphaseAabbCallback {
    explicit AabbCollector(std::vector<btCollisionObject*>& out) : objects(out) {}
    bool process(const btBroadphaseProxy* proxy) override {
        objects.push_back(static_cast<btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
    std::vector<btCollisionObject*>& objects;
};

// The colliders a sphere query may meet: those of the objects whose bounds meet the query's
// box that the query's mask and trigger rule accept, in the order the broadphases meet them.
struct CandidateCollector : btBroadphaseAabbCallback {
    CandidateCollector(const PhysicsWorld::Impl& impl, int mask, bool hitTriggers,
                       std::vector<QueryCandidate>& out)
        : impl(impl), mask(mask), hitTriggers(hitTriggers), candidates(out) {}
    bool process(const btBroadphaseProxy* proxy) override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        Entry* e = EntryOf(object);
        if (!e) return true;
        if (e->type == Entry::Type::Collider) {
            auto* s = static_cast<ColliderState*>(e);
            if (impl.QueryAccepts(s, mask, hitTriggers)) candidates.push_back({s->id, s});
            return true;
        }
        auto* b = static_cast<BodyState*>(e);
        if (b->noSolid) return true;
        // The broadphase knows only the body's bounds, so each solid is listed even if it lies
        // well away from the query; SphereTouches sorts that out later. The id is copied beside
        // the pointer for the ordering in FirstOverlap.
        for (ColliderState* s : b->solids) {
            if (impl.QueryAccepts(s, mask, hitTriggers)) candidates.push_back({s->id, s});
        }
        return true;
    }
    const PhysicsWorld::Impl& impl;
    int mask;
    bool hitTriggers;
    std::vector<QueryCandidate>& candidates;
};

}  // namespace

// ---- PhysicsWorld::Impl: set-up ----------------------------------------------------------------

PhysicsWorld::Impl::Impl(PhysicsWorld& owner) : owner(owner) {
    configuration = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(configuration.get());
    capsuleBox = std::make_unique<CapsuleBoxCreateFunc>(false);
    boxCapsule = std::make_unique<CapsuleBoxCreateFunc>(true);
    // Bullet picks the algorithm by the types of the first and second shape in that order, so both
    // orders need an entry. The flag given to each creator says whether the box comes first.
    dispatcher->registerCollisionCreateFunc(CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE,
                                            capsuleBox.get());
    dispatcher->registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE,
                                            boxCapsule.get());
    broadphase = std::make_unique<ScannedBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    filter = std::make_unique<PairFilter>(*this);
    // Set before any object is added, so that no pair is recorded without having been asked about.
    broadphase->getOverlappingPairCache()->setOverlapFilterCallback(filter.get());
    dynamics = std::make_unique<DynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                               configuration.get());
    dynamics->setGravity(gravity);
    // Static objects are refreshed by hand when they move.
    dynamics->setForceUpdateAllAabbs(false);
    triggerBroadphase = std::make_unique<ScannedBroadphase>();
    // Pairs are never asked of this broadphase; deferring keeps it from looking for any.
    triggerBroadphase->m_deferedcollide = true;
    triggers = std::make_unique<btCollisionWorld>(dispatcher.get(), triggerBroadphase.get(),
                                                  configuration.get());
    triggers->setForceUpdateAllAabbs(false);
}

// Goes by builtTrigger, as the shape was last built, and not by the collider's present isTrigger.
// After SetIsTrigger the object still sits in its old world, and Detach has to take it out of that
// one.
btCollisionWorld& PhysicsWorld::Impl::WorldOf(const ColliderState& s) const {
    return s.builtTrigger ? static_cast<btCollisionWorld&>(*triggers) : *dynamics;
}

// Takes the Bullet objects out of their worlds before freeing them, and clears the pointers the
// components hold, so a Collider that outlives the physics finds null in its destructor. Waiting
// deliveries are dropped and no exits are sent.
PhysicsWorld::Impl::~Impl() {
    deliveries.clear();
    nextDelivery = 0;
    pairs.clear();
    for (auto& c : colliders) {
        if (c->object && c->inWorld) WorldOf(*c).removeCollisionObject(c->object.get());
        c->inWorld = false;
        Access::State(*c->collider) = nullptr;
        Access::Physics(*c->collider) = nullptr;
    }
    for (auto& b : bodies) {
        if (b->inWorld && !b->noSolid) dynamics->removeRigidBody(b->body.get());
        b->inWorld = false;
        Access::State(*b->rb) = nullptr;
        Access::Physics(*b->rb) = nullptr;
    }
    dynamics->ReleasePredictive();
    // Bodies go before colliders: a body's Bullet shape is a collider's shape or a compound made
    // of several, and must not outlast them.
    bodies.clear();
    colliders.clear();
    retiredShapes.clear();
}

// ---- registration ------------------------------------------------------------------------------

void PhysicsWorld::Impl::AddCollider(Collider& c) {
    if (Access::State(c)) return;
    auto state = std::make_unique<ColliderState>();
    state->collider = &c;
    state->id = nextId++;
    state->layer = c.gameObject().layer();
    Access::State(c) = state.get();
    Access::Physics(c) = &owner;
    ColliderState& s = *state;
    colliders.push_back(std::move(state));
    onTransform[&c.transform()].colliders.push_back(&s);
    MarkDirty(s);
    NoteNesting(s);
}

// The order matters. Exits are queued while the pair records still exist, then the lists let go of
// the state, then the component's pointers are cleared, and only then is the state freed. The
// hooks run last, so one that adds or removes colliders finds all lists in order.
void PhysicsWorld::Impl::RemoveCollider(Collider& c, bool notify) {
    ColliderState* s = Access::State(c);
    if (!s) return;
    bool dropped = false;
    for (const PairRecord& p : pairs) {
        if (p.a != s && p.b != s) continue;
        dropped = true;
        if (!notify) continue;
        // Only the side that stays is told; the removed collider gets no exit call of its own.
        ColliderState* remaining = p.a == s ? p.b : p.a;
        HookType type = p.key.collision ? HookType::CollisionExit : HookType::TriggerExit;
        deliveries.push_back(Delivery{type, p.key, Ref<Collider>(remaining->collider),
                                      Ref<Collider>(&c), nullptr, 0, remaining == p.a,
                                      removals + 1});
    }
    if (dropped) {
        std::erase_if(pairs, [s](const PairRecord& p) { return p.a == s || p.b == s; });
        // Makes DeliverOne look again at deliveries queued before this removal: those whose pair
        // is gone are dropped, the others still go out.
        ++removals;
    }
    Detach(*s);
    std::erase(dirtyColliders, s);
    if (s->nested) std::erase(nestedColliders, s);
    Forget(c.transform(), s);
    Access::State(c) = nullptr;
    Access::Physics(c) = nullptr;
    std::erase_if(colliders, [s](const auto& p) { return p.get() == s; });
    // When a hook caused this removal, the call returns at once and the loop already running
    // delivers the exits queued here.
    if (notify) RunDeliveries();
}

void PhysicsWorld::Impl::Forget(const Transform& t, const Entry* e) {
    auto it = onTransform.find(&t);
    if (it == onTransform.end()) return;
    OnTransform& on = it->second;
    std::erase(on.bodies, e);
    std::erase(on.colliders, e);
    // An emptied entry is erased so that the map keeps no key for a transform that may be
    // destroyed next.
    if (on.bodies.empty() && on.colliders.empty()) onTransform.erase(it);
}

// Two flags do two jobs: queued keeps the state from entering the list twice, dirty says whether
// work is left when its turn comes. SyncStructure clears queued first, so a state marked again
// meanwhile can join the next round.
void PhysicsWorld::Impl::MarkDirty(ColliderState& s) {
    s.dirty = true;
    if (!s.queued) {
        s.queued = true;
        dirtyColliders.push_back(&s);
    }
}

// Like AddCollider this only registers: RebuildBody makes the Bullet body at the next sync. Until
// then velocities wait in the component's pending values.
void PhysicsWorld::Impl::AddBody(Rigidbody& rb) {
    if (Access::State(rb)) return;
    auto state = std::make_unique<BodyState>();
    state->rb = &rb;
    state->id = nextId++;
    Access::State(rb) = state.get();
    Access::Physics(rb) = &owner;
    BodyState& b = *state;
    bodies.push_back(std::move(state));
    onTransform[&rb.transform()].bodies.push_back(&b);
    MarkDirty(b);
    NoteNesting(b);
    // Colliders below now move with this body (unless a nearer body holds them).
    for (Collider* c : rb.gameObject().GetComponentsInChildren<Collider>(true)) {
        // Colliders held by a nearer body are marked too; Attach then finds that same body for
        // them again, so the extra mark costs a rebuild but changes nothing.
        if (ColliderState* cs = Access::State(*c)) MarkDirty(*cs);
    }
}

// Frees the body's state but keeps its colliders registered. Their body pointer is cleared first,
// since Detach would otherwise reach into the freed state. Marked dirty, they become static or
// join a body further up at the next sync. No exits are queued here: the next step's comparison of
// pairs finds what no longer touches.
void PhysicsWorld::Impl::RemoveBody(Rigidbody& rb) {
    BodyState* b = Access::State(rb);
    if (!b) return;
    RemoveFromWorld(*b);
    for (ColliderState* c : b->solids) {
        c->body = nullptr;
        c->childIndex = -1;
        MarkDirty(*c);
    }
    for (ColliderState* c : b->triggers) {
        c->body = nullptr;
        MarkDirty(*c);
    }
    std::erase(dirtyBodies, b);
    std::erase(movingBodies, b);
    if (b->nested) std::erase(nestedBodies, b);
    Forget(rb.transform(), b);
    Access::State(rb) = nullptr;
    Access::Physics(rb) = nullptr;
    std::erase_if(bodies, [b](const auto& p) { return p.get() == b; });
}

void PhysicsWorld::Impl::MarkDirty(BodyState& s) {
    s.dirty = true;
    if (!s.queued) {
        s.queued = true;
        dirtyBodies.push_back(&s);
    }
}

// Copies onto the Bullet body the settings that need no new shape. Before the body is built it
// does nothing, because RebuildBody calls it at the end with the values of that moment.
void PhysicsWorld::Impl::ApplyBodySettings(BodyState& s) {
    if (!s.body) return;
    Rigidbody& rb = *s.rb;
    btRigidBody& body = *s.body;
    // A kinematic body was built with mass 0, which makes it immovable for the solver, and has to
    // keep it. Otherwise the inertia is worked out again along with the mass, as the two belong
    // together.
    if (!s.builtKinematic) {
        btVector3 inertia(0, 0, 0);
        body.getCollisionShape()->calculateLocalInertia(rb.mass(), inertia);
        body.setMassProps(rb.mass(), inertia);
        body.updateInertiaTensor();
    }
    // Bullet damps by (1 - d)^dt; drag here slows by e^(-drag·dt).
    float linear = 1 - std::exp(-std::max(0.0f, rb.drag()));
    // A drag of 1 gives 1 - e^-1 = 0.632, so after one second 0.368 of the speed is left. Two
    // steps of half a second each keep 0.607 and together come to the same. A drag of 0 gives no
    // damping.
    float angular = 1 - std::exp(-std::max(0.0f, rb.angularDrag()));
    body.setDamping(linear, angular);
    glm::bvec3 f = rb.freezeRotation();
    // A factor of 0 cancels turning about that axis: freezing x and z gives (0, 1, 0), and the
    // body turns only about the vertical.
    body.setAngularFactor(btVector3(f.x ? 0 : 1, f.y ? 0 : 1, f.z ? 0 : 1));
    if (rb.useGravity()) {
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(gravity);
    } else {
        // The flag is needed besides the zero vector: without it, setting the world's gravity or
        // adding the body to the world would overwrite the body's own.
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
    // Continuous detection for a body made of one convex shape: Bullet sweeps a sphere of the
    // shape's inner radius whenever a step moves it further than that radius.
    if (!s.builtKinematic && !s.noSolid && s.solids.size() == 1) {
        // With an inner radius of 0.5, a step that moves the body more than 0.5 is swept with a
        // ball of radius 0.45.
        float r = s.solids[0]->innerRadius;
        body.setCcdMotionThreshold(r);
        body.setCcdSweptSphereRadius(r * 0.9f);
    } else {
        // A threshold of 0 turns continuous detection off for the body.
        body.setCcdMotionThreshold(0);
    }
}

// ---- building ----------------------------------------------------------------------------------

BodyState* PhysicsWorld::Impl::FindBody(const Collider& c) const {
    for (const Transform* t = &c.transform(); t; t = t->parent()) {
        if (Rigidbody* rb = t->gameObject().GetComponent<Rigidbody>()) {
            if (BodyState* b = Access::State(*rb)) return b;
        }
    }
    return nullptr;
}

// The pose carries rotation and position only. Scale has no place in a Bullet pose here and goes
// into the shape's dimensions in BuildShape.
btTransform PhysicsWorld::Impl::ColliderPose(const Collider& c) const {
    const Transform& t = c.transform();
    Quaternion q = glm::normalize(t.rotation());
    return btTransform(ToBt(q), ToBt(t.TransformPoint(c.center())));
}

// Builds the Bullet shape and, beside it, the plain numbers that SphereTouches and the trigger
// sweep read. The scale used is kept in builtScale, so SyncTransforms can notice that it changed.
// Absolute values let a mirrored object, with a negative scale, have an ordinary shape.
void PhysicsWorld::Impl::BuildShape(ColliderState& s) {
    Collider& c = *s.collider;
    Vector3 scale = c.transform().lossyScale();
    Vector3 sc = glm::abs(scale);
    s.builtScale = scale;
    s.builtTrigger = c.isTrigger();
    s.kind = c.kind();
    constexpr float kMin = 1e-4f;
    switch (s.kind) {
        case Collider::Kind::Box: {
            // A size of 1 at scale (2, 1, 1) gives half extents (1, 0.5, 0.5). The lower limit
            // applies to the full edge, so a flat box still has some thickness.
            Vector3 he =
                glm::max(glm::abs(static_cast<BoxCollider&>(c).size()) * sc, Vector3(kMin)) * 0.5f;
            s.halfExtents = ToBt(he);
            auto box = std::make_unique<btBoxShape>(s.halfExtents);
            float minHalf = std::min({he.x, he.y, he.z});
            // The margin has to fit inside the box. A half extent of 0.02 gets a margin of 0.01
            // rather than 0.04; btBoxShape keeps its outer size when the margin changes.
            box->setMargin(std::min(0.04f, minHalf * 0.5f));
            s.innerRadius = minHalf;
            s.shape = std::move(box);
            break;
        }
        case Collider::Kind::Sphere: {
            // A ball cannot be stretched, so the largest scale counts: a radius of 0.5 at scale
            // (1, 3, 2) becomes 1.5.
            s.radius = std::max(
                std::fabs(static_cast<SphereCollider&>(c).radius()) * std::max({sc.x, sc.y, sc.z}),
                kMin);
            s.innerRadius = s.radius;
            s.shape = std::make_unique<btSphereShape>(s.radius);
            break;
        }
        case Collider::Kind::Capsule: {
            auto& cap = static_cast<CapsuleCollider&>(c);
            int axis = std::clamp(cap.direction(), 0, 2);
            // The two axes across the capsule; for axis 1 these are 2 and 0. The larger of their
            // scales sets the radius, since the cross-section stays round.
            float across = std::max(sc[(axis + 1) % 3], sc[(axis + 2) % 3]);
            float r = std::max(std::fabs(cap.radius()) * across, kMin);
            float h = std::fabs(cap.height()) * sc[axis];
            // Bullet wants the length between the caps' centres, while the component's height
            // includes the caps. Height 2 and radius 0.5 leave 1, so halfHeight is 0.5. A height
            // below the diameter leaves 0, and the capsule becomes a ball.
            float straight = std::max(0.0f, h - 2 * r);
            s.axis = axis;
            s.radius = r;
            s.halfHeight = straight * 0.5f;
            s.innerRadius = r;
            if (axis == 0) {
                s.shape = std::make_unique<btCapsuleShapeX>(r, straight);
            } else if (axis == 2) {
                s.shape = std::make_unique<btCapsuleShapeZ>(r, straight);
            } else {
                s.shape = std::make_unique<btCapsuleShape>(r, straight);
            }
            break;
        }
    }
}

// Undoes Attach and can be called on a state that was not attached, where both branches are
// skipped. The object leaves its world before it is freed, because the world keeps a plain pointer
// to it.
void PhysicsWorld::Impl::Detach(ColliderState& s) {
    if (s.object) {
        if (s.inWorld) WorldOf(s).removeCollisionObject(s.object.get());
        s.inWorld = false;
        s.object.reset();
    }
    if (s.body) {
        BodyState& b = *s.body;
        // Only solids are part of the body's shape, so only the loss of one forces the body to be
        // rebuilt. A trigger has an object of its own and just leaves the list.
        bool wasSolid = std::find(b.solids.begin(), b.solids.end(), &s) != b.solids.end();
        std::erase(b.solids, &s);
        std::erase(b.triggers, &s);
        if (wasSolid) {
            // The body's Bullet shape still points at it until the body is rebuilt.
            if (s.shape) retiredShapes.push_back(std::move(s.shape));
            MarkDirty(b);
        }
        s.body = nullptr;
        s.childIndex = -1;
    }
}

// Builds the shape and decides where it lives. A solid under a body joins that body's list and
// gets no object; a solid without one becomes a static object in the simulation; a trigger gets
// its own object in the trigger world, whether or not it has a body.
void PhysicsWorld::Impl::Attach(ColliderState& s) {
    Collider& c = *s.collider;
    BuildShape(s);
    s.layer = c.gameObject().layer();
    s.version = c.transform().version();
    BodyState* b = FindBody(c);
    s.body = b;
    btTransform pose = ColliderPose(c);
    // The collider's pose seen from the body's object, so that object pose times local gives back
    // the collider's pose. A body at (0, 5, 0) and a collider at (0, 6, 0), both unrotated, give
    // (0, 1, 0).
    if (b) s.local = ObjectPose(b->rb->transform()).inverse() * pose;
    if (!s.builtTrigger && b) {
        b->solids.push_back(&s);
        MarkDirty(*b);
        return;
    }
    if (s.builtTrigger && b) b->triggers.push_back(&s);
    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(s.shape.get());
    object->setUserPointer(static_cast<Entry*>(&s));
    object->setWorldTransform(pose);
    object->setInterpolationWorldTransform(pose);
    object->setFriction(c.friction());
    object->setRestitution(c.bounciness());
    int flags = s.builtTrigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0;
    // The conditional binds weaker than the && before it: a trigger on a body is kinematic because
    // it travels with that body, and anything else built here is static.
    flags |= s.builtTrigger && b ? btCollisionObject::CF_KINEMATIC_OBJECT
                                 : btCollisionObject::CF_STATIC_OBJECT;
    object->setCollisionFlags(flags);
    // Not refreshed by updateAabbs: these are moved (and their bounds updated) by hand.
    object->setActivationState(ISLAND_SLEEPING);
    s.object = std::move(object);
    WorldOf(s).addCollisionObject(s.object.get(), kGroup, kMask);
    s.inWorld = true;
    // A new object has no earlier pose to be swept from, so the next trigger pass tests it only
    // where it stands.
    s.hasLastPose = false;
    s.teleported = true;
}

// A body without solids was not added to Bullet's world, so there only the flag changes. The call
// has to come before noSolid is worked out anew, as in RebuildBody, or the wrong branch is taken.
void PhysicsWorld::Impl::RemoveFromWorld(BodyState& s) {
    if (s.inWorld && s.body && !s.noSolid) dynamics->removeRigidBody(s.body.get());
    s.inWorld = false;
}

// With a single solid the collider's object decides, which may be a child on another layer than
// the body. With none or several there is one Bullet object for all of them, and the body's own
// object gives the layer.
int PhysicsWorld::Impl::LayerOf(const BodyState& b) const {
    if (b.solids.size() == 1) return b.solids[0]->collider->gameObject().layer();
    return b.rb->gameObject().layer();
}

// Makes a fresh Bullet body from the attached solids instead of changing the old one. Velocity
// carries over from the old body, or from the pending values when there was none, so a rebuild in
// mid-flight does not stop the object.
void PhysicsWorld::Impl::RebuildBody(BodyState& b) {
    Rigidbody& rb = *b.rb;
    btVector3 linear = ToBt(Access::PendingVelocity(rb));
    btVector3 angular = ToBt(Access::PendingAngularVelocity(rb));
    if (b.body) {
        linear = b.body->getLinearVelocity();
        angular = b.body->getAngularVelocity();
        RemoveFromWorld(b);
    }
    Access::PendingVelocity(rb) = Vector3(0);
    Access::PendingAngularVelocity(rb) = Vector3(0);

    // Sorted by id so that child indices, and the solid whose material is used, do not depend on
    // the order in which the colliders were attached.
    std::sort(b.solids.begin(), b.solids.end(), [](auto* x, auto* y) { return x->id < y->id; });
    b.compound.reset();
    btCollisionShape* shape = nullptr;
    std::unique_ptr<btSphereShape> placeholder;
    std::unique_ptr<btCompoundShape> compound;
    b.local.setIdentity();
    b.noSolid = b.solids.empty();
    if (b.solids.empty()) {
        // Bullet needs a shape for the body and its inertia. Nothing collides with this one, as a
        // body without solids stays out of the world.
        placeholder = std::make_unique<btSphereShape>(0.5f);
        shape = placeholder.get();
    } else if (b.solids.size() == 1) {
        shape = b.solids[0]->shape.get();
        // A single solid is used directly, without a compound, so Bullet's pose for the body is
        // the collider's pose. local converts between the two: Bullet pose = object pose * local.
        // For a compound local stays the identity, and the children carry their own offsets.
        b.local = b.solids[0]->local;
        b.solids[0]->childIndex = 0;
    } else {
        compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.solids.size()));
        for (size_t i = 0; i < b.solids.size(); ++i) {
            compound->addChildShape(b.solids[i]->local, b.solids[i]->shape.get());
            // The index equals the child's place in the compound and in solids; ColliderOf relies
            // on that to turn a contact back into a collider.
            b.solids[i]->childIndex = static_cast<int>(i);
        }
        shape = compound.get();
    }

    bool kinematic = rb.isKinematic();
    // Bullet takes a mass of 0 to mean a body that forces and contacts cannot move.
    float mass = kinematic ? 0.0f : rb.mass();
    btVector3 inertia(0, 0, 0);
    if (!kinematic) shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    if (!b.solids.empty()) {
        // A Bullet body has one surface material, so with several solids the one registered first
        // gives it for all.
        info.m_friction = b.solids[0]->collider->friction();
        info.m_restitution = b.solids[0]->collider->bounciness();
    }
    auto body = std::make_unique<btRigidBody>(info);
    int flags = body->getCollisionFlags();
    if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    if (b.noSolid) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    body->setCollisionFlags(flags);
    body->setUserPointer(static_cast<Entry*>(&b));
    // Keeps the body from falling asleep, so velocities and settings changed from outside act
    // without a call to wake it.
    body->setActivationState(DISABLE_DEACTIVATION);
    btTransform pose = ObjectPose(rb.transform()) * b.local;
    body->setWorldTransform(pose);
    body->setInterpolationWorldTransform(pose);
    // A kinematic body gets no velocity here: Bullet derives it from how far the body is moved
    // during a step.
    if (!kinematic) {
        body->setLinearVelocity(linear);
        body->setAngularVelocity(angular);
    }

    // The old body goes only after the new one has taken over its shapes.
    b.body = std::move(body);
    b.placeholder = std::move(placeholder);
    b.compound = std::move(compound);
    b.builtKinematic = kinematic;
    ApplyBodySettings(b);
    b.layer = LayerOf(b);
    // A body without solid colliders touches nothing in the simulation: it stays out of the
    // Bullet world (and its broadphase) and is integrated by IntegrateDetached.
    if (!b.noSolid) dynamics->addRigidBody(b.body.get(), kGroup, kMask);
    b.inWorld = true;
    // The pose was just read from the transform; noting its version keeps SyncTransforms from
    // copying it again.
    b.version = rb.transform().version();
    b.dirty = false;
    b.movePosition.reset();
    b.moveRotation.reset();
}

// Colliders go before bodies in a round, because Detach and Attach mark bodies dirty, and these
// are then rebuilt in the same round with all their solids in place. The number of rounds is
// bounded, so states that keep marking each other could not hold up the frame.
void PhysicsWorld::Impl::SyncStructure() {
    if (filterDirty) RefreshFilters();
    for (int round = 0; round < 4 && (!dirtyColliders.empty() || !dirtyBodies.empty()); ++round) {
        // The list is moved out before the walk, since marks made on the way append to the member
        // and would disturb the loop.
        auto cs = std::move(dirtyColliders);
        dirtyColliders.clear();
        for (ColliderState* c : cs) {
            c->queued = false;
            if (!c->dirty) continue;
            c->dirty = false;
            Detach(*c);
            Attach(*c);
        }
        auto bs = std::move(dirtyBodies);
        dirtyBodies.clear();
        for (BodyState* b : bs) {
            b->queued = false;
            if (b->dirty) RebuildBody(*b);
        }
    }
    // The bodies that used these shapes have new ones by now, so the old shapes can be freed.
    retiredShapes.clear();
}

void PhysicsWorld::Impl::RefreshFilters() {
    filterDirty = false;
    // Recreating a proxy drops its pairs; the broadphase pairs it again under the new table.
    for (auto& c : colliders) {
        // Triggers are left out: their layers are checked in each test by TriggerPairAllowed, and
        // no pair is stored for them.
        if (c->object && c->inWorld && !c->builtTrigger)
            dynamics->refreshBroadphaseProxy(c->object.get());
    }
    for (auto& b : bodies) {
        if (b->inWorld && !b->noSolid) dynamics->refreshBroadphaseProxy(b->body.get());
    }
}

// ---- filters -----------------------------------------------------------------------------------

bool PhysicsWorld::Impl::LayersInteract(int a, int b) const {
    // A layer outside the table has no row to look up and interacts with everything.
    if (a < 0 || a >= LayerCount || b < 0 || b >= LayerCount) return true;
    // Row a, bit b. IgnoreLayerCollision writes both directions, so looking up one is enough.
    return (owner.layerMasks_[static_cast<size_t>(a)] >> b) & 1u;
}

// Decides which objects Bullet may pair: two different ones, both with solid shapes, at least one
// of them dynamic, on layers that interact. Anything without an Entry is refused.
bool PhysicsWorld::Impl::SolidPairAllowed(const Entry* e0, const Entry* e1) const {
    if (!e0 || !e1 || e0 == e1) return false;
    // Reads the built flags and stored layers rather than the components, so the answer fits the
    // object that is in the world now, even while an edit waits for the next sync.
    auto describe = [](const Entry* e, bool& dynamic, int& layer) {
        if (e->type == Entry::Type::Collider) {
            auto* c = static_cast<const ColliderState*>(e);
            dynamic = false;
            layer = c->layer;
            return !c->builtTrigger;
        }
        auto* b = static_cast<const BodyState*>(e);
        dynamic = !b->builtKinematic;
        layer = b->layer;
        return !b->noSolid;
    };
    bool d0 = false, d1 = false;
    int l0 = 0, l1 = 0;
    if (!describe(e0, d0, l0) || !describe(e1, d1, l1)) return false;
    // Static and kinematic colliders never push each other, so such pairs are not tracked.
    if (!d0 && !d1) return false;
    return LayersInteract(l0, l1);
}

bool PhysicsWorld::Impl::TriggerPairAllowed(const ColliderState* t, const ColliderState* o) const {
    if (!o || o == t) return false;
    // A body's trigger does not report the body's own colliders. Two colliders that both have no
    // body pass this line and are refused by the next test.
    if (t->body && t->body == o->body) return false;
    // At least one side must be able to move for an overlap to begin or end.
    if (!t->body && !o->body) return false;
    return LayersInteract(t->layer, o->layer);
}

bool PhysicsWorld::Impl::HitTriggers(QueryTriggerInteraction q) const {
    switch (q) {
        case QueryTriggerInteraction::Ignore:
            return false;
        case QueryTriggerInteraction::Collide:
            return true;
        case QueryTriggerInteraction::UseGlobal:
            break;
    }
    return owner.queriesHitTriggers_;
}

// Uses the trigger flag and layer stored at the last sync, which QueryPrepare has brought up to
// date before a query reaches this point.
bool PhysicsWorld::Impl::QueryAccepts(const ColliderState* c, int mask, bool hitTriggers) const {
    if (!c || (c->builtTrigger && !hitTriggers)) return false;
    return LayerMask::Contains(mask, c->layer);
}

// Turns what Bullet hit into a collider. With one solid the index says nothing, as there is no
// compound. With several it is the place in solids; an index out of range falls back to the first
// solid, so the contact is kept.
ColliderState* PhysicsWorld::Impl::ColliderOf(const btCollisionObject* object,
                                              int childIndex) const {
    Entry* e = EntryOf(object);
    if (!e) return nullptr;
    if (e->type == Entry::Type::Collider) return static_cast<ColliderState*>(e);
    auto* b = static_cast<BodyState*>(e);
    if (b->noSolid || b->solids.empty()) return nullptr;
    if (b->solids.size() == 1) return b->solids[0];
    if (childIndex >= 0 && static_cast<size_t>(childIndex) < b->solids.size())
        return b->solids[static_cast<size_t>(childIndex)];
    return b->solids[0];
}

btTransform PhysicsWorld::Impl::WorldPoseOf(const ColliderState& c) const {
    if (c.object) return c.object->getWorldTransform();
    if (c.body && c.body->body) {
        const btTransform& bt = c.body->body->getWorldTransform();
        // In a compound the child's offset has to be applied. A single solid's offset is already
        // part of the body's Bullet pose, and multiplying once more would count it twice.
        return c.body->compound ? bt * c.local : bt;
    }
    return ColliderPose(*c.collider);
}

// ---- stepping ----------------------------------------------------------------------------------

void PhysicsWorld::Impl::NoteNesting(ColliderState& s) {
    if (s.nested || !s.collider->transform().parent()) return;
    s.nested = true;
    nestedColliders.push_back(&s);
}

void PhysicsWorld::Impl::NoteNesting(BodyState& b) {
    if (b.nested || !b.rb->transform().parent()) return;
    b.nested = true;
    nestedBodies.push_back(&b);
}

// Gathers the bodies and colliders whose poses may differ from Bullet's, from changed transforms,
// nested states and requested moves. A state can come in by several ways, so the lists are cleaned
// of duplicates at the end.
void PhysicsWorld::Impl::CollectChanged() {
    changedBodies.clear();
    changedColliders.clear();
    owner.world_.TakeChangedTransforms(changedTransforms);
    // What sits on a changed transform itself...
    for (Transform* t : changedTransforms) {
        if (!t) continue;
        auto it = onTransform.find(t);
        if (it == onTransform.end()) continue;
        for (ColliderState* s : it->second.colliders) {
            // The object may have been given a parent since it was registered, and a changed
            // transform is the moment to notice.
            NoteNesting(*s);
            changedColliders.push_back(s);
            // A body on one collider takes its layer from that collider's object.
            if (s->body) changedBodies.push_back(s->body);
        }
        for (BodyState* b : it->second.bodies) {
            NoteNesting(*b);
            changedBodies.push_back(b);
        }
    }
    // ...and, below other objects, whatever moved with an ancestor.
    for (ColliderState* s : nestedColliders) {
        if (s->collider->transform().version() != s->version) changedColliders.push_back(s);
    }
    for (BodyState* b : nestedBodies) {
        if (b->rb->transform().version() != b->version) changedBodies.push_back(b);
    }
    for (BodyState* b : movingBodies) {
        // Cleared so that a move requested after this sync can queue the body again.
        b->moveQueued = false;
        changedBodies.push_back(b);
    }
    movingBodies.clear();
    // In registration order, as a pass over every body and collider would meet them.
    auto byId = [](auto* x, auto* y) { return x->id < y->id; };
    // std::unique drops only neighbours, so the sort has to come first. Each state has its own id,
    // which puts equal pointers side by side.
    std::sort(changedBodies.begin(), changedBodies.end(), byId);
    changedBodies.erase(std::unique(changedBodies.begin(), changedBodies.end()),
                        changedBodies.end());
    std::sort(changedColliders.begin(), changedColliders.end(), byId);
    changedColliders.erase(std::unique(changedColliders.begin(), changedColliders.end()),
                           changedColliders.end());
}

// A requested move leaves the transform as it is, so it would not show among the changed ones.
// This list brings the body to the next sync instead.
void PhysicsWorld::Impl::NoteMove(BodyState& b) {
    if (b.moveQueued) return;
    b.moveQueued = true;
    movingBodies.push_back(&b);
}

// Brings Bullet up to date with the objects: first the structure, then the bodies' poses, then the
// colliders, whose place is judged against their body. A collider that turns out to need a rebuild
// gets it before the function returns, so callers find both sides in step.
void PhysicsWorld::Impl::SyncTransforms() {
    SyncStructure();
    // Only what moved (or changed layer) since the last sync can differ from the simulation.
    CollectChanged();
    for (BodyState* bp : changedBodies) {
        BodyState& b = *bp;
        if (!b.inWorld) continue;
        Transform& t = b.rb->transform();
        unsigned v = t.version();
        int layer = LayerOf(b);
        if (layer != b.layer) {
            b.layer = layer;
            if (!b.noSolid) dynamics->refreshBroadphaseProxy(b.body.get());
        }
        btRigidBody& body = *b.body;
        bool moved = false;
        // Only edits from outside get through here: WriteBack notes the version after its own
        // writes, so the simulation's results are not read back as changes.
        if (v != b.version) {
            btTransform pose = ObjectPose(t) * b.local;
            body.setWorldTransform(pose);
            body.setInterpolationWorldTransform(pose);
            b.version = v;
            moved = true;
        }
        if (b.movePosition || b.moveRotation) {
            // Taking local off gives the object's pose, in which the request is expressed. Only
            // the requested part is replaced: a position alone keeps the present rotation, and a
            // rotation alone the position.
            btTransform current = body.getWorldTransform() * b.local.inverse();
            btTransform target(b.moveRotation.value_or(current.getRotation()),
                               b.movePosition.value_or(current.getOrigin()));
            body.setWorldTransform(target * b.local);
            if (!b.builtKinematic) {
                // A dynamic body jumps there; a kinematic one travels during the step, its
                // velocity worked out from the interpolation pose Bullet still holds.
                body.setInterpolationWorldTransform(body.getWorldTransform());
                // The transform follows at once, and its new version is noted so that the next
                // sync does not take this write for an edit.
                t.SetPositionAndRotation(FromBt(target.getOrigin()), FromBt(target.getRotation()));
                b.version = t.version();
                b.movePosition.reset();
                b.moveRotation.reset();
            }
            moved = true;
        }
        // Bounds are renewed here because a query may come before the next step and would
        // otherwise search at the old place.
        if (moved && !b.noSolid) dynamics->updateSingleAabb(&body);
    }
    bool restructure = false;
    for (ColliderState* cp : changedColliders) {
        ColliderState& c = *cp;
        if (c.dirty) continue;
        int layer = c.collider->gameObject().layer();
        if (layer != c.layer) {
            c.layer = layer;
            // The pairs of a static solid were filtered under its old layer, so its proxy is made
            // anew. A solid on a body has no object; its layer reaches the body through
            // changedBodies.
            if (c.object && c.inWorld && !c.builtTrigger)
                dynamics->refreshBroadphaseProxy(c.object.get());
        }
        Transform& t = c.collider->transform();
        unsigned v = t.version();
        if (v == c.version) continue;
        c.version = v;
        // Moved by hand: it may also have been re-parented onto or off a body, or moved
        // against it. A collider on its body's own object (a character's) can do neither: the
        // nearest body is its own object's, and the two poses are the one transform's.
        const bool onItsBody = c.body && &c.body->rb->gameObject() == &c.collider->gameObject();
        // Scale is baked into the shape and the body link is made in Attach, so a change of either
        // needs a full rebuild. A plain move does not.
        if (!SameScale(t.lossyScale(), c.builtScale) ||
            (!onItsBody && FindBody(*c.collider) != c.body)) {
            MarkDirty(c);
            restructure = true;
            continue;
        }
        if (c.object) {
            btTransform pose = ColliderPose(*c.collider);
            c.object->setWorldTransform(pose);
            c.object->setInterpolationWorldTransform(pose);
            WorldOf(c).updateSingleAabb(c.object.get());
            // Tells the next trigger pass that the object was put here: it must not be swept
            // across the gap as if it had travelled.
            c.teleported = true;
        } else if (c.body && !onItsBody) {
            btTransform local =
                ObjectPose(c.body->rb->transform()).inverse() * ColliderPose(*c.collider);
            // When the collider merely moved along with its body, local comes out the same and
            // nothing is rebuilt. The comparison needs a tolerance, because the pose is worked out
            // again from world transforms and picks up rounding.
            if (!NearlySame(local, c.local)) {
                MarkDirty(c);
                restructure = true;
            }
        }
    }
    if (restructure) SyncStructure();
    // Taken last, so the transforms written during this sync do not count as new changes in
    // QueryPrepare.
    syncedTransforms = owner.world_.transformChangeCount();
}

// Copies simulated poses to the transforms. A dynamic body leads its transform; a kinematic one
// follows it, except after a requested move, when Bullet's pose is the newer one.
void PhysicsWorld::Impl::WriteBack() {
    for (auto& bp : bodies) {
        BodyState& b = *bp;
        if (!b.inWorld) continue;
        Transform& t = b.rb->transform();
        if (!b.builtKinematic) {
            btTransform pose = b.body->getWorldTransform() * b.local.inverse();
            t.SetPositionAndRotation(FromBt(pose.getOrigin()),
                                     glm::normalize(FromBt(pose.getRotation())));
        } else if (b.movePosition || b.moveRotation) {
            btTransform pose = b.body->getWorldTransform() * b.local.inverse();
            t.SetPositionAndRotation(FromBt(pose.getOrigin()),
                                     glm::normalize(FromBt(pose.getRotation())));
            // Kept until now, since their presence is what shows that a kinematic body was moved
            // on request in this step.
            b.movePosition.reset();
            b.moveRotation.reset();
        } else {
            continue;
        }
        b.version = t.version();
        // Moving the body's object may also raise the version of colliders below it. Noting that
        // here keeps the next sync from checking them as moved by hand. The body's triggers are
        // left out on purpose: CollectTriggers needs the difference to know that it has to move
        // their objects.
        for (ColliderState* c : b.solids)
            c->version = c->collider->transform().version();
    }
}

// Turns Bullet's manifolds into pairs with a run of points in one shared list. Each pair keeps the
// start and count of its run, seen from side a.
void PhysicsWorld::Impl::CollectCollisions(ContactBatch& out) {
    int manifolds = dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        int points = m->getNumContacts();
        if (points == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        for (int j = 0; j < points; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            // A point more than 0.01 apart still counts if the solver pushed on it: a fast body
            // stopped just short of a wall did hit it.
            if (pt.getDistance() > kContactOffset && pt.getAppliedImpulse() <= 0) continue;
            ColliderState* c0 = ColliderOf(o0, pt.m_index0);
            ColliderState* c1 = ColliderOf(o1, pt.m_index1);
            if (!c0 || !c1 || c0 == c1 || c0->builtTrigger || c1->builtTrigger) continue;
            // The lower id becomes side a, so two colliders have one key whichever way round
            // Bullet lists them.
            bool swap = c0->id > c1->id;
            ColliderState* a = swap ? c1 : c0;
            ColliderState* b = swap ? c0 : c1;
            PairKey key{true, a->id, b->id};
            // Only the last pair is compared, because its points must lie together. A pair that
            // comes up again later gets a second entry, and Step merges the two.
            if (out.pairs.empty() || !(out.pairs.back().key == key)) {
                out.pairs.push_back(PairContact{key, a, b, static_cast<uint32_t>(out.points.size()),
                                                0, Vector3(0)});
            }
            PairContact& pc = out.pairs.back();
            // Bullet's normal points from body 1 toward body 0.
            btVector3 towardA = swap ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB;
            ContactPoint cp;
            cp.point = FromBt(pt.getPositionWorldOnB());
            cp.normal = FromBt(towardA);
            cp.separation = pt.getDistance();
            cp.thisCollider = a->collider;
            cp.otherCollider = b->collider;
            out.points.push_back(cp);
            ++pc.count;
            // Summed along the direction toward a, so this is the push that a received. DeliverOne
            // turns it round for b.
            pc.impulse += FromBt(towardA * pt.getAppliedImpulse());
        }
    }
}

// A cheap check before the narrow phase. Another body passes as a whole, and the callbacks then
// apply TriggerPairAllowed to the single solid that was met.
bool PhysicsWorld::Impl::MayTouch(const ColliderState& trigger,
                                  const btCollisionObject* other) const {
    if (other == trigger.object.get()) return false;
    Entry* e = EntryOf(other);
    if (!e) return false;
    if (e->type == Entry::Type::Body) {
        auto* b = static_cast<BodyState*>(e);
        return !b->noSolid && b != trigger.body;
    }
    return TriggerPairAllowed(&trigger, static_cast<ColliderState*>(e));
}

// Tests the triggers at the poses their transforms have after WriteBack, and has to run after it.
// First all trigger objects are moved, so two moving triggers meet at their new places; then each
// is tested against the candidates from both broadphases.
void PhysicsWorld::Impl::CollectTriggers(ContactBatch& out) {
    std::vector<ColliderState*>& active = activeTriggers;
    active.clear();
    for (auto& cp : colliders) {
        ColliderState& c = *cp;
        if (!c.builtTrigger || !c.inWorld || c.dirty) continue;
        active.push_back(&c);
        // Bodies have just moved: bring every trigger that moved with them to its object before
        // any test. The pose of a trigger whose transform kept its version is the one it has.
        const unsigned version = c.collider->transform().version();
        if (version == c.version) continue;
        btTransform pose = ColliderPose(*c.collider);
        c.object->setWorldTransform(pose);
        c.object->setInterpolationWorldTransform(pose);
        triggers->updateSingleAabb(c.object.get());
        c.version = version;
    }
    int sweeps = 0;
    std::vector<ColliderState*>& touched = touchedScratch;
    AabbCollector candidates(candidateObjects);
    const btVector3 pad(0.01f, 0.01f, 0.01f);
    for (ColliderState* ts : active) {
        ColliderState& t = *ts;
        const btTransform& pose = t.object->getWorldTransform();
        // Moving less than its inner radius per step, a trigger cannot skip over anything; a
        // faster one is swept along its motion (teleports are not).
        bool sweep = t.body && t.hasLastPose && !t.teleported &&
                     (pose.getOrigin() - t.lastPose.getOrigin()).length() > t.innerRadius;
        btVector3 endMin, endMax;
        t.shape->getAabb(pose, endMin, endMax);
        endMin -= pad;
        endMax += pad;
        btVector3 lo = endMin, hi = endMax;
        // lo and hi grow to hold the start pose too. A box of half extent 0.5 that went from x = 0
        // to x = 10 ends in 9.49 to 10.51 with the padding, and the search covers -0.51 to 10.51.
        if (sweep) {
            btVector3 startMin, startMax;
            t.shape->getAabb(t.lastPose, startMin, startMax);
            lo.setMin(startMin - pad);
            hi.setMax(startMax + pad);
            ++sweeps;
        }
        // One pass over both broadphases finds the candidates of the overlap and the sweep.
        candidates.objects.clear();
        broadphase->aabbTest(lo, hi, candidates);
        triggerBroadphase->aabbTest(lo, hi, candidates);
        touched.clear();
        TriggerContactCallback contact(*this, t, touched);
        TriggerSweepCallback swept(*this, t, touched);
        for (btCollisionObject* o : candidates.objects) {
            if (!MayTouch(t, o)) continue;
            const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
            // What meets only the swept box lies away from the end pose and cannot overlap there,
            // so it is spared the contact test. The test takes two objects directly, which is why
            // the simulation's world can run it for an object of the trigger world.
            if (TestAabbAgainstAabb2(endMin, endMax, proxy->m_aabbMin, proxy->m_aabbMax))
                dynamics->contactPairTest(t.object.get(), o, contact);
            // The tree's boxes are enlarged: what lies beside the way (by its own box) is not
            // swept against.
            if (sweep && TestAabbAgainstAabb2(lo, hi, proxy->m_aabbMin, proxy->m_aabbMax)) {
                btCollisionWorld::objectQuerySingle(t.shape.get(), t.lastPose, pose, o,
                                                    o->getCollisionShape(), o->getWorldTransform(),
                                                    swept, 0);
            }
        }
        // The start of the next step's sweep. Clearing teleported means a jump leaves out one
        // sweep only.
        t.lastPose = pose;
        t.hasLastPose = true;
        t.teleported = false;
        // A collider is listed once for each contact point and again if the sweep met it. Sorting
        // by address is enough to bring equal entries together; Step puts the pairs in order of
        // id.
        std::sort(touched.begin(), touched.end());
        touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
        for (ColliderState* o : touched) {
            ColliderState* a = t.id < o->id ? &t : o;
            ColliderState* b = t.id < o->id ? o : &t;
            // The false in the key marks a trigger pair. It has no points and no impulse, so both
            // stay 0.
            out.pairs.push_back(PairContact{PairKey{false, a->id, b->id}, a, b, 0, 0, Vector3(0)});
        }
    }
    lastStats.sweeps = sweeps;
}

void PhysicsWorld::Impl::IntegrateDetached(float dt) {
    // What Bullet does for a body on its own: forces and gravity, damping, then the move.
    for (auto& bp : bodies) {
        BodyState& b = *bp;
        if (!b.inWorld || !b.noSolid) continue;
        btRigidBody& body = *b.body;
        if (b.builtKinematic) {
            // Lets Bullet work out the velocity from the distance moved since the last step, which
            // a stepped world would do for the bodies it holds.
            body.saveKinematicState(dt);
            continue;
        }
        btVector3 linear =
            body.getLinearVelocity() + body.getTotalForce() * (body.getInvMass() * dt);
        // Added by hand, because gravity is applied by the world and this body is not in it. From
        // rest with gravity -10 and dt 0.02, undamped, the speed becomes -0.2 and the move -0.004:
        // velocity first, then position.
        if (b.rb->useGravity()) linear += gravity * dt;
        btVector3 angular = body.getAngularVelocity() +
                            body.getInvInertiaTensorWorld() * body.getTotalTorque() * dt;
        body.setLinearVelocity(linear * body.getLinearFactor());
        body.setAngularVelocity(angular * body.getAngularFactor());
        body.applyDamping(dt);
        btTransform next;
        body.predictIntegratedTransform(dt, next);
        body.proceedToTransform(next);
        // Forces act for one step; left in place they would push again in the next.
        body.clearForces();
    }
}

// One fixed step from start to end. The hooks run last, when transforms, pairs and counters all
// describe the finished step, so they can query, move or remove things.
void PhysicsWorld::Impl::Step(float dt) {
    // Written as a negation so that a NaN is turned away along with zero and negative values.
    if (!(dt > 0)) return;
    SyncTransforms();
    // With 0 substeps Bullet takes one step of exactly dt and carries no left-over time into the
    // next call.
    dynamics->stepSimulation(dt, 0, dt);
    IntegrateDetached(dt);
    // The last step's contacts are reused unless a delivery still holds them.
    if (!stepContacts || stepContacts.use_count() > 1)
        stepContacts = std::make_shared<ContactBatch>();
    ContactBatch& current = *stepContacts;
    current.clear();
    // Contacts are read before the predictive ones are released, since those may hold the impulse
    // that stopped a fast body.
    CollectCollisions(current);
    dynamics->ReleasePredictive();
    WriteBack();
    // Bullet took the bounds before it moved the bodies. They are renewed so that the trigger pass
    // finds the bodies where they are now.
    dynamics->updateAabbs();
    CollectTriggers(current);
    // Several manifolds, or both triggers of a pair, may report the same pair: merge them. The
    // reports of one collision pair keep their order (their points lie in it); the trigger
    // reports of one pair are alike.
    std::vector<PairContact>& found = current.pairs;
    std::vector<ContactPoint>& points = current.points;
    // Sorting by key brings reports of one pair together for the merge below, and gives Deliver
    // the order its comparison needs.
    std::sort(found.begin(), found.end(), [](const PairContact& x, const PairContact& y) {
        if (!(x.key == y.key)) return x.key < y.key;
        return x.first < y.first;
    });
    size_t kept = 0;
    for (size_t i = 0; i < found.size(); ++i) {
        if (kept > 0 && found[kept - 1].key == found[i].key) {
            PairContact& into = found[kept - 1];
            const PairContact& more = found[i];
            if (more.count > 0) {
                // The merged points follow each other at the end of the list.
                const auto start = static_cast<uint32_t>(points.size());
                points.reserve(points.size() + into.count + more.count);
                for (uint32_t k = 0; k < into.count; ++k)
                    points.push_back(points[into.first + k]);
                for (uint32_t k = 0; k < more.count; ++k)
                    points.push_back(points[more.first + k]);
                // Both runs were copied, as they need not be neighbours. With 10 points in the
                // list, runs of 2 at 0 and 1 at 7 become a run of 3 at 10; the old entries stay,
                // but no pair points at them.
                into.first = start;
                into.count += more.count;
            }
            into.impulse += more.impulse;
        } else {
            if (kept != i) found[kept] = found[i];
            ++kept;
        }
    }
    found.resize(kept);
    // WriteBack changed transforms to match the simulation, so these changes need no sync. The
    // count is taken before the hooks run, and what they move is noticed by the next query.
    syncedTransforms = owner.world_.transformChangeCount();
    Deliver(stepContacts);
}

// ---- contacts ----------------------------------------------------------------------------------

bool PhysicsWorld::Impl::HasPair(const PairKey& key) const {
    auto it = std::lower_bound(pairs.begin(), pairs.end(), key,
                               [](const PairRecord& p, const PairKey& k) { return p.key < k; });
    return it != pairs.end() && it->key == key;
}

// Walks the last step's pairs and this step's side by side, both sorted by key. A key found only
// in the old list is an exit, only in the new one an enter, in both a stay. Old {1, 3} and new {3,
// 4} give exit 1, stay 3, enter 4.
void PhysicsWorld::Impl::Deliver(std::shared_ptr<ContactBatch> current) {
    using Event = PairEvent;
    // Per kind (triggers, then collisions): exits, then enters, then stays.
    auto& groups = eventGroups;
    for (auto& kind : groups) {
        for (auto& list : kind)
            list.clear();
    }
    // The deliveries share the step's contacts.
    const std::vector<PairContact>& found = current->pairs;
    std::vector<PairRecord>& next = nextPairs;
    next.clear();
    next.reserve(found.size());
    size_t o = 0, n = 0;
    while (o < pairs.size() || n < found.size()) {
        bool takeOld = n == found.size() || (o < pairs.size() && pairs[o].key < found[n].key);
        if (takeOld) {
            const PairRecord& p = pairs[o++];
            HookType exit = p.key.collision ? HookType::CollisionExit : HookType::TriggerExit;
            groups[p.key.collision][0].push_back(Event{exit, p.key, p.a, p.b, false, 0});
            continue;
        }
        // The pair's place in the shared batch, from which DeliverOne fetches its points and
        // impulse. The batch must therefore stay unchanged while a delivery holds it.
        const uint32_t index = static_cast<uint32_t>(n);
        const PairContact& pc = found[n++];
        bool stays = o < pairs.size() && pairs[o].key == pc.key;
        if (stays) ++o;
        PairKey key = pc.key;
        ColliderState* a = pc.a;
        ColliderState* b = pc.b;
        next.push_back(PairRecord{key, a, b});
        HookType type = key.collision ? (stays ? HookType::CollisionStay : HookType::CollisionEnter)
                                      : (stays ? HookType::TriggerStay : HookType::TriggerEnter);
        groups[key.collision][stays ? 2 : 1].push_back(
            Event{type, key, a, b, key.collision, index});
    }
    // Swapped before any hook runs: HasPair and RemoveCollider, when reached from a hook, have to
    // work on this step's pairs.
    pairs.swap(next);
    int triggerPairs = 0;
    for (const PairRecord& p : pairs)
        triggerPairs += p.key.collision ? 0 : 1;
    lastStats.triggerPairs = triggerPairs;
    lastStats.collisionPairs = static_cast<int>(pairs.size()) - triggerPairs;

    for (auto& kind : groups) {
        for (auto& list : kind) {
            for (Event& e : list) {
                std::shared_ptr<const ContactBatch> contacts = e.withContacts ? current : nullptr;
                // Both sides are told, a first and b right after. Refs are stored because a hook
                // may destroy a collider before its turn comes. The present count of removals goes
                // along, so DeliverOne can tell whether any pairs were dropped since.
                deliveries.push_back(Delivery{e.type, e.key, Ref<Collider>(e.a->collider),
                                              Ref<Collider>(e.b->collider), contacts, e.pair, true,
                                              removals});
                deliveries.push_back(Delivery{e.type, e.key, Ref<Collider>(e.b->collider),
                                              Ref<Collider>(e.a->collider), std::move(contacts),
                                              e.pair, false, removals});
            }
        }
    }
    RunDeliveries();
}

// Runs the queue in order, one delivery at a time. A call from inside a hook returns at once, and
// the loop already running reaches the new entries because it reads the size anew each time.
void PhysicsWorld::Impl::RunDeliveries() {
    if (delivering) return;
    delivering = true;
    // Clears the flag on the way out even if a hook throws; otherwise later deliveries would wait
    // for good.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{delivering};
    // Deliveries queued by the hooks join the end of the list; it keeps its storage once empty.
    while (nextDelivery < deliveries.size()) {
        // Moved out of the list first: a hook may queue more, and the growing vector would leave a
        // reference into it dangling.
        Delivery d = std::move(deliveries[nextDelivery++]);
        DeliverOne(d);
    }
    deliveries.clear();
    nextDelivery = 0;
}

namespace {

// The body a registered collider moves with, as last built.
Rigidbody* BodyOf(Collider& c) {
    ColliderState* s = Access::State(c);
    // An exit can concern a collider that was just taken out and has no state any more. Its body
    // is then looked up through the transforms.
    if (!s) return c.attachedRigidbody();
    return s->body ? s->body->rb : nullptr;
}

}  // namespace

void PhysicsWorld::Impl::DeliverOne(const Delivery& d) {
    // Whether the call still has a meaning. The receiver must be registered with this physics. An
    // exit goes out even when the other side is no longer registered, since its removal may be
    // what caused it, but the other collider must still exist.
    auto live = [&] {
        Collider* self = d.self.get();
        if (!self || Access::State(*self) == nullptr || Access::Physics(*self) != &owner)
            return false;
        Collider* other = d.other.get();
        if (!other) return false;
        if (IsExit(d.type)) return true;
        if (Access::State(*other) == nullptr) return false;
        // If no pairs were dropped since this was queued, the pair must still be there and the
        // search is spared.
        return removals == d.removals || HasPair(d.key);
    };
    if (!live()) return;
    Collider& self = *d.self.get();
    Collider& other = *d.other.get();

    // Deliveries run one at a time: the record keeps its storage from one to the next.
    Collision& collision = collisionScratch;
    collision.contacts.clear();
    collision.impulse = Vector3(0);
    bool isCollision = d.type == HookType::CollisionEnter || d.type == HookType::CollisionStay ||
                       d.type == HookType::CollisionExit;
    if (isCollision) {
        collision.collider = &other;
        collision.rigidbody = BodyOf(other);
        collision.thisCollider = &self;
        if (d.contacts) {
            const PairContact& pc = d.contacts->pairs[d.pair];
            const auto first = d.contacts->points.begin() + pc.first;
            collision.contacts.assign(first, first + pc.count);
            collision.impulse = pc.impulse;
            // The record is stored from a's side. For b the normals, the impulse and the two
            // colliders of each point change round: if a body gets (0, 5, 0) from the ground, the
            // ground gets (0, -5, 0). Only the copy is changed, as both sides read the same batch.
            if (!d.selfIsA) {
                collision.impulse = -collision.impulse;
                for (ContactPoint& p : collision.contacts) {
                    p.normal = -p.normal;
                    std::swap(p.thisCollider, p.otherCollider);
                }
            }
        }
    }

    // The hooks are called on the collider's own object and then on its body's, if that is another
    // one. When both are the same object it is called once.
    GameObject* targets[2] = {&self.gameObject(), nullptr};
    if (Rigidbody* rb = BodyOf(self); rb && &rb->gameObject() != targets[0])
        targets[1] = &rb->gameObject();
    for (GameObject* target : targets) {
        if (!target) continue;
        Ref<GameObject> alive(target);
        // The size is read in each round because a hook may add or remove components, and alive
        // ends the loop if the object itself is destroyed.
        for (size_t i = 0; alive && i < target->components().size(); ++i) {
            Component* c = target->components()[i].get();
            if (!c->isActiveAndEnabled()) continue;
            switch (d.type) {
                case HookType::TriggerEnter:
                    c->OnTriggerEnter(other);
                    break;
                case HookType::TriggerStay:
                    c->OnTriggerStay(other);
                    break;
                case HookType::TriggerExit:
                    c->OnTriggerExit(other);
                    break;
                case HookType::CollisionEnter:
                    c->OnCollisionEnter(collision);
                    break;
                case HookType::CollisionStay:
                    c->OnCollisionStay(collision);
                    break;
                case HookType::CollisionExit:
                    c->OnCollisionExit(collision);
                    break;
            }
            // A hook that disabled either side ends this contact's calls.
            if (!live()) return;
        }
    }
}

// ---- queries -----------------------------------------------------------------------------------

void PhysicsWorld::Impl::QueryPrepare() {
    // Nothing moved since the last sync: only edits to colliders and bodies need building.
    if (owner.autoSyncTransforms_ && owner.world_.transformChangeCount() != syncedTransforms) {
        SyncTransforms();
    } else {
        // Also the way taken with automatic syncing off: edited colliders are still built, while
        // moved transforms wait for SyncTransforms or the next step.
        SyncStructure();
    }
}

// ---- PhysicsWorld ------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(World& world) : world_(world) {
    // All bits set, so every layer meets every other until a pair is ignored.
    layerMasks_.fill(0xFFFFFFFFu);
    impl_ = std::make_unique<Impl>(*this);
    // CollectChanged relies on the world's list of changed transforms; without tracking, only
    // nested states and requested moves would be noticed.
    world_.TrackTransformChanges(true);
}

PhysicsWorld::~PhysicsWorld() {
    world_.TrackTransformChanges(false);
}

Vector3 PhysicsWorld::gravity() const {
    return FromBt(impl_->gravity);
}

// Kept in Impl as well as given to Bullet, because ApplyBodySettings and IntegrateDetached read
// that copy.
void PhysicsWorld::SetGravity(Vector3 value) {
    impl_->gravity = ToBt(value);
    impl_->dynamics->setGravity(impl_->gravity);
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a >= LayerCount || b < 0 || b >= LayerCount) {
        Debug::LogError("IgnoreLayerCollision: layers must be 0-31, got " + std::to_string(a) +
                        " and " + std::to_string(b));
        return;
    }
    // Both directions are written to keep the table symmetric: for (3, 5), bit 5 of row 3 and bit
    // 3 of row 5. Comparing row a alone is therefore enough to see whether anything changed.
    uint32_t before = layerMasks_[static_cast<size_t>(a)];
    auto set = [&](int x, int y) {
        uint32_t bit = 1u << y;
        auto& m = layerMasks_[static_cast<size_t>(x)];
        m = ignore ? (m & ~bit) : (m | bit);
    };
    set(a, b);
    set(b, a);
    // Only noted here. The proxies are refreshed at the next SyncStructure, so a run of calls
    // costs one pass over the objects.
    if (layerMasks_[static_cast<size_t>(a)] != before) impl_->filterDirty = true;
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
    // A layer outside the table counts as not ignored, in line with LayersInteract.
    if (a < 0 || a >= LayerCount || b < 0 || b >= LayerCount) return false;
    return !impl_->LayersInteract(a, b);
}

int PhysicsWorld::GetLayerCollisionMask(int layer) const {
    if (layer < 0 || layer >= LayerCount) return 0;
    return static_cast<int>(layerMasks_[static_cast<size_t>(layer)]);
}

// The nearest mode lets each hit shorten the ray, so less is tested than in RaycastAll.
std::optional<RaycastHit> PhysicsWorld::Raycast(Vector3 origin, Vector3 direction,
                                                float maxDistance, int layerMask,
                                                QueryTriggerInteraction triggers) {
    auto hits = impl_->RayQuery(origin, direction, maxDistance, layerMask, triggers, true);
    if (hits.empty()) return std::nullopt;
    return hits.front();
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(Vector3 origin, Vector3 direction,
                                                 float maxDistance, int layerMask,
                                                 QueryTriggerInteraction triggers) {
    return impl_->RayQuery(origin, direction, maxDistance, layerMask, triggers, false);
}

// Casts through the solids and, if wanted, the triggers, and returns one hit per collider in order
// of distance. The direction need not be of unit length. A direction that is zero or not finite,
// or a distance that is not positive, gives an empty result; the negated comparisons catch NaN
// too.
std::vector<RaycastHit> PhysicsWorld::Impl::RayQuery(Vector3 origin, Vector3 direction,
                                                     float maxDistance, int layerMask,
                                                     QueryTriggerInteraction triggerMode,
                                                     bool nearest) {
    std::vector<RaycastHit> out;
    float length = glm::length(direction);
    if (!(length > 1e-8f) || !(maxDistance > 0) || !std::isfinite(length)) return out;
    QueryPrepare();
    Vector3 dir = direction / length;
    // An infinite distance becomes 1e4 here, so the ray's end point is finite.
    float distance = std::min(maxDistance, kMaxRayLength);
    btVector3 from = ToBt(origin);
    btVector3 to = ToBt(origin + dir * distance);
    RayCallback cb(*this, layerMask, HitTriggers(triggerMode), nearest);
    dynamics->rayTest(from, to, cb);
    // The same callback serves both worlds: in nearest mode the solid already found limits how far
    // the triggers are searched.
    if (cb.hitTriggers) triggers->rayTest(from, to, cb);
    // One hit per collider, nearest first.
    std::sort(cb.hits.begin(), cb.hits.end(), [](const RayHitRecord& x, const RayHitRecord& y) {
        if (x.fraction != y.fraction) return x.fraction < y.fraction;
        return x.collider->id < y.collider->id;
    });
    // Even in nearest mode the list may hold farther hits, found before a nearer one shortened the
    // ray; the sort above puts the right one in front. A collider that was hit more than once
    // keeps its nearest hit.
    std::vector<ColliderState*> seen;
    for (const RayHitRecord& h : cb.hits) {
        if (std::find(seen.begin(), seen.end(), h.collider) != seen.end()) continue;
        seen.push_back(h.collider);
        RaycastHit hit;
        // The fraction is taken of the limited distance that was cast: 0.25 of a ray of 20 is a
        // distance of 5.
        hit.distance = h.fraction * distance;
        hit.point = origin + dir * hit.distance;
        btVector3 n = h.normal;
        if (n.length2() > 0) n.normalize();
        hit.normal = FromBt(n);
        hit.collider = h.collider->collider;
        hit.rigidbody = h.collider->body ? h.collider->body->rb : nullptr;
        out.push_back(hit);
        if (nearest) break;
    }
    return out;
}

// The broadphases give the colliders whose bounds meet the sphere's box, and SphereTouches then
// tests each exactly. Sorting by id makes the result independent of the order in which the
// broadphases met them.
std::vector<Collider*> PhysicsWorld::OverlapSphere(Vector3 center, float radius, int layerMask,
                                                   QueryTriggerInteraction triggers) {
    std::vector<Collider*> out;
    // A radius of 0 is allowed and asks which shapes hold the point. Negative, NaN and infinite
    // radii give an empty list.
    if (!(radius >= 0) || !std::isfinite(radius)) return out;
    impl_->QueryPrepare();
    bool hitTriggers = impl_->HitTriggers(triggers);
    btVector3 c = ToBt(center);
    btVector3 extent(radius, radius, radius);
    // Queries come by the hundred a frame: their scratch lists keep their storage.
    std::vector<QueryCandidate>& candidates = impl_->queryCandidates;
    std::vector<ColliderState*>& found = impl_->queryFound;
    candidates.clear();
    found.clear();
    CandidateCollector collector(*impl_, layerMask, hitTriggers, candidates);
    impl_->broadphase->Query(c - extent, c + extent, collector);
    if (hitTriggers) impl_->triggerBroadphase->Query(c - extent, c + extent, collector);
    for (const QueryCandidate& q : candidates) {
        const btTransform pose = impl_->WorldPoseOf(*q.state);
        if (SphereTouches(*q.state, pose, c, radius)) found.push_back(q.state);
    }
    std::sort(found.begin(), found.end(), [](auto* x, auto* y) { return x->id < y->id; });
    found.erase(std::unique(found.begin(), found.end()), found.end());
    out.reserve(found.size());
    for (ColliderState* s : found)
        out.push_back(s->collider);
    return out;
}

// Finds the same colliders as OverlapSphere in the same order, but stops at the first one the
// caller accepts. accept is asked only after the exact test, so it does not see colliders that
// merely come near.
Collider* PhysicsWorld::FirstOverlap(Vector3 center, float radius,
                                     const std::function<bool(Collider&)>& accept, int layerMask,
                                     QueryTriggerInteraction triggers) {
    if (!(radius >= 0) || !std::isfinite(radius)) return nullptr;
    impl_->QueryPrepare();
    bool hitTriggers = impl_->HitTriggers(triggers);
    btVector3 c = ToBt(center);
    btVector3 extent(radius, radius, radius);
    // The colliders whose bounds meet the sphere's, then in OverlapSphere's order (by id) the
    // exact test and the caller's, until one passes both.
    std::vector<QueryCandidate>& order = impl_->queryCandidates;
    order.clear();
    CandidateCollector collector(*impl_, layerMask, hitTriggers, order);
    impl_->broadphase->Query(c - extent, c + extent, collector);
    if (hitTriggers) impl_->triggerBroadphase->Query(c - extent, c + extent, collector);
    auto later = [](const QueryCandidate& x, const QueryCandidate& y) { return x.id > y.id; };
    // A heap hands out the lowest id one at a time, so an early success spares sorting and testing
    // the rest. The comparison is turned round because the standard heap keeps its greatest
    // element in front.
    std::make_heap(order.begin(), order.end(), later);
    ColliderState* previous = nullptr;
    while (!order.empty()) {
        std::pop_heap(order.begin(), order.end(), later);
        const QueryCandidate q = order.back();
        order.pop_back();
        if (q.state == previous) continue;  // met through both broadphases
        // Entries of one collider share an id and leave the heap one after another, so remembering
        // the last one is enough to skip repeats.
        previous = q.state;
        const btTransform pose = impl_->WorldPoseOf(*q.state);
        if (SphereTouches(*q.state, pose, c, radius) && accept(*q.state->collider))
            return q.state->collider;
    }
    return nullptr;
}

void PhysicsWorld::SyncTransforms() {
    impl_->SyncTransforms();
}

// Sweeps and pair counts come from the last step; bodies and colliders are counted at the time of
// the call.
PhysicsWorld::Stats PhysicsWorld::stats() const {
    Stats s = impl_->lastStats;
    s.bodies = static_cast<int>(impl_->bodies.size());
    s.colliders = static_cast<int>(impl_->colliders.size());
    return s;
}

void PhysicsWorld::FixedStep(World&, float dt) {
    impl_->Step(dt);
}

Transform* RaycastHit::transform() const {
    return collider ? &collider->transform() : nullptr;
}

// Adds the physics system the first time it is asked for, so a world in which nothing uses physics
// does not carry one.
PhysicsWorld& EnsurePhysics(World& world) {
    if (auto* p = world.GetSystem<PhysicsWorld>()) return *p;
    return world.AddSystem<PhysicsWorld>(world);
}

}  // namespace arena
