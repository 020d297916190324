// Bodies: resting contact and its impulse, lifting off, gravity and kinematic switches, velocity
// changes, rotation locks, compound bodies and scale.
#include <cmath>

#include "physics_fixture.h"

namespace arena::test {
namespace {

using RigidbodyTest = PhysicsTest;

// The floor in the simulation before the body or after it: the pair meets the capsule-box
// contact with the box first or second.
struct RestCase {
    const char* name;
    bool floorFirst;
};

class RestOnFloor : public PhysicsTest, public ::testing::WithParamInterface<RestCase> {};

TEST_P(RestOnFloor, CapsuleComesToRestWithUpwardImpulse) {
    GameObject* made = GetParam().floorFirst ? &Floor() : nullptr;
    GameObject& c = Character("Hero", Vector3(0, 2, 0));
    if (!made) Steps(1);
    GameObject& floor = made ? *made : Floor();
    auto& floorLog = floor.AddComponent<ContactLog>();
    auto& log = c.AddComponent<ContactLog>();
    Steps(100);

    EXPECT_NEAR(c.transform().position().y, 0, 0.03f);
    EXPECT_NEAR(c.GetComponent<Rigidbody>()->velocity().y, 0, 0.05f);
    EXPECT_EQ(log.Count("CollisionEnter", "Floor"), 1);
    EXPECT_EQ(floorLog.Count("CollisionEnter", "Hero"), 1);
    // Resting: every step reports a stay whose impulse holds the body up (about m·g·dt).
    const ContactEvent* stay = log.Last("CollisionStay");
    ASSERT_NE(stay, nullptr);
    EXPECT_EQ(stay->frame, world.time().frameCount);
    EXPECT_GT(stay->impulse.y, 0);
    EXPECT_NEAR(stay->impulse.y, 9.81f * kStep, 0.05f);
    EXPECT_NEAR(stay->normal.y, 1, 1e-3f);
    EXPECT_GE(stay->contacts, 1);
    // The floor sees the same contact from its side.
    const ContactEvent* floorStay = floorLog.Last("CollisionStay");
    ASSERT_NE(floorStay, nullptr);
    EXPECT_LT(floorStay->impulse.y, 0);
    EXPECT_NEAR(floorStay->normal.y, -1, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Orders, RestOnFloor,
                         ::testing::Values(RestCase{"FloorFirst", true},
                                           RestCase{"FloorAfterTheBody", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// How a resting character leaves the ground; either way it gets one exit and then silence.
struct LiftCase {
    const char* name;
    bool kinematic;
};

class LiftOff : public PhysicsTest, public ::testing::WithParamInterface<LiftCase> {};

TEST_P(LiftOff, StopsReportingContacts) {
    Floor();
    GameObject& c = Character("Hero", Vector3(0, 0.1f, 0));
    auto& log = c.AddComponent<ContactLog>();
    Steps(30);
    ASSERT_GT(log.Count("CollisionStay", "Floor"), 0);
    auto& rb = *c.GetComponent<Rigidbody>();
    if (GetParam().kinematic) rb.SetIsKinematic(true);
    c.transform().SetPosition(Vector3(0, 5, 0));
    long lifted = world.time().frameCount;
    Steps(20);
    EXPECT_EQ(log.Count("CollisionExit", "Floor"), 1);
    EXPECT_EQ(log.Frames("CollisionExit", "Floor").front(), lifted + 1);
    EXPECT_EQ(log.LastFrame(), lifted + 1);
    EXPECT_GT(c.transform().position().y, 2.5f);
}

INSTANTIATE_TEST_SUITE_P(Ways, LiftOff,
                         ::testing::Values(LiftCase{"Kinematic", true},
                                           LiftCase{"Teleported", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RigidbodyTest, GravityAndKinematicSwitchAtRunTime) {
    GameObject& o = Make("Box", Vector3(0, 10, 0));
    AddBox(o, Vector3(1));
    auto& rb = AddBody(o, false);
    Steps(10);
    EXPECT_FLOAT_EQ(o.transform().position().y, 10);  // floats without gravity

    rb.SetUseGravity(true);
    Steps(10);
    EXPECT_LT(o.transform().position().y, 9.8f);
    EXPECT_LT(rb.velocity().y, -1.5f);

    // Kinematic: held where its transform puts it, whatever its velocity was.
    rb.SetIsKinematic(true);
    o.transform().SetPosition(Vector3(0, 10, 0));
    Steps(10);
    EXPECT_FLOAT_EQ(o.transform().position().y, 10);
    rb.SetVelocity(Vector3(5, 0, 0));  // ignored while kinematic
    Steps(5);
    EXPECT_FLOAT_EQ(o.transform().position().x, 0);

    // MovePosition carries it during the next step and reports the motion as velocity.
    rb.MovePosition(Vector3(1, 10, 0));
    Steps(1);
    EXPECT_NEAR(o.transform().position().x, 1, 1e-5f);
    EXPECT_NEAR(rb.velocity().x, 1 / kStep, 1e-2f);

    rb.SetIsKinematic(false);
    Steps(10);
    EXPECT_LT(o.transform().position().y, 9.8f);
}

TEST_F(RigidbodyTest, KinematicBodyPushesWithoutBeingPushed) {
    GameObject& pusher = Make("Pusher", Vector3(0, 0, 0));
    AddBox(pusher, Vector3(1));
    auto& rb = AddBody(pusher, false, true);
    rb.SetMass(0.1f);
    auto& pusherLog = pusher.AddComponent<ContactLog>();
    GameObject& crate = Make("Crate", Vector3(2, 0, 0));
    AddBox(crate, Vector3(1));
    AddBody(crate, false).SetMass(100);
    auto& crateLog = crate.AddComponent<ContactLog>();
    for (int i = 1; i <= 50; ++i) {
        rb.MovePosition(Vector3(i * 0.05f, 0, 0));
        Steps(1);
    }
    EXPECT_NEAR(pusher.transform().position().x, 2.5f,
                1e-4f);                               // on its path, however heavy the crate
    EXPECT_GT(crate.transform().position().x, 3.4f);  // shoved ahead of it
    EXPECT_EQ(crateLog.Count("CollisionEnter", "Pusher"), 1);
    EXPECT_EQ(pusherLog.Count("CollisionEnter", "Crate"), 1);
    float pushed = 0;
    for (const auto& e : crateLog.events)
        pushed += e.impulse.x;
    EXPECT_GT(pushed, 100 * 2.5f * 0.9f);  // about the momentum the crate picked up
}

TEST_F(RigidbodyTest, VelocityChangeIgnoresMassAndImpulseDoesNot) {
    struct Case {
        float mass;
        ForceMode mode;
        float expected;
    };
    const Case cases[] = {
        {1, ForceMode::VelocityChange, 4},
        {10, ForceMode::VelocityChange, 4},
        {1, ForceMode::Impulse, 4},
        {10, ForceMode::Impulse, 0.4f},
    };
    int i = 0;
    for (const Case& k : cases) {
        GameObject& o = Make("Body" + std::to_string(i), Vector3(i * 5.0f, 10, 0));
        AddSphere(o, 0.5f);
        auto& rb = AddBody(o, false);
        rb.SetMass(k.mass);
        rb.AddForce(Vector3(4, 0, 0), k.mode);
        EXPECT_NEAR(rb.velocity().x, k.expected, 1e-5f) << "case " << i;
        ++i;
    }
    // A velocity change applies at once; the step then moves the body by it.
    GameObject& o = Make("Mover", Vector3(0, 20, 0));
    AddSphere(o, 0.5f);
    auto& rb = AddBody(o, false);
    rb.AddVelocityChange(Vector3(0, 0, 3));
    Steps(1);
    EXPECT_NEAR(o.transform().position().z, 3 * kStep, 1e-5f);
}

TEST_F(RigidbodyTest, JumpSpeedFromGravityReachesTheHeight) {
    Floor();
    GameObject& c = Character("Hero", Vector3(0, 0, 0));
    auto& rb = *c.GetComponent<Rigidbody>();
    Steps(20);
    const float jumpHeight = 2;
    float g = physics.gravity().y;
    float speed = std::sqrt(-2 * jumpHeight * g);
    Vector3 v = rb.velocity();
    rb.SetVelocity(Vector3(v.x, speed, v.z));
    float apex = 0;
    for (int i = 0; i < 60; ++i) {
        Steps(1);
        apex = std::max(apex, c.transform().position().y);
    }
    EXPECT_NEAR(apex, jumpHeight, 0.1f);
}

TEST_F(RigidbodyTest, GravityIsConfigurable) {
    EXPECT_EQ(physics.gravity(), Vector3(0, -9.81f, 0));
    Physics::SetGravity(Vector3(0, -20, 0));
    EXPECT_EQ(Physics::gravity(), Vector3(0, -20, 0));
    GameObject& o = Make("Ball", Vector3(0, 10, 0));
    AddSphere(o, 0.5f);
    auto& rb = AddBody(o);
    Steps(10);
    EXPECT_NEAR(rb.velocity().y, -20 * 10 * kStep, 1e-3f);
}

TEST_F(RigidbodyTest, FrozenRotationStaysPut) {
    GameObject& free = Make("Free", Vector3(0, 10, 0));
    AddBox(free, Vector3(1));
    auto& a = AddBody(free, false);
    GameObject& locked = Make("Locked", Vector3(5, 10, 0));
    AddBox(locked, Vector3(1));
    auto& b = AddBody(locked, false);
    b.SetFreezeRotation(glm::bvec3(true, false, true));
    a.SetAngularVelocity(Vector3(2, 2, 2));
    b.SetAngularVelocity(Vector3(2, 2, 2));
    Steps(10);
    EXPECT_GT(glm::length(a.angularVelocity()), 3);
    EXPECT_NEAR(b.angularVelocity().x, 0, 1e-6f);
    EXPECT_NEAR(b.angularVelocity().z, 0, 1e-6f);
    EXPECT_NEAR(b.angularVelocity().y, 2, 0.05f);
    // Only the free axis has turned.
    Vector3 up = locked.transform().up();
    EXPECT_NEAR(up.y, 1, 1e-4f);
}

TEST_F(RigidbodyTest, ChildCollidersMoveWithTheBodyAndReportToBoth) {
    Floor();
    GameObject& root = Make("Cart", Vector3(0, 3, 0));
    auto& rootLog = root.AddComponent<ContactLog>();
    AddBody(root).SetFreezeRotation(glm::bvec3(true));
    GameObject& left = world.CreateGameObject("Left", &root.transform());
    left.transform().SetLocalPosition(Vector3(-1, 0, 0));
    AddBox(left, Vector3(1));
    auto& leftLog = left.AddComponent<ContactLog>();
    GameObject& right = world.CreateGameObject("Right", &root.transform());
    right.transform().SetLocalPosition(Vector3(1, 0, 0));
    AddBox(right, Vector3(1));
    Steps(100);
    // Both boxes rest on the floor: the body's origin ends half a box above it.
    EXPECT_NEAR(root.transform().position().y, 0.5f, 0.03f);
    EXPECT_NEAR(right.transform().position().x, 1, 1e-3f);
    EXPECT_EQ(leftLog.Count("CollisionEnter", "Floor"), 1);
    // The body's object hears from both of its colliders.
    EXPECT_EQ(rootLog.Count("CollisionEnter", "Floor"), 2);
    ASSERT_NE(left.GetComponent<BoxCollider>()->attachedRigidbody(), nullptr);
    EXPECT_EQ(&left.GetComponent<BoxCollider>()->attachedRigidbody()->gameObject(), &root);
}

TEST_F(RigidbodyTest, CollidersFollowReparentingAndLocalEdits) {
    GameObject& cart = Make("Cart", Vector3(0, 10, 0));
    AddBody(cart, false);
    GameObject& crate = Make("Crate", Vector3(0, 10, 3));
    auto& box = AddBox(crate, Vector3(1));
    Steps(1);
    EXPECT_EQ(box.attachedRigidbody(), nullptr);
    // Put under the body, the crate moves with it.
    crate.transform().SetParent(&cart.transform());
    cart.GetComponent<Rigidbody>()->SetVelocity(Vector3(5, 0, 0));
    Steps(10);
    EXPECT_EQ(box.attachedRigidbody(), cart.GetComponent<Rigidbody>());
    EXPECT_NEAR(crate.transform().position().x, 1, 1e-3f);
    auto hit = physics.Raycast(Vector3(1, 20, 3), Vector3(0, -1, 0));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, &box);
    EXPECT_EQ(hit->rigidbody, cart.GetComponent<Rigidbody>());
    // Moved within the body, the shape moves too.
    crate.transform().SetLocalPosition(Vector3(0, 0, -3));
    hit = physics.Raycast(Vector3(crate.transform().position().x, 20, -3), Vector3(0, -1, 0));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, &box);
    // Taken off again, it stays where it was left.
    crate.transform().SetParent(nullptr);
    Vector3 left = crate.transform().position();
    Steps(5);
    EXPECT_EQ(box.attachedRigidbody(), nullptr);
    EXPECT_EQ(crate.transform().position(), left);
}

TEST_F(RigidbodyTest, ScaleAppliesToShapes) {
    Floor();
    GameObject& ball = Make("Ball", Vector3(0, 3, 0));
    ball.transform().SetLocalScale(Vector3(2));
    AddSphere(ball, 0.5f);
    AddBody(ball);
    Steps(100);
    EXPECT_NEAR(ball.transform().position().y, 1, 0.03f);

    // A static box scaled after creation is picked up through its transform.
    GameObject& wall = Make("Wall", Vector3(10, 0, 0));
    AddBox(wall, Vector3(1));
    Steps(1);
    wall.transform().SetLocalScale(Vector3(4, 1, 1));
    auto hit = physics.Raycast(Vector3(0, 0, 0), Vector3(1, 0, 0), 100, LayerMask::Of(0));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->gameObject().name(), "Wall");
    EXPECT_NEAR(hit->distance, 8, 1e-3f);
}

TEST_F(RigidbodyTest, BodyPushesIntoWallTaggedWall) {
    Floor();
    GameObject& wall = Make("Wall", Vector3(3, 1, 0));
    wall.SetTag("Wall");
    AddBox(wall, Vector3(1, 2, 10));
    GameObject& c = Character("Bot", Vector3(0, 0, 0));
    auto& log = c.AddComponent<ContactLog>();
    auto& rb = *c.GetComponent<Rigidbody>();
    int wallStays = 0;
    for (int i = 0; i < 60; ++i) {
        Vector3 v = rb.velocity();
        rb.AddVelocityChange(Vector3(4 - v.x, 0, 0));
        Steps(1);
    }
    for (const auto& e : log.events) {
        if (e.hook == "CollisionStay" && e.other == "Wall") ++wallStays;
    }
    EXPECT_GT(wallStays, 10);
    EXPECT_LT(c.transform().position().x, 2.01f);  // stopped by the wall's face at x = 2.5
    const ContactEvent* last = log.Last("CollisionStay");
    ASSERT_NE(last, nullptr);
}

}  // namespace
}  // namespace arena::test
