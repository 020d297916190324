/*
 * Collider components hold shape and surface settings and tell the physics world when these
 * change. Enabling one registers it with its world's physics; disabling or destroying takes it out
 * again. A setter that finds a new value stores it and marks the collider's state dirty, so the
 * Bullet shape is rebuilt at the next sync and several edits in a row cost one rebuild.
 */
#include "platform/physics/collider.h"

#include <algorithm>

#include "platform/engine/transform.h"
#include "platform/engine/world.h"
#include "platform/physics/bullet_backend.h"

namespace arena {

using physics_detail::Access;

GameObject& Collision::gameObject() const {
    return collider->gameObject();
}

Transform& Collision::transform() const {
    return collider->transform();
}

Collider::~Collider() {
    // Normally gone already through OnDisable; never notify from a half-destroyed collider.
    if (physics_ && state_) Access::Impl(*physics_).RemoveCollider(*this, false);
}

void Collider::OnEnable() {
    Access::Impl(EnsurePhysics(world())).AddCollider(*this);
}

void Collider::OnDisable() {
    if (physics_) Access::Impl(*physics_).RemoveCollider(*this);
}

void Collider::OnDestroy() {
    if (physics_) Access::Impl(*physics_).RemoveCollider(*this);
}

void Collider::ShapeChanged() {
    // An unregistered collider needs no mark: AddCollider marks it dirty, and its values are read
    // when the shape is built.
    if (physics_ && state_) Access::Impl(*physics_).MarkDirty(*state_);
}

void Collider::SetIsTrigger(bool value) {
    if (value == isTrigger_) return;
    isTrigger_ = value;
    ShapeChanged();
}

void Collider::SetCenter(Vector3 value) {
    if (value == center_) return;
    center_ = value;
    ShapeChanged();
}

void Collider::SetFriction(float value) {
    // With 0 as the first argument a NaN also becomes 0, because the comparison is false.
    value = std::max(0.0f, value);
    if (value == friction_) return;
    friction_ = value;
    ShapeChanged();
}

void Collider::SetBounciness(float value) {
    value = std::clamp(value, 0.0f, 1.0f);
    if (value == bounciness_) return;
    bounciness_ = value;
    ShapeChanged();
}

Rigidbody* Collider::attachedRigidbody() const {
    for (const Transform* t = &transform(); t; t = t->parent()) {
        if (Rigidbody* rb = t->gameObject().GetComponent<Rigidbody>()) {
            // A Rigidbody without a state is not in the physics world, so the walk goes on to the
            // next ancestor. FindBody follows the same rule.
            if (Access::State(*rb)) return rb;
        }
    }
    return nullptr;
}

Vector3 Collider::worldCenter() const {
    return transform().TransformPoint(center_);
}

void BoxCollider::SetSize(Vector3 value) {
    value = glm::abs(value);
    if (value == size_) return;
    size_ = value;
    ShapeChanged();
}

void SphereCollider::SetRadius(float value) {
    value = std::max(0.0f, value);
    if (value == radius_) return;
    radius_ = value;
    ShapeChanged();
}

void CapsuleCollider::SetRadius(float value) {
    value = std::max(0.0f, value);
    if (value == radius_) return;
    radius_ = value;
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float value) {
    value = std::max(0.0f, value);
    if (value == height_) return;
    height_ = value;
    ShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
    axis = std::clamp(axis, 0, 2);
    if (axis == direction_) return;
    direction_ = axis;
    ShapeChanged();
}

}  // namespace arena
