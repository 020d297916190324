/*
 * Feeds scripted input events to the device layer and checks what game code reads back for keys,
 * buttons, axes, touches and the mobile switch. Events are pushed into a queued source, world.Step
 * consumes them as one frame, and the queries then describe that frame until the next step. The
 * table-driven suites run a list of frames against a single key or axis, so each expected row
 * depends on the rows before it. The last tests read through the static Input view, which looks at
 * the devices of the current world.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/input/input_devices.h"

namespace arena::test {
namespace {

// Seconds per step. Rates per second turn into easy amounts per frame: 3 per second is 0.3 a
// frame.
constexpr float FRAME = 0.1f;

// Settings not named here keep their defaults; SmoothingUsesUnscaledFrameTime relies on the
// default sensitivity being 3 per second.
InputAxisSetting KeyAxis(std::string name, KeyCode negative, KeyCode positive) {
    InputAxisSetting a;
    a.name = std::move(name);
    a.negative = {negative};
    a.positive = {positive};
    return a;
}

// Takes no keys: the reading is the frame's movement times the sensitivity.
InputAxisSetting MouseAxis(std::string name, InputAxisSource source, float sensitivity) {
    InputAxisSetting a;
    a.name = std::move(name);
    a.source = source;
    a.sensitivity = sensitivity;
    return a;
}

// "Fire1" has two keys on purpose, one on the mouse and one on the keyboard, so a test can overlap
// them.
InputMap TestMap() {
    InputMap map;
    map.axes.push_back(KeyAxis("Horizontal", KeyCode::A, KeyCode::D));
    map.axes.push_back(MouseAxis("Mouse X", InputAxisSource::MouseX, 0.5f));
    map.axes.push_back(MouseAxis("Mouse Y", InputAxisSource::MouseY, 0.5f));
    map.axes.push_back(MouseAxis("Mouse ScrollWheel", InputAxisSource::MouseWheel, 0.1f));
    map.buttons.push_back({"Fire1", {KeyCode::Mouse0, KeyCode::LeftControl}});
    map.buttons.push_back({"Jump", {KeyCode::Space}});
    return map;
}

// A world with devices fed by a queue; events pushed before Step arrive in that frame.
class DevicesTest : public ::testing::Test {
protected:
    void SetUp() override { Install(TestMap()); }
    // Ownership of the source passes to the devices, so the raw pointer must be taken before the
    // move. Calling this again within a test replaces the map and points fake at the new source;
    // events must then be pushed to that one.
    void Install(InputMap map) {
        auto source = std::make_unique<QueuedInputSource>();
        fake = source.get();
        devices = &InstallInputDevices(world, std::move(source), std::move(map));
    }
    void Step() { world.Step(FRAME); }

    World world;
    QueuedInputSource* fake = nullptr;
    InputDevices* devices = nullptr;
};

// ---- keys --------------------------------------------------------------------------------------

struct KeyFrame {
    std::vector<bool> events;  // true = press, false = release, in order, before this frame
    // The expected GetKey, GetKeyDown and GetKeyUp after the frame. The rows fill them by
    // position, so their order matters.
    bool held, down, up;
};

struct KeyCase {
    const char* name;
    std::vector<KeyFrame> frames;
};

// Found by GoogleTest through the argument's namespace; without it a failing case would be printed
// as raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class KeyFrames : public DevicesTest, public ::testing::WithParamInterface<KeyCase> {};

// Down and up must show in the frame of the change and be gone in the next, unless a new event
// sets them again.
TEST_P(KeyFrames, DownAndUpLastOneFrame) {
    int frame = 0;
    for (const KeyFrame& f : GetParam().frames) {
        for (bool press : f.events) {
            if (press)
                fake->PressKey(KeyCode::Space);
            else
                fake->ReleaseKey(KeyCode::Space);
        }
        // The whole batch is pushed before this one step, so several presses and releases count as
        // a single frame.
        Step();
        ++frame;
        // The same assertions run for each row, so the trace tells which case and which frame,
        // counted from 1, has failed.
        SCOPED_TRACE(testing::Message() << GetParam().name << ", frame " << frame);
        EXPECT_EQ(devices->GetKey(KeyCode::Space), f.held);
        EXPECT_EQ(devices->GetKeyDown(KeyCode::Space), f.down);
        EXPECT_EQ(devices->GetKeyUp(KeyCode::Space), f.up);
        // The named button follows its key.
        EXPECT_EQ(devices->GetButton("Jump"), f.held);
        // The button queries return an optional, and an empty one is not equal to false, so a
        // missing "Jump" would fail even in the rows that expect false.
        EXPECT_EQ(devices->GetButtonDown("Jump"), f.down);
        EXPECT_EQ(devices->GetButtonUp("Jump"), f.up);
    }
}

// A row reads events, held, down, up. Held is the state after the last event, while down and up
// remember changes inside the frame: press then release gives false, true, true. The final
// argument builds names such as Case0, because the readable names contain spaces and commas, which
// test names don't allow.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyFrames,
    ::testing::Values(
        KeyCase{"press, hold, release",
                {{{true}, true, true, false},
                 {{}, true, false, false},
                 {{false}, false, false, true},
                 {{}, false, false, false}}},
        KeyCase{"press and release in one frame",
                {{{true, false}, false, true, true}, {{}, false, false, false}}},
        KeyCase{"release, press and release again in one frame",
                {{{true}, true, true, false}, {{false, true, false}, false, true, true}}},
        KeyCase{"a repeated press while held is not a second down",
                {{{true}, true, true, false}, {{true}, true, false, false}}},
        KeyCase{"a release never pressed is no up", {{{false}, false, false, false}}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(DevicesTest, ButtonWithTwoKeysIsHeldWhileEitherIs) {
    fake->PressKey(KeyCode::Mouse0, Vector2(10, 20));
    Step();
    // The star matters: testing the optional itself would only show that the name is known, not
    // that the button is down.
    EXPECT_TRUE(*devices->GetButtonDown("Fire1"));
    EXPECT_EQ(devices->mousePosition(), Vector2(10, 20));
    fake->PressKey(KeyCode::LeftControl);
    fake->ReleaseKey(KeyCode::Mouse0, Vector2(10, 20));
    Step();
    // Mouse0 is up by now; LeftControl alone keeps the button held.
    EXPECT_TRUE(*devices->GetButton("Fire1"));
    EXPECT_TRUE(*devices->GetButtonDown("Fire1"));  // the second key went down
    EXPECT_TRUE(*devices->GetButtonUp("Fire1"));    // and the first went up
    EXPECT_TRUE(devices->GetMouseButtonUp(0));
    fake->ReleaseKey(KeyCode::LeftControl);
    Step();
    EXPECT_FALSE(*devices->GetButton("Fire1"));
    // Both keys are released, so no key may be left counted as held.
    EXPECT_FALSE(devices->anyKey());
}

TEST_F(DevicesTest, UnknownNamesReadAsNothing) {
    // An unknown name gives an empty optional, which a caller can tell apart from a known axis
    // resting at 0 or a button that is not pressed.
    EXPECT_FALSE(devices->GetAxis("Nope").has_value());
    EXPECT_FALSE(devices->GetAxisRaw("Nope").has_value());
    EXPECT_FALSE(devices->GetButton("Nope").has_value());
    EXPECT_FALSE(devices->GetButtonDown("Nope").has_value());
    EXPECT_FALSE(devices->GetButtonUp("Nope").has_value());
    EXPECT_FALSE(devices->GetKey(KeyCode::None));
    // A code past the end of the key range must read as not held instead of reaching outside the
    // key state.
    EXPECT_FALSE(devices->GetKey(static_cast<KeyCode>(KEY_CODE_COUNT + 5)));
}

TEST_F(DevicesTest, LosingFocusReleasesEverythingHeld) {
    fake->PressKey(KeyCode::D);
    fake->PressKey(KeyCode::Space);
    Step();
    InputEvent lost;
    lost.type = InputEvent::Type::FocusLost;
    // No release is pushed for D or Space, so the changes checked below come from this event
    // alone.
    fake->Push(lost);
    Step();
    EXPECT_FALSE(devices->GetKey(KeyCode::D));
    // The forced release still reports an up, so code waiting for the end of a press gets it.
    EXPECT_TRUE(devices->GetKeyUp(KeyCode::Space));
    EXPECT_FLOAT_EQ(*devices->GetAxisRaw("Horizontal"), 0);
}

// ---- axes --------------------------------------------------------------------------------------

struct AxisFrame {
    std::vector<std::pair<KeyCode, bool>> events;  // key, pressed
    // What GetAxis gives after smoothing, and what GetAxisRaw gives at once from the keys: -1, 0
    // or 1 in this table.
    float value, raw;
};

struct AxisCase {
    const char* name;
    InputAxisSetting setting;
    std::vector<AxisFrame> frames;
};

void PrintTo(const AxisCase& c, std::ostream* os) {
    *os << c.name;
}

// Name and keys are fixed because the test body reads "Horizontal" and the tables press A and D;
// only the smoothing settings differ between cases.
InputAxisSetting Tuned(float sensitivity, float gravity, bool snap, float deadZone = 0.001f,
                       bool invert = false) {
    InputAxisSetting a = KeyAxis("Horizontal", KeyCode::A, KeyCode::D);
    a.sensitivity = sensitivity;
    a.gravity = gravity;
    a.snap = snap;
    a.deadZone = deadZone;
    a.invert = invert;
    return a;
}

class KeyAxisSmoothing : public DevicesTest, public ::testing::WithParamInterface<AxisCase> {};

TEST_P(KeyAxisSmoothing, FollowsTheKeysOverSteppedFrames) {
    // Replaces the map from SetUp with one that holds only the axis under test. This has to come
    // before any event is pushed, since Install also changes fake.
    InputMap map;
    map.axes.push_back(GetParam().setting);
    Install(map);
    int frame = 0;
    for (const AxisFrame& f : GetParam().frames) {
        for (auto [key, pressed] : f.events) {
            if (pressed)
                fake->PressKey(key);
            else
                fake->ReleaseKey(key);
        }
        Step();
        ++frame;
        SCOPED_TRACE(testing::Message() << GetParam().name << ", frame " << frame);
        // The smoothed value is summed over frames and collects rounding errors, so it is compared
        // with a tolerance.
        EXPECT_NEAR(*devices->GetAxis("Horizontal"), f.value, 1e-5f);
        EXPECT_FLOAT_EQ(*devices->GetAxisRaw("Horizontal"), f.raw);
    }
}

constexpr auto D = KeyCode::D;
constexpr auto A = KeyCode::A;

// Without snap, 0.6 minus 0.3 glides to 0.3; with snap it restarts at 0 and reads -0.3. The dead
// zone hides the reading but not the progress: at 0.04 a frame the first frame reads 0 against a
// zone of 0.05, the second reads 0.08, and after the release 0.04 reads 0 again. With both keys
// down the raw value is 0, so gravity takes 0.3 back to 0. Inversion flips the smoothed and the
// raw value alike.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyAxisSmoothing,
    ::testing::Values(
        // 3 per second at 0.1 s frames: 0.3 a frame up, 0.2 a frame back with gravity 2.
        AxisCase{"rise, cap at 1, fall by gravity",
                 Tuned(3, 2, true),
                 {{{{D, true}}, 0.3f, 1},
                  {{}, 0.6f, 1},
                  {{}, 0.9f, 1},
                  {{}, 1.0f, 1},
                  {{{D, false}}, 0.8f, 0},
                  {{}, 0.6f, 0},
                  {{}, 0.4f, 0},
                  {{}, 0.2f, 0},
                  {{}, 0.0f, 0},
                  {{}, 0.0f, 0}}},
        AxisCase{"snap: the opposite key starts from 0",
                 Tuned(3, 3, true),
                 {{{{D, true}}, 0.3f, 1},
                  {{}, 0.6f, 1},
                  {{{D, false}, {A, true}}, -0.3f, -1},
                  {{}, -0.6f, -1}}},
        AxisCase{"no snap: the opposite key glides through 0",
                 Tuned(3, 3, false),
                 {{{{D, true}}, 0.3f, 1},
                  {{}, 0.6f, 1},
                  {{{D, false}, {A, true}}, 0.3f, -1},
                  {{}, 0.0f, -1},
                  {{}, -0.3f, -1}}},
        AxisCase{"both keys cancel out and gravity applies",
                 Tuned(3, 3, true),
                 {{{{D, true}}, 0.3f, 1}, {{{A, true}}, 0.0f, 0}, {{}, 0.0f, 0}}},
        AxisCase{"values inside the dead zone read 0",
                 Tuned(0.4f, 0.4f, true, 0.05f),
                 {{{{D, true}}, 0.0f, 1}, {{}, 0.08f, 1}, {{{D, false}}, 0.0f, 0}}},
        AxisCase{"inverted",
                 Tuned(3, 3, true, 0.001f, true),
                 {{{{D, true}}, -0.3f, -1}, {{{D, false}}, 0.0f, 0}}},
        AxisCase{"a tap within one frame leaves nothing",
                 Tuned(3, 3, true),
                 {{{{D, true}, {D, false}}, 0.0f, 0}}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(DevicesTest, MouseAxesCarryTheFrameMovement) {
    // Two moves in one frame: their deltas add up, while for the position the later one counts.
    fake->MoveMouse(Vector2(100, 50), Vector2(6, -4));
    fake->MoveMouse(Vector2(104, 48), Vector2(4, -2));
    fake->Scroll(Vector2(0, 2));
    Step();
    EXPECT_FLOAT_EQ(*devices->GetAxis("Mouse X"), 5);  // (6 + 4) * 0.5
    // The raw reading is scaled too: (-4 - 2) * 0.5.
    EXPECT_FLOAT_EQ(*devices->GetAxisRaw("Mouse Y"), -3);
    EXPECT_FLOAT_EQ(*devices->GetAxis("Mouse ScrollWheel"), 0.2f);
    EXPECT_EQ(devices->mousePosition(), Vector2(104, 48));
    Step();  // no movement: back to 0, the pointer stays
    // Mouse axes don't fall off by gravity as key axes do; a frame without movement reads 0
    // straight away.
    EXPECT_FLOAT_EQ(*devices->GetAxis("Mouse X"), 0);
    EXPECT_FLOAT_EQ(*devices->GetAxis("Mouse ScrollWheel"), 0);
    EXPECT_EQ(devices->mousePosition(), Vector2(104, 48));
}

TEST_F(DevicesTest, SmoothingUsesUnscaledFrameTime) {
    world.time().timeScale = 0;  // paused game: menus still move
    fake->PressKey(KeyCode::D);
    Step();
    // 3 per second times the real 0.1 s. With scaled time the frame would last 0 and the axis
    // would never leave 0.
    EXPECT_NEAR(*devices->GetAxis("Horizontal"), 0.3f, 1e-5f);
}

// ---- touches -----------------------------------------------------------------------------------

TEST_F(DevicesTest, TouchesTakeTheLowestFreeIdAndEndAfterOneFrame) {
    // 501 and 502 are the source's own finger numbers; callers see small ids from 0 instead, given
    // out in order of arrival.
    fake->TouchDown(501, Vector2(10, 10));
    fake->TouchDown(502, Vector2(50, 10));
    Step();
    ASSERT_EQ(devices->touchCount(), 2);
    EXPECT_EQ(devices->touches()[0].fingerId, 0);
    EXPECT_EQ(devices->touches()[1].fingerId, 1);
    EXPECT_EQ(devices->touches()[0].phase, TouchPhase::Began);

    fake->TouchUp(501, Vector2(12, 10));
    fake->TouchMove(502, Vector2(55, 13));
    Step();
    ASSERT_EQ(devices->touchCount(), 2);  // the ended touch is listed in the frame it ends
    EXPECT_EQ(devices->touches()[0].phase, TouchPhase::Ended);
    EXPECT_EQ(devices->touches()[1].phase, TouchPhase::Moved);
    // Measured from the last frame's position: (55 - 50, 13 - 10).
    EXPECT_EQ(devices->touches()[1].deltaPosition, Vector2(5, 3));

    // The ended touch has had its one frame, so its id can be used again, while finger 502 keeps
    // id 1 for as long as it is down.
    fake->TouchDown(503, Vector2(90, 90));
    Step();
    ASSERT_EQ(devices->touchCount(), 2);
    EXPECT_EQ(devices->touches()[0].fingerId, 0);  // id 0 is free again
    EXPECT_EQ(devices->touches()[0].position, Vector2(90, 90));
    EXPECT_EQ(devices->touches()[1].fingerId, 1);
    EXPECT_EQ(devices->touches()[1].phase, TouchPhase::Stationary);
    EXPECT_EQ(devices->touches()[1].deltaPosition, Vector2(0));

    fake->TouchUp(999, Vector2(0));  // unknown finger: ignored
    Step();
    EXPECT_EQ(devices->touchCount(), 2);
}

// ---- mobile switch -----------------------------------------------------------------------------

TEST_F(DevicesTest, MobileSwitchOverridesWhatTheDeviceSays) {
    // No step is needed between these calls: the switch is read directly and is not an event of a
    // frame.
    EXPECT_FALSE(devices->isMobilePlatform());
    fake->SetMobilePlatform(true);
    EXPECT_TRUE(devices->isMobilePlatform());
    // The set value wins over the source, which still says true; the reset below drops it and the
    // source's answer shows again.
    devices->SetMobilePlatform(false);
    EXPECT_FALSE(devices->isMobilePlatform());
    devices->ResetMobilePlatform();
    EXPECT_TRUE(devices->isMobilePlatform());
}

TEST_F(DevicesTest, OnTheMobileSwitchTheMouseActsAsAFinger) {
    // Has to be on before the press, since the touch is made from the mouse events as they are
    // taken in.
    devices->SetMobilePlatform(true);
    fake->PressKey(KeyCode::Mouse0, Vector2(30, 40));
    Step();
    ASSERT_EQ(devices->touchCount(), 1);
    EXPECT_EQ(devices->touches()[0].fingerId, 0);
    EXPECT_EQ(devices->touches()[0].position, Vector2(30, 40));
    EXPECT_TRUE(devices->GetMouseButton(0));  // the mouse itself still reads as usual

    fake->MoveMouse(Vector2(36, 32), Vector2(6, -8));
    Step();
    EXPECT_EQ(devices->touches()[0].phase, TouchPhase::Moved);
    EXPECT_EQ(devices->touches()[0].deltaPosition, Vector2(6, -8));
    ASSERT_EQ(devices->events().size(), 2u);  // the motion, then the touch made from it
    EXPECT_EQ(devices->events()[1].type, InputEvent::Type::TouchMove);
    // The mark lets a reader of the event list tell a made-up touch from a real one.
    EXPECT_TRUE(devices->events()[1].fromMouse);

    fake->ReleaseKey(KeyCode::Mouse0, Vector2(36, 32));
    Step();
    EXPECT_EQ(devices->touches()[0].phase, TouchPhase::Ended);
    // One more step, because the ended touch is still listed in the frame of the release.
    Step();
    EXPECT_EQ(devices->touchCount(), 0);

    // Switching off while pressed ends the made-up touch; off, the mouse makes none.
    fake->PressKey(KeyCode::Mouse0, Vector2(1, 1));
    Step();
    // The button is still held here, so the touch must be ended by the switch itself; the end
    // appears in the next frame.
    devices->SetMobilePlatform(false);
    Step();
    ASSERT_EQ(devices->touchCount(), 1);
    EXPECT_EQ(devices->touches()[0].phase, TouchPhase::Ended);
    // The button was never released, so a release comes first to make the following press a new
    // one.
    fake->ReleaseKey(KeyCode::Mouse0);
    fake->PressKey(KeyCode::Mouse0);
    Step();
    EXPECT_EQ(devices->touchCount(), 0);
}

TEST_F(DevicesTest, MouseEventsMadeFromTouchesMakeNoSecondFinger) {
    devices->SetMobilePlatform(true);
    fake->TouchDown(7, Vector2(5, 5));
    InputEvent press;
    press.type = InputEvent::Type::KeyDown;
    press.key = KeyCode::Mouse0;
    press.position = Vector2(5, 5);
    // This flag tells the press apart from one made by a real mouse. Without it the mobile switch
    // would turn it into another finger beside finger 7.
    press.fromTouch = true;
    fake->Push(press);
    Step();
    EXPECT_EQ(devices->touchCount(), 1);
}

// ---- static view and worlds --------------------------------------------------------------------

TEST(InputViewTest, AWorldWithoutDevicesReadsZero) {
    World w;
    World::Scope scope(w);
    EXPECT_EQ(Input::devices(), nullptr);
    EXPECT_FALSE(Input::GetKey(KeyCode::A));
    // The optional holds a real 0 here, unlike the empty one that an unknown name gives in a world
    // with devices.
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
    EXPECT_EQ(Input::GetButtonDown("Anything"), false);
    EXPECT_EQ(Input::mousePosition(), Vector3(0));
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_FALSE(Input::isMobilePlatform());
}

TEST(InputViewTest, EachWorldReadsItsOwnDevices) {
    World a, b;
    auto sa = std::make_unique<QueuedInputSource>();
    // Queued before the source is handed over, because sa is empty after the move. The events wait
    // for the first step.
    sa->PressKey(KeyCode::Space);
    sa->MoveMouse(Vector2(7, 9), Vector2(0));
    sa->TouchDown(1, Vector2(3, 4));
    InstallInputDevices(a, std::move(sa), TestMap());
    // This source supplies no events, so whatever b reads as pressed would have leaked from a. The
    // switch is set on b only, and a must still say false.
    InstallInputDevices(b, std::make_unique<NullInputSource>(), TestMap()).SetMobilePlatform(true);
    a.Step(FRAME);
    b.Step(FRAME);
    {
        World::Scope scope(a);
        EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
        EXPECT_EQ(Input::GetButton("Jump"), true);
        // The static view widens the pointer position to three components, with z at 0.
        EXPECT_EQ(Input::mousePosition(), Vector3(7, 9, 0));
        EXPECT_EQ(Input::GetTouch(0).position, Vector2(3, 4));
        // An index past the last touch gives a blank touch rather than failing.
        EXPECT_EQ(Input::GetTouch(1).position, Vector2(0));  // none there
        EXPECT_FALSE(Input::isMobilePlatform());
        EXPECT_FALSE(Input::GetAxis("Nope").has_value());
    }
    {
        World::Scope scope(b);
        EXPECT_FALSE(Input::GetKey(KeyCode::Space));
        EXPECT_EQ(Input::GetButton("Jump"), false);
        EXPECT_TRUE(Input::isMobilePlatform());
    }
}

TEST(InputViewTest, InstallingAgainKeepsOneDeviceSystem) {
    World w;
    InputDevices& first = InstallInputDevices(w, std::make_unique<NullInputSource>(), {});
    InputDevices& second = InstallInputDevices(w, std::make_unique<NullInputSource>(), TestMap());
    // The second call reuses the existing object, so references from the first stay good; the map
    // is replaced in place, and "Horizontal" can be found although the first map was empty.
    EXPECT_EQ(&first, &second);
    EXPECT_NE(second.map().FindAxis("Horizontal"), nullptr);
}

}  // namespace
}  // namespace arena::test
