// The SDL source's translation of SDL events, on SDL's dummy video driver (no display needed).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>

#include "platform/input/input_devices.h"
#include "platform/input/sdl_input_source.h"

namespace arena::test {
namespace {

// Gives each test a fresh SDL, a 200 by 100 window and a source. Tests push hand-made SDL events
// and compare what Poll returns, so the window's size enters into every expected position.
class SdlSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The driver is chosen inside SDL_Init, so the hint must come first.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("t", 0, 0, 200, 100, 0);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        source = MakeSdlInputSource();
    }
    void TearDown() override {
        // Undoes SetUp backwards: the source and the window go while SDL is still running.
        // TearDown also runs after a failed assertion in SetUp, hence the test for a null window.
        source.reset();
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }
    std::vector<InputEvent> Poll() {
        std::vector<InputEvent> out;
        source->Poll(out);
        return out;
    }
    // Fills in only the scancode and leaves the keysym's symbol at zero, so a source that went by
    // the layout's symbol would fail these tests. SDL copies the event, so a local one will do.
    void PushKey(Uint32 type, SDL_Scancode code, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = SDL_GetWindowID(window);
        e.key.keysym.scancode = code;
        e.key.repeat = repeat;
        SDL_PushEvent(&e);
    }

    SDL_Window* window = nullptr;
    std::unique_ptr<InputDeviceSource> source;
};

TEST_F(SdlSourceTest, KeysAreTakenByPlaceAndRepeatsAreDropped) {
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_W);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_W, 1);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_0);
    PushKey(SDL_KEYUP, SDL_SCANCODE_LSHIFT);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_APPLICATION);  // no key of ours: dropped
    auto events = Poll();
    // Five events went in; the repeat and the unmapped key are gone, which leaves W down, 0 down
    // and left shift up.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].type, InputEvent::Type::KeyDown);
    EXPECT_EQ(events[0].key, KeyCode::W);
    EXPECT_EQ(events[1].key, KeyCode::Digit0);
    EXPECT_EQ(events[2].type, InputEvent::Type::KeyUp);
    EXPECT_EQ(events[2].key, KeyCode::LeftShift);
    EXPECT_TRUE(Poll().empty());  // taken once
}

TEST_F(SdlSourceTest, MousePositionsHaveTheOriginBottomLeft) {
    Uint32 id = SDL_GetWindowID(window);
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = id;
    e.motion.x = 30;
    e.motion.y = 20;
    e.motion.xrel = 3;
    e.motion.yrel = 4;
    SDL_PushEvent(&e);
    // SDL_Event is a union, so it is cleared before reuse; otherwise fields of the motion event
    // would show through in the button event.
    e = SDL_Event{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = id;
    e.button.button = SDL_BUTTON_RIGHT;
    e.button.x = 30;
    e.button.y = 20;
    // SDL gives this id to mouse events it makes from touches; it is what sets fromTouch below.
    e.button.which = SDL_TOUCH_MOUSEID;
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = id;
    e.wheel.preciseY = 1.5f;
    e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    SDL_PushEvent(&e);
    auto events = Poll();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].type, InputEvent::Type::MouseMotion);
    // SDL counts y from the top: in a window 100 high, y 20 becomes 100 - 20 = 80.
    EXPECT_EQ(events[0].position, Vector2(30, 80));
    EXPECT_EQ(events[0].delta, Vector2(3, -4));  // y up
    EXPECT_EQ(events[1].key, KeyCode::Mouse1);
    EXPECT_EQ(events[1].position, Vector2(30, 80));
    EXPECT_TRUE(events[1].fromTouch);
    // A flipped wheel reports the opposite sign, so 1.5 arrives as -1.5.
    EXPECT_EQ(events[2].delta, Vector2(0, -1.5f));
}

TEST_F(SdlSourceTest, FingersTextAndFocus) {
    Uint32 id = SDL_GetWindowID(window);
    SDL_Event e{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.windowID = id;
    e.tfinger.fingerId = 77;
    e.tfinger.x = 0.5f;
    e.tfinger.y = 0.25f;
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = id;
    std::strcpy(e.text.text, "hé");
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = id;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&e);
    auto events = Poll();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].type, InputEvent::Type::TouchDown);
    EXPECT_EQ(events[0].finger, 77);
    // SDL gives finger positions as fractions of the window: 0.5 * 200 = 100 across, and (1 -
    // 0.25) * 100 = 75 up from the bottom.
    EXPECT_EQ(events[0].position, Vector2(100, 75));
    EXPECT_EQ(events[1].text, "hé");
    EXPECT_EQ(events[2].type, InputEvent::Type::FocusLost);
}

// What the window's event pump takes, the devices see in the next frame.
TEST_F(SdlSourceTest, DevicesSeeEventsSomeoneElsePolled) {
    World world;
    InputMap map;
    map.buttons.push_back({"Jump", {KeyCode::Space}});
    // The source must exist before the key is pushed. The loop below empties SDL's queue, so Step
    // finds nothing left there, and the key can reach the devices only if the source noted it as
    // it passed.
    InstallInputDevices(world, MakeSdlInputSource(), map);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
    SDL_Event drained;
    while (SDL_PollEvent(&drained)) {
    }
    world.Step(0.1f);
    World::Scope scope(world);
    EXPECT_EQ(Input::GetButtonDown("Jump"), true);
}

}  // namespace
}  // namespace arena::test
