// A collider that goes away mid-contact: the remaining party gets one exit, the departing one
// nothing more, and neither hears of the pair again.
#include "physics_fixture.h"

namespace arena::test {
namespace {

enum class Removal { DisableCollider, DeactivateObject, DestroyObject, DestroyCollider };

struct RemovalCase {
    const char* name;
    Removal how;
    bool trigger;  // the pair is a trigger overlap rather than a resting collision
};

class ContactEnds : public PhysicsTest, public ::testing::WithParamInterface<RemovalCase> {};

void Remove(World& world, GameObject& o, Removal how) {
    Collider* c = o.GetComponent<Collider>();
    switch (how) {
        case Removal::DisableCollider:
            c->SetEnabled(false);
            break;
        case Removal::DeactivateObject:
            o.SetActive(false);
            break;
        case Removal::DestroyObject:
            world.Destroy(&o);
            break;
        case Removal::DestroyCollider:
            world.Destroy(c);
            break;
    }
}

TEST_P(ContactEnds, ExitThenSilence) {
    const RemovalCase& k = GetParam();
    GameObject& ground = Make("Ground", Vector3(0, -0.5f, 0));
    AddBox(ground, Vector3(10, 1, 10), k.trigger);
    auto& groundLog = ground.AddComponent<ContactLog>();
    GameObject& ball = Make("Ball", Vector3(0, k.trigger ? 0.3f : 0.5f, 0));
    AddSphere(ball, 0.5f);
    AddBody(ball, !k.trigger);
    auto& ballLog = ball.AddComponent<ContactLog>();
    Steps(20);
    std::string exit = k.trigger ? "TriggerExit" : "CollisionExit";
    std::string stay = k.trigger ? "TriggerStay" : "CollisionStay";
    ASSERT_GT(groundLog.Count(stay, "Ball"), 10);
    size_t ballEvents = ballLog.events.size();
    Ref<ContactLog> ballRef(&ballLog);  // gone with its object when that is destroyed

    // Removed from inside a frame, as gameplay would (destroys land at the end of this frame).
    world.Step(0);
    Remove(world, ball, k.how);
    world.Step(0);
    EXPECT_EQ(groundLog.Count(exit, "Ball"), 1);
    if (ballRef) {
        EXPECT_EQ(ballRef->events.size(), ballEvents);
    }
    long exitFrame = groundLog.LastFrame();
    Steps(10);
    EXPECT_EQ(groundLog.LastFrame(), exitFrame);
    EXPECT_EQ(groundLog.Count(exit, "Ball"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ContactEnds,
    ::testing::Values(RemovalCase{"DisableTrigger", Removal::DisableCollider, true},
                      RemovalCase{"DisableCollision", Removal::DisableCollider, false},
                      RemovalCase{"DeactivateTrigger", Removal::DeactivateObject, true},
                      RemovalCase{"DeactivateCollision", Removal::DeactivateObject, false},
                      RemovalCase{"DestroyObjectTrigger", Removal::DestroyObject, true},
                      RemovalCase{"DestroyObjectCollision", Removal::DestroyObject, false},
                      RemovalCase{"DestroyColliderTrigger", Removal::DestroyCollider, true},
                      RemovalCase{"DestroyColliderCollision", Removal::DestroyCollider, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Disables the other collider when it first touches: the hook is the last call for the pair.
class Breaker : public Behaviour {
public:
    int enters = 0;
    void OnTriggerEnter(Collider& other) override {
        ++enters;
        other.SetEnabled(false);
    }
};

TEST_F(PhysicsTest, DisablingTheOtherSideInsideAHookEndsThePair) {
    GameObject& zone = Make("Zone", Vector3(0));
    AddBox(zone, Vector3(2), true);
    auto& breaker = zone.AddComponent<Breaker>();
    auto& zoneLog = zone.AddComponent<ContactLog>();
    GameObject& ball = Make("Ball", Vector3(0));
    AddSphere(ball, 0.5f);
    AddBody(ball, false);
    auto& ballLog = ball.AddComponent<ContactLog>();
    Steps(3);
    EXPECT_EQ(breaker.enters, 1);
    // The zone's own log comes after the breaker on the object: it sees no enter, then the exit.
    EXPECT_EQ(zoneLog.Count("TriggerEnter"), 0);
    EXPECT_EQ(zoneLog.Count("TriggerExit", "Ball"), 1);
    EXPECT_TRUE(ballLog.events.empty());

    // Enabled again, the pair starts over.
    ball.GetComponent<SphereCollider>()->SetEnabled(true);
    zone.GetComponent<Breaker>()->SetEnabled(false);
    Steps(1);
    EXPECT_EQ(zoneLog.Count("TriggerEnter", "Ball"), 1);
    EXPECT_EQ(ballLog.Count("TriggerEnter", "Zone"), 1);
}

TEST_F(PhysicsTest, RemovingTheBodyLeavesItsCollidersStatic) {
    Floor();
    GameObject& crate = Make("Crate", Vector3(0, 3, 0));
    AddBox(crate, Vector3(1));
    auto& rb = AddBody(crate);
    Steps(10);
    world.Destroy(&rb);
    world.Step(0);  // the destroy lands at the end of the frame
    float y = crate.transform().position().y;
    EXPECT_LT(y, 3);
    Steps(10);
    EXPECT_FLOAT_EQ(crate.transform().position().y, y);
    EXPECT_EQ(crate.GetComponent<BoxCollider>()->attachedRigidbody(), nullptr);
    auto hit = physics.Raycast(Vector3(0, 10, 0), Vector3(0, -1, 0));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->gameObject().name(), "Crate");
}

TEST(PhysicsLifetime, WorldWithLiveContactsTearsDownCleanly) {
    auto world = std::make_unique<World>(WorldOptions{"teardown"});
    {
        World::Scope scope(*world);
        GameObject& floor = world->CreateGameObject("Floor");
        floor.AddComponent<BoxCollider>().SetSize(Vector3(10, 1, 10));
        GameObject& ball = world->CreateGameObject("Ball");
        ball.transform().SetPosition(Vector3(0, 1, 0));
        ball.AddComponent<SphereCollider>();
        ball.AddComponent<Rigidbody>();
        ball.AddComponent<ContactLog>();
    }
    for (int i = 0; i < 30; ++i)
        world->Step(0.02f);
    world.reset();
}

}  // namespace
}  // namespace arena::test
