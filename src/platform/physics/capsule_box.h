// Private to platform/physics: contacts between a capsule and a box worked out directly from the
// closest points of the capsule's segment and the box, in place of the general convex search.
// Characters stand on and walk along boxes, so this pair is most of every step's contacts.
#pragma once

#include <btBulletCollisionCommon.h>

#include <optional>

namespace arena::physics_detail {

// The closest points of a capsule (its segment and radius) and a box (its inner box and the
// rounding of its edges), seen as Bullet's contact search reports them.
struct CapsuleBoxContact {
    btVector3 normal;       // from the box toward the capsule
    btVector3 onBox;        // on the box's surface
    btVector3 onCapsule;    // on the capsule's surface
    btScalar distance = 0;  // between the surfaces; negative while they overlap
};

// segment: the capsule's end points in world space; halfExtents: the inner box, before its
// rounding of margin.
CapsuleBoxContact CapsuleBoxClosest(const btVector3& segment0, const btVector3& segment1,
                                    btScalar radius, const btTransform& box,
                                    const btVector3& halfExtents, btScalar margin);

// Creates the capsule-box pair algorithm; swapped when the box is the pair's first object.
struct CapsuleBoxCreateFunc : btCollisionAlgorithmCreateFunc {
    explicit CapsuleBoxCreateFunc(bool boxFirst) { m_swapped = boxFirst; }
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* body0,
                                                   const btCollisionObjectWrapper* body1) override;
};

}  // namespace arena::physics_detail
