// The object lanes wait for the room lane they depend on, and only for it.
#include <gtest/gtest.h>

#include <array>

#include "platform/net/lane_order.h"

namespace arena::net {
namespace {

// Sends messages through one LaneOrder and hands the packets to another, in any order.
struct Link {
    LaneOrder sender, receiver;
    struct Packet {
        uint8_t channel;
        std::vector<uint8_t> bytes;
    };
    // The packets one message goes out as: a barrier where one is due, then the message.
    std::vector<Packet> Send(const Message& m, Channel channel = Channel::Reliable) {
        auto bytes = Encode(m);
        auto route = LaneOrder::RouteOf(bytes, channel);
        std::vector<Packet> out;
        std::array<uint8_t, LaneOrder::kBarrierBytes> barrier;
        if (sender.BarrierDue(route, barrier))
            out.push_back({route.channel, {barrier.begin(), barrier.end()}});
        out.push_back({route.channel, bytes});
        sender.Sent(route);
        return out;
    }
    std::vector<std::string> Arrive(const std::vector<Packet>& packets) {
        std::vector<std::string> all;
        for (auto& p : packets)
            for (auto& name : Arrive(p))
                all.push_back(name);
        return all;
    }
    // What the receiver applies on this packet's arrival, by message name.
    std::vector<std::string> Arrive(const Packet& p) {
        std::span<const uint8_t> data(p.bytes);
        std::vector<std::vector<uint8_t>> released;
        std::vector<std::string> applied;
        auto verdict = receiver.Receive(p.channel, data, released);
        if (verdict == LaneOrder::Verdict::Broken) return {"broken"};
        if (verdict == LaneOrder::Verdict::Deliver) applied.push_back(Name(data));
        for (auto& r : released)
            applied.push_back(Name(r));
        return applied;
    }
    static std::string Name(std::span<const uint8_t> bytes) {
        auto d = Decode(bytes);
        if (!d.message) return "junk";
        if (auto* rpc = std::get_if<RpcEvent>(&*d.message)) return rpc->method;
        return MessageName(*d.message);
    }
};

constexpr int32_t kA = 2 * kViewIdsPerActor + 1, kB = 2 * kViewIdsPerActor + 2;

TEST(LaneOrder, ObjectTrafficWaitsForTheRoomTrafficSentBeforeIt) {
    ASSERT_NE(ReliableLane(Encode(DestroyEvent{kA})), ReliableLane(Encode(DestroyEvent{kB})));
    Link link;
    auto joined = link.Send(JoinedRoom{});
    auto created = link.Send(InstantiateEvent{2, 2, kA, "Cube", {}, {1, 0, 0, 0}, {}});
    auto first = link.Send(RpcEvent{2, kA, "first", {}});
    auto early = link.Send(RpcEvent{2, kB, "early", {}});
    auto master = link.Send(MasterChanged{3});
    auto other = link.Send(RpcEvent{3, kB, "other", {}});
    auto second = link.Send(RpcEvent{3, kA, "second", {}});
    auto state = link.Send(SerializeEvent{2, 1, {}}, Channel::Unreliable);

    // The join is lost and resent: the creation and the calls after it wait for it.
    EXPECT_TRUE(link.Arrive(created).empty());
    EXPECT_TRUE(link.Arrive(first).empty());
    EXPECT_EQ(link.Arrive(state), std::vector<std::string>{"SerializeEvent"});  // never held
    EXPECT_EQ(link.Arrive(joined),
              (std::vector<std::string>{"JoinedRoom", "InstantiateEvent", "first"}));
    // Calls sent after the master change wait for it, on every lane; one sent before it on
    // another lane does not wait for this lane.
    EXPECT_TRUE(link.Arrive(second).empty());
    EXPECT_EQ(link.Arrive(early), std::vector<std::string>{"early"});
    EXPECT_TRUE(link.Arrive(other).empty());
    EXPECT_EQ(link.Arrive(master), (std::vector<std::string>{"MasterChanged", "second", "other"}));
    EXPECT_EQ(link.receiver.heldMessages(), 0u);
}

TEST(LaneOrder, BrokenBarriersAndFloodsAreRefused) {
    Link link;
    LaneOrder::Route lane = LaneOrder::RouteOf(Encode(DestroyEvent{kA}), Channel::Reliable);
    ASSERT_TRUE(lane.objectLane);
    EXPECT_EQ(link.Arrive(Link::Packet{lane.channel, {0, 1, 2}}),
              std::vector<std::string>{"broken"});
    // A peer putting a barrier far ahead of what it sent on the room lane is held only so far.
    EXPECT_TRUE(link.Arrive(Link::Packet{lane.channel, {0, 0x40, 0x42, 0x0f, 0}}).empty());
    auto message = Encode(RpcEvent{2, kA, "Flood", {NetValue(std::string(1000, 'x'))}});
    bool refused = false;
    for (int i = 0; i < 1000 && !refused; ++i)
        refused =
            link.Arrive(Link::Packet{lane.channel, message}) == std::vector<std::string>{"broken"};
    EXPECT_TRUE(refused);
    EXPECT_LE(link.receiver.heldMessages() * 1000, LaneOrder::kMaxHeldBytes);
}

}  // namespace
}  // namespace arena::net
