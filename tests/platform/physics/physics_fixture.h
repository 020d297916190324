// Shared set-up of the physics tests: a world stepped one fixed step per frame, shape builders,
// and a behaviour that records the contact hooks it receives.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"
#include "platform/physics/physics.h"

namespace arena::test {

struct ContactEvent {
    std::string hook;   // "TriggerEnter", "CollisionStay", ...
    std::string other;  // name of the other collider's object
    long frame = 0;
    Vector3 impulse{0};
    int contacts = 0;
    Vector3 normal{0};  // first contact's normal
};

class ContactLog : public Behaviour {
public:
    std::vector<ContactEvent> events;

    void OnTriggerEnter(Collider& other) override { Add("TriggerEnter", other); }
    void OnTriggerStay(Collider& other) override { Add("TriggerStay", other); }
    void OnTriggerExit(Collider& other) override { Add("TriggerExit", other); }
    void OnCollisionEnter(const Collision& c) override { Add("CollisionEnter", c); }
    void OnCollisionStay(const Collision& c) override { Add("CollisionStay", c); }
    void OnCollisionExit(const Collision& c) override { Add("CollisionExit", c); }

    int Count(std::string_view hook, std::string_view other = {}) const {
        int n = 0;
        for (const auto& e : events) {
            if (e.hook == hook && (other.empty() || e.other == other)) ++n;
        }
        return n;
    }
    // Frames in which the hook arrived (from that other object, if named).
    std::vector<long> Frames(std::string_view hook, std::string_view other = {}) const {
        std::vector<long> out;
        for (const auto& e : events) {
            if (e.hook == hook && (other.empty() || e.other == other)) out.push_back(e.frame);
        }
        return out;
    }
    const ContactEvent* Last(std::string_view hook) const {
        for (auto it = events.rbegin(); it != events.rend(); ++it) {
            if (it->hook == hook) return &*it;
        }
        return nullptr;
    }
    long LastFrame() const { return events.empty() ? -1 : events.back().frame; }

private:
    void Add(const char* hook, Collider& other) {
        events.push_back({hook, other.gameObject().name(), world().time().frameCount});
    }
    void Add(const char* hook, const Collision& c) {
        ContactEvent e{hook, c.gameObject().name(), world().time().frameCount, c.impulse,
                       c.contactCount()};
        if (!c.contacts.empty()) e.normal = c.contacts.front().normal;
        events.push_back(e);
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    static constexpr float kStep = 0.02f;

    World world{WorldOptions{"physics"}};
    World::Scope scope{world};
    PhysicsWorld& physics = EnsurePhysics(world);

    // Frames of one fixed step each.
    void Steps(int n) {
        for (int i = 0; i < n; ++i)
            world.Step(kStep);
    }

    GameObject& Make(const std::string& name, Vector3 position, int layer = 0) {
        GameObject& o = world.CreateGameObject(name);
        o.transform().SetPosition(position);
        o.SetLayer(layer);
        return o;
    }
    BoxCollider& AddBox(GameObject& o, Vector3 size, bool trigger = false) {
        auto& c = o.AddComponent<BoxCollider>();
        c.SetSize(size);
        c.SetIsTrigger(trigger);
        return c;
    }
    SphereCollider& AddSphere(GameObject& o, float radius, bool trigger = false) {
        auto& c = o.AddComponent<SphereCollider>();
        c.SetRadius(radius);
        c.SetIsTrigger(trigger);
        return c;
    }
    CapsuleCollider& AddCapsule(GameObject& o, float radius, float height) {
        auto& c = o.AddComponent<CapsuleCollider>();
        c.SetRadius(radius);
        c.SetHeight(height);
        return c;
    }
    Rigidbody& AddBody(GameObject& o, bool gravity = true, bool kinematic = false) {
        auto& rb = o.AddComponent<Rigidbody>();
        rb.SetUseGravity(gravity);
        rb.SetIsKinematic(kinematic);
        return rb;
    }
    // A wide static floor whose top is at y = 0.
    GameObject& Floor(int layer = 0) {
        GameObject& f = Make("Floor", Vector3(0, -0.5f, 0), layer);
        AddBox(f, Vector3(40, 1, 40));
        return f;
    }
    // A standing character: capsule of radius 0.5 and height 2 with its feet at the origin,
    // rotation locked about x and z.
    GameObject& Character(const std::string& name, Vector3 feet, int layer = 0) {
        GameObject& c = Make(name, feet, layer);
        auto& cap = AddCapsule(c, 0.5f, 2);
        cap.SetCenter(Vector3(0, 1, 0));
        auto& rb = AddBody(c);
        rb.SetFreezeRotation(glm::bvec3(true, false, true));
        return c;
    }
};

}  // namespace arena::test
