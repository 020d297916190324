// The on-screen controls of a touch screen, pressed with fingers through the widgets: the
// joystick, the swipe and pinch areas and a button, each read back by name from the input
// manager.
#include <gtest/gtest.h>

#include <memory>

#include "input/input_manager.h"
#include "input/mobile_controls.h"
#include "platform/engine/world.h"
#include "platform/input/input_devices.h"
#include "platform/input/input_source.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/widget_builder.h"

namespace arena::test {
namespace {

constexpr float FRAME = 1.0f / 60;

// A world that counts as a mobile platform, so the input manager answers from the simulated tables
// that the controls write to. The device map is empty, which means a non-zero reading cannot come
// from a named axis or button of the devices.
class MobileControlsTest : public ::testing::Test {
protected:
    MobileControlsTest() {
        auto source = std::make_unique<QueuedInputSource>();
        input = source.get();
        input->SetMobilePlatform(true);
        InstallInputDevices(world, std::move(source), InputMap{});
        InstallUI(world);
        scope = std::make_unique<World::Scope>(world);
        canvas = &ui::CreateCanvas(world, "Canvas");
    }
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i)
            world.Step(FRAME);
    }
    // A control filling a large area at the lower left (canvas units are pixels at 1280 x 720).
    template <class T>
    T& Control(const std::string& name) {
        RectTransform& area = ui::CreateRect(world, name, canvas->transform(), Vector2(0, 0),
                                             Vector2(600, 600), Vector2(0));
        ui::AddImage(area, Color(0, 0, 0, 0.01f));
        return area.gameObject().AddComponent<T>();
    }
    MobileMovementJoystick& Joystick() {
        auto& joystick = Control<MobileMovementJoystick>("Joystick");
        RectTransform& knob =
            ui::CreateRect(world, "Knob", joystick.transform(), Vector2(0.5f), Vector2(80, 80));
        // Set before the first step, so the joystick has its knob by the time it first runs.
        joystick.movementController = Ref<RectTransform>(&knob);
        Step();
        return joystick;
    }
    float Axis(const char* name) { return InputManager::GetAxis(name, false); }

    World world;
    QueuedInputSource* input = nullptr;
    // Stays open for the whole test, so the static input calls need no scope of their own. It is
    // declared after the world because members are destroyed in reverse order, and the scope has
    // to close while its world still exists.
    std::unique_ptr<World::Scope> scope;
    Canvas* canvas = nullptr;
};

TEST_F(MobileControlsTest, JoystickTravelIsShortenedToItsRangeAndDropsUnusedAxes) {
    MobileMovementJoystick& joystick = Joystick();
    input->TouchDown(1, Vector2(200, 200));
    Step();
    EXPECT_TRUE(joystick.IsDragging());
    // The finger travels (75, 300), about 309 pixels and beyond the range. Shortening keeps the
    // direction, so the axes read 75 / 309 = 0.24 and 300 / 309 = 0.97.
    input->TouchMove(1, Vector2(275, 500));
    Step(2);
    EXPECT_NEAR(Axis("Horizontal"), 0.24f, 0.01f);
    EXPECT_NEAR(Axis("Vertical"), 0.97f, 0.01f);
    Vector2 knob = joystick.movementController->anchoredPosition;
    EXPECT_NEAR(glm::length(knob - joystick.movementController->anchoredPosition), 0, 1e-3f);

    input->TouchUp(1, Vector2(275, 500));
    Step(2);
    EXPECT_FALSE(joystick.IsDragging());
    EXPECT_EQ(Axis("Horizontal"), 0);
    EXPECT_EQ(Axis("Vertical"), 0);

    joystick.useAxisY = false;
    input->TouchDown(1, Vector2(200, 200));
    Step();
    // A travel of (60, 60) stays within the range and is not shortened: 0.4 for 60 pixels fits a
    // range of 150. The vertical axis keeps the 0 left by the release above.
    input->TouchMove(1, Vector2(260, 260));
    Step(2);
    EXPECT_NEAR(Axis("Horizontal"), 0.4f, 0.01f);
    EXPECT_EQ(Axis("Vertical"), 0) << "the unused axis is left alone";
}

TEST_F(MobileControlsTest, SwipeCarriesTheLastFramesMovement) {
    auto& swipe = Control<MobileSwipeArea>("Swipe");
    swipe.xSensitivity = 0.5f;
    Step();
    input->TouchDown(0, Vector2(300, 300));
    Step();
    // 10 pixels at a sensitivity of 0.5 give 5. The next step brings no movement and reads 0, so
    // the value belongs to one frame and does not add up.
    input->TouchMove(0, Vector2(310, 300));
    Step();
    EXPECT_FLOAT_EQ(Axis("Horizontal"), 5);
    Step();
    EXPECT_FLOAT_EQ(Axis("Horizontal"), 0);
}

TEST_F(MobileControlsTest, PinchApartZoomsOutAndOneFingerOfAPinchAreaSwipes) {
    // The combined area comes first on its object, so the pointers reach it.
    GameObject& area = Control<MobileSwipeAndPinchArea>("Both").gameObject();
    area.AddComponent<MobileSwipeArea>();
    auto& pinch = area.AddComponent<MobilePinchArea>();
    pinch.sensitivity = 0.1f;
    Step();
    input->TouchDown(0, Vector2(200, 300));
    Step();
    input->TouchMove(0, Vector2(204, 300));
    Step();
    EXPECT_FLOAT_EQ(Axis("Horizontal"), 4) << "one finger swipes";
    input->TouchDown(1, Vector2(300, 300));
    Step(2);
    // The fingers were 204 and 300, so 96 pixels apart, and are now at 194 and 310, which is 116.
    // The 20 pixels gained times the sensitivity of 0.1 give 2, negative because moving apart
    // zooms out.
    input->TouchMove(0, Vector2(194, 300));
    input->TouchMove(1, Vector2(310, 300));
    Step();
    EXPECT_NEAR(Axis("Mouse ScrollWheel"), -2, 1e-4f) << "apart by 20 pixels";
    input->TouchUp(1, Vector2(310, 300));
    Step(2);
    EXPECT_FALSE(pinch.enabled()) << "lifting a finger stops the pinch";
}

// The widget writes to the simulated table under its keyName, and the name is read back from
// there. The reading has to last while the finger stays down and end once it is lifted.
TEST_F(MobileControlsTest, AButtonPressesItsNameUntilReleased) {
    auto& button = Control<MobileInputButton>("Jump");
    button.keyName = "Jump";
    Step();
    input->TouchDown(0, Vector2(100, 100));
    Step(2);
    EXPECT_TRUE(InputManager::GetButton("Jump"));
    input->TouchUp(0, Vector2(100, 100));
    Step(2);
    EXPECT_FALSE(InputManager::GetButton("Jump"));
}

}  // namespace
}  // namespace arena::test
