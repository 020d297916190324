/*
 * Answers button and axis queries from one of two sources. In simulated mode, which is on for
 * mobile platforms or when the World's flag is set, they come from tables that the setters fill;
 * otherwise they come from the devices, where a key bound in the input settings takes precedence
 * over the engine's button of the same name. The setters write to the tables in either mode, but
 * queries read them only in simulated mode. Tables and flag are kept per World.
 */
#include "input/input_manager.h"

#include "input/input_setting_manager.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "platform/input/input_devices.h"

namespace arena {

// ---- simulated entries -------------------------------------------------------------------------

void InputManager::SimulateButton::Press() {
    // A repeated Press while held must not move the frame number, or GetButtonDown would report
    // the same press again.
    if (pressed_) return;
    pressed_ = true;
    lastPressedFrame_ = Time::frameCount();
}

void InputManager::SimulateButton::Release() {
    pressed_ = false;
    releasedFrame_ = Time::frameCount();
}

bool InputManager::SimulateButton::GetButtonDown() const {
    // A press becomes visible one frame late and for exactly one frame: pressed in frame 10, it is
    // reported throughout frame 11. Every reader in frame 11 therefore sees it, whatever order the
    // objects update in.
    return lastPressedFrame_ == Time::frameCount() - 1;
}

bool InputManager::SimulateButton::GetButtonUp() const {
    // Same one-frame delay as GetButtonDown. A press and release within frame 10 are both reported
    // in frame 11, so a quick tap is not lost.
    return releasedFrame_ == Time::frameCount() - 1;
}

// ---- tables and mode ---------------------------------------------------------------------------

InputManager::Tables& InputManager::TablesOf(World& world) {
    return world.Global<Tables>();
}

static InputManager::Tables& Current() {
    return InputManager::TablesOf(World::Current());
}

bool InputManager::useMobileInputOnNonMobile() {
    return Current().useMobileInputOnNonMobile;
}

void InputManager::SetUseMobileInputOnNonMobile(bool value) {
    Current().useMobileInputOnNonMobile = value;
}

static bool SimulatedMode() {
    return Current().useMobileInputOnNonMobile || Input::isMobilePlatform();
}

// ---- bindings ----------------------------------------------------------------------------------

bool InputManager::HasInputSetting(std::string_view keyName) {
    InputSettingManager* manager = InputSettingManager::Singleton();
    return manager && manager->Settings().find(keyName) != manager->Settings().end();
}

KeyCode InputManager::GetInputKeyCode(std::string_view keyName) {
    InputSettingManager* manager = InputSettingManager::Singleton();
    // None stands both for a missing settings manager and for a name without a binding;
    // HasInputSetting tells whether a binding exists.
    if (!manager) return KeyCode::None;
    auto it = manager->Settings().find(keyName);
    return it == manager->Settings().end() ? KeyCode::None : it->second;
}

// ---- queries -----------------------------------------------------------------------------------

float InputManager::GetAxis(std::string_view name, bool raw) {
    if (!SimulatedMode()) {
        std::optional<float> value = raw ? Input::GetAxisRaw(name) : Input::GetAxis(name);
        // An empty optional means the engine does not know the axis, which is logged as an error
        // and read as 0.
        if (!value) {
            Debug::LogError("[Input Manager] Axis [" + std::string(name) + "] is not exists");
            return 0;
        }
        return *value;
    }
    const auto& axes = Current().simulateAxis;
    auto it = axes.find(name);
    // An axis that has not been set yet has no entry, so it reads as 0 without an error.
    float value = it == axes.end() ? 0.0f : it->second.GetValue();
    if (!raw) return value;
    // Raw reduces the simulated value to its sign: 0.3 gives 1, -0.2 gives -1 and 0 stays 0.
    return value > 0 ? 1.0f : value < 0 ? -1.0f : 0.0f;
}

namespace {
enum class Query { Held, Down, Up };

// Shared path of the three public button queries, so that they agree on the source and on the
// order of lookup.
bool Button(std::string_view name, Query query) {
    if (!SimulatedMode()) {
        // Once a name has a binding, only that key counts; the engine's button of the same name is
        // not consulted.
        if (InputManager::HasInputSetting(name)) {
            KeyCode key = InputManager::GetInputKeyCode(name);
            switch (query) {
                case Query::Held:
                    return Input::GetKey(key);
                case Query::Down:
                    return Input::GetKeyDown(key);
                case Query::Up:
                    return Input::GetKeyUp(key);
            }
        }
        std::optional<bool> state = query == Query::Held   ? Input::GetButton(name)
                                    : query == Query::Down ? Input::GetButtonDown(name)
                                                           : Input::GetButtonUp(name);
        if (!state) {
            Debug::LogError("[Input Manager] Button [" + std::string(name) + "] is not exists");
            return false;
        }
        return *state;
    }
    const auto& buttons = Current().simulateInputs;
    auto it = buttons.find(name);
    // Entries are created by the first SetButtonDown or SetButtonUp, so a missing one means the
    // button has not been touched yet, not that the name is wrong.
    if (it == buttons.end()) return false;
    switch (query) {
        case Query::Held:
            return it->second.GetButton();
        case Query::Down:
            return it->second.GetButtonDown();
        case Query::Up:
            return it->second.GetButtonUp();
    }
    return false;
}
}  // namespace

bool InputManager::GetButton(std::string_view name) {
    return Button(name, Query::Held);
}

bool InputManager::GetButtonDown(std::string_view name) {
    return Button(name, Query::Down);
}

bool InputManager::GetButtonUp(std::string_view name) {
    return Button(name, Query::Up);
}

// ---- setters -----------------------------------------------------------------------------------

template <class Entry>
static Entry& EntryOf(std::map<std::string, Entry, std::less<>>& table, std::string_view name) {
    // The std::less<> comparator lets the map search by string_view; a std::string is built only
    // when a new entry is inserted. References to map entries stay valid when others are added.
    auto it = table.find(name);
    if (it == table.end()) it = table.emplace(std::string(name), Entry{}).first;
    return it->second;
}

void InputManager::SetButtonDown(std::string_view name) {
    EntryOf(Current().simulateInputs, name).Press();
}

void InputManager::SetButtonUp(std::string_view name) {
    EntryOf(Current().simulateInputs, name).Release();
}

void InputManager::SetAxisPositive(std::string_view name) {
    SetAxis(name, 1);
}

void InputManager::SetAxisNegative(std::string_view name) {
    SetAxis(name, -1);
}

void InputManager::SetAxisZero(std::string_view name) {
    SetAxis(name, 0);
}

void InputManager::SetAxis(std::string_view name, float value) {
    EntryOf(Current().simulateAxis, name).Update(value);
}

Vector3 InputManager::MousePosition() {
    // Read from the device in both modes; there is no simulated pointer position.
    return Input::mousePosition();
}

}  // namespace arena
