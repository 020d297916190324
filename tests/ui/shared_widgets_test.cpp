// The fade, the circle, the direction control, the hit filter, the scene fields, and the
// gate that tells gameplay about widgets.
#include <gtest/gtest.h>

#include "character/input_focus.h"
#include "platform/input/input_devices.h"
#include "platform/ui/input_field.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/widget_builder.h"
#include "ui/ignore_ui_raycast_when_inactive.h"
#include "ui/scene_fields.h"
#include "ui/ui_black_fade.h"
#include "ui/ui_circle.h"
#include "ui/ui_direction_control.h"
#include "ui/ui_types.h"

namespace arena::test {
namespace {

constexpr float FRAME = 1.0f / 60.0f;

// Gives each test a world of its own and counts the fade's two events. The pointers are null until
// Make runs, and the components they point to belong to the world.
struct Fade : ::testing::Test {
    World world;
    CanvasGroup* overlay = nullptr;
    UIBlackFade* fade = nullptr;
    int fadeIns = 0, fadeOuts = 0;
    // Builds the object inactive so that the fade wakes only once its overlay, its start option
    // and both listeners are set.
    void Make(bool fadeOutOnStart = false) {
        GameObject& o = world.CreateGameObject("Fade");
        o.SetActive(false);
        overlay = &o.AddComponent<CanvasGroup>();
        fade = &o.AddComponent<UIBlackFade>();
        fade->blackFade = Ref<CanvasGroup>(overlay);
        fade->fadeOutOnStart = fadeOutOnStart;
        fade->onFadeIn.AddListener([this] { ++fadeIns; });
        fade->onFadeOut.AddListener([this] { ++fadeOuts; });
        o.SetActive(true);
    }
};

// If each frame closes 5/60 of the remaining gap, (11/12)^34 leaves 0.052 and (11/12)^35 leaves
// 0.048, so 35 frames is the first count to come within 0.05 of full. Easing alone would never
// reach the exact 1 expected below.
TEST_F(Fade, FadeInAtSpeedFiveTakesThirtyFiveFrames) {
    Make();
    EXPECT_FLOAT_EQ(overlay->alpha, 0);
    world.Step(FRAME);  // Start
    fade->FadeIn();
    int frames = 0;
    // The cap makes a fade that never finishes fail on the frame count instead of hanging the
    // test.
    while (fade->CurrentFadeState() != UIBlackFade::FadeState::FadeInDone && frames < 100) {
        world.Step(FRAME);
        ++frames;
    }
    EXPECT_EQ(frames, 35);
    EXPECT_FLOAT_EQ(overlay->alpha, 1);
    EXPECT_TRUE(overlay->blocksRaycasts);
    // One more frame before counting, so the event may follow the state change by a frame.
    world.Step(FRAME);
    EXPECT_EQ(fadeIns, 1);
}

TEST_F(Fade, FadeOutReplacesAFadeInAndStartsFromBlack) {
    Make();
    world.Step(FRAME);
    fade->FadeIn();
    for (int i = 0; i < 5; ++i)
        world.Step(FRAME);
    EXPECT_LT(overlay->alpha, 0.5f);
    // Alpha is below a half here, so the 0.95 seen one frame later can only come from a jump to
    // black first.
    fade->FadeOut();
    world.Step(FRAME);
    // Restarted from 1 and eased once toward 0 at speed 3.
    EXPECT_NEAR(overlay->alpha, 1 - 3 * FRAME, 1e-5f);
    world.StepUntil([&] { return fade->CurrentFadeState() == UIBlackFade::FadeState::FadeOutDone; },
                    FRAME, 200);
    EXPECT_FLOAT_EQ(overlay->alpha, 0);
    EXPECT_FALSE(overlay->blocksRaycasts);
    // A fade in that was replaced never reports that it finished.
    EXPECT_EQ(fadeIns, 0);
    EXPECT_EQ(fadeOuts, 1);
}

TEST_F(Fade, FadeOutOnStartBeginsBlack) {
    Make(true);
    // No step has run yet: the overlay has to be black from the moment the object wakes.
    EXPECT_FLOAT_EQ(overlay->alpha, 1);
    world.StepUntil([&] { return fadeOuts == 1; }, FRAME, 200);
    EXPECT_EQ(fade->CurrentFadeState(), UIBlackFade::FadeState::FadeOutDone);
}

TEST(UICircleMesh, WedgesFollowTheFillAmount) {
    World world;
    GameObject& o = world.CreateGameObject("Circle");
    auto& rt = o.AddComponent<RectTransform>();
    rt.sizeDelta = {100, 100};
    auto& circle = o.AddComponent<UICircle>();
    circle.segments = 8;
    // Wedges expected from 8 segments: half an amount gives 3, not 4, while a full circle gets all
    // 8 and zero gets an empty mesh.
    struct Case {
        float amount;
        bool fill;
        size_t wedges;
    } cases[] = {{0.5f, false, 3}, {1, false, 8}, {0, false, 0}, {0.5f, true, 3}, {1, true, 8}};
    for (const Case& c : cases) {
        circle.SetFillAmount(c.amount);
        circle.fill = c.fill;
        UIMesh mesh;
        circle.PopulateMesh(mesh);
        // A wedge has four vertices in both modes, but a filled one is a single triangle and a
        // ring piece is two. Half a ring therefore has 12 vertices and 18 indices, half a disc 12
        // and 9.
        EXPECT_EQ(mesh.vertices.size(), c.wedges * 4) << c.amount << " " << c.fill;
        EXPECT_EQ(mesh.indices.size(), c.wedges * (c.fill ? 3 : 6)) << c.amount << " " << c.fill;
    }
    // A full ring closes on itself: the last wedge ends where the first began.
    circle.SetFillAmount(1);
    circle.fill = false;
    UISystem& ui = InstallUI(world);
    arena::ui::CreateCanvas(world, "Canvas");
    // The circle needs a parent canvas and a layout pass before its mesh is built, so that its
    // rectangle is the 100 by 100 one the positions below rely on.
    o.transform().SetParent(&world.Find("Canvas")->transform(), false);
    ui.Layout();
    UIMesh mesh;
    circle.PopulateMesh(mesh);
    EXPECT_NEAR(mesh.vertices.front().position.x, -50, 1e-3f);
    // With 32 vertices this is number 29, the second of the last wedge, and it lies at the outer
    // radius of 50 where vertex 0 began.
    EXPECT_NEAR(mesh.vertices[mesh.vertices.size() - 3].position.x, -50, 1e-3f);
    EXPECT_NEAR(mesh.vertices[mesh.vertices.size() - 3].position.y, 0, 1e-3f);
    // Vertex 2 is on the inner edge, at radius 45, one segment further round; 360 / 8 happens to
    // give 45 degrees as well.
    EXPECT_NEAR(mesh.vertices[2].position.x, -45 * std::cos(Math::Deg2Rad * 45), 1e-3f);
}

TEST(UIDirectionControlTest, KeepsItsOffsetAndUprightAboveATurningParent) {
    World world;
    GameObject& body = world.CreateGameObject("Body");
    GameObject& bar = world.CreateGameObject("Bar", &body.transform());
    bar.transform().SetLocalPosition({0, 2, 0});
    auto& control = bar.AddComponent<UIDirectionControl>();
    control.m_UseRelativePosition = control.m_UseRelativeRotation = true;
    // Runs while the body is still unturned, so the control starts from the offset of 2 straight
    // up and no rotation.
    world.Step(FRAME);
    body.transform().SetRotation(Math::Euler(90, 45, 0));
    body.transform().SetPosition({5, 0, 3});
    // Scaling by 3 would carry a plain child 6 units from the body, and the turn would tip it
    // sideways; the bar must stay 2 above.
    body.transform().SetLocalScale(Vector3(3));
    world.Step(FRAME);
    Vector3 p = bar.transform().position();
    EXPECT_NEAR(p.x, 5, 1e-4f);
    EXPECT_NEAR(p.y, 2, 1e-4f);
    EXPECT_NEAR(p.z, 3, 1e-4f);
    EXPECT_NEAR(Math::Angle(bar.transform().rotation(), Math::Identity()), 0, 1e-2f);
}

TEST(HitFilter, InactiveObjectsAreInvalidAndTheUISkipsFilteredWidgets) {
    World world;
    UISystem& ui = InstallUI(world);
    Canvas& canvas = arena::ui::CreateCanvas(world, "Canvas");
    RectTransform& rt =
        arena::ui::CreateRect(world, "Icon", canvas.transform(), {0.5f, 0.5f}, {100, 100});
    arena::ui::AddImage(rt, Color(1));
    auto& filter = rt.gameObject().AddComponent<IgnoreUiRaycastWhenInactive>();
    EXPECT_TRUE(filter.IsRaycastLocationValid({640, 360}, nullptr));
    EXPECT_EQ(ui.Raycast({640, 360}), &rt.gameObject());
    rt.gameObject().SetActive(false);
    EXPECT_FALSE(filter.IsRaycastLocationValid({640, 360}, nullptr));
    // The layout is run again after the change so that the raycast works on the current state of
    // the tree.
    ui.Layout();
    EXPECT_EQ(ui.Raycast({640, 360}), nullptr);
}

TEST(SceneFields, LayerAcceptsOneToThirtyOne) {
    SceneLayer layer;
    // Layer 8 is the bit 1 << 8, or 256. The three values after it are outside 1 to 31 and must
    // leave the 8 in place; 0 is refused too.
    layer.Set(8);
    EXPECT_EQ(layer.Mask(), 256);
    layer.Set(0);
    layer.Set(32);
    layer.Set(-1);
    EXPECT_EQ(static_cast<int>(layer), 8);
    SceneReference scene;
    EXPECT_FALSE(scene.IsSet());
    scene.sceneName = "arena";
    EXPECT_TRUE(scene.IsSet());
    SceneTag tag;
    tag.Set("Wall");
    EXPECT_EQ(static_cast<const std::string&>(tag), "Wall");
}

// The character reads InputFocus: the gate keeps it current from the widgets.
TEST(GameUIGate, PointerOverAWidgetAndAFocusedFieldReachInputFocus) {
    World world;
    auto source = std::make_unique<QueuedInputSource>();
    // Kept because ownership of the source moves away in the next call; the test goes on queuing
    // input through this pointer.
    QueuedInputSource* input = source.get();
    InstallInputDevices(world, std::move(source), InputMap{});
    InstallGameUI(world);
    InstallGameUI(world);  // once is enough; twice changes nothing
    Canvas& canvas = arena::ui::CreateCanvas(world, "Canvas");
    RectTransform& rt =
        arena::ui::CreateRect(world, "Field", canvas.transform(), {0.5f, 0.5f}, {300, 50});
    arena::ui::AddImage(rt, Color(1));
    rt.gameObject().AddComponent<InputField>();
    // A reference fetched once is enough, since the gate updates this same object on later steps.
    const InputFocus& focus = world.Global<InputFocus>();
    // The field is 300 by 50 around (640, 360), so it spans x 490 to 790 and y 335 to 385, and
    // this point misses it.
    input->MoveMouse({100, 100}, {});
    world.Step(FRAME);
    EXPECT_FALSE(focus.pointerOverUI);
    input->MoveMouse({640, 360}, {});
    world.Step(FRAME);
    EXPECT_TRUE(focus.pointerOverUI);
    EXPECT_FALSE(focus.textFieldFocused);
    // Hovering alone gave no focus. Press and release are queued together, so one step has to
    // handle the whole click.
    input->PressKey(KeyCode::Mouse0, {640, 360});
    input->ReleaseKey(KeyCode::Mouse0, {640, 360});
    world.Step(FRAME);
    EXPECT_TRUE(focus.textFieldFocused);
    // Return ends the editing although the pointer still rests on the field.
    input->PressKey(KeyCode::Return);
    world.Step(FRAME);
    EXPECT_FALSE(focus.textFieldFocused);
}

}  // namespace
}  // namespace arena::test
