// The input devices of one world: keys, mouse buttons and position, touches, and the named axes
// and buttons of its InputMap. BeginFrame (step 1 of the frame) takes the source's events and
// updates everything, so every reader sees the same state for the whole frame. `Input` is the
// static view of the current world's devices.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/world.h"
#include "platform/input/input_map.h"
#include "platform/input/input_source.h"

namespace arena {

enum class TouchPhase { Began, Moved, Stationary, Ended };

struct Touch {
    // The lowest number no other touch had when this one began, so the first finger is 0.
    int fingerId = 0;
    Vector2 position{0};
    Vector2 deltaPosition{0};  // movement since the previous frame (or since it began)
    TouchPhase phase = TouchPhase::Began;
};

class InputDevices : public WorldSystem {
public:
    InputDevices(std::unique_ptr<InputDeviceSource> source, InputMap map);

    void BeginFrame(World& world) override;

    // ---- keys and mouse buttons: held now; went down / up during this frame's events ----
    bool GetKey(KeyCode key) const;
    bool GetKeyDown(KeyCode key) const;
    bool GetKeyUp(KeyCode key) const;
    bool GetMouseButton(int button) const { return GetKey(MouseButtonKey(button)); }
    bool GetMouseButtonDown(int button) const { return GetKeyDown(MouseButtonKey(button)); }
    bool GetMouseButtonUp(int button) const { return GetKeyUp(MouseButtonKey(button)); }
    bool anyKey() const;

    // ---- mouse ----
    Vector2 mousePosition() const { return mousePosition_; }
    Vector2 mouseDelta() const { return mouseDelta_; }  // movement during this frame
    Vector2 mouseScrollDelta() const { return mouseScroll_; }

    // ---- touches: those down now and those that ended this frame, by fingerId ----
    const std::vector<Touch>& touches() const { return touches_; }
    int touchCount() const { return static_cast<int>(touches_.size()); }

    // ---- named axes and buttons; nothing when the map has no such name ----
    std::optional<float> GetAxis(std::string_view name) const;     // smoothed
    std::optional<float> GetAxisRaw(std::string_view name) const;  // unsmoothed
    std::optional<bool> GetButton(std::string_view name) const;
    std::optional<bool> GetButtonDown(std::string_view name) const;
    std::optional<bool> GetButtonUp(std::string_view name) const;
    const InputMap& map() const { return map_; }
    // Replaces the axes and buttons; axes restart at 0.
    void SetMap(InputMap map);

    // ---- the mobile switch ----
    // True on a phone or tablet, or when switched on. While it is on and mouseSimulatesTouch is
    // set, the left mouse button and the pointer act as a finger, so touch controls can be used
    // and tested on a desktop.
    bool isMobilePlatform() const;
    void SetMobilePlatform(bool mobile) { mobileOverride_ = mobile; }
    void ResetMobilePlatform() { mobileOverride_.reset(); }  // back to what the device says
    bool mouseSimulatesTouch() const { return mouseSimulatesTouch_; }
    void SetMouseSimulatesTouch(bool value) { mouseSimulatesTouch_ = value; }

    // This frame's events in order (including touches made up from the mouse), for widgets that
    // need every press even when it was released within the frame.
    const std::vector<InputEvent>& events() const { return events_; }
    // Text typed during this frame.
    const std::string& inputString() const { return inputString_; }

    void SetSource(std::unique_ptr<InputDeviceSource> source);

private:
    struct KeyState {
        bool held = false;
        long downFrame = -2;
        long upFrame = -2;
    };
    struct AxisState {
        float value = 0;
        float raw = 0;
    };
    void Apply(const InputEvent& e);
    void PressKey(KeyCode key);
    void ReleaseKey(KeyCode key);
    void BeginTouch(int64_t source, Vector2 position, bool fromMouse);
    void MoveTouch(int64_t source, Vector2 position, bool fromMouse);
    void EndTouch(int64_t source, Vector2 position, bool fromMouse);
    void UpdateAxes(float dt);
    bool AnyHeld(const std::vector<KeyCode>& keys) const;
    float Reported(size_t axis, float value) const;
    void IndexMap();

    std::unique_ptr<InputDeviceSource> source_;
    InputMap map_;
    std::map<std::string, size_t, std::less<>> axisIndex_, buttonIndex_;
    std::vector<AxisState> axes_;
    std::array<KeyState, KEY_CODE_COUNT> keys_{};
    long frame_ = -1;
    Vector2 mousePosition_{0}, mouseDelta_{0}, mouseScroll_{0};
    std::vector<Touch> touches_;
    std::vector<int64_t> touchSources_;  // the source's finger of each touch
    bool mouseTouchActive_ = false;
    std::optional<bool> mobileOverride_;
    bool mouseSimulatesTouch_ = true;
    std::vector<InputEvent> polled_, events_;
    std::string inputString_;
};

// Adds input devices to the world (or gives the existing ones this source), with the axes and
// buttons of the world's "input" asset; without that asset there are none.
InputDevices& InstallInputDevices(World& world, std::unique_ptr<InputDeviceSource> source);
InputDevices& InstallInputDevices(World& world, std::unique_ptr<InputDeviceSource> source,
                                  InputMap map);

// The current world's input devices. A world without devices reads zero everywhere: no key is
// held, every axis is 0 and every button is up, whatever its name.
struct Input {
    static InputDevices* devices();
    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static bool anyKey();
    static Vector3 mousePosition();  // z = 0
    static Vector2 mouseScrollDelta();
    static int touchCount();
    // The touch at that index of the list, or a default touch when there is none.
    static Touch GetTouch(int index);
    static bool isMobilePlatform();
    static std::optional<float> GetAxis(std::string_view name);
    static std::optional<float> GetAxisRaw(std::string_view name);
    static std::optional<bool> GetButton(std::string_view name);
    static std::optional<bool> GetButtonDown(std::string_view name);
    static std::optional<bool> GetButtonUp(std::string_view name);
};

}  // namespace arena
