// Private to platform/physics: Bullet's tree broadphase that also keeps the latest box of every
// proxy in flat arrays. Where queries meet a good share of all proxies (a crowd), a scan of those
// contiguous floats costs less than the tree's walk, and it meets only the proxies whose own box
// (not the tree's enlarged one) meets the query's; where they meet few, the tree is cheaper.
#pragma once

#include <btBulletCollisionCommon.h>

#include <cstdint>
#include <vector>

namespace arena::physics_detail {

class ScannedBroadphase : public btDbvtBroadphase {
public:
    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax,
                                   int shapeType, void* userPtr, int collisionFilterGroup,
                                   int collisionFilterMask, btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;

    // Calls callback.process for every proxy whose box meets [min, max] (and perhaps for a few
    // more near it), in no set order: by a scan or by the tree, whichever the share of proxies
    // recent queries met says is cheaper.
    void Query(const btVector3& min, const btVector3& max, btBroadphaseAabbCallback& callback);
    // Calls callback.process for exactly the proxies whose box meets [min, max].
    void Scan(const btVector3& min, const btVector3& max, btBroadphaseAabbCallback& callback) const;

private:
    // Where each proxy's box is kept: the slot rides on its collision object's user index.
    static size_t SlotOf(const btBroadphaseProxy* proxy);
    static void SetSlot(btBroadphaseProxy* proxy, size_t slot);
    void Store(size_t slot, const btVector3& min, const btVector3& max);

    // One entry per proxy, a float array per bound so that a scan reads them in runs.
    std::vector<float> minX_, minY_, minZ_, maxX_, maxY_, maxZ_;
    std::vector<btBroadphaseProxy*> proxies_;
    // Running mean of the share of proxies a query meets.
    float met_ = 0;
};

}  // namespace arena::physics_detail
