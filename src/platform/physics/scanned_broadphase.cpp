#include "platform/physics/scanned_broadphase.h"

namespace arena::physics_detail {

size_t ScannedBroadphase::SlotOf(const btBroadphaseProxy* proxy) {
    return static_cast<size_t>(
        static_cast<const btCollisionObject*>(proxy->m_clientObject)->getUserIndex());
}

void ScannedBroadphase::SetSlot(btBroadphaseProxy* proxy, size_t slot) {
    static_cast<btCollisionObject*>(proxy->m_clientObject)->setUserIndex(static_cast<int>(slot));
}

void ScannedBroadphase::Store(size_t slot, const btVector3& min, const btVector3& max) {
    minX_[slot] = min.x();
    minY_[slot] = min.y();
    minZ_[slot] = min.z();
    maxX_[slot] = max.x();
    maxY_[slot] = max.y();
    maxZ_[slot] = max.z();
}

btBroadphaseProxy* ScannedBroadphase::createProxy(const btVector3& aabbMin,
                                                  const btVector3& aabbMax, int shapeType,
                                                  void* userPtr, int collisionFilterGroup,
                                                  int collisionFilterMask,
                                                  btDispatcher* dispatcher) {
    btBroadphaseProxy* proxy =
        btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr, collisionFilterGroup,
                                      collisionFilterMask, dispatcher);
    const size_t slot = proxies_.size();
    for (auto* bounds : {&minX_, &minY_, &minZ_, &maxX_, &maxY_, &maxZ_})
        bounds->push_back(0);
    proxies_.push_back(proxy);
    SetSlot(proxy, slot);
    Store(slot, aabbMin, aabbMax);
    return proxy;
}

void ScannedBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    // The last entry takes the leaving one's slot.
    const size_t slot = SlotOf(proxy);
    const size_t last = proxies_.size() - 1;
    if (slot != last) {
        for (auto* bounds : {&minX_, &minY_, &minZ_, &maxX_, &maxY_, &maxZ_})
            (*bounds)[slot] = (*bounds)[last];
        proxies_[slot] = proxies_[last];
        SetSlot(proxies_[slot], slot);
    }
    for (auto* bounds : {&minX_, &minY_, &minZ_, &maxX_, &maxY_, &maxZ_})
        bounds->pop_back();
    proxies_.pop_back();
    btDbvtBroadphase::destroyProxy(proxy, dispatcher);
}

void ScannedBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin,
                                const btVector3& aabbMax, btDispatcher* dispatcher) {
    btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
    Store(SlotOf(proxy), aabbMin, aabbMax);
}

void ScannedBroadphase::Scan(const btVector3& min, const btVector3& max,
                             btBroadphaseAabbCallback& callback) const {
    const float x0 = min.x(), y0 = min.y(), z0 = min.z();
    const float x1 = max.x(), y1 = max.y(), z1 = max.z();
    const size_t count = proxies_.size();
    // Eight boxes at a time without branches, then a call for each that met the query.
    constexpr size_t kRun = 8;
    size_t i = 0;
    for (; i + kRun <= count; i += kRun) {
        unsigned met = 0;
        for (size_t k = 0; k < kRun; ++k) {
            const size_t j = i + k;
            const bool meets = (minX_[j] <= x1) & (maxX_[j] >= x0) & (minZ_[j] <= z1) &
                               (maxZ_[j] >= z0) & (minY_[j] <= y1) & (maxY_[j] >= y0);
            met |= static_cast<unsigned>(meets) << k;
        }
        while (met) {
            const int k = __builtin_ctz(met);
            met &= met - 1;
            callback.process(proxies_[i + static_cast<size_t>(k)]);
        }
    }
    for (; i < count; ++i) {
        if (minX_[i] <= x1 && maxX_[i] >= x0 && minZ_[i] <= z1 && maxZ_[i] >= z0 &&
            minY_[i] <= y1 && maxY_[i] >= y0)
            callback.process(proxies_[i]);
    }
}

}  // namespace arena::physics_detail
