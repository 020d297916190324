/*
 * Checks how routines, which are coroutines started on a component, wait and end. A Runner notes
 * the frame number at each step of a routine, and the tests advance the world and compare those
 * numbers with the frames on which each kind of wait should resume. Later tests stop routines by
 * handle, by deactivation and by destruction.
 */
#include <gtest/gtest.h>

#include "test_components.h"

namespace arena::test {
namespace {

// Records the frame on which each step of a routine ran.
class Runner : public Behaviour {
public:
    std::vector<long> frames;
    void Mark() { frames.push_back(Time::frameCount()); }
};

class RoutineTest : public ::testing::Test {
protected:
    World world{TestWorldOptions()};
    // Members are initialised in the order of their declaration, so world must stay above object,
    // and object above runner.
    GameObject& object = world.CreateGameObject("runner");
    Runner& runner = object.AddComponent<Runner>();
    void Steps(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i)
            world.Step(dt);
    }
};

// Marks count + 1 times: once before the first wait and once after each wait.
Routine NextFrames(Runner& r, int count) {
    r.Mark();
    for (int i = 0; i < count; ++i) {
        co_await WaitForNextFrame();
        r.Mark();
    }
}

TEST_F(RoutineTest, RunsAtOnceUpToItsFirstWaitThenOncePerFrame) {
    world.Step(0.1f);  // frame 1
    runner.StartRoutine(NextFrames(runner, 3));
    EXPECT_EQ(runner.frames, (std::vector<long>{1}));
    Steps(4);
    EXPECT_EQ(runner.frames, (std::vector<long>{1, 2, 3, 4}));
    EXPECT_EQ(world.routineCount(), 0u);
}

Routine Seconds(Runner& r, float s, bool real) {
    if (real) {
        co_await WaitForSecondsRealtime(s);
    } else {
        co_await WaitForSeconds(s);
    }
    r.Mark();
}

TEST_F(RoutineTest, GameSecondsFollowTimeScaleAndRealSecondsDoNot) {
    struct Case {
        float timeScale;
        bool real;
        long expectedFrame;  // 0.1 s frames; the wait of 0.5 s starts on frame 0
    } cases[] = {{1, false, 5}, {0.5f, false, 10}, {0.5f, true, 5}, {2, false, 3}, {0, true, 5}};
    // At scale 0.5 a frame adds 0.05 game seconds, so 0.5 s take 10 frames. At scale 2 it adds
    // 0.2: 0.4 after two frames is too little, 0.6 after three is enough. At scale 0 game time
    // stands still, yet the real wait ends on frame 5.
    for (const Case& c : cases) {
        // Each case has its own world, so its frames count from 0 and the changed time scale does
        // not leak into the next case.
        World w(TestWorldOptions());
        auto& r = w.CreateGameObject("r").AddComponent<Runner>();
        w.time().timeScale = c.timeScale;
        r.StartRoutine(Seconds(r, 0.5f, c.real));
        // Twelve frames leave room for the slowest case, which needs ten.
        for (int i = 0; i < 12; ++i)
            w.Step(0.1f);
        ASSERT_EQ(r.frames.size(), 1u) << "scale " << c.timeScale << " real " << c.real;
        EXPECT_EQ(r.frames[0], c.expectedFrame) << "scale " << c.timeScale << " real " << c.real;
    }
}

// The references are kept across the wait, so the caller's variables must outlive the routine.
Routine EndOfFrame(Runner& r, bool& updateSeen, bool& resumedAfterUpdate) {
    co_await WaitForEndOfFrame();
    resumedAfterUpdate = updateSeen;
    r.Mark();
}

class UpdateFlag : public Behaviour {
public:
    bool* flag = nullptr;
    // The pointer is not checked, so flag must be set before the first frame runs.
    void LateUpdate() override { *flag = true; }
};

TEST_F(RoutineTest, EndOfFrameResumesInTheSameFrameAfterLateUpdate) {
    bool lateSeen = false, resumedAfter = false;
    object.AddComponent<UpdateFlag>().flag = &lateSeen;
    world.Step(0.1f);
    // The first frame has already set the flag; without this reset the result would not show the
    // order within frame 2.
    lateSeen = false;
    runner.StartRoutine(EndOfFrame(runner, lateSeen, resumedAfter));
    world.Step(0.1f);
    EXPECT_EQ(runner.frames, (std::vector<long>{2}));
    EXPECT_TRUE(resumedAfter);
}

Routine Until(Runner& r, const int& value) {
    // Captures value by reference, so the condition sees changes the test makes between frames.
    co_await WaitUntil([&value] { return value >= 3; });
    r.Mark();
}

TEST_F(RoutineTest, WaitUntilResumesOnTheFirstFrameTheConditionHolds) {
    int value = 5;  // already true: still waits for the next frame
    runner.StartRoutine(Until(runner, value));
    EXPECT_TRUE(runner.frames.empty());
    // No frame has run since the start, so the value of 5 is never acted on.
    value = 0;
    Steps(3);
    EXPECT_TRUE(runner.frames.empty());
    value = 3;
    Steps(1);
    EXPECT_EQ(runner.frames, (std::vector<long>{4}));
}

Routine Inner(Runner& r) {
    co_await WaitForNextFrame();
    r.Mark();
    co_await WaitForNextFrame();
    r.Mark();
}

Routine Outer(Runner& r) {
    // The inner routine marks frames 1 and 2. The outer one goes on in the same frame in which the
    // inner one ends, hence the second 2 in the expected list, and marks 3 after its own wait.
    co_await Inner(r);
    r.Mark();
    co_await WaitForNextFrame();
    r.Mark();
}

TEST_F(RoutineTest, AwaitingARoutineRunsItToTheEndFirst) {
    runner.StartRoutine(Outer(runner));
    Steps(4);
    EXPECT_EQ(runner.frames, (std::vector<long>{1, 2, 2, 3}));
}

TEST_F(RoutineTest, StopByHandleEndsOnlyThatRoutine) {
    RoutineHandle a = runner.StartRoutine(NextFrames(runner, 100));
    Runner& other = world.CreateGameObject("other").AddComponent<Runner>();
    other.StartRoutine(NextFrames(other, 100));
    Steps(2);
    runner.StopRoutine(a);
    EXPECT_FALSE(a);
    Steps(2);
    // One mark at the start and two from the frames before the stop. The other routine has one and
    // four.
    EXPECT_EQ(runner.frames.size(), 3u);
    EXPECT_EQ(other.frames.size(), 5u);
    EXPECT_FALSE(world.IsRoutineRunning(a));
}

TEST_F(RoutineTest, RoutinesEndWithTheirComponentOrWhenTheObjectIsDeactivated) {
    runner.StartRoutine(NextFrames(runner, 100));
    Steps(1);
    object.SetActive(false);
    object.SetActive(true);
    Steps(2);
    // One mark at the start and one from the first frame; switching the object on again does not
    // revive the routine.
    EXPECT_EQ(runner.frames.size(), 2u);  // stopped by the deactivation

    runner.StartRoutine(NextFrames(runner, 100));
    Steps(1);
    world.Destroy(&object);
    Steps(2);
    EXPECT_EQ(world.routineCount(), 0u);
}

Routine StopsItsOwnObject(Runner& r) {
    r.Mark();
    co_await WaitForNextFrame();
    // The routine is executing at this moment, so its coroutine frame must not be freed until it
    // suspends again.
    r.gameObject().SetActive(false);
    co_await WaitForNextFrame();
    r.Mark();  // never reached
}

TEST_F(RoutineTest, ARoutineThatDeactivatesItsOwnObjectEndsCleanly) {
    runner.StartRoutine(StopsItsOwnObject(runner));
    Steps(3);
    EXPECT_EQ(runner.frames.size(), 1u);
    EXPECT_EQ(world.routineCount(), 0u);
}

TEST_F(RoutineTest, StartOnAnInactiveObjectIsRefused) {
    object.SetActive(false);
    RoutineHandle h = runner.StartRoutine(NextFrames(runner, 1));
    EXPECT_FALSE(h);
    // No mark at all: making the Routine object runs nothing of its body, and the refused start
    // does not either.
    EXPECT_TRUE(runner.frames.empty());
}

}  // namespace
}  // namespace arena::test
