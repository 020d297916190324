// Where the input devices get their events: the window's event stream, nothing at all when
// headless, or a queue a test fills. Positions are in pixels with the origin at the bottom-left
// corner of the window and y up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/math.h"
#include "platform/input/key_code.h"

namespace arena {

struct InputEvent {
    enum class Type {
        KeyDown,      // key: a keyboard key or a mouse button (position set for mouse buttons)
        KeyUp,        // likewise
        MouseMotion,  // position and delta (movement since the previous motion)
        MouseWheel,   // delta: scroll steps, y away from the user is positive
        TouchDown,    // finger and position
        TouchMove,    // finger, position
        TouchUp,      // finger, position
        Text,         // text: typed characters (UTF-8)
        FocusLost,    // the window lost the keyboard: everything held is released
    };
    Type type = Type::KeyDown;
    KeyCode key = KeyCode::None;
    Vector2 position{0};
    Vector2 delta{0};
    int64_t finger = 0;      // the source's own identity of a finger
    bool fromTouch = false;  // a mouse event the platform made up from a touch
    bool fromMouse = false;  // a touch the devices made up from the mouse (see InputDevices)
    std::string text;
};

class InputDeviceSource {
public:
    virtual ~InputDeviceSource() = default;
    // Appends every event since the previous call, oldest first.
    virtual void Poll(std::vector<InputEvent>& out) = 0;
    // True when the device is a phone or tablet.
    virtual bool IsMobilePlatform() const { return false; }
};

// Headless: no device at all, so every key, axis and button reads zero.
class NullInputSource : public InputDeviceSource {
public:
    void Poll(std::vector<InputEvent>&) override {}
};

// Events pushed by hand, delivered at the next frame: drives the devices in tests and scripts.
class QueuedInputSource : public InputDeviceSource {
public:
    void Push(InputEvent event) { pending_.push_back(std::move(event)); }
    void PressKey(KeyCode key, Vector2 position = Vector2(0));
    void ReleaseKey(KeyCode key, Vector2 position = Vector2(0));
    void MoveMouse(Vector2 position, Vector2 delta);
    void Scroll(Vector2 delta);
    void TouchDown(int64_t finger, Vector2 position);
    void TouchMove(int64_t finger, Vector2 position);
    void TouchUp(int64_t finger, Vector2 position);
    void SetMobilePlatform(bool mobile) { mobile_ = mobile; }

    void Poll(std::vector<InputEvent>& out) override;
    bool IsMobilePlatform() const override { return mobile_; }

private:
    std::vector<InputEvent> pending_;
    bool mobile_ = false;
};

}  // namespace arena
