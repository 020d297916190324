// Keeps the reliable object lanes of one connection behind the room lane they depend on (see
// ReliableLane in protocol.h). Before a message on an object lane, the sender puts a barrier on
// that lane whenever it has sent room-lane packets since the lane's last barrier: a 5-byte packet,
// a zero byte (no message has opcode 0) and the number of room-lane packets sent so far (u32,
// little-endian). The receiver holds what follows a barrier until that many room-lane packets
// have arrived. An object created or called after a join, a level load or a master change is
// therefore never applied before it, while a loss on one object's lane holds back nothing else;
// messages stay unchanged, so one packet can still go to many peers. Transport-free: the ENet
// transport and its tests share it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/net/protocol.h"

namespace arena::net {

class LaneOrder {
public:
    // Transport channels: the room lane, the state stream, then the object lanes.
    static constexpr uint8_t kRoomChannel = 0;
    static constexpr uint8_t kStateChannel = 1;
    static constexpr uint8_t kFirstObjectChannel = 2;
    static constexpr size_t kChannels = kFirstObjectChannel + kObjectLanes;
    static constexpr size_t kBarrierBytes = 5;
    // Object-lane messages held back at once; more is a broken peer. Each held message counts
    // its bookkeeping too, so a flood of tiny ones is held no longer than a few big ones.
    static constexpr size_t kMaxHeldBytes = 256 * 1024;
    static constexpr size_t kHeldOverheadBytes = 64;

    struct Route {
        uint8_t channel;
        bool objectLane;
    };
    static Route RouteOf(std::span<const uint8_t> message, Channel channel);

    // Before sending on a route: the barrier to send first on the same channel, if one is due.
    bool BarrierDue(Route route, std::array<uint8_t, kBarrierBytes>& barrier);
    // After sending a message on a route: counts room-lane packets.
    void Sent(Route route) {
        if (route.channel == kRoomChannel) ++roomSent_;
    }

    enum class Verdict { Deliver, Held, Broken };
    // One received packet. Deliver: hand `data` on, then what `released` got (what the room lane
    // let through), in order. Held: nothing to hand on now (a barrier, or a message waiting).
    // Broken: a bad barrier, or too much held.
    Verdict Receive(uint8_t channel, std::span<const uint8_t> data,
                    std::vector<std::vector<uint8_t>>& released);
    size_t heldMessages() const { return held_.size(); }

private:
    struct Held {
        uint32_t after;
        std::vector<uint8_t> bytes;
    };
    uint32_t roomSent_ = 0, roomReceived_ = 0;
    std::array<uint32_t, kObjectLanes> barrierSent_{}, barrierReceived_{};
    std::vector<Held> held_;
    size_t heldBytes_ = 0;
};

}  // namespace arena::net
