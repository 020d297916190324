/*
 * Checks that a world owns its time, random numbers, globals and component lists, and that
 * stepping it drives them in a predictable way. Small components count their hooks, the tests
 * advance a world with Step, and the counters are then compared with hand-worked totals. Static
 * helpers such as Time and Random read the current world, which a Scope selects. The log test
 * stands apart and needs no world.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/engine/log.h"
#include "test_components.h"

namespace arena::test {
namespace {

struct Score {
    int value = 0;
};

class Scorer : public Behaviour {
public:
    // Goes through the component's own world, so scorers in different worlds never share a total.
    void Update() override { world().Global<Score>().value += 1; }
};

TEST(WorldTest, TwoWorldsKeepSeparateState) {
    World a(TestWorldOptions("a")), b(TestWorldOptions("b"));
    a.CreateGameObject("s").AddComponent<Scorer>();
    b.CreateGameObject("s").AddComponent<Scorer>();
    b.CreateGameObject("s2").AddComponent<Scorer>();
    // Slows only a's clock: 3 steps of 0.1 give 0.15 there and 0.3 in b. The number of updates is
    // not affected.
    a.time().timeScale = 0.5f;
    a.random().Seed(7);
    b.random().Seed(7);
    for (int i = 0; i < 3; ++i) {
        a.Step(0.1f);
        b.Step(0.1f);
    }
    EXPECT_EQ(a.Global<Score>().value, 3);
    // Two scorers over three steps.
    EXPECT_EQ(b.Global<Score>().value, 6);
    EXPECT_NEAR(a.time().time, 0.15, 1e-6);
    EXPECT_NEAR(b.time().time, 0.3, 1e-6);
    // Same seed, same numbers, independent streams.
    int ra, rb;
    {
        // Random and Time take no world argument; the innermost open scope decides whose state
        // they use.
        World::Scope s(a);
        ra = Random::Range(0, 1000000);
        EXPECT_NEAR(Time::time(), 0.15f, 1e-6f);
    }
    {
        World::Scope s(b);
        rb = Random::Range(0, 1000000);
    }
    EXPECT_EQ(ra, rb);
    // Both scopes have closed, so no world may remain current.
    EXPECT_EQ(World::CurrentOrNull(), nullptr);
}

class FixedCounter : public Behaviour {
public:
    int fixed = 0;
    float seenDelta = 0;
    void FixedUpdate() override {
        ++fixed;
        // During a fixed step this reads the fixed length, 0.02, not the 0.05 of the frame. The
        // test opens no scope, so Step itself has to make the world current.
        seenDelta = Time::deltaTime();
    }
};

TEST(WorldTest, FixedStepsFollowAccumulatedGameTimeWithACap) {
    World w;
    auto& f = w.CreateGameObject("f").AddComponent<FixedCounter>();
    w.Step(0.05f);  // 2 steps of 0.02, 0.01 left over
    EXPECT_EQ(f.fixed, 2);
    EXPECT_FLOAT_EQ(f.seenDelta, 0.02f);
    w.Step(0.01f);  // the leftover completes a step
    EXPECT_EQ(f.fixed, 3);
    // Uncapped, 10 seconds would mean 500 steps of 0.02.
    w.Step(10.0f);  // a stall is capped
    EXPECT_EQ(f.fixed, 3 + w.time().maxFixedStepsPerFrame);
    EXPECT_FLOAT_EQ(w.time().deltaTime, w.time().maximumDeltaTime);
}

TEST(WorldTest, EnabledComponentsAreListedInTheOrderTheyWereLastEnabled) {
    World w(TestWorldOptions());
    World::Scope scope(w);
    GameObject& a = w.CreateGameObject("a");
    GameObject& b = w.CreateGameObject("b");
    Counter& first = a.AddComponent<Counter>();
    Counter& second = b.AddComponent<Counter>();
    Recorder& other = a.AddComponent<Recorder>();
    // Asked for late, the list holds what was enabled before, in order.
    uint64_t version = 0, before = 0;
    auto counters = [&] {
        // The call also writes the list's version, so version is only as fresh as the last call to
        // counters().
        std::vector<Component*> out = w.EnabledInOrder<Counter>(&version);
        return out;
    };
    EXPECT_EQ(counters(), (std::vector<Component*>{&first, &second}));
    EXPECT_GT(second.enableOrder(), first.enableOrder());
    EXPECT_GT(other.enableOrder(), second.enableOrder());

    // Enabled again, a component goes to the end; disabled, it has no place.
    before = version;
    first.SetEnabled(false);
    // An order of 0 means not enabled, which is why real places compare greater than it.
    EXPECT_EQ(first.enableOrder(), 0u);
    EXPECT_EQ(counters(), (std::vector<Component*>{&second}));
    EXPECT_NE(version, before);
    first.SetEnabled(true);
    EXPECT_EQ(counters(), (std::vector<Component*>{&second, &first}));
    // Switching the object off disables its components; destroying them takes them out.
    b.SetActive(false);
    EXPECT_EQ(counters(), (std::vector<Component*>{&first}));
    b.SetActive(true);
    EXPECT_EQ(counters(), (std::vector<Component*>{&first, &second}));
    before = version;
    other.SetEnabled(false);  // not a Counter: the list does not change
    // Called only to refresh version; the list itself is not needed.
    counters();
    EXPECT_EQ(version, before);
    // The step between Destroy and the check lets the removal take effect; first goes along with
    // its object a.
    w.Destroy(&a);
    w.Step(0.02f);
    EXPECT_EQ(counters(), (std::vector<Component*>{&second}));

    // Comings and goings by type, and parent changes, are counted.
    const uint64_t counterVersion = w.ComponentsOfTypeVersion<Counter>();
    const uint64_t recorderVersion = w.ComponentsOfTypeVersion<Recorder>();
    b.AddComponent<Counter>();
    EXPECT_NE(w.ComponentsOfTypeVersion<Counter>(), counterVersion);
    EXPECT_EQ(w.ComponentsOfTypeVersion<Recorder>(), recorderVersion);
    const uint64_t parents = w.parentChanges();
    // The object is created without a parent, so SetParent is a real change and must move the
    // count.
    w.CreateGameObject("c").transform().SetParent(&b.transform());
    EXPECT_NE(w.parentChanges(), parents);
}

TEST(WorldTest, LogCaptureSeesLevels) {
    // The capture has to exist before the messages are logged.
    LogCapture log;
    Debug::Log("hello");
    Debug::LogWarning("careful");
    Debug::LogError("broken");
    EXPECT_TRUE(log.Contains(LogLevel::Info, "hello"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "careful"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "broken"));
    EXPECT_FALSE(log.Contains(LogLevel::Error, "hello"));
    EXPECT_EQ(log.Entries().size(), 3u);
}

}  // namespace
}  // namespace arena::test
