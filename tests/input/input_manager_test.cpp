/*
 * Checks reading input by name through InputManager, which answers either from simulated tables
 * filled by its setters or from installed devices fed by a queued source. Its calls are static but
 * act on the world whose scope is open, so the tests open a World::Scope before calling it outside
 * a step. Simulated presses and releases show their edges one frame after the write, while device
 * edges show in the frame that takes in the event. The button rules come first, then axes, device
 * mode, the choice between modes and the separation of worlds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <ostream>
#include <vector>

#include "input/input_manager.h"
#include "input/input_setting_manager.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/input/input_devices.h"

namespace arena::test {
namespace {

constexpr float FRAME = 1.0f / 60;

// ---- simulated buttons: frame rules ------------------------------------------------------------

enum class Op { Down, Up };

// One simulated write and the frame it is made in. Writes of the same frame are applied in list
// order, which is what sets press-release apart from press-release-press.
struct At {
    long frame;
    Op op;
};

// The answers wanted in a frame after that frame's own writes have been made.
struct Expect {
    long frame;
    bool held, down, up;
};

struct ButtonCase {
    const char* name;
    std::vector<At> ops;
    std::vector<Expect> expect;  // up to the last frame listed; others read all false
};

// gtest finds this by argument-dependent lookup when it prints a parameter. Without it a failing
// case would show up as raw bytes instead of its name.
void PrintTo(const ButtonCase& c, std::ostream* os) {
    *os << c.name;
}

class SimulatedButtonFrames : public ::testing::TestWithParam<ButtonCase> {};

// Writes happen between frames, as an on-screen control's pointer event does; each frame is
// asked twice so "down" cannot depend on how often it is read.
TEST_P(SimulatedButtonFrames, FollowTheFrameRules) {
    World world;
    const ButtonCase& c = GetParam();
    long last = 0;
    for (const Expect& e : c.expect)
        last = std::max(last, e.frame);
    for (long frame = 0; frame <= last; ++frame) {
        // Frame 0 is checked before any step, which keeps the world's frame count equal to the
        // loop counter. The assertion below stops the case if the two drift apart, since the whole
        // table is keyed by frame.
        if (frame > 0) world.Step(FRAME);
        World::Scope scope(world);
        InputManager::SetUseMobileInputOnNonMobile(true);
        ASSERT_EQ(Time::frameCount(), frame);
        for (const At& at : c.ops) {
            if (at.frame != frame) continue;
            if (at.op == Op::Down)
                InputManager::SetButtonDown("Jump");
            else
                InputManager::SetButtonUp("Jump");
        }
        // Unlisted frames are checked too: a case that lists 9 to 13 also has to read all false in
        // frames 0 to 8.
        Expect want{frame, false, false, false};
        for (const Expect& e : c.expect) {
            if (e.frame == frame) want = e;
        }
        for (int ask = 0; ask < 2; ++ask) {
            SCOPED_TRACE(testing::Message() << c.name << ", frame " << frame);
            EXPECT_EQ(InputManager::GetButton("Jump"), want.held);
            EXPECT_EQ(InputManager::GetButtonDown("Jump"), want.down);
            EXPECT_EQ(InputManager::GetButtonUp("Jump"), want.up);
        }
    }
}

// Held follows the last write at once, while an edge written in frame N can be read in N + 1 only.
// A press counts as an edge only if the button was not held, so presses at 10 and 11 give one
// down, at 11. A release gives an up even without a press before it. The tests are named by index
// because gtest does not accept the spaces and colons of the case names in a test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimulatedButtonFrames,
    ::testing::Values(
        ButtonCase{"never pressed", {}, {{0, false, false, false}, {3, false, false, false}}},
        ButtonCase{"press at 10: held at once, down at 11 only",
                   {{10, Op::Down}},
                   {{9, false, false, false},
                    {10, true, false, false},
                    {11, true, true, false},
                    {12, true, false, false},
                    {13, true, false, false}}},
        ButtonCase{"pressed again while held: one down",
                   {{10, Op::Down}, {11, Op::Down}},
                   {{10, true, false, false},
                    {11, true, true, false},
                    {12, true, false, false},
                    {13, true, false, false}}},
        ButtonCase{"release at 12: up at 13 only",
                   {{10, Op::Down}, {12, Op::Up}},
                   {{10, true, false, false},
                    {11, true, true, false},
                    {12, false, false, false},
                    {13, false, false, true},
                    {14, false, false, false}}},
        ButtonCase{"press and release in one frame: down and up, not held",
                   {{10, Op::Down}, {10, Op::Up}},
                   {{10, false, false, false}, {11, false, true, true}, {12, false, false, false}}},
        ButtonCase{"press, release, press in one frame: held, down and up",
                   {{10, Op::Down}, {10, Op::Up}, {10, Op::Down}},
                   {{10, true, false, false}, {11, true, true, true}, {12, true, false, false}}},
        ButtonCase{"several presses in one frame: one down",
                   {{10, Op::Down}, {10, Op::Down}, {10, Op::Down}},
                   {{10, true, false, false}, {11, true, true, false}, {12, true, false, false}}},
        ButtonCase{"release never pressed: up in the next frame",
                   {{5, Op::Up}},
                   {{5, false, false, false}, {6, false, false, true}, {7, false, false, false}}},
        ButtonCase{"made at frame 0 by a release: nothing at 0, up at 1",
                   {{0, Op::Up}},
                   {{0, false, false, false}, {1, false, false, true}, {2, false, false, false}}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// Readers in the frame of the press itself, in Update, see it held only.
class PressInUpdate : public Behaviour {
public:
    // One entry per Update, in the order held, down, up.
    std::vector<std::array<bool, 3>> seen;
    void Update() override {
        // The write comes before the reads of the same Update, so the entry for frame 2 already
        // shows the button held but not yet down.
        if (Time::frameCount() == 2) InputManager::SetButtonDown("Dash");
        seen.push_back({InputManager::GetButton("Dash"), InputManager::GetButtonDown("Dash"),
                        InputManager::GetButtonUp("Dash")});
    }
};

TEST(SimulatedButtonTest, APressDuringAFrameIsDownInTheNextOne) {
    World world;
    {
        // The flag is stored in the world, so it still applies to the Updates that run after this
        // scope has closed.
        World::Scope scope(world);
        InputManager::SetUseMobileInputOnNonMobile(true);
    }
    auto& probe = world.CreateGameObject("probe").AddComponent<PressInUpdate>();
    for (int i = 0; i < 4; ++i)
        world.Step(FRAME);
    using S = std::array<bool, 3>;
    // The first step runs frame 1, so the entries stand for frames 1 to 4: the press is made in
    // the second and reads as down in the third.
    EXPECT_EQ(probe.seen, (std::vector<S>{{false, false, false},
                                          {true, false, false},
                                          {true, true, false},
                                          {true, false, false}}));
}

// ---- simulated axes ----------------------------------------------------------------------------

struct AxisCase {
    float stored;
    float smoothed, raw;
};

class SimulatedAxis : public ::testing::TestWithParam<AxisCase> {};

// The second argument of GetAxis asks for the raw value, which is the bare sign: 5 gives 1, -146
// gives -1 and 0 stays 0. There is no dead zone, so -0.01 already gives a full -1.
TEST_P(SimulatedAxis, RawGivesTheSignSmoothedTheValue) {
    World world;
    World::Scope scope(world);
    InputManager::SetUseMobileInputOnNonMobile(true);
    InputManager::SetAxis("Mouse X", GetParam().stored);
    EXPECT_FLOAT_EQ(InputManager::GetAxis("Mouse X", false), GetParam().smoothed);
    EXPECT_FLOAT_EQ(InputManager::GetAxis("Mouse X", true), GetParam().raw);
}

// Stored values are not clamped: a swipe writes pixel movement.
INSTANTIATE_TEST_SUITE_P(Cases, SimulatedAxis,
                         ::testing::Values(AxisCase{0.3f, 0.3f, 1}, AxisCase{-0.01f, -0.01f, -1},
                                           AxisCase{0, 0, 0}, AxisCase{5, 5, 1},
                                           AxisCase{-146, -146, -1}, AxisCase{1, 1, 1}));

TEST(SimulatedAxisTest, SettersOverrideTheStoredValue) {
    World world;
    World::Scope scope(world);
    InputManager::SetUseMobileInputOnNonMobile(true);
    EXPECT_EQ(InputManager::GetAxis("Horizontal", false), 0);  // no entry yet
    struct Step {
        void (*set)(std::string_view);
        float value;
    };
    // All three setters act on the same name in turn, so each has to replace what the one before
    // it left. Zero comes last to show that it clears a stored -1.
    for (Step s : {Step{InputManager::SetAxisPositive, 1}, Step{InputManager::SetAxisNegative, -1},
                   Step{InputManager::SetAxisZero, 0}}) {
        s.set("Horizontal");
        EXPECT_EQ(InputManager::GetAxis("Horizontal", false), s.value);
    }
    InputManager::SetAxis("Horizontal", 0.25f);
    // A second write replaces the first. Adding them up would read -0.5 here.
    InputManager::SetAxis("Horizontal", -0.75f);
    EXPECT_FLOAT_EQ(InputManager::GetAxis("Horizontal", false), -0.75f);
    EXPECT_EQ(InputManager::GetAxis("Vertical", false), 0);  // other names untouched
}

// ---- device mode -------------------------------------------------------------------------------

InputMap DeviceMap() {
    InputMap map;
    InputAxisSetting h;
    h.name = "Horizontal";
    h.negative = {KeyCode::A};
    h.positive = {KeyCode::D};
    // The axis moves by 3 per second towards its target, so one step of 0.1 s with D held brings
    // the smoothed value to 0.3.
    h.sensitivity = 3;
    map.axes.push_back(h);
    map.buttons.push_back({"Fire1", {KeyCode::Mouse0}});
    map.buttons.push_back({"Jump", {KeyCode::Space}});
    return map;
}

// A world with a keyboard and mouse whose events the test queues by hand. Queued events take
// effect in the next Step, so a test presses first, steps, and only then reads.
class DeviceModeTest : public ::testing::Test {
protected:
    DeviceModeTest() {
        auto source = std::make_unique<QueuedInputSource>();
        // The devices take ownership of the source in the call below, so the plain pointer has to
        // be fetched before the move. It is valid only as long as they keep the source.
        fake = source.get();
        devices = &InstallInputDevices(world, std::move(source), DeviceMap());
    }
    void Step() { world.Step(0.1f); }

    World world;
    QueuedInputSource* fake = nullptr;
    InputDevices* devices = nullptr;
};

TEST_F(DeviceModeTest, ReadsTheDevicesNamedAxesAndButtons) {
    fake->PressKey(KeyCode::D);
    fake->PressKey(KeyCode::Space);
    fake->MoveMouse(Vector2(320, 200), Vector2(1, 1));
    Step();
    World::Scope scope(world);
    // 3 per second for 0.1 s gives 0.3. The raw reading below skips this ramp and is 1 as soon as
    // the key is held.
    EXPECT_NEAR(InputManager::GetAxis("Horizontal", false), 0.3f, 1e-5f);
    EXPECT_FLOAT_EQ(InputManager::GetAxis("Horizontal", true), 1);
    EXPECT_TRUE(InputManager::GetButton("Jump"));
    EXPECT_TRUE(InputManager::GetButtonDown("Jump"));  // devices: down in the frame it happened
    EXPECT_FALSE(InputManager::GetButtonUp("Jump"));
    EXPECT_EQ(InputManager::MousePosition(), Vector3(320, 200, 0));

    // Simulated values do not leak into device mode.
    InputManager::SetAxis("Horizontal", -1);
    InputManager::SetButtonUp("Jump");
    EXPECT_NEAR(InputManager::GetAxis("Horizontal", false), 0.3f, 1e-5f);
    EXPECT_TRUE(InputManager::GetButton("Jump"));
}

TEST_F(DeviceModeTest, UnknownNamesAreLoggedOnEveryQueryAndReadZero) {
    Step();
    World::Scope scope(world);
    // Has to exist before the first query, because the counts below expect one line per query: two
    // for the axis and three for the button.
    LogCapture log;
    EXPECT_EQ(InputManager::GetAxis("Nope", false), 0);
    EXPECT_EQ(InputManager::GetAxis("Nope", true), 0);
    EXPECT_EQ(log.Count("[Input Manager] Axis [Nope] is not exists"), 2u);
    EXPECT_FALSE(InputManager::GetButton("Nope"));
    EXPECT_FALSE(InputManager::GetButtonDown("Nope"));
    EXPECT_FALSE(InputManager::GetButtonUp("Nope"));
    EXPECT_EQ(log.Count("[Input Manager] Button [Nope] is not exists"), 3u);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "[Input Manager] Axis [Nope] is not exists"));

    // In simulated mode a missing name is quietly 0.
    log.Clear();
    InputManager::SetUseMobileInputOnNonMobile(true);
    EXPECT_EQ(InputManager::GetAxis("Nope", false), 0);
    EXPECT_FALSE(InputManager::GetButtonDown("Nope"));
    EXPECT_TRUE(log.Entries().empty());
}

// The mode is picked per query: the flag or a mobile platform give the simulated tables.
struct ModeCase {
    bool flag, mobile;
    bool simulated;
};

// The parameter comes in through WithParamInterface because the fixture already derives from
// ::testing::Test, and TestWithParam would add that base a second time.
class ModeSwitch : public DeviceModeTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ModeSwitch, PicksTheTables) {
    devices->SetMobilePlatform(GetParam().mobile);
    fake->PressKey(KeyCode::Mouse0, Vector2(40, 30));
    Step();
    World::Scope scope(world);
    InputManager::SetUseMobileInputOnNonMobile(GetParam().flag);
    // Both tables now hold something different, so each reading tells which one answered. The
    // simulated axis is -0.5 while no axis key is down on the devices, and Fire1 is held by the
    // mouse but was never pressed in simulation.
    InputManager::SetAxis("Horizontal", -0.5f);
    bool simulated = GetParam().simulated;
    EXPECT_FLOAT_EQ(InputManager::GetAxis("Horizontal", false), simulated ? -0.5f : 0.0f);
    EXPECT_EQ(InputManager::GetButton("Fire1"), !simulated);
    EXPECT_EQ(InputManager::MousePosition(), Vector3(40, 30, 0));  // in every mode
}

// The four combinations of an OR: device mode is left only when neither the flag nor the platform
// asks for simulation.
INSTANTIATE_TEST_SUITE_P(Cases, ModeSwitch,
                         ::testing::Values(ModeCase{false, false, false},
                                           ModeCase{true, false, true}, ModeCase{false, true, true},
                                           ModeCase{true, true, true}));

TEST(InputManagerWorldsTest, EachWorldHasItsOwnTables) {
    World a, b;
    {
        World::Scope scope(a);
        InputManager::SetUseMobileInputOnNonMobile(true);
        InputManager::SetAxis("Vertical", 0.5f);
        InputManager::SetButtonDown("Reload");
    }
    // Reload was pressed in frame 0, so its down edge becomes readable in frame 1. The other world
    // is stepped as well, so a press shared between them would show there at the same frame count.
    a.Step(FRAME);
    b.Step(FRAME);
    {
        World::Scope scope(b);
        EXPECT_FALSE(InputManager::useMobileInputOnNonMobile());
        InputManager::SetUseMobileInputOnNonMobile(true);
        EXPECT_EQ(InputManager::GetAxis("Vertical", false), 0);
        EXPECT_FALSE(InputManager::GetButton("Reload"));
        // Still empty after the two queries above: reading a name that was never written does not
        // create an entry.
        EXPECT_TRUE(InputManager::TablesOf(b).simulateInputs.empty());
    }
    World::Scope scope(a);
    EXPECT_FLOAT_EQ(InputManager::GetAxis("Vertical", false), 0.5f);
    EXPECT_TRUE(InputManager::GetButtonDown("Reload"));
}

}  // namespace
}  // namespace arena::test
