// The one place gameplay asks for player input: named axes and buttons. On a desktop it forwards
// to the input devices (through InputSettingManager's key bindings where one exists); on a mobile
// platform, or when forced, it answers from simulated axes and buttons that on-screen controls
// write. Its tables belong to the current World.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/engine/math.h"
#include "platform/input/key_code.h"

namespace arena {

class World;

class InputManager {
public:
    InputManager() = delete;

    // A button written by an on-screen control. "Down" and "up" show in the frame after the
    // press or release, so readers of every order within a frame agree.
    class SimulateButton {
    public:
        void Press();
        void Release();
        bool GetButton() const { return pressed_; }
        bool GetButtonDown() const;
        bool GetButtonUp() const;

    private:
        // -5, not 0 or -1: the frame before the current one is never below -1, so a fresh
        // button never reports "down" or "up".
        long lastPressedFrame_ = -5;
        long releasedFrame_ = -5;
        bool pressed_ = false;
    };

    class SimulateAxis {
    public:
        void Update(float value) { value_ = value; }
        float GetValue() const { return value_; }

    private:
        float value_ = 0;
    };

    // Per-world state; entries are made on first write and never removed.
    struct Tables {
        std::map<std::string, SimulateButton, std::less<>> simulateInputs;
        std::map<std::string, SimulateAxis, std::less<>> simulateAxis;
        bool useMobileInputOnNonMobile = false;
    };
    static Tables& TablesOf(World& world);

    // When true, queries use the simulated tables on a desktop too.
    static bool useMobileInputOnNonMobile();
    static void SetUseMobileInputOnNonMobile(bool value);

    static bool HasInputSetting(std::string_view keyName);
    static KeyCode GetInputKeyCode(std::string_view keyName);

    static float GetAxis(std::string_view name, bool raw);
    static bool GetButton(std::string_view name);
    static bool GetButtonDown(std::string_view name);
    static bool GetButtonUp(std::string_view name);

    // Setters write the simulated tables whatever the mode.
    static void SetButtonDown(std::string_view name);
    static void SetButtonUp(std::string_view name);
    static void SetAxisPositive(std::string_view name);
    static void SetAxisNegative(std::string_view name);
    static void SetAxisZero(std::string_view name);
    static void SetAxis(std::string_view name, float value);

    // The pointer position in screen pixels (z = 0), in every mode.
    static Vector3 MousePosition();
};

}  // namespace arena
