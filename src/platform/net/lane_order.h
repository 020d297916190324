// Keeps the reliable object lanes of one connection behind the room lane they depend on (see
// ReliableLane in protocol.h). Every object-lane packet starts with the number of room-lane
// packets its sender had sent before it (u32, little-endian); the receiver holds it until that
// many have arrived. An object created or called after a join, a level load or a master change is
// therefore never applied before it, while a loss on one object's lane holds back nothing else.
// Transport-free, so the ENet transport and its tests share it.
#pragma once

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
    static constexpr size_t kStampBytes = 4;
    // Object-lane messages held back at once; more is a broken peer.
    static constexpr size_t kMaxHeldBytes = 256 * 1024;

    struct Route {
        uint8_t channel;
        bool stamped;  // an object lane: the packet starts with Stamp()
    };
    static Route RouteOf(std::span<const uint8_t> message, Channel channel);

    // Call once per packet sent on a route (after taking its stamp): counts room-lane packets.
    void Sent(Route route) {
        if (route.channel == kRoomChannel) ++roomSent_;
    }
    // The stamp for an object-lane packet sent now.
    uint32_t Stamp() const { return roomSent_; }
    static void PutStamp(uint32_t stamp, uint8_t* out);

    enum class Verdict { Deliver, Held, Broken };
    // One received packet. Deliver: `data` is narrowed to the message, and `released` gets what
    // the room lane let through, to deliver after it, in order. Broken: a short packet, or too
    // much held.
    Verdict Receive(uint8_t channel, std::span<const uint8_t>& data,
                    std::vector<std::vector<uint8_t>>& released);
    size_t heldMessages() const { return held_.size(); }

private:
    struct Held {
        uint32_t after;
        std::vector<uint8_t> bytes;
    };
    uint32_t roomSent_ = 0, roomReceived_ = 0;
    std::vector<Held> held_;
    size_t heldBytes_ = 0;
};

}  // namespace arena::net
