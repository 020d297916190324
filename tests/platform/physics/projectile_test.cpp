// Fast projectiles against a thin wall: a solid body is stopped, a trigger is reported, at any
// angle, even when no step ends inside the wall.
#include <cmath>

#include "physics_fixture.h"

namespace arena::test {
namespace {

// Fires a small sphere at a wall thinner than the distance covered in one step, for three kinds of
// projectile and four angles. A dynamic body gets a velocity once, while a kinematic one is
// carried by Mover, which sets a new target in each FixedUpdate. ContactLogs on both the shot and
// the wall must agree on what happened. A last test makes the opposite point: a position set
// directly is a jump, and what lies between is not touched.
constexpr float kSpeed = 100;
constexpr float kRadius = 0.1f;
constexpr float kWallFace = 5;  // the wall spans x in [5, 5.2]

enum class Kind { DynamicSolid, DynamicTrigger, KinematicTrigger };

// Carries a kinematic body along a fixed velocity with MovePosition.
class Mover : public Behaviour {
public:
    Vector3 velocity{0};
    Vector3 position{0};
    void FixedUpdate() override {
        // The path is summed here and not read back from the body, so position must be set to the
        // body's start before the first step.
        position += velocity * Time::fixedDeltaTime();
        GetComponent<Rigidbody>()->MovePosition(position);
    }
};

struct ShotCase {
    const char* name;
    Kind kind;
    float angle;  // degrees from +x toward +z
};

class ThinWall : public PhysicsTest, public ::testing::WithParamInterface<ShotCase> {};

TEST_P(ThinWall, ProjectileDoesNotPassUnseen) {
    const ShotCase& k = GetParam();
    GameObject& wall = Make("Wall", Vector3(kWallFace + 0.1f, 0, 0));
    // 40 units along z keep the slanted shots on the wall: at 60 degrees a shot drifts about 1.73
    // per step, some 14 in the 8 steps, within the 20 on either side.
    AddBox(wall, Vector3(0.2f, 4, 40));
    auto& wallLog = wall.AddComponent<ContactLog>();

    float a = k.angle * Math::Deg2Rad;
    Vector3 velocity = kSpeed * Vector3(std::cos(a), 0, std::sin(a));
    // At 0 degrees dx is 2, so the start is x = -1.15 and the steps end at 0.85, 2.85, 4.85 and
    // 6.85. At 4.85 the sphere reaches 4.95, and at 6.85 it is clear of the wall.
    float dx = velocity.x * kStep;
    // Steps end 0.05 short of the wall and then well past it: sampling alone would miss it.
    Vector3 start(kWallFace - 0.15f - 3 * dx, 0, 0);
    GameObject& shot = Make("Shot", start);
    AddSphere(shot, kRadius, k.kind != Kind::DynamicSolid);
    auto& rb = AddBody(shot, false, k.kind == Kind::KinematicTrigger);
    if (k.kind == Kind::KinematicTrigger) {
        auto& mover = shot.AddComponent<Mover>();
        mover.velocity = velocity;
        // Left at zero, the first MovePosition would aim near the origin instead of one step on
        // from the start.
        mover.position = start;
    } else {
        rb.SetVelocity(velocity);
    }
    auto& log = shot.AddComponent<ContactLog>();

    float maxX = start.x;
    // Stepped singly to keep the furthest x reached; a look at the end alone could miss a shot
    // that entered the wall and bounced back.
    for (int i = 0; i < 8; ++i) {
        Steps(1);
        maxX = std::max(maxX, shot.transform().position().x);
    }
    if (k.kind == Kind::DynamicSolid) {
        EXPECT_EQ(log.Count("CollisionEnter", "Wall"), 1);
        EXPECT_EQ(wallLog.Count("CollisionEnter", "Shot"), 1);
        EXPECT_LT(maxX, kWallFace);
        EXPECT_LT(rb.velocity().x, 1);
    } else {
        EXPECT_EQ(log.Count("TriggerEnter", "Wall"), 1);
        EXPECT_EQ(wallLog.Count("TriggerEnter", "Shot"), 1);
        EXPECT_EQ(log.Count("TriggerExit", "Wall"), 1);
        EXPECT_GT(maxX, kWallFace + 1);  // it flew on through
    }
}

INSTANTIATE_TEST_SUITE_P(Angles, ThinWall,
                         ::testing::Values(ShotCase{"Solid0", Kind::DynamicSolid, 0},
                                           ShotCase{"Solid30", Kind::DynamicSolid, 30},
                                           ShotCase{"Solid60", Kind::DynamicSolid, 60},
                                           ShotCase{"SolidMinus45", Kind::DynamicSolid, -45},
                                           ShotCase{"Trigger0", Kind::DynamicTrigger, 0},
                                           ShotCase{"Trigger30", Kind::DynamicTrigger, 30},
                                           ShotCase{"Trigger60", Kind::DynamicTrigger, 60},
                                           ShotCase{"TriggerMinus45", Kind::DynamicTrigger, -45},
                                           ShotCase{"Kinematic0", Kind::KinematicTrigger, 0},
                                           ShotCase{"Kinematic30", Kind::KinematicTrigger, 30},
                                           ShotCase{"Kinematic60", Kind::KinematicTrigger, 60},
                                           ShotCase{"KinematicMinus45", Kind::KinematicTrigger,
                                                    -45}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, TeleportedTriggerDoesNotSweepTheWayBetween) {
    GameObject& wall = Make("Wall", Vector3(kWallFace + 0.1f, 0, 0));
    AddBox(wall, Vector3(0.2f, 4, 40));
    auto& wallLog = wall.AddComponent<ContactLog>();
    GameObject& shot = Make("Shot", Vector3(0));
    AddSphere(shot, kRadius, true);
    AddBody(shot, false);
    Steps(2);
    // Set on the transform and not through MovePosition, after two steps at the old place: the
    // straight line from 0 to 10 crosses the wall, yet neither end touches it.
    shot.transform().SetPosition(Vector3(10, 0, 0));
    Steps(2);
    EXPECT_TRUE(wallLog.events.empty());
}

}  // namespace
}  // namespace arena::test
