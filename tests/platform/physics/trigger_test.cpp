// Trigger overlaps: the frames of enter, stay and exit; triggers never push; what they report.
#include "physics_fixture.h"

namespace arena::test {
namespace {

using TriggerTest = PhysicsTest;

// The overlap holds while |x| < 1.5. The 0.05 in the start position keeps steps off that limit: x
// is -1.55 after step 35 and -1.45 after step 36, so rounding cannot shift a frame.
TEST_F(TriggerTest, EnterStayAndExitInTheRightFrames) {
    // The box spans x in [-1, 1]; the ball (radius 0.5) moves 0.1 per step from x = -5.05, so it
    // first overlaps after step 36 (x = -1.45) and last overlaps after step 65 (x = 1.45).
    GameObject& zone = Make("Zone", Vector3(0));
    AddBox(zone, Vector3(2), true);
    auto& zoneLog = zone.AddComponent<ContactLog>();
    GameObject& ball = Make("Ball", Vector3(-5.05f, 0, 0));
    AddSphere(ball, 0.5f);
    auto& rb = AddBody(ball, false);
    rb.SetVelocity(Vector3(5, 0, 0));
    auto& ballLog = ball.AddComponent<ContactLog>();
    Steps(80);

    // Enter and exit frames carry no stay of their own, so the stays fill just the 29 frames
    // between the enter in 36 and the exit in 66.
    std::vector<long> stays;
    for (long f = 37; f <= 65; ++f)
        stays.push_back(f);
    for (ContactLog* log : {&zoneLog, &ballLog}) {
        std::string other = log == &zoneLog ? "Ball" : "Zone";
        EXPECT_EQ(log->Frames("TriggerEnter", other), std::vector<long>{36});
        EXPECT_EQ(log->Frames("TriggerStay", other), stays);
        EXPECT_EQ(log->Frames("TriggerExit", other), std::vector<long>{66});
        EXPECT_EQ(log->Count("CollisionEnter"), 0);
    }
    EXPECT_NEAR(rb.velocity().x, 5, 1e-4f);  // never slowed down
}

TEST_F(TriggerTest, TriggersNeverPush) {
    // A ball falls through a trigger slab...
    GameObject& slab = Make("Slab", Vector3(0, 0, 0));
    AddBox(slab, Vector3(10, 0.5f, 10), true);
    GameObject& ball = Make("Ball", Vector3(0, 2, 0));
    AddSphere(ball, 0.5f);
    AddBody(ball);
    // ...and a dynamic trigger runs through a resting box without moving it.
    GameObject& box = Make("Box", Vector3(20, 0, 0));
    AddBox(box, Vector3(1));
    auto& boxBody = AddBody(box, false);
    auto& boxLog = box.AddComponent<ContactLog>();
    GameObject& ghost = Make("Ghost", Vector3(17, 0, 0));
    AddSphere(ghost, 0.5f, true);
    AddBody(ghost, false).SetVelocity(Vector3(5, 0, 0));
    Steps(60);

    // A solid slab, with its top at y = 0.25, would hold the ball's centre at y = 0.75, so a
    // centre below -2 proves that it fell through.
    EXPECT_LT(ball.transform().position().y, -2);
    // The box has a dynamic body without gravity, so a push would show; hence the exact comparison
    // of position and velocity.
    EXPECT_EQ(box.transform().position(), Vector3(20, 0, 0));
    EXPECT_EQ(boxBody.velocity(), Vector3(0));
    // At 0.1 per step the ghost goes from 17 to about 23 and overlaps the box between x = 19 and x
    // = 21, so its enter and exit both fall within the run.
    EXPECT_GT(ghost.transform().position().x, 22);
    EXPECT_EQ(boxLog.Count("TriggerEnter", "Ghost"), 1);
    EXPECT_EQ(boxLog.Count("TriggerExit", "Ghost"), 1);
    EXPECT_EQ(boxLog.Count("CollisionEnter"), 0);
}

// A kinematic trigger carried into each kind of collider reports the overlap to both sides.
struct TargetCase {
    const char* name;
    bool body;
    bool kinematic;
    bool trigger;
};

class TriggerTargets : public PhysicsTest, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(TriggerTargets, OverlapReportedToBoth) {
    const TargetCase& k = GetParam();
    GameObject& target = Make("Target", Vector3(3, 0, 0));
    AddBox(target, Vector3(1), k.trigger);
    // Gravity is off so that a dynamic target waits at x = 3. Without a body the kinematic flag
    // has no effect.
    if (k.body) AddBody(target, false, k.kinematic);
    auto& targetLog = target.AddComponent<ContactLog>();
    GameObject& probe = Make("Probe", Vector3(0, 0, 0));
    AddSphere(probe, 0.25f, true);
    auto& rb = AddBody(probe, false, true);
    auto& probeLog = probe.AddComponent<ContactLog>();
    // The probe advances 0.15 per step to x = 6 and overlaps the target, which spans 2.5 to 3.5,
    // while its centre lies between 2.25 and 3.75.
    for (int i = 1; i <= 40; ++i) {
        rb.MovePosition(Vector3(i * 0.15f, 0, 0));
        Steps(1);
    }
    EXPECT_EQ(probeLog.Count("TriggerEnter", "Target"), 1);
    EXPECT_EQ(probeLog.Count("TriggerExit", "Target"), 1);
    EXPECT_EQ(targetLog.Count("TriggerEnter", "Probe"), 1);
    EXPECT_EQ(targetLog.Count("TriggerExit", "Probe"), 1);
    // The centre meets those limits almost exactly, at i = 15 and i = 25, so rounding may decide
    // whether these steps count. A lower bound avoids depending on it.
    EXPECT_GT(targetLog.Count("TriggerStay", "Probe"), 3);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TriggerTargets,
                         ::testing::Values(TargetCase{"Static", false, false, false},
                                           TargetCase{"Kinematic", true, true, false},
                                           TargetCase{"Dynamic", true, false, false},
                                           TargetCase{"StaticTrigger", false, false, true},
                                           TargetCase{"MovingTrigger", true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The post spans x from 0 to 1, inside the zone, yet neither object has a body, and without one on
// either side no overlap is reported.
TEST_F(TriggerTest, TwoStaticCollidersNeverReport) {
    GameObject& zone = Make("Zone", Vector3(0));
    AddBox(zone, Vector3(2), true);
    auto& log = zone.AddComponent<ContactLog>();
    GameObject& post = Make("Post", Vector3(0.5f, 0, 0));
    AddBox(post, Vector3(1));
    Steps(5);
    EXPECT_TRUE(log.events.empty());
}

TEST_F(TriggerTest, OverlapNamesTheChildColliderOfABody) {
    GameObject& zone = Make("Zone", Vector3(3, 0, 0));
    AddBox(zone, Vector3(1), true);
    auto& zoneLog = zone.AddComponent<ContactLog>();
    GameObject& cart = Make("Cart", Vector3(0));
    AddBody(cart, false, true);
    auto& cartLog = cart.AddComponent<ContactLog>();
    for (const char* side : {"Left", "Right"}) {
        GameObject& part = world.CreateGameObject(side, &cart.transform());
        // Right spans x from 1.5 to 2.5 and only touches the zone's face at 2.5, which the test
        // expects to count as an enter.
        part.transform().SetLocalPosition(Vector3(side[0] == 'L' ? -2.0f : 2.0f, 0, 0));
        AddBox(part, Vector3(1));
        part.AddComponent<ContactLog>();
    }
    Steps(2);
    EXPECT_EQ(zoneLog.Frames("TriggerEnter", "Right"), std::vector<long>{1});
    EXPECT_EQ(zoneLog.Count("TriggerEnter", "Left"), 0);
    // The cart has no collider of its own and hears of the zone through its body, while the zone's
    // log names the child that touched it.
    EXPECT_EQ(cartLog.Count("TriggerEnter", "Zone"), 1);
    EXPECT_EQ(world.Find("Right")->GetComponent<ContactLog>()->Count("TriggerEnter", "Zone"), 1);
    EXPECT_TRUE(world.Find("Left")->GetComponent<ContactLog>()->events.empty());
}

TEST_F(TriggerTest, TriggerOnChildReportsToChildAndBody) {
    GameObject& zone = Make("Zone", Vector3(0));
    AddBox(zone, Vector3(2));
    GameObject& player = Make("Player", Vector3(0, 5, 0));
    auto& rb = AddBody(player, false, true);
    auto& playerLog = player.AddComponent<ContactLog>();
    GameObject& sensor = world.CreateGameObject("Sensor", &player.transform());
    AddSphere(sensor, 0.5f, true);
    auto& sensorLog = sensor.AddComponent<ContactLog>();
    // The sensor starts at y = 5, clear of the zone's top at y = 1, so these steps must stay
    // silent. The single step after MovePosition both moves it and reports the enter.
    Steps(2);
    EXPECT_TRUE(sensorLog.events.empty());
    rb.MovePosition(Vector3(0, 0, 0));
    Steps(1);
    EXPECT_EQ(sensorLog.Count("TriggerEnter", "Zone"), 1);
    EXPECT_EQ(playerLog.Count("TriggerEnter", "Zone"), 1);
    EXPECT_EQ(sensor.GetComponent<SphereCollider>()->attachedRigidbody(), &rb);
}

}  // namespace
}  // namespace arena::test
