// The named axes and buttons the input devices offer, authored in content/input.json (an asset
// of type "InputMap"). Gameplay asks for these names; which keys and mouse movements feed them
// is this file's business only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/assets.h"
#include "platform/input/key_code.h"

namespace arena {

enum class InputAxisSource {
    Keys,        // positive keys minus negative keys, smoothed
    MouseX,      // horizontal mouse movement of the frame, in pixels
    MouseY,      // vertical mouse movement of the frame, in pixels (up is positive)
    MouseWheel,  // scroll of the frame, in wheel steps (away from the user is positive)
};

struct InputAxisSetting {
    std::string name;
    InputAxisSource source = InputAxisSource::Keys;
    std::vector<KeyCode> positive;  // keys: any of these held pushes toward +1
    std::vector<KeyCode> negative;  // keys: any of these held pushes toward -1
    // Keys: units per second toward the held direction. Mouse: factor on the frame's movement.
    float sensitivity = 3;
    float gravity = 3;  // keys: units per second back to 0 when nothing is held
    // Values of smaller magnitude read as 0 (smoothed and raw alike).
    float deadZone = 0.001f;
    // Keys: pressing the opposite direction first jumps to 0 instead of gliding through it.
    bool snap = true;
    bool invert = false;
};

struct InputButtonSetting {
    std::string name;
    std::vector<KeyCode> keys;  // held while any is held
};

struct InputMap {
    std::vector<InputAxisSetting> axes;
    std::vector<InputButtonSetting> buttons;

    const InputAxisSetting* FindAxis(std::string_view name) const;
    const InputButtonSetting* FindButton(std::string_view name) const;
};

class InputMapAsset : public Asset {
public:
    InputMap map;
};

// Name of the asset the devices load their axes and buttons from.
inline constexpr std::string_view INPUT_MAP_ASSET = "input";

void ReadFields(FieldReader& r, InputAxisSetting& axis);
void ReadFields(FieldReader& r, InputButtonSetting& button);
// Reads {"axes": [...], "buttons": [...]}; names must be non-empty and unique per table.
void ReadFields(FieldReader& r, InputMap& map);

// Registers the "InputMap" asset type.
void RegisterInputDeviceTypes(ComponentRegistry& registry);

}  // namespace arena
