/*
 * Pins down the rotation conventions of the math helpers and the way transforms in a hierarchy
 * derive their world pose. The math cases rotate known vectors and compare the results, while the
 * transform cases build small parent and child trees in a world of their own and read them back
 * after each change. Within a test the steps build on each other, so the expected numbers depend
 * on the moves made before them.
 */
#include <gtest/gtest.h>

#include "test_components.h"

namespace arena::test {
namespace {

void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(MathTest, AxisAndEulerConventions) {
    // A yaw of 90 turns +z toward +x.
    ExpectNear(Math::Euler(0, 90, 0) * Vector3(0, 0, 1), Vector3(1, 0, 0));
    // A pitch of 90 turns +z toward -y (nose down).
    ExpectNear(Math::Euler(90, 0, 0) * Vector3(0, 0, 1), Vector3(0, -1, 0));
    // Roll, then pitch, then yaw.
    Quaternion q = Math::Euler(30, 45, 60);
    Quaternion manual = Math::AngleAxis(45, {0, 1, 0}) * Math::AngleAxis(30, {1, 0, 0}) *
                        Math::AngleAxis(60, {0, 0, 1});
    // The rightmost factor acts first: roll 60, then pitch 30, then yaw 45. Rotated vectors are
    // compared because q and -q are the same rotation.
    ExpectNear(q * Vector3(1, 2, 3), manual * Vector3(1, 2, 3));
    // Angles come back in the range from 0 up to 360, so 350 must not return as -10. The pitches
    // stay clear of 90, where yaw and roll can't be told apart.
    for (Vector3 e : {Vector3(10, 20, 30), Vector3(0, 270, 0), Vector3(350, 5, 100)}) {
        ExpectNear(Math::EulerAngles(Math::Euler(e)), e, 1e-2f);
    }
    ExpectNear(Math::LookRotation({1, 0, 0}) * Vector3(0, 0, 1), Vector3(1, 0, 0));
    // The signed short way round: 350 to 10 crosses 360 and gives 20, not -340.
    EXPECT_FLOAT_EQ(Math::DeltaAngle(350, 10), 20);
    EXPECT_FLOAT_EQ(Math::DeltaAngle(10, 350), -20);
    EXPECT_FLOAT_EQ(Math::MoveTowards(0.0f, 10.0f, 3.0f), 3.0f);
}

TEST(TransformTest, WorldPoseFollowsParentAndSurvivesReparenting) {
    World world;
    World::Scope scope(world);
    Transform& parent = world.CreateGameObject("parent").transform();
    Transform& child = world.CreateGameObject("child", &parent).transform();
    parent.SetPosition({10, 0, 0});
    parent.SetRotation(Math::Euler(0, 90, 0));
    parent.SetLocalScale({2, 2, 2});
    child.SetLocalPosition({0, 0, 1});
    // Scale, rotation, then offset: (0, 0, 1) doubles to (0, 0, 2), the yaw turns it to (2, 0, 0),
    // and the parent adds (10, 0, 0).
    ExpectNear(child.position(), Vector3(12, 0, 0));
    ExpectNear(child.forward(), Vector3(1, 0, 0));
    ExpectNear(parent.InverseTransformPoint(child.position()), Vector3(0, 0, 1));

    unsigned before = child.version();
    parent.Translate({0, 1, 0});
    EXPECT_NE(child.version(), before);  // moving an ancestor counts as moving

    // With true the world pose is kept and the local values are recomputed; with false, below, the
    // local values stay and the world pose changes.
    child.SetParent(nullptr, true);
    ExpectNear(child.position(), Vector3(12, 1, 0));
    ExpectNear(child.lossyScale(), Vector3(2, 2, 2));
    child.SetParent(&parent, false);
    ExpectNear(child.localPosition(), Vector3(12, 1, 0));
}

TEST(TransformTest, SiblingOrderAndPathLookUp) {
    World world;
    Transform& root = world.CreateGameObject("root").transform();
    Transform& a = world.CreateGameObject("a", &root).transform();
    Transform& b = world.CreateGameObject("b", &root).transform();
    Transform& c = world.CreateGameObject("c", &b).transform();
    EXPECT_EQ(b.GetSiblingIndex(), 1);
    // Moving b to index 0 pushes a from 0 to 1.
    b.SetAsFirstSibling();
    EXPECT_EQ(root.GetChild(0), &b);
    EXPECT_EQ(a.GetSiblingIndex(), 1);
    EXPECT_EQ(root.Find("b/c"), &c);
    EXPECT_EQ(root.Find("b/missing"), nullptr);
    EXPECT_EQ(c.root(), &root);
    EXPECT_TRUE(c.IsChildOf(root));
    // A parent cannot become its own descendant's child.
    root.SetParent(&c);
    // The refused call leaves the root without a parent; accepting it would close the loop c, b,
    // root, c.
    EXPECT_EQ(root.parent(), nullptr);
}

}  // namespace
}  // namespace arena::test
