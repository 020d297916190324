// The direct capsule-box contact against the closest points worked out in double precision and
// against Bullet's general convex search (GJK) it replaces, over capsules placed around boxes of
// the sizes the maps use, upright and tilted.
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "platform/physics/capsule_box.h"

namespace arena::physics_detail {
namespace {

struct BoxCase {
    const char* name;
    btVector3 halfExtents;
};

class CapsuleBoxAgainstGjk : public ::testing::TestWithParam<BoxCase> {};

// Distance and normal from the box's inner box to the segment a-b, in double precision: the
// squared distance along the segment is convex, so a ternary search finds its least value.
struct Exact {
    double distance;
    btVector3 normal;
};
Exact ExactClosest(const btVector3& a, const btVector3& b, const btTransform& box,
                   const btVector3& half) {
    const btVector3 qa = box.invXform(a), qb = box.invXform(b);
    auto gap = [&](double t, int i) {
        const double x = qa[i] + t * (qb[i] - qa[i]);
        return x > half[i] ? x - half[i] : (x < -half[i] ? x + half[i] : 0.0);
    };
    auto squared = [&](double t) {
        return gap(t, 0) * gap(t, 0) + gap(t, 1) * gap(t, 1) + gap(t, 2) * gap(t, 2);
    };
    double lo = 0, hi = 1;
    for (int k = 0; k < 200; ++k) {
        const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        (squared(m1) < squared(m2) ? hi : lo) = squared(m1) < squared(m2) ? m2 : m1;
    }
    const double t = (lo + hi) / 2;
    const double d = std::sqrt(squared(t));
    btVector3 local(static_cast<float>(gap(t, 0) / d), static_cast<float>(gap(t, 1) / d),
                    static_cast<float>(gap(t, 2) / d));
    return Exact{d, box.getBasis() * local};
}

btQuaternion RandomTurn(std::mt19937& random) {
    std::uniform_real_distribution<float> angle(-SIMD_PI, SIMD_PI);
    return btQuaternion(btVector3(angle(random), angle(random), angle(random)).normalized(),
                        angle(random));
}

TEST_P(CapsuleBoxAgainstGjk, SameDistanceAndNormal) {
    const btVector3 half = GetParam().halfExtents;
    btBoxShape box(half);
    // The world rounds a box's edges by at most 0.04, half its thinnest half extent.
    box.setMargin(std::min(0.04f, std::min({half.x(), half.y(), half.z()}) * 0.5f));
    btCapsuleShape capsule(0.4f, 1.2f);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(-1, 1);
    int compared = 0;
    for (int i = 0; i < 4000; ++i) {
        const bool upright = i % 2 == 0;
        btTransform boxPose(i % 4 < 2 ? btQuaternion::getIdentity() : RandomTurn(random),
                            btVector3(unit(random), unit(random), unit(random)) * 3);
        btTransform capsulePose(
            upright ? btQuaternion::getIdentity() : RandomTurn(random),
            boxPose(btVector3(unit(random) * (half.x() + 1.5f), unit(random) * (half.y() + 1.5f),
                              unit(random) * (half.z() + 1.5f))));

        btVoronoiSimplexSolver simplex;
        btGjkEpaPenetrationDepthSolver depth;
        btGjkPairDetector gjk(&capsule, &box, &simplex, &depth);
        btGjkPairDetector::ClosestPointInput input;
        input.m_transformA = capsulePose;
        input.m_transformB = boxPose;
        btPointCollector expected;
        gjk.getClosestPoints(input, expected, nullptr);
        ASSERT_TRUE(expected.m_hasResult);
        // Where the segment itself is inside the inner box the two searches may choose different
        // ways out; the game's contacts never get that deep.
        if (expected.m_distance < -(capsule.getRadius() + box.getMargin()) + 0.05f) continue;
        if (expected.m_distance > 1) continue;

        const btVector3 axis = capsulePose.getBasis().getColumn(1) * capsule.getHalfHeight();
        const btVector3 top = capsulePose.getOrigin() + axis;
        const btVector3 bottom = capsulePose.getOrigin() - axis;
        const CapsuleBoxContact c =
            CapsuleBoxClosest(top, bottom, capsule.getRadius(), boxPose,
                              box.getHalfExtentsWithoutMargin(), box.getMargin());
        const Exact exact = ExactClosest(top, bottom, boxPose, box.getHalfExtentsWithoutMargin());
        const double exactDistance = exact.distance - capsule.getRadius() - box.getMargin();
        SCOPED_TRACE(::testing::Message() << "case " << i << " distance " << exactDistance);
        EXPECT_NEAR(c.distance, exactDistance, 1e-4);
        EXPECT_GT(c.normal.dot(exact.normal), 0.9999f);
        EXPECT_NEAR(c.normal.length(), 1, 1e-5f);
        // GJK's distance is that of two points of the shapes, so never less than the least one;
        // its tolerance grows with the shapes, and on the big floor it is sometimes centimetres
        // over (its normal then off too).
        EXPECT_LE(c.distance, expected.m_distance + 1e-4f);
        // The two points are the distance apart along the normal.
        EXPECT_LT((c.onCapsule - c.onBox - c.normal * c.distance).length(), 1e-4f);
        ++compared;
    }
    EXPECT_GT(compared, 500);
}

INSTANTIATE_TEST_SUITE_P(Boxes, CapsuleBoxAgainstGjk,
                         ::testing::Values(BoxCase{"Floor", btVector3(30, 0.5f, 30)},
                                           BoxCase{"Block", btVector3(0.5f, 1.5f, 0.5f)},
                                           BoxCase{"ThinWall", btVector3(2, 1, 0.05f)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CapsuleBox, SegmentInsideTheBoxLeavesByTheNearestFace) {
    // A capsule sunk 0.7 into a floor whose top is at y = 0.5.
    const btVector3 half(5, 0.5f, 5);
    const btScalar margin = 0.04f;
    const btVector3 inner = half - btVector3(margin, margin, margin);
    const CapsuleBoxContact c = CapsuleBoxClosest(btVector3(1, 1.4f, 0), btVector3(1, 0.2f, 0),
                                                  0.4f, btTransform::getIdentity(), inner, margin);
    EXPECT_GT(c.normal.dot(btVector3(0, 1, 0)), 0.9999f);
    EXPECT_NEAR(c.distance, 0.2f - 0.4f - 0.5f, 1e-5f);
    EXPECT_NEAR(c.onBox.y(), 0.5f, 1e-5f);
}

}  // namespace
}  // namespace arena::physics_detail
