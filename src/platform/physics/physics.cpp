/*
 * Gives gameplay code a static way into the physics of the current world and reads the physics
 * components from JSON. A Physics call looks up World::Current() anew and forwards to that world's
 * PhysicsWorld, which EnsurePhysics adds when there is none, so no pointer outlives a change of
 * world. The registered readers check ranges and hand the values to the components' setters.
 * PhysicsSettings differs: reading only fills its fields, and Awake passes them on to the world.
 */
#include "platform/physics/physics.h"

#include <string>

#include "platform/engine/fields.h"

namespace arena {

namespace {

PhysicsWorld& Current() {
    return EnsurePhysics(World::Current());
}

// Reads one float with a lower bound of zero and hands it to a setter. The setter comes as a plain
// function pointer over Component, so one function serves every type here, and each lambda casts
// back to the type it was registered for. A missing key leaves the component untouched. allowZero
// moves the bound: a mass of 0 is reported, a drag of 0 is accepted.
void ReadPositive(FieldReader& r, std::string_view key, float current,
                  void (*apply)(Component&, float), Component& target, bool allowZero) {
    if (!r.Has(key)) return;
    float v = current;
    r(key, v);
    if (allowZero ? v < 0 : v <= 0)
        r.Fail(key, allowZero ? "must not be negative" : "must be positive");
    apply(target, v);
}

void ReadColliderFields(FieldReader& r, Collider& c) {
    Vector3 center = c.center();
    bool trigger = c.isTrigger();
    r("center", center)("isTrigger", trigger);
    // Setting both without asking whether the key was there costs nothing: the setters return
    // early on an equal value, so no rebuild is queued.
    c.SetCenter(center);
    c.SetIsTrigger(trigger);
    ReadPositive(
        r, "friction", c.friction(),
        [](Component& x, float v) { static_cast<Collider&>(x).SetFriction(v); }, c, true);
    if (r.Has("bounciness")) {
        float b = c.bounciness();
        r("bounciness", b);
        // SetBounciness would clamp 1.5 to 1 without a word, so the range is checked before the
        // setter sees the value.
        if (b < 0 || b > 1) r.Fail("bounciness", "must be between 0 and 1");
        c.SetBounciness(b);
    }
}

}  // namespace

// ---- Physics ------------------------------------------------------------------------------------

Vector3 Physics::gravity() {
    return Current().gravity();
}

void Physics::SetGravity(Vector3 value) {
    Current().SetGravity(value);
}

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    Current().IgnoreLayerCollision(a, b, ignore);
}

bool Physics::GetIgnoreLayerCollision(int a, int b) {
    return Current().GetIgnoreLayerCollision(a, b);
}

std::optional<RaycastHit> Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance,
                                           int layerMask, QueryTriggerInteraction triggers) {
    return Current().Raycast(origin, direction, maxDistance, layerMask, triggers);
}

std::vector<RaycastHit> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                            int layerMask, QueryTriggerInteraction triggers) {
    return Current().RaycastAll(origin, direction, maxDistance, layerMask, triggers);
}

Collider* Physics::FirstOverlap(Vector3 center, float radius,
                                const std::function<bool(Collider&)>& accept, int layerMask,
                                QueryTriggerInteraction triggers) {
    return Current().FirstOverlap(center, radius, accept, layerMask, triggers);
}

std::vector<Collider*> Physics::OverlapSphere(Vector3 center, float radius, int layerMask,
                                              QueryTriggerInteraction triggers) {
    return Current().OverlapSphere(center, radius, layerMask, triggers);
}

void Physics::SyncTransforms() {
    Current().SyncTransforms();
}

// ---- PhysicsSettings
// ------------------------------------------------------------------------------

void PhysicsSettings::Awake() {
    PhysicsWorld& physics = EnsurePhysics(world());
    // An unset optional leaves the world's present value alone. The layer pairs are added to
    // whatever the table already ignores; none is switched back on here.
    if (gravity) physics.SetGravity(*gravity);
    for (auto [a, b] : ignoreLayerCollisions)
        physics.IgnoreLayerCollision(a, b, true);
    if (queriesHitTriggers) physics.SetQueriesHitTriggers(*queriesHitTriggers);
}

// ---- registration
// ---------------------------------------------------------------------------------

void RegisterPhysicsComponents(ComponentRegistry& registry) {
    registry.Register<Rigidbody>("Rigidbody", [](FieldReader& r, Rigidbody& rb) {
        ReadPositive(
            r, "mass", rb.mass(),
            [](Component& x, float v) { static_cast<Rigidbody&>(x).SetMass(v); }, rb, false);
        ReadPositive(
            r, "drag", rb.drag(),
            [](Component& x, float v) { static_cast<Rigidbody&>(x).SetDrag(v); }, rb, true);
        ReadPositive(
            r, "angularDrag", rb.angularDrag(),
            [](Component& x, float v) { static_cast<Rigidbody&>(x).SetAngularDrag(v); }, rb, true);
        bool gravity = rb.useGravity();
        bool kinematic = rb.isKinematic();
        r("useGravity", gravity)("isKinematic", kinematic);
        rb.SetUseGravity(gravity);
        rb.SetIsKinematic(kinematic);
        if (r.Has("freezeRotation")) {
            // Either one flag for all three axes or [x, y, z].
            const Json& j = r.json()["freezeRotation"];
            std::string path = r.path() + "/freezeRotation";
            // A plain true freezes all three axes, while [true, false, true] leaves only y free to
            // turn. The raw JSON is looked at because the field takes two forms.
            if (j.is_boolean()) {
                bool all = j.get<bool>();
                rb.SetFreezeRotation(glm::bvec3(all));
            } else if (j.is_array() && j.size() == 3 && j[0].is_boolean() && j[1].is_boolean() &&
                       j[2].is_boolean()) {
                rb.SetFreezeRotation(
                    glm::bvec3(j[0].get<bool>(), j[1].get<bool>(), j[2].get<bool>()));
            } else {
                r.FailAt(path, "expected a boolean or an array of 3 booleans");
            }
        }
    });
    registry.Register<BoxCollider>("BoxCollider", [](FieldReader& r, BoxCollider& c) {
        ReadColliderFields(r, c);
        if (r.Has("size")) {
            Vector3 size = c.size();
            r("size", size);
            // SetSize takes absolute values, which would turn -2 into 2 unnoticed; the sign has to
            // be checked before it.
            if (size.x < 0 || size.y < 0 || size.z < 0) r.Fail("size", "must not be negative");
            c.SetSize(size);
        }
    });
    registry.Register<SphereCollider>("SphereCollider", [](FieldReader& r, SphereCollider& c) {
        ReadColliderFields(r, c);
        ReadPositive(
            r, "radius", c.radius(),
            [](Component& x, float v) { static_cast<SphereCollider&>(x).SetRadius(v); }, c, true);
    });
    registry.Register<CapsuleCollider>("CapsuleCollider", [](FieldReader& r, CapsuleCollider& c) {
        ReadColliderFields(r, c);
        ReadPositive(
            r, "radius", c.radius(),
            [](Component& x, float v) { static_cast<CapsuleCollider&>(x).SetRadius(v); }, c, true);
        ReadPositive(
            r, "height", c.height(),
            [](Component& x, float v) { static_cast<CapsuleCollider&>(x).SetHeight(v); }, c, true);
        if (r.Has("direction")) {
            int axis = c.direction();
            r("direction", axis);
            // As with bounciness, the setter would clamp: an axis of 5 would become 2.
            if (axis < 0 || axis > 2) r.Fail("direction", "must be 0 (x), 1 (y) or 2 (z)");
            c.SetDirection(axis);
        }
    });
    registry.Register<PhysicsSettings>("PhysicsSettings", [](FieldReader& r, PhysicsSettings& s) {
        if (r.Has("gravity")) {
            Vector3 g(0);
            r("gravity", g);
            // Filled only when the key exists, so that Awake can tell a scene asking for zero
            // gravity from one that does not mention it.
            s.gravity = g;
        }
        if (r.Has("queriesHitTriggers")) {
            bool q = true;
            r("queriesHitTriggers", q);
            s.queriesHitTriggers = q;
        }
        if (r.Has("ignoreLayerCollisions")) {
            std::vector<std::vector<int>> pairs;
            r("ignoreLayerCollisions", pairs);
            for (size_t i = 0; i < pairs.size(); ++i) {
                const auto& p = pairs[i];
                // The index goes into the path so that an error names the pair: the third one ends
                // in /ignoreLayerCollisions/2.
                std::string path = r.path() + "/ignoreLayerCollisions/" + std::to_string(i);
                if (p.size() != 2) r.FailAt(path, "expected a pair of layers [a, b]");
                // PhysicsWorld::IgnoreLayerCollision would only log a layer out of range and skip
                // it when the component wakes; here the error can still name its place in the
                // JSON.
                if (p[0] < 0 || p[0] > 31 || p[1] < 0 || p[1] > 31)
                    r.FailAt(path, "layers must be 0-31");
                s.ignoreLayerCollisions.emplace_back(p[0], p[1]);
            }
        }
    });
}

}  // namespace arena
