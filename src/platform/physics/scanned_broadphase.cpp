/*
 * Keeps a flat copy of the proxies' boxes beside Bullet's tree and answers box queries from
 * whichever looks cheaper. Creating, moving and destroying a proxy update both the tree and the
 * arrays, so the two cover the same proxies. Entry i of the six bound arrays and of proxies_
 * belongs to one proxy, whose collision object carries i as its user index. A query feeds the
 * share of proxies it met into met_, which picks the path of the next one.
 */
#include "platform/physics/scanned_broadphase.h"

#include <algorithm>
#include <cstring>

namespace arena::physics_detail {

// Needs the proxy's client object to be a btCollisionObject whose user index nothing else writes;
// another value there would lead to a wrong entry.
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
    // The slot is the count before the push, and the zeros pushed here only hold the place until
    // Store fills it.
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
    // With four proxies, removing slot 1 copies entry 3 into slot 1 and gives that object its new
    // index. The arrays stay free of gaps without shifting the rest.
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
    // Comes last because the base class frees the proxy, which SlotOf has to read first.
    btDbvtBroadphase::destroyProxy(proxy, dispatcher);
}

void ScannedBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin,
                                const btVector3& aabbMax, btDispatcher* dispatcher) {
    btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
    Store(SlotOf(proxy), aabbMin, aabbMax);
}

void ScannedBroadphase::Query(const btVector3& min, const btVector3& max,
                              btBroadphaseAabbCallback& callback) {
    struct Counting : btBroadphaseAabbCallback {
        explicit Counting(btBroadphaseAabbCallback& inner) : inner(inner) {}
        bool process(const btBroadphaseProxy* proxy) override {
            ++met;
            return inner.process(proxy);
        }
        btBroadphaseAabbCallback& inner;
        size_t met = 0;
    } counting(callback);
    // Measured: the scan wins once a query meets about one proxy in thirty.
    constexpr float kScanFrom = 1.0f / 32;
    if (met_ >= kScanFrom) {
        Scan(min, max, counting);
    } else {
        aabbTest(min, max, counting);
    }
    // Without proxies the share would be 0/0, and a NaN in met_ would never leave the running
    // mean.
    if (proxies_.empty()) return;
    const float share = static_cast<float>(counting.met) / static_cast<float>(proxies_.size());
    // Each query moves the mean an eighth of the way to its own share. From 0, one query that
    // meets everything gives 0.125, above 1/32, so the next one scans; from 1, it takes 26 queries
    // that meet nothing to return to the tree.
    met_ += (std::min(share, 1.0f) - met_) / 8;
}

void ScannedBroadphase::Scan(const btVector3& min, const btVector3& max,
                             btBroadphaseAabbCallback& callback) const {
    // Four boxes at a time in vector registers (the compiler's vector types, on any target),
    // then a call for each of the four that met the query.
    using Floats = float __attribute__((vector_size(16)));
    using Ints = int __attribute__((vector_size(16)));
    constexpr size_t kRun = 4;
    // Copies the bytes because the vector's data is only sure to be aligned for a float, not for a
    // 16-byte register.
    auto load = [](const std::vector<float>& v, size_t i) {
        Floats f;
        std::memcpy(&f, v.data() + i, sizeof f);
        return f;
    };
    const Floats x0 = {min.x(), min.x(), min.x(), min.x()};
    const Floats y0 = {min.y(), min.y(), min.y(), min.y()};
    const Floats z0 = {min.z(), min.z(), min.z(), min.z()};
    const Floats x1 = {max.x(), max.x(), max.x(), max.x()};
    const Floats y1 = {max.y(), max.y(), max.y(), max.y()};
    const Floats z1 = {max.z(), max.z(), max.z(), max.z()};
    const size_t count = proxies_.size();
    size_t i = 0;
    for (; i + kRun <= count; i += kRun) {
        // A comparison gives -1 in each lane where it holds and 0 elsewhere, so the & leaves
        // nonzero lanes just for boxes that overlap on all three axes. Touching boxes count as
        // meeting.
        const Ints met = (load(minX_, i) <= x1) & (load(maxX_, i) >= x0) & (load(minZ_, i) <= z1) &
                         (load(maxZ_, i) >= z0) & (load(minY_, i) <= y1) & (load(maxY_, i) >= y0);
        if (!(met[0] | met[1] | met[2] | met[3])) continue;
        for (size_t k = 0; k < kRun; ++k) {
            if (met[k]) callback.process(proxies_[i + k]);
        }
    }
    // The one to three boxes left after the last full run: with 10 proxies the loop above covers 0
    // to 7 and this one 8 and 9.
    for (; i < count; ++i) {
        if (minX_[i] <= max.x() && maxX_[i] >= min.x() && minZ_[i] <= max.z() &&
            maxZ_[i] >= min.z() && minY_[i] <= max.y() && maxY_[i] >= min.y())
            callback.process(proxies_[i]);
    }
}

}  // namespace arena::physics_detail
