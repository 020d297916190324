/*
 * Keeps a body component's settings and routes its motion calls to a Bullet body held in shared
 * simulation state. Enabling the component registers it with the world's physics, and disabling or
 * destroying it removes it. Setters store the value in the component first, then pass it on if
 * simulation state exists. Velocity, force and torque calls go through Built, which brings pending
 * structural edits up to date before the body is touched. Without a body, velocities collect in
 * pending fields and pose calls use the transform instead.
 */
#include "platform/physics/rigidbody.h"

#include <algorithm>

#include "platform/engine/transform.h"
#include "platform/engine/world.h"
#include "platform/physics/bullet_backend.h"

namespace arena {

using physics_detail::Access;
using physics_detail::BodyState;
using physics_detail::FromBt;
using physics_detail::ToBt;

namespace {

// The simulated body, built first if edits are pending; null while the component is not
// enabled in an active object.
btRigidBody* Built(PhysicsWorld* physics, BodyState* state) {
    if (!physics || !state) return nullptr;
    // A body can exist and still be out of date, so the dirty flag forces a sync as well. The
    // result can still be null, which is why callers test it.
    if (!state->body || state->dirty) Access::Impl(*physics).SyncStructure();
    return state->body.get();
}

}  // namespace

Rigidbody::~Rigidbody() {
    if (physics_ && state_) Access::Impl(*physics_).RemoveBody(*this);
}

void Rigidbody::OnEnable() {
    // EnsurePhysics adds the world's physics if this is its first use, so enabling a body needs no
    // earlier setup.
    Access::Impl(EnsurePhysics(world())).AddBody(*this);
}

void Rigidbody::OnDisable() {
    if (physics_) Access::Impl(*physics_).RemoveBody(*this);
}

void Rigidbody::OnDestroy() {
    if (physics_) Access::Impl(*physics_).RemoveBody(*this);
}

void Rigidbody::SetMass(float value) {
    // The floor keeps mass above zero, because AddForce divides by it when it turns a pending
    // impulse into velocity.
    value = std::max(value, 1e-7f);
    if (value == mass_) return;
    mass_ = value;
    if (physics_ && state_) Access::Impl(*physics_).ApplyBodySettings(*state_);
}

void Rigidbody::SetUseGravity(bool value) {
    if (value == useGravity_) return;
    useGravity_ = value;
    if (physics_ && state_) Access::Impl(*physics_).ApplyBodySettings(*state_);
}

void Rigidbody::SetIsKinematic(bool value) {
    if (value == isKinematic_) return;
    isKinematic_ = value;
    // Unlike mass or drag, this is not applied in place: it waits for a structure sync, which
    // Built runs before the next velocity or force change.
    if (physics_ && state_) Access::Impl(*physics_).MarkDirty(*state_);
}

void Rigidbody::SetDrag(float value) {
    value = std::max(0.0f, value);
    if (value == drag_) return;
    drag_ = value;
    if (physics_ && state_) Access::Impl(*physics_).ApplyBodySettings(*state_);
}

void Rigidbody::SetAngularDrag(float value) {
    value = std::max(0.0f, value);
    if (value == angularDrag_) return;
    angularDrag_ = value;
    if (physics_ && state_) Access::Impl(*physics_).ApplyBodySettings(*state_);
}

void Rigidbody::SetFreezeRotation(glm::bvec3 axes) {
    if (axes == freezeRotation_) return;
    freezeRotation_ = axes;
    if (physics_ && state_) Access::Impl(*physics_).ApplyBodySettings(*state_);
}

Vector3 Rigidbody::velocity() const {
    // Reads the body even while edits are pending, unlike position(), and does not trigger a sync.
    if (state_ && state_->body) return FromBt(state_->body->getLinearVelocity());
    return pendingVelocity_;
}

void Rigidbody::SetVelocity(Vector3 value) {
    // A kinematic body drops the value altogether; it is not saved in pendingVelocity_ for later.
    if (isKinematic_) return;
    if (btRigidBody* body = Built(physics_, state_)) {
        if (!state_->builtKinematic) body->setLinearVelocity(ToBt(value));
        return;
    }
    pendingVelocity_ = value;
}

Vector3 Rigidbody::angularVelocity() const {
    if (state_ && state_->body) return FromBt(state_->body->getAngularVelocity());
    return pendingAngularVelocity_;
}

void Rigidbody::SetAngularVelocity(Vector3 value) {
    if (isKinematic_) return;
    if (btRigidBody* body = Built(physics_, state_)) {
        // The angular factor masks locked axes: with a factor of (1, 0, 1), a request for (2, 3,
        // 4) becomes (2, 0, 4). The pending value below is stored unmasked.
        if (!state_->builtKinematic)
            body->setAngularVelocity(ToBt(value) * body->getAngularFactor());
        return;
    }
    pendingAngularVelocity_ = value;
}

Vector3 Rigidbody::position() const {
    if (state_ && state_->body && !state_->dirty) {
        // The body's pose is the object's pose times local, so multiplying by the inverse recovers
        // the object's. With no rotation, a body at (5, 3, 0) and a local offset of (0, 1, 0) give
        // (5, 2, 0).
        btTransform pose = state_->body->getWorldTransform() * state_->local.inverse();
        return FromBt(pose.getOrigin());
    }
    return transform().position();
}

Quaternion Rigidbody::rotation() const {
    if (state_ && state_->body && !state_->dirty) {
        btTransform pose = state_->body->getWorldTransform() * state_->local.inverse();
        return glm::normalize(FromBt(pose.getRotation()));
    }
    return transform().rotation();
}

void Rigidbody::MovePosition(Vector3 position) {
    // With simulation state the target is only recorded, and a second call before it is consumed
    // replaces the first. Without state the transform moves at once.
    if (state_) {
        state_->movePosition = ToBt(position);
        Access::Impl(*physics_).NoteMove(*state_);
    } else {
        transform().SetPosition(position);
    }
}

void Rigidbody::MoveRotation(Quaternion rotation) {
    rotation = glm::normalize(rotation);
    if (state_) {
        state_->moveRotation = ToBt(rotation);
        Access::Impl(*physics_).NoteMove(*state_);
    } else {
        transform().SetRotation(rotation);
    }
}

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
    if (isKinematic_) return;
    btRigidBody* body = Built(physics_, state_);
    if (!body) {
        // Not simulated yet: only the immediate modes can be kept.
        if (mode == ForceMode::VelocityChange) pendingVelocity_ += force;
        // An impulse changes velocity by impulse over mass: 10 at mass 2 adds 5. Force and
        // Acceleration act over a step's duration, so they are dropped here.
        if (mode == ForceMode::Impulse) pendingVelocity_ += force / mass_;
        return;
    }
    if (state_->builtKinematic) return;
    btVector3 f = ToBt(force);
    switch (mode) {
        case ForceMode::Force:
            body->applyCentralForce(f);
            break;
        case ForceMode::Acceleration:
            // Bullet divides force by mass, so multiplying first cancels it: an acceleration of 3
            // at mass 2 is applied as a force of 6.
            body->applyCentralForce(f * mass_);
            break;
        case ForceMode::Impulse:
            body->applyCentralImpulse(f);
            break;
        case ForceMode::VelocityChange:
            body->setLinearVelocity(body->getLinearVelocity() + f * body->getLinearFactor());
            break;
    }
}

void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
    if (isKinematic_) return;
    btRigidBody* body = Built(physics_, state_);
    if (!body) {
        // Only VelocityChange is kept, since converting an angular impulse needs the inertia of a
        // built body.
        if (mode == ForceMode::VelocityChange) pendingAngularVelocity_ += torque;
        return;
    }
    if (state_->builtKinematic) return;
    btVector3 t = ToBt(torque);
    switch (mode) {
        case ForceMode::Force:
            body->applyTorque(t);
            break;
        case ForceMode::Acceleration:
            // Inverting the inverse tensor gives the world-space inertia, which turns the wanted
            // angular acceleration into the torque that produces it.
            body->applyTorque(body->getInvInertiaTensorWorld().inverse() * t);
            break;
        case ForceMode::Impulse:
            body->applyTorqueImpulse(t);
            break;
        case ForceMode::VelocityChange:
            body->setAngularVelocity(body->getAngularVelocity() + t * body->getAngularFactor());
            break;
    }
}

}  // namespace arena
