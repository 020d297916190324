// Collision shapes attached to objects, and the contact records the physics world hands to the
// contact hooks. A collider moves with the nearest enabled Rigidbody on its object or an
// ancestor; without one it is static. A trigger collider passes through everything and only
// reports overlaps.
#pragma once

#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/math.h"

namespace arena {

class PhysicsWorld;
class Rigidbody;
namespace physics_detail {
struct ColliderState;
struct Access;
}  // namespace physics_detail

// One point of a collision contact, seen from the collider that receives it.
struct ContactPoint {
    Vector3 point{0};      // where the two surfaces touch, in world space
    Vector3 normal{0};     // unit normal from the other collider toward this one
    float separation = 0;  // negative while the shapes overlap
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// What OnCollisionEnter/Stay/Exit receive. Valid only during the call.
struct Collision {
    Collider* collider = nullptr;    // the other collider
    Rigidbody* rigidbody = nullptr;  // the other collider's body; null when it is static
    Collider* thisCollider = nullptr;
    std::vector<ContactPoint> contacts;  // empty on exit
    // Sum of the contact impulses the solver applied to this side during the step (N·s). A body
    // resting on the ground sees a positive y.
    Vector3 impulse{0};

    GameObject& gameObject() const;
    Transform& transform() const;
    int contactCount() const { return static_cast<int>(contacts.size()); }
};

class Collider : public Behaviour {
public:
    enum class Kind { Box, Sphere, Capsule };

    ~Collider() override;

    virtual Kind kind() const = 0;

    bool isTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool value);
    // Offset of the shape from the object's origin, in the object's local space.
    Vector3 center() const { return center_; }
    void SetCenter(Vector3 value);
    // Surface material: friction (default 0.6, multiplied with the other surface's) and
    // bounciness (restitution, default 0).
    float friction() const { return friction_; }
    void SetFriction(float value);
    float bounciness() const { return bounciness_; }
    void SetBounciness(float value);

    // The body this collider moves with, or null for a static collider.
    Rigidbody* attachedRigidbody() const;
    // World-space centre of the shape.
    Vector3 worldCenter() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    // Derived shapes call this when one of their dimensions changes.
    void ShapeChanged();

private:
    friend class PhysicsWorld;
    friend struct physics_detail::Access;

    PhysicsWorld* physics_ = nullptr;
    physics_detail::ColliderState* state_ = nullptr;
    bool isTrigger_ = false;
    Vector3 center_{0};
    float friction_ = 0.6f;
    float bounciness_ = 0;
};

class BoxCollider : public Collider {
public:
    Kind kind() const override { return Kind::Box; }
    // Full edge lengths before the object's scale.
    Vector3 size() const { return size_; }
    void SetSize(Vector3 value);

private:
    Vector3 size_{1};
};

class SphereCollider : public Collider {
public:
    Kind kind() const override { return Kind::Sphere; }
    float radius() const { return radius_; }
    void SetRadius(float value);

private:
    float radius_ = 0.5f;
};

// A capsule along one local axis: direction 0 = x, 1 = y (default), 2 = z. The height is the
// full length including both caps; it is never shorter than the diameter.
class CapsuleCollider : public Collider {
public:
    Kind kind() const override { return Kind::Capsule; }
    float radius() const { return radius_; }
    void SetRadius(float value);
    float height() const { return height_; }
    void SetHeight(float value);
    int direction() const { return direction_; }
    void SetDirection(int axis);

private:
    float radius_ = 0.5f;
    float height_ = 2;
    int direction_ = 1;
};

}  // namespace arena
