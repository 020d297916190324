#include "platform/physics/capsule_box.h"

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace arena::physics_detail {

namespace {

// How far a point lies outside the box along one axis, signed by side (0 inside).
btScalar Outside(btScalar x, btScalar half) {
    if (x > half) return x - half;
    if (x < -half) return x + half;
    return 0;
}

btScalar OutsideSquared(const btVector3& p, const btVector3& half) {
    btScalar sum = 0;
    for (int i = 0; i < 3; ++i) {
        const btScalar d = Outside(p[i], half[i]);
        sum += d * d;
    }
    return sum;
}

btVector3 Clamp(const btVector3& p, const btVector3& half) {
    return btVector3(std::clamp(p.x(), -half.x(), half.x()), std::clamp(p.y(), -half.y(), half.y()),
                     std::clamp(p.z(), -half.z(), half.z()));
}

// The parameter along q0 + t·d, t in [0, 1], nearest the box. The squared distance is convex and
// quadratic between the parameters where the segment crosses a face's plane: its least value is
// the least of those pieces' minima.
btScalar NearestParameter(const btVector3& q0, const btVector3& d, const btVector3& half) {
    std::array<btScalar, 8> cuts{};
    size_t count = 0;
    cuts[count++] = 0;
    for (int i = 0; i < 3; ++i) {
        if (d[i] == 0) continue;
        for (btScalar side : {-half[i], half[i]}) {
            const btScalar t = (side - q0[i]) / d[i];
            if (t > 0 && t < 1) cuts[count++] = t;
        }
    }
    cuts[count++] = 1;
    // At most eight: sorted in place.
    for (size_t i = 1; i < count; ++i) {
        for (size_t j = i; j > 0 && cuts[j] < cuts[j - 1]; --j)
            std::swap(cuts[j], cuts[j - 1]);
    }
    btScalar best = 0;
    btScalar bestValue = OutsideSquared(q0, half);
    for (size_t k = 0; k + 1 < count; ++k) {
        const btScalar a = cuts[k], b = cuts[k + 1];
        if (!(b > a)) continue;
        // Which faces the piece lies beyond, read at its middle.
        const btVector3 middle = q0 + d * ((a + b) / 2);
        btScalar slope = 0, curve = 0;
        for (int i = 0; i < 3; ++i) {
            btScalar side = 0;
            if (middle[i] > half[i]) side = half[i];
            if (middle[i] < -half[i]) side = -half[i];
            if (side == 0) continue;
            slope += d[i] * (q0[i] - side);
            curve += d[i] * d[i];
        }
        // Flat along the piece (parallel to the faces it is beyond): its middle stands for it.
        btScalar t = curve > 0 ? std::clamp(-slope / curve, a, b) : (a + b) / 2;
        const btScalar value = OutsideSquared(q0 + d * t, half);
        if (value < bestValue) {
            bestValue = value;
            best = t;
        }
    }
    return best;
}

}  // namespace

CapsuleBoxContact CapsuleBoxClosest(const btVector3& segment0, const btVector3& segment1,
                                    btScalar radius, const btTransform& box,
                                    const btVector3& halfExtents, btScalar margin) {
    const btVector3 q0 = box.invXform(segment0);
    const btVector3 q1 = box.invXform(segment1);
    const btVector3 d = q1 - q0;
    const btScalar t = NearestParameter(q0, d, halfExtents);
    btVector3 onSegment = q0 + d * t;
    btVector3 onInner = Clamp(onSegment, halfExtents);
    btVector3 gap = onSegment - onInner;
    btScalar innerDistance = gap.length();
    btVector3 normal;
    // Apart by more than rounding: the normal is the way from one closest point to the other.
    constexpr btScalar kApart = 1e-5f;
    if (innerDistance > kApart) {
        normal = gap / innerDistance;
    } else {
        // The segment meets the inner box: the shortest way out, over the box's face normals
        // and the directions across the segment and each box edge.
        std::array<btVector3, 6> axes;
        size_t count = 0;
        for (int i = 0; i < 3; ++i) {
            btVector3 a(0, 0, 0);
            a[i] = 1;
            axes[count++] = a;
        }
        const btScalar length = d.length();
        if (length > kApart) {
            for (int i = 0; i < 3; ++i) {
                btVector3 a(0, 0, 0);
                a[i] = 1;
                btVector3 across = d.cross(a);
                const btScalar l = across.length();
                if (l > kApart * length) axes[count++] = across / l;
            }
        }
        btScalar bestDepth = SIMD_INFINITY;
        for (size_t k = 0; k < count; ++k) {
            const btVector3& n = axes[k];
            const btScalar reach = halfExtents.dot(n.absolute());
            const btScalar s0 = q0.dot(n), s1 = q1.dot(n);
            const btScalar low = std::min(s0, s1), high = std::max(s0, s1);
            // Out along +n the segment's lowest point must clear the box's top, and along -n
            // its highest the bottom.
            const btScalar up = reach - low, down = high + reach;
            if (up < bestDepth) {
                bestDepth = up;
                normal = n;
            }
            if (down < bestDepth) {
                bestDepth = down;
                normal = -n;
            }
        }
        // The segment's point deepest along the way out, and where it leaves the box.
        const btScalar s0 = q0.dot(normal), s1 = q1.dot(normal);
        onSegment = s0 < s1 ? q0 : (s1 < s0 ? q1 : (q0 + q1) / 2);
        onInner = onSegment + normal * bestDepth;
        innerDistance = -bestDepth;
    }
    CapsuleBoxContact contact;
    contact.normal = box.getBasis() * normal;
    contact.onBox = box(onInner) + contact.normal * margin;
    contact.onCapsule = box(onSegment) - contact.normal * radius;
    contact.distance = innerDistance - radius - margin;
    return contact;
}

namespace {

class CapsuleBoxAlgorithm : public btActivatingCollisionAlgorithm {
public:
    CapsuleBoxAlgorithm(const btCollisionAlgorithmConstructionInfo& ci,
                        const btCollisionObjectWrapper* body0,
                        const btCollisionObjectWrapper* body1, bool boxFirst)
        : btActivatingCollisionAlgorithm(ci, body0, body1), boxFirst_(boxFirst) {}

    ~CapsuleBoxAlgorithm() override {
        if (ownManifold_ && manifold_) m_dispatcher->releaseManifold(manifold_);
    }

    void processCollision(const btCollisionObjectWrapper* body0,
                          const btCollisionObjectWrapper* body1, const btDispatcherInfo&,
                          btManifoldResult* result) override {
        if (!manifold_) {
            manifold_ = m_dispatcher->getNewManifold(body0->getCollisionObject(),
                                                     body1->getCollisionObject());
            ownManifold_ = true;
        }
        result->setPersistentManifold(manifold_);
        const btCollisionObjectWrapper* capsuleSide = boxFirst_ ? body1 : body0;
        const btCollisionObjectWrapper* boxSide = boxFirst_ ? body0 : body1;
        const auto* capsule = static_cast<const btCapsuleShape*>(capsuleSide->getCollisionShape());
        const auto* box = static_cast<const btBoxShape*>(boxSide->getCollisionShape());
        const btTransform& at = capsuleSide->getWorldTransform();
        btVector3 half = at.getBasis().getColumn(capsule->getUpAxis()) * capsule->getHalfHeight();
        const CapsuleBoxContact c = CapsuleBoxClosest(
            at.getOrigin() + half, at.getOrigin() - half, capsule->getRadius(),
            boxSide->getWorldTransform(), box->getHalfExtentsWithoutMargin(), box->getMargin());
        const btScalar threshold =
            manifold_->getContactBreakingThreshold() + result->m_closestPointDistanceThreshold;
        if (c.distance < threshold) {
            // Bullet takes the normal from the second object toward the first, and the point on
            // the second.
            if (boxFirst_) {
                result->addContactPoint(-c.normal, c.onCapsule, c.distance);
            } else {
                result->addContactPoint(c.normal, c.onBox, c.distance);
            }
        }
        if (ownManifold_) result->refreshContactPoints();
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;
    }

    void getAllContactManifolds(btManifoldArray& manifolds) override {
        if (manifold_ && ownManifold_) manifolds.push_back(manifold_);
    }

private:
    btPersistentManifold* manifold_ = nullptr;
    bool ownManifold_ = false;
    bool boxFirst_;
};

}  // namespace

btCollisionAlgorithm* CapsuleBoxCreateFunc::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0,
    const btCollisionObjectWrapper* body1) {
    static_assert(sizeof(CapsuleBoxAlgorithm) <= sizeof(btConvexConvexAlgorithm),
                  "the dispatcher's pool holds algorithms of the built-in sizes");
    void* memory = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(CapsuleBoxAlgorithm));
    return new (memory) CapsuleBoxAlgorithm(ci, body0, body1, m_swapped);
}

}  // namespace arena::physics_detail
