// A body the physics world moves. Dynamic bodies are driven by the simulation, which writes their
// pose back to the Transform after each fixed step; kinematic bodies follow their Transform (or
// MovePosition/MoveRotation) and push dynamic bodies without being pushed. The colliders on the
// body's object and on its descendants (down to the next body) form its shape.
#pragma once

#include "platform/engine/game_object.h"
#include "platform/engine/math.h"

namespace arena {

class PhysicsWorld;
namespace physics_detail {
struct BodyState;
struct Access;
}  // namespace physics_detail

enum class ForceMode {
    Force,           // mass·distance/s², spread over the next step
    Acceleration,    // distance/s², spread over the next step, ignoring mass
    Impulse,         // mass·distance/s, applied at once
    VelocityChange,  // distance/s, applied at once, ignoring mass
};

class Rigidbody : public Component {
public:
    ~Rigidbody() override;

    float mass() const { return mass_; }
    // Values below 1e-7 are raised to it.
    void SetMass(float value);
    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool value);
    bool isKinematic() const { return isKinematic_; }
    void SetIsKinematic(bool value);
    // Linear and angular damping per second (defaults 0 and 0.05).
    float drag() const { return drag_; }
    void SetDrag(float value);
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float value);
    // Locks rotation about the world x, y and z axes.
    glm::bvec3 freezeRotation() const { return freezeRotation_; }
    void SetFreezeRotation(glm::bvec3 axes);

    // For a kinematic body, velocity() is the motion of its last MovePosition step; setting it
    // does not move the body.
    Vector3 velocity() const;
    void SetVelocity(Vector3 value);
    // Radians per second, world space.
    Vector3 angularVelocity() const;
    void SetAngularVelocity(Vector3 value);

    // The object's pose as the simulation holds it.
    Vector3 position() const;
    Quaternion rotation() const;
    // Kinematic: moves there during the next step, pushing dynamic bodies on the way.
    // Dynamic: teleports there at the next step, keeping the velocity.
    void MovePosition(Vector3 position);
    void MoveRotation(Quaternion rotation);

    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddVelocityChange(Vector3 change) { AddForce(change, ForceMode::VelocityChange); }
    void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class PhysicsWorld;
    friend struct physics_detail::Access;

    PhysicsWorld* physics_ = nullptr;
    physics_detail::BodyState* state_ = nullptr;
    float mass_ = 1;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    float drag_ = 0;
    float angularDrag_ = 0.05f;
    glm::bvec3 freezeRotation_{false, false, false};
    // Held until the body exists in the simulation.
    Vector3 pendingVelocity_{0};
    Vector3 pendingAngularVelocity_{0};
};

}  // namespace arena
