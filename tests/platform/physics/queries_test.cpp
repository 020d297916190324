// Ray casts and sphere overlaps: masks, trigger handling, ordering and exact shapes.
#include "physics_fixture.h"

namespace arena::test {
namespace {

// Along +x from the origin: box at 5 (layer 0), trigger at 7 (layer 0), box at 10 (layer 3),
// a body's sphere at 15 (layer 4).
class QueryTest : public PhysicsTest {
protected:
    // Every shape reaches 0.5 to each side, so a ray from the origin meets them at 4.5, 6.5, 9.5
    // and 14.5. No step is run here, so queries must find colliders the simulation has not stepped
    // yet. The ball's body is kinematic and without gravity, which keeps it in place.
    void SetUp() override {
        AddBox(Make("Near", Vector3(5, 0, 0)), Vector3(1));
        AddBox(Make("Zone", Vector3(7, 0, 0)), Vector3(1), true);
        AddBox(Make("Far", Vector3(10, 0, 0), 3), Vector3(1));
        GameObject& ball = Make("Ball", Vector3(15, 0, 0), 4);
        AddSphere(ball, 0.5f);
        AddBody(ball, false, true);
    }
    // Keeps the order of the results, so comparing names also checks the sorting.
    static std::vector<std::string> Names(const std::vector<RaycastHit>& hits) {
        std::vector<std::string> out;
        for (const auto& h : hits)
            out.push_back(h.collider->gameObject().name());
        return out;
    }
    static std::vector<std::string> Names(const std::vector<Collider*>& colliders) {
        std::vector<std::string> out;
        for (const auto* c : colliders)
            out.push_back(c->gameObject().name());
        return out;
    }
};

TEST_F(QueryTest, RaycastAllReturnsEveryHitNearestFirst) {
    // The direction has length 2 on purpose: distances must still come out in world units, not in
    // multiples of the direction.
    auto hits = Physics::RaycastAll(Vector3(0), Vector3(2, 0, 0), 100, LayerMask::AllLayers,
                                    QueryTriggerInteraction::Collide);
    ASSERT_EQ(Names(hits), (std::vector<std::string>{"Near", "Zone", "Far", "Ball"}));
    const float distances[] = {4.5f, 6.5f, 9.5f, 14.5f};
    for (size_t i = 0; i < hits.size(); ++i) {
        EXPECT_NEAR(hits[i].distance, distances[i], 1e-3f);
        EXPECT_NEAR(hits[i].point.x, distances[i], 1e-3f);
        // The normal points back toward the ray's origin, out of the face that was hit.
        EXPECT_NEAR(hits[i].normal.x, -1, 1e-3f);
    }
    // A collider without a body reports no rigidbody; only the ball has one.
    EXPECT_EQ(hits[0].rigidbody, nullptr);
    ASSERT_NE(hits[3].rigidbody, nullptr);
    EXPECT_EQ(&hits[3].rigidbody->gameObject(), &hits[3].collider->gameObject());
}

struct RayCase {
    const char* name;
    int mask;
    QueryTriggerInteraction triggers;
    float maxDistance;
    // Expected names, nearest first; empty when the ray should hit nothing.
    std::vector<std::string> all;
};

class RayTable : public QueryTest, public ::testing::WithParamInterface<RayCase> {};

TEST_P(RayTable, MasksTriggersAndDistance) {
    const RayCase& k = GetParam();
    auto all = physics.RaycastAll(Vector3(0), Vector3(1, 0, 0), k.maxDistance, k.mask, k.triggers);
    EXPECT_EQ(Names(all), k.all);
    // The single cast must agree with the front of the full list, so mask, trigger choice and
    // distance have to be applied alike in both.
    auto nearest = physics.Raycast(Vector3(0), Vector3(1, 0, 0), k.maxDistance, k.mask, k.triggers);
    if (k.all.empty()) {
        EXPECT_FALSE(nearest);
    } else {
        ASSERT_TRUE(nearest);
        EXPECT_EQ(nearest->collider->gameObject().name(), k.all.front());
    }
}

using Q = QueryTriggerInteraction;
using Names_ = std::vector<std::string>;
// ShortRay stops at 8, past the zone's face at 6.5 but short of Far's at 9.5. SkipLayerZero
// inverts a one-bit mask and so drops both Near and Zone. GlobalHitsTriggers relies on the world's
// setting being on by default.
INSTANTIATE_TEST_SUITE_P(
    Cases, RayTable,
    ::testing::Values(
        RayCase{"Everything", LayerMask::AllLayers, Q::Collide, 100,
                Names_{"Near", "Zone", "Far", "Ball"}},
        RayCase{"IgnoreTriggers", LayerMask::AllLayers, Q::Ignore, 100,
                Names_{"Near", "Far", "Ball"}},
        RayCase{"GlobalHitsTriggers", LayerMask::AllLayers, Q::UseGlobal, 100,
                Names_{"Near", "Zone", "Far", "Ball"}},
        RayCase{"SkipLayerZero", ~LayerMask::Of(0), Q::Collide, 100, Names_{"Far", "Ball"}},
        RayCase{"OnlyLayer4", LayerMask::Of(4), Q::Collide, 100, Names_{"Ball"}},
        RayCase{"ShortRay", LayerMask::AllLayers, Q::Collide, 8, Names_{"Near", "Zone"}},
        RayCase{"NoLayers", LayerMask::None, Q::Collide, 100, Names_{}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QueryTest, GlobalTriggerSettingAndRayEdgeCases) {
    physics.SetQueriesHitTriggers(false);
    // Mask and trigger choice are left out here, so the default must follow the global setting
    // just switched off.
    EXPECT_EQ(Names(physics.RaycastAll(Vector3(0), Vector3(1, 0, 0))),
              (Names_{"Near", "Far", "Ball"}));
    // From inside "Near" its own box is not hit.
    EXPECT_EQ(physics.Raycast(Vector3(5, 0, 0), Vector3(1, 0, 0))->collider->gameObject().name(),
              "Far");
    // Backwards, along the other axis, or with no direction: nothing.
    EXPECT_FALSE(physics.Raycast(Vector3(0), Vector3(-1, 0, 0)));
    EXPECT_FALSE(physics.Raycast(Vector3(0), Vector3(0, 1, 0)));
    // A zero vector cannot be normalised, so it has to be treated as a miss.
    EXPECT_FALSE(physics.Raycast(Vector3(0), Vector3(0)));
    EXPECT_FALSE(physics.Raycast(Vector3(0), Vector3(1, 0, 0), 0));
}

struct OverlapCase {
    const char* name;
    Vector3 center;
    float radius;
    int mask;
    QueryTriggerInteraction triggers;
    // In the order the query returns them, which is not by distance: around x = 10 Near is listed
    // first although Far sits at the centre.
    std::vector<std::string> found;
};

class OverlapTable : public QueryTest, public ::testing::WithParamInterface<OverlapCase> {};

TEST_P(OverlapTable, FindsTouchingColliders) {
    const OverlapCase& k = GetParam();
    EXPECT_EQ(Names(Physics::OverlapSphere(k.center, k.radius, k.mask, k.triggers)), k.found);
    // FirstOverlap offers the same colliders in the same order, and stops at the one taken.
    std::vector<std::string> offered;
    // Turning down each collider forces FirstOverlap through its whole list, which makes the order
    // visible and leaves null as the result.
    auto refuse = [&](Collider& c) {
        offered.push_back(c.gameObject().name());
        return false;
    };
    EXPECT_EQ(Physics::FirstOverlap(k.center, k.radius, refuse, k.mask, k.triggers), nullptr);
    EXPECT_EQ(offered, k.found);
    // Picking the second match shows that a refused first one is passed over, which needs at least
    // two.
    if (k.found.size() < 2) return;
    Collider* second = Physics::FirstOverlap(
        k.center, k.radius, [&](Collider& c) { return c.gameObject().name() == k.found[1]; },
        k.mask, k.triggers);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->gameObject().name(), k.found[1]);
}

// The sizes sit close to the limits. JustTouchingAFace is 1.5 above Near's top with radius 1.51.
// NearACornerButApart is 0.7 from Near's corner on each axis, about 1.21 in all, so radius 1
// misses although the bounding boxes overlap. The ball cases compare 0.95 and 1.05 with the
// radii's sum of 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, OverlapTable,
    ::testing::Values(OverlapCase{"AllAround", Vector3(10, 0, 0), 6, LayerMask::AllLayers,
                                  Q::Collide, Names_{"Near", "Zone", "Far", "Ball"}},
                      OverlapCase{"WithoutTriggers", Vector3(10, 0, 0), 6, LayerMask::AllLayers,
                                  Q::Ignore, Names_{"Near", "Far", "Ball"}},
                      OverlapCase{"OnlyLayer3", Vector3(10, 0, 0), 6, LayerMask::Of(3), Q::Collide,
                                  Names_{"Far"}},
                      OverlapCase{"InsideABox", Vector3(10, 0, 0), 0.1f, LayerMask::AllLayers,
                                  Q::Collide, Names_{"Far"}},
                      OverlapCase{"JustTouchingAFace", Vector3(5, 2, 0), 1.51f,
                                  LayerMask::AllLayers, Q::Collide, Names_{"Near"}},
                      OverlapCase{"NearACornerButApart", Vector3(6.2f, 1.2f, 1.2f), 1,
                                  LayerMask::AllLayers, Q::Collide, Names_{}},
                      OverlapCase{"BesideTheBall", Vector3(15, 0.95f, 0), 0.5f,
                                  LayerMask::AllLayers, Q::Collide, Names_{"Ball"}},
                      OverlapCase{"AboveTheBall", Vector3(15, 1.05f, 0), 0.5f, LayerMask::AllLayers,
                                  Q::Collide, Names_{}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QueryTest, QueriesSeeMovedAndNewColliders) {
    GameObject& post = Make("Post", Vector3(0, 0, 8));
    AddCapsule(post, 0.5f, 2);
    EXPECT_EQ(Names(physics.OverlapSphere(Vector3(0, 0, 8), 0.2f)), Names_{"Post"});
    // No step follows the move, so the query itself has to pick up the new position.
    post.transform().SetPosition(Vector3(0, 0, 20));
    EXPECT_TRUE(physics.OverlapSphere(Vector3(0, 0, 8), 0.2f).empty());
    auto hit = physics.Raycast(Vector3(0), Vector3(0, 0, 1));
    ASSERT_TRUE(hit);
    // The post now stands at z = 20 and its radius is 0.5, so the ray meets it at 19.5.
    EXPECT_NEAR(hit->distance, 19.5f, 1e-3f);
    post.GetComponent<CapsuleCollider>()->SetEnabled(false);
    EXPECT_FALSE(physics.Raycast(Vector3(0), Vector3(0, 0, 1)));
}

TEST_F(QueryTest, QueriesSeeCollidersMovedWithAnAncestorAndLayerChanges) {
    // Only the parent moves; the collider below it moves with it.
    GameObject& cart = Make("Cart", Vector3(0, 0, -8));
    // Created under the cart with no position of its own, so the crate sits where the cart is.
    GameObject& crate = world.CreateGameObject("Crate", &cart.transform());
    AddBox(crate, Vector3(1));
    EXPECT_EQ(Names(physics.OverlapSphere(Vector3(0, 0, -8), 0.2f)), Names_{"Crate"});
    cart.transform().SetPosition(Vector3(0, 0, -20));
    EXPECT_TRUE(physics.OverlapSphere(Vector3(0, 0, -8), 0.2f).empty());
    EXPECT_EQ(Names(physics.OverlapSphere(Vector3(0, 0, -20), 0.2f)), Names_{"Crate"});
    // A layer change is seen by the next query that follows a move anywhere.
    crate.SetLayer(5);
    // This move is what brings the layer change into the queries; without it the next two checks
    // would have nothing to trigger the update.
    cart.transform().SetPosition(Vector3(0, 0, -21));
    EXPECT_EQ(Names(physics.OverlapSphere(Vector3(0, 0, -21), 0.2f, LayerMask::Of(5))),
              Names_{"Crate"});
    EXPECT_TRUE(physics.OverlapSphere(Vector3(0, 0, -21), 0.2f, LayerMask::Of(0)).empty());
}

TEST_F(QueryTest, QueriesFollowCollidersThatComeAndGo) {
    // A row of posts, solid and trigger, some on bodies; every other one goes, the rest step
    // aside (one of them to where the first stood) and a new one comes: each spot finds just
    // what stands there.
    std::vector<GameObject*> posts;
    for (int i = 0; i < 12; ++i) {
        GameObject& post = Make("Post" + std::to_string(i), Vector3(i * 3.0f, 0, 30));
        // Posts 0, 3, 6 and 9 are triggers and 1, 5 and 9 have bodies, so post 9 is both and the
        // survivors cover each mix.
        AddSphere(post, 0.5f, i % 3 == 0);
        if (i % 4 == 1) AddBody(post, false, true);
        posts.push_back(&post);
    }
    // One step with the full row in place, so that the removals below act on colliders already
    // taken into the simulation.
    Steps(1);
    for (int i = 0; i < 12; i += 2)
        world.Destroy(posts[static_cast<size_t>(i)]);
    // Destroyed objects go at the end of a frame, so this step has to run before the spots are
    // probed.
    Steps(1);
    for (int i = 1; i < 12; i += 2)
        posts[static_cast<size_t>(i)]->transform().SetPosition(Vector3(i * 3.0f, 0, 31));
    // Replaces the place the loop has just given Post3: from x = 9 to x = 0, which leaves the spot
    // at 9 empty.
    posts[3]->transform().SetPosition(Vector3(0, 0, 31));
    AddSphere(Make("Newcomer", Vector3(6, 0, 31)), 0.5f);
    // Posts are 3 apart and a probe reaches 0.5 + 0.2 = 0.7, so it can touch only the one at its
    // own spot. The old row is 1 away in z, also out of reach, so a hit there would mean a stale
    // position. Spots 3, 4, 6, 8 and 10 expect nothing.
    for (int i = 0; i < 12; ++i) {
        std::vector<std::string> expected;
        if (i == 0) expected = {"Post3"};
        if (i == 2) expected = {"Newcomer"};
        if (i % 2 == 1 && i != 3) expected = {"Post" + std::to_string(i)};
        EXPECT_EQ(Names(physics.OverlapSphere(Vector3(i * 3.0f, 0, 31), 0.2f)), expected) << i;
        EXPECT_TRUE(physics.OverlapSphere(Vector3(i * 3.0f, 0, 30), 0.2f).empty()) << i;
    }
}

// The static calls work on the world whose scope is active. Only world a has a sphere, at the
// origin where both queries look, so any hit under b's scope would have leaked from a.
TEST(PhysicsWorlds, EachWorldQueriesItsOwnColliders) {
    World a{WorldOptions{"a"}};
    World b{WorldOptions{"b"}};
    {
        World::Scope scope(a);
        GameObject& o = a.CreateGameObject("OnlyInA");
        o.AddComponent<SphereCollider>();
    }
    {
        World::Scope scope(b);
        EXPECT_TRUE(Physics::OverlapSphere(Vector3(0), 1).empty());
        EXPECT_FALSE(Physics::Raycast(Vector3(0, 5, 0), Vector3(0, -1, 0)));
    }
    // Back in a's scope the sphere is found, which shows that the empty results above came from
    // the choice of world and not from a missing collider.
    World::Scope scope(a);
    EXPECT_EQ(Physics::OverlapSphere(Vector3(0), 1).size(), 1u);
}

}  // namespace
}  // namespace arena::test
