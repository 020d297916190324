// Transform sync: quantised states, playback behind the owner with interpolation, running on
// over losses, room objects driven by the master.
#include "net_world_fixture.h"

#include "platform/net/network_transform.h"

namespace arena::testing {
namespace {

TEST(NetworkTransformState, QuantisedRoundTripInEachFormAndAtItsBounds) {
    struct Case {
        Vector3 position;
        Vector3 euler;
        Vector3 velocity;
        size_t bytes;  // the form it takes
    };
    const float edge = 8388.607f;  // the narrow position's reach
    std::vector<Case> cases = {
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 12},  // at rest, turned about the up axis only
        {{12.3456f, -0.001f, 250.5f}, {0, 90, 0}, {3.5f, -9.81f, 0.01f}, 18},
        {{-1000, 5, 1000}, {30, 200, -45}, {-50, 0, 50}, 18},  // tilted: the full rotation
        {{0.5f, 0.5f, 0.5f}, {0, 359.99f, 0}, {0, 0, 0}, 12},
        {{0.5f, 0.5f, 0.5f}, {0, -179.99f, 0}, {1, 0, 0}, 16},
        {{edge, -edge, edge}, {0, 45, 0}, {0, 0, 0}, 12},
        {{edge + 0.001f, 0, -edge}, {0, 45, 0}, {0, 0, 0}, 15},  // one millimetre beyond
        {{0, -100000, 0}, {0, 0, 0}, {0, 0, 0}, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.position) + " " +
                     ::testing::PrintToString(c.euler));
        std::vector<uint8_t> bytes;
        Quaternion q = Math::Euler(c.euler);
        NetworkTransform::EncodeState(c.position, q, c.velocity, bytes);
        EXPECT_EQ(bytes.size(), c.bytes);
        Vector3 p, v;
        Quaternion r;
        bool teleport = true;
        ASSERT_TRUE(NetworkTransform::DecodeState(bytes, p, r, v, &teleport));
        EXPECT_FALSE(teleport);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(p[i], c.position[i], std::max(0.0006f, std::fabs(c.position[i]) * 1e-6f));
        EXPECT_LT(Math::Angle(r, q), c.bytes == 18 && c.euler.x != 0 ? 0.3f : 0.01f);  // degrees
        EXPECT_LT(Math::Distance(v, c.velocity), 0.01f);
    }
    // Velocities beyond the wire range clamp instead of wrapping; the mark comes back.
    std::vector<uint8_t> bytes;
    NetworkTransform::EncodeState(Vector3(0), Math::Identity(), Vector3(1000, -1000, 0), bytes,
                                  true);
    Vector3 p, v;
    Quaternion r;
    bool teleport = false;
    ASSERT_TRUE(NetworkTransform::DecodeState(bytes, p, r, v, &teleport));
    EXPECT_TRUE(teleport);
    EXPECT_NEAR(v.x, 327.67f, 0.01f);
    EXPECT_NEAR(v.y, -327.67f, 0.01f);
    // Anything else is not a state: a byte short, a vertical velocity without a velocity, an
    // unknown format.
    auto shorter = bytes;
    shorter.pop_back();
    EXPECT_FALSE(NetworkTransform::DecodeState(shorter, p, r, v));
    std::vector<uint8_t> still;
    NetworkTransform::EncodeState(Vector3(1), Math::Identity(), Vector3(0), still);
    auto vertical = still;
    vertical[0] |= 0x08;
    EXPECT_FALSE(NetworkTransform::DecodeState(vertical, p, r, v));
    auto other = still;
    other[0] = (other[0] & ~0x07) | 1;
    EXPECT_FALSE(NetworkTransform::DecodeState(other, p, r, v));
    EXPECT_FALSE(NetworkTransform::DecodeState({}, p, r, v));
}

class TransformSync : public NetWorlds {
protected:
    // The owner's cube moves along +x at 2 units a second, turning; returns the ids.
    int32_t Drive(Participant& owner, bool roomObject) {
        GameObject* cube = owner.As([&] {
            return roomObject ? Network::InstantiateRoomObject("NetCube")
                              : Network::Instantiate("NetCube");
        });
        cube_ = cube;
        return cube->GetComponent<NetworkView>()->viewId();
    }
    void MoveAndStep(int frames) {
        for (int i = 0; i < frames; ++i) {
            t_ += kFrame;
            if (cube_)
                cube_->transform().SetPositionAndRotation(Vector3(2 * t_, 0, 0),
                                                          Math::Euler(0, 10 * t_, 0));
            Step();
        }
    }
    Vector3 Expected(double atTime) const { return Vector3(static_cast<float>(2 * atTime), 0, 0); }
    Ref<GameObject> cube_;
    double t_ = 0;
};

TEST_F(TransformSync, OthersPlayTheOwnersMotionBackSlightlyBehind) {
    Participant& a = InRoom("alice", true);
    Participant& b = InRoom("bob", false);
    int32_t id = Drive(b, false);
    ASSERT_TRUE(StepUntil([&] { return a.View(id) != nullptr; }));
    MoveAndStep(100);
    Transform& remote = a.View(id)->transform();
    auto* sync = a.View(id)->GetComponent<NetworkTransform>();
    // Behind by about the playback delay, never ahead, and smooth (interpolated, not stepped).
    float lag = 2 * static_cast<float>(t_) - remote.position().x;
    EXPECT_GT(lag, 0.1f);
    EXPECT_LT(lag, 2 * (sync->interpolationDelay + 0.1f + 0.05f));
    float before = remote.position().x;
    MoveAndStep(1);
    float step = remote.position().x - before;
    EXPECT_NEAR(step, 2 * kFrame, 0.02f);
    EXPECT_NEAR(sync->velocity().x, 2.0f, 0.1f);
    EXPECT_LT(
        Math::Angle(remote.rotation(), Math::Euler(0, 10 * static_cast<float>(t_ - lag / 2), 0)),
        2.0f);
    // The owner's own copy is never moved by the sync.
    EXPECT_NEAR(b.View(id)->transform().position().x, 2 * static_cast<float>(t_), 1e-4f);
}

TEST_F(TransformSync, LossesAreBridgedAndExtrapolationIsBrief) {
    Participant& a = InRoom("alice", true);
    Participant& b = InRoom("bob", false);
    int32_t id = Drive(b, false);
    ASSERT_TRUE(StepUntil([&] { return a.View(id) != nullptr; }));
    hub.SetUnreliableLoss(0.3, 3);
    MoveAndStep(150);
    float lag = 2 * static_cast<float>(t_) - a.View(id)->transform().position().x;
    EXPECT_GT(lag, 0.0f);
    EXPECT_LT(lag, 1.0f);
    // Every update lost from now on: the copy runs on for a moment, then holds.
    hub.SetUnreliableLoss(1.0);
    MoveAndStep(10);
    float x1 = a.View(id)->transform().position().x;
    MoveAndStep(50);
    float x2 = a.View(id)->transform().position().x;
    MoveAndStep(20);
    float x3 = a.View(id)->transform().position().x;
    EXPECT_GE(x2, x1);
    EXPECT_FLOAT_EQ(x3, x2);  // held
    auto* sync = a.View(id)->GetComponent<NetworkTransform>();
    EXPECT_LT(x2 - x1, 2 * (sync->maxExtrapolation + sync->interpolationDelay) + 0.05f);
}

TEST_F(TransformSync, ATeleportSnapsTheCopyInsteadOfSlidingIt) {
    Participant& a = InRoom("alice", true);
    Participant& b = InRoom("bob", false);
    int32_t id = Drive(b, false);
    ASSERT_TRUE(StepUntil([&] { return a.View(id) != nullptr; }));
    MoveAndStep(60);
    Transform& remote = a.View(id)->transform();
    // The owner respawns 20 m away (and carries on from there), first with every update
    // arriving, then with the marked update lost.
    for (bool lose : {false, true}) {
        SCOPED_TRACE(lose ? "marked update lost" : "every update arrives");
        float from = remote.position().x;
        t_ += 10;
        if (lose) {
            hub.SetUnreliableLoss(1.0);
            MoveAndStep(static_cast<int>(0.1f / kFrame) + 1);  // one serialisation interval
            hub.SetUnreliableLoss(0.0);
        }
        // The copy is never anywhere between the old place and the new one.
        for (int i = 0; i < 30; ++i) {
            MoveAndStep(1);
            float x = remote.position().x;
            EXPECT_TRUE(x < from + 1.0f || x > 2 * static_cast<float>(t_) - 2.0f)
                << "frame " << i << " at " << x;
        }
        EXPECT_NEAR(remote.position().x, 2 * static_cast<float>(t_), 1.0f);
        // A jump is no velocity to run on with.
        EXPECT_NEAR(a.View(id)->GetComponent<NetworkTransform>()->velocity().x, 2.0f, 0.5f);
    }
}

TEST_F(TransformSync, AtRestTheOwnerSendsLittleAndTheCopyPicksUpTheMotionWithoutSliding) {
    Participant& a = InRoom("alice", true);
    Participant& b = InRoom("bob", false);
    int32_t id = Drive(b, false);
    ASSERT_TRUE(StepUntil([&] { return a.View(id) != nullptr; }));
    cube_->transform().SetPositionAndRotation(Vector3(0), Math::Identity());
    Step(50);  // one second
    // Three seconds at rest send a repeat a second (and pings), moving sends ten states a second.
    uint64_t before = b.room().BytesSent();
    Ref<GameObject> cube = cube_;
    cube_ = Ref<GameObject>();
    Step(150);
    uint64_t resting = b.room().BytesSent() - before;
    Transform& remote = a.View(id)->transform();
    EXPECT_NEAR(remote.position().x, 0.0f, 1e-3f);
    cube_ = cube;
    t_ = 0;
    before = b.room().BytesSent();
    MoveAndStep(150);
    uint64_t moving = b.room().BytesSent() - before;
    EXPECT_LT(resting * 3, moving) << resting << " " << moving;
    // Moving again, the copy follows at the owner's pace, the playback delay behind: it does not
    // slide from the rest across the quiet seconds. And it stays put until the motion starts.
    cube_->transform().SetPosition(Vector3(0));
    Step(150);
    EXPECT_NEAR(remote.position().x, 0.0f, 1e-3f);
    t_ = 0;
    auto* sync = a.View(id)->GetComponent<NetworkTransform>();
    for (int i = 0; i < 40; ++i) {
        MoveAndStep(1);
        if (t_ <= sync->interpolationDelay - 0.05f) {
            EXPECT_NEAR(remote.position().x, 0.0f, 0.01f) << "frame " << i;
        }
        float lag = 2 * static_cast<float>(t_) - remote.position().x;
        EXPECT_LT(lag, 2 * (sync->interpolationDelay + 0.1f + 0.05f)) << "frame " << i;
    }
}

TEST_F(TransformSync, RoomObjectsAreSentByTheMaster) {
    Participant& a = InRoom("alice", true);
    Participant& b = InRoom("bob", false);
    int32_t id = Drive(a, true);
    ASSERT_TRUE(StepUntil([&] { return b.View(id) != nullptr; }));
    MoveAndStep(60);
    EXPECT_GT(b.View(id)->transform().position().x, 1.5f);
    // Bob moving his copy of a room object sends nothing that sticks.
    b.View(id)->transform().SetPosition(Vector3(-50, 0, 0));
    MoveAndStep(30);
    EXPECT_GT(a.View(id)->transform().position().x, 0.0f);
    EXPECT_GT(b.View(id)->transform().position().x, 0.0f);
}

}  // namespace
}  // namespace arena::testing
