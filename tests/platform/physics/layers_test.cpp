// The layer-pair table: ignored pairs pass through each other and report nothing.
#include "physics_fixture.h"

namespace arena::test {
namespace {

// Drives the layer-pair table through both the static Physics calls and the PhysicsWorld of the
// fixture, which act on the same world because the fixture holds a World::Scope. Two walking
// characters show the effect on motion, a crate on a floor shows a pair ignored in mid-contact,
// and a trigger zone shows that the hooks fall silent. The last test checks the table itself:
// symmetry, masks and the range of layer numbers.
constexpr int kCharacterLayer = 8;

// Walks its body toward a target speed along x each physics step, as a character's movement does.
class Walker : public Behaviour {
public:
    float speed = 0;
    void FixedUpdate() override {
        auto* rb = GetComponent<Rigidbody>();
        Vector3 v = rb->velocity();
        // Adds only the missing part, so x ends at speed and z at 0 while y stays with gravity.
        // With speed 3 and v = (1, -2, 0.5) it adds (2, 0, -0.5), giving (3, -2, 0).
        rb->AddVelocityChange(Vector3(speed - v.x, 0, -v.z));
    }
};

struct CrossCase {
    const char* name;
    bool ignore;
};

class CharactersCrossing : public PhysicsTest, public ::testing::WithParamInterface<CrossCase> {};

TEST_P(CharactersCrossing, PassOnlyWhenTheirLayerPairIsIgnored) {
    if (GetParam().ignore) Physics::IgnoreLayerCollision(kCharacterLayer, kCharacterLayer);
    Floor();
    GameObject& a = Character("A", Vector3(-3, 0, 0), kCharacterLayer);
    GameObject& b = Character("B", Vector3(3, 0, 0), kCharacterLayer);
    a.AddComponent<Walker>().speed = 3;
    b.AddComponent<Walker>().speed = -3;
    auto& log = a.AddComponent<ContactLog>();
    // 150 steps of 0.02 s are 3 s; at speed 3 an unhindered walker covers 9 units, so A goes from
    // -3 to about 6, well past the 3 asked for below.
    Steps(150);

    float ax = a.transform().position().x, bx = b.transform().position().x;
    if (GetParam().ignore) {
        EXPECT_GT(ax, 3);
        EXPECT_LT(bx, -3);
        EXPECT_EQ(log.Count("CollisionEnter", "B"), 0);
    } else {
        EXPECT_LT(ax, bx);
        EXPECT_GT(log.Count("CollisionStay", "B"), 0);
    }
    // Either way both still stand on the floor.
    EXPECT_NEAR(a.transform().position().y, 0, 0.05f);
    EXPECT_NEAR(b.transform().position().y, 0, 0.05f);
    EXPECT_GT(log.Count("CollisionStay", "Floor"), 100);
}

INSTANTIATE_TEST_SUITE_P(Table, CharactersCrossing,
                         ::testing::Values(CrossCase{"Ignored", true},
                                           CrossCase{"Colliding", false}),
                         [](const auto& info) { return std::string(info.param.name); });

using LayerTest = PhysicsTest;

TEST_F(LayerTest, IgnoringAPairWhileTouchingEndsTheContact) {
    Floor(3);
    GameObject& box = Make("Crate", Vector3(0, 0.5f, 0), 5);
    AddBox(box, Vector3(1));
    AddBody(box);
    auto& log = box.AddComponent<ContactLog>();
    Steps(20);
    // Without a contact beforehand, the single exit expected below would prove nothing.
    ASSERT_GT(log.Count("CollisionStay", "Floor"), 0);
    physics.IgnoreLayerCollision(5, 3);
    Steps(30);
    EXPECT_EQ(log.Count("CollisionExit", "Floor"), 1);
    EXPECT_LT(box.transform().position().y, -0.5f);  // fell through
    // Cleared with the layers swapped, and read back in the first order, so both orders must reach
    // one entry.
    physics.IgnoreLayerCollision(3, 5, false);
    EXPECT_FALSE(physics.GetIgnoreLayerCollision(5, 3));
}

TEST_F(LayerTest, IgnoredPairsReportNoTriggerOverlap) {
    physics.IgnoreLayerCollision(2, 4);
    GameObject& zone = Make("Zone", Vector3(0), 2);
    AddBox(zone, Vector3(2), true);
    auto& log = zone.AddComponent<ContactLog>();
    GameObject& ball = Make("Ball", Vector3(0), 4);
    AddSphere(ball, 0.5f);
    AddBody(ball, false);
    Steps(3);
    EXPECT_TRUE(log.events.empty());
    ball.SetLayer(0);  // a layer change is picked up at the next step
    Steps(1);
    EXPECT_EQ(log.Count("TriggerEnter", "Ball"), 1);
}

TEST_F(LayerTest, TableIsSymmetricAndChecksItsLayers) {
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(1, 9));
    Physics::IgnoreLayerCollision(9, 1);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(1, 9));
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 1));
    // The mask has a bit set for each layer that still collides with layer 1: bit 9 is now clear,
    // bit 8 untouched.
    EXPECT_EQ(physics.GetLayerCollisionMask(1) & LayerMask::Of(9), 0);
    EXPECT_NE(physics.GetLayerCollisionMask(1) & LayerMask::Of(8), 0);
    LogCapture capture;
    Physics::IgnoreLayerCollision(32, 1);
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "layers must be 0-31"));
    // The shifts are unsigned because layer 31 lands on the sign bit of an int.
    EXPECT_EQ(LayerMask::GetMask({0, 8, 31}), static_cast<int>(1u | (1u << 8) | (1u << 31)));
    EXPECT_TRUE(LayerMask::Contains(LayerMask::AllLayers, 31));
    EXPECT_EQ(LayerMask::Of(32), 0);
}

}  // namespace
}  // namespace arena::test
