// Physics components and settings loaded from scene JSON, and what bad values are refused with.
#include "physics_fixture.h"

namespace arena::test {
namespace {

// Loads scenes into a fresh world and compares the resulting components and physics settings with
// the values expected from the JSON. The constructor registers the physics component types first,
// since a scene can only be loaded with them known. One test loads a valid scene, reads it back
// and then steps it; the derived fixture runs a table of faulty scenes, each of which must fail to
// load and log an error. The world is declared before the scope that refers to it, so it is built
// first and destroyed last.
class PhysicsLoading : public ::testing::Test {
protected:
    PhysicsLoading() { RegisterPhysicsComponents(world.components()); }
    static WorldOptions Options() {
        WorldOptions o;
        o.name = "loading";
        // Literal concatenation: the macro has to expand to a string literal for this to compile.
        o.contentDir = ARENA_TEST_DATA_DIR "/physics";
        return o;
    }
    World world{Options()};
    World::Scope scope{world};
};

TEST_F(PhysicsLoading, SceneConfiguresBodiesCollidersAndTheWorld) {
    ASSERT_TRUE(world.LoadSceneNow("arena"));
    // Unlike PhysicsTest, this fixture never calls EnsurePhysics, so the system has to exist as a
    // result of the registration or the load.
    PhysicsWorld* physics = world.GetSystem<PhysicsWorld>();
    ASSERT_NE(physics, nullptr);
    EXPECT_EQ(physics->gravity(), Vector3(0, -20, 0));
    EXPECT_TRUE(physics->GetIgnoreLayerCollision(8, 8));
    EXPECT_TRUE(physics->GetIgnoreLayerCollision(5, 2));
    EXPECT_FALSE(physics->queriesHitTriggers());

    GameObject* hero = world.Find("Hero");
    ASSERT_NE(hero, nullptr);
    auto* cap = hero->GetComponent<CapsuleCollider>();
    EXPECT_FLOAT_EQ(cap->radius(), 0.4f);
    EXPECT_FLOAT_EQ(cap->height(), 1.8f);
    EXPECT_EQ(cap->center(), Vector3(0, 0.9f, 0));
    auto* rb = hero->GetComponent<Rigidbody>();
    EXPECT_FLOAT_EQ(rb->mass(), 70);
    EXPECT_EQ(rb->freezeRotation(), glm::bvec3(true, false, true));
    EXPECT_FLOAT_EQ(rb->angularDrag(), 0.5f);
    EXPECT_FLOAT_EQ(world.Find("Floor")->GetComponent<BoxCollider>()->friction(), 0.4f);
    auto* pickup = world.Find("Pickup")->GetComponent<SphereCollider>();
    EXPECT_TRUE(pickup->isTrigger());
    EXPECT_FLOAT_EQ(pickup->radius(), 0.25f);
    EXPECT_FLOAT_EQ(pickup->bounciness(), 0.5f);
    EXPECT_FALSE(world.Find("Door")->GetComponent<BoxCollider>()->enabled());
    auto* crate = world.Find("Crate")->GetComponent<Rigidbody>();
    EXPECT_TRUE(crate->isKinematic());
    EXPECT_EQ(crate->freezeRotation(), glm::bvec3(true));

    // The loaded scene simulates: the hero lands on the floor.
    for (int i = 0; i < 100; ++i)
        world.Step(0.02f);
    // The capsule's centre at 0.9 less half its height of 1.8 puts its lowest point at the
    // object's origin, so a standing hero has y near 0.
    EXPECT_NEAR(hero->transform().position().y, 0, 0.03f);
    // A kinematic body is not moved by gravity, so after 2 s its position is still compared
    // exactly.
    EXPECT_EQ(world.Find("Crate")->transform().position(), Vector3(5, 1, 0));
}

struct BadScene {
    const char* scene;
    const char* where;  // the JSON path the error names
    const char* what;
};

class PhysicsLoadingErrors : public PhysicsLoading,
                             public ::testing::WithParamInterface<BadScene> {};

// The capture has to exist before the load to collect its messages. File, path and problem are
// looked up separately, so a failure shows which of the three is absent.
TEST_P(PhysicsLoadingErrors, NameTheFileThePathAndTheProblem) {
    const BadScene& k = GetParam();
    LogCapture capture;
    EXPECT_FALSE(world.LoadSceneNow(k.scene));
    EXPECT_TRUE(capture.Contains(LogLevel::Error, std::string(k.scene) + ".json")) << k.scene;
    EXPECT_TRUE(capture.Contains(LogLevel::Error, k.where)) << k.scene;
    EXPECT_TRUE(capture.Contains(LogLevel::Error, k.what)) << k.scene;
}

// The scene doubles as the test name, so each must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Scenes, PhysicsLoadingErrors,
    ::testing::Values(BadScene{"bad_radius", "components/0/radius", "must not be negative"},
                      BadScene{"bad_direction", "components/0/direction",
                               "must be 0 (x), 1 (y) or 2 (z)"},
                      BadScene{"bad_freeze", "components/0/freezeRotation", "array of 3 booleans"},
                      BadScene{"bad_mass", "components/0/mass", "must be positive"},
                      BadScene{"bad_ignore", "ignoreLayerCollisions/0", "layers must be 0-31"},
                      BadScene{"bad_size", "components/0/size", "must not be negative"},
                      BadScene{"bad_trigger", "components/0/isTrigger", "expected a boolean"}),
    [](const auto& info) { return std::string(info.param.scene); });

}  // namespace
}  // namespace arena::test
