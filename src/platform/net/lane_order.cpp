/*
 * Keeps reliable messages on separate object lanes from overtaking the room messages sent before
 * them. The sender puts a barrier carrying its room message count on a lane whenever that count
 * has changed since the lane's last barrier. The receiver holds the lane's later messages until it
 * has counted as many room messages.
 */
#include "platform/net/lane_order.h"

#include <algorithm>

namespace arena::net {

LaneOrder::Route LaneOrder::RouteOf(std::span<const uint8_t> message, Channel channel) {
    if (channel == Channel::Unreliable) return {kStateChannel, false};
    uint8_t lane = ReliableLane(message);
    if (lane == 0) return {kRoomChannel, false};
    return {static_cast<uint8_t>(kFirstObjectChannel + lane - 1), true};
}

bool LaneOrder::BarrierDue(Route route, std::array<uint8_t, kBarrierBytes>& barrier) {
    if (!route.objectLane) return false;
    // Tracked per lane, so one room message can make a barrier due on several lanes.
    uint32_t& last = barrierSent_[route.channel - kFirstObjectChannel];
    if (last == roomSent_) return false;
    last = roomSent_;
    barrier[0] = 0;
    // Lowest byte first, as Receive reads it: 258 goes out as 2, 1, 0, 0.
    for (size_t i = 0; i < 4; ++i)
        barrier[1 + i] = static_cast<uint8_t>(roomSent_ >> (8 * i));
    return true;
}

LaneOrder::Verdict LaneOrder::Receive(uint8_t channel, std::span<const uint8_t> data,
                                      std::vector<std::vector<uint8_t>>& released) {
    if (channel == kRoomChannel) {
        ++roomReceived_;
        std::erase_if(held_, [&](Held& h) {
            // With after at 3, the third room message releases it.
            if (h.after > roomReceived_) return false;
            heldBytes_ -= h.bytes.size() + kHeldOverheadBytes;
            released.push_back(std::move(h.bytes));
            return true;
        });
        return Verdict::Deliver;
    }
    if (channel < kFirstObjectChannel) return Verdict::Deliver;
    uint32_t& after = barrierReceived_[(channel - kFirstObjectChannel) % kObjectLanes];
    if (!data.empty() && data[0] == 0) {
        if (data.size() != kBarrierBytes) return Verdict::Broken;
        after = 0;
        for (size_t i = 4; i > 0; --i)
            after = (after << 8) | data[i];
        return Verdict::Held;
    }
    // Barriers only grow along a lane, so nothing of this lane is held when this one may pass.
    if (after <= roomReceived_) return Verdict::Deliver;
    // The overhead makes even empty messages count towards the limit; release must subtract the
    // same sum.
    heldBytes_ += data.size() + kHeldOverheadBytes;
    if (heldBytes_ > kMaxHeldBytes) return Verdict::Broken;
    held_.push_back({after, std::vector<uint8_t>(data.begin(), data.end())});
    return Verdict::Held;
}

}  // namespace arena::net
