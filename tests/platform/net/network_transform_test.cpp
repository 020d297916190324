// Transform sync: quantised states, playback behind the owner with interpolation, running on
// over losses, room objects driven by the master.
#include "net_world_fixture.h"

#include "platform/net/network_transform.h"

namespace arena::testing {
namespace {

TEST(NetworkTransformState, QuantisedRoundTrip) {
    struct Case {
        Vector3 position;
        Vector3 euler;
        Vector3 velocity;
    };
    std::vector<Case> cases = {
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {{12.3456f, -0.001f, 250.5f}, {0, 90, 0}, {3.5f, -9.81f, 0.01f}},
        {{-1000, 5, 1000}, {30, 200, -45}, {-50, 0, 50}},
        {{0.5f, 0.5f, 0.5f}, {0, 359, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes;
        Quaternion q = Math::Euler(c.euler);
        NetworkTransform::EncodeState(c.position, q, c.velocity, bytes);
        EXPECT_EQ(bytes.size(), 23u);
        Vector3 p, v;
        Quaternion r;
        ASSERT_TRUE(NetworkTransform::DecodeState(bytes, p, r, v));
        EXPECT_LT(Math::Distance(p, c.position), 0.002f);
        EXPECT_LT(Math::Angle(r, q), 0.3f);  // degrees
        EXPECT_LT(Math::Distance(v, c.velocity), 0.01f);
    }
    // Velocities beyond the wire range clamp instead of wrapping.
    std::vector<uint8_t> bytes;
    NetworkTransform::EncodeState(Vector3(0), Math::Identity(), Vector3(1000, -1000, 0), bytes);
    Vector3 p, v;
    Quaternion r;
    ASSERT_TRUE(NetworkTransform::DecodeState(bytes, p, r, v));
    EXPECT_NEAR(v.x, 327.67f, 0.01f);
    EXPECT_NEAR(v.y, -327.67f, 0.01f);
    // Anything else is not a state.
    bytes.pop_back();
    EXPECT_FALSE(NetworkTransform::DecodeState(bytes, p, r, v));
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
