// A world with queued input devices, the UI system and one overlay canvas at the reference
// resolution (1280 × 720, so canvas units are pixels), with helpers that click and drag
// through the devices as a player would.
#pragma once

#include <gtest/gtest.h>

#include "platform/input/input_devices.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/widget_builder.h"

namespace arena::test {

// Drives a world frame by frame for the UI tests: the helpers queue input, then step the world so
// that widgets have handled it before the next check. Gestures are composed from moves, presses
// and releases, and they share the last mouse position, from which each move's delta is computed.
struct UIFixture : ::testing::Test {
    static constexpr float FRAME = 1.0f / 60.0f;
    explicit UIFixture(WorldOptions options = {}) : world(options) {
        auto source = std::make_unique<QueuedInputSource>();
        // Taken before the move below, which leaves the local pointer empty.
        input = source.get();
        InstallInputDevices(world, std::move(source), InputMap{});
        ui = &InstallUI(world);
        canvas = &arena::ui::CreateCanvas(world, "Canvas");
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            world.Step(FRAME);
    }
    Transform& root() { return canvas->transform(); }
    void MoveMouse(Vector2 p) {
        input->MoveMouse(p, p - mouse);
        mouse = p;
        Step();
    }
    void Press(Vector2 p) {
        // The pointer arrives one frame before the button goes down, so a press takes two frames
        // and a click three.
        MoveMouse(p);
        input->PressKey(KeyCode::Mouse0, p);
        Step();
    }
    void Release(Vector2 p) {
        input->MoveMouse(p, p - mouse);
        mouse = p;
        input->ReleaseKey(KeyCode::Mouse0, p);
        Step();
    }
    void Click(Vector2 p) {
        Press(p);
        Release(p);
    }
    void Drag(Vector2 from, Vector2 to, int steps = 5) {
        Press(from);
        // Starts at 1 so that the last move lands exactly on the target: 0 to 100 in five steps
        // gives 20, 40, 60, 80, 100.
        for (int i = 1; i <= steps; ++i)
            MoveMouse(from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)));
        Release(to);
    }
    void Key(KeyCode key) {
        input->PressKey(key);
        Step();
        input->ReleaseKey(key);
        Step();
    }
    void Type(const std::string& text) {
        InputEvent e;
        e.type = InputEvent::Type::Text;
        e.text = text;
        input->Push(e);
        Step();
    }
    // Lays out first, so that a widget just created or changed has its current rectangle.
    Vector2 CenterOf(Component& c) {
        ui->Layout();
        return c.GetComponent<RectTransform>()->rect().center();
    }

    World world;
    QueuedInputSource* input = nullptr;
    UISystem* ui = nullptr;
    Canvas* canvas = nullptr;
    Vector2 mouse{0};
};

}  // namespace arena::test
