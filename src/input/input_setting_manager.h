// Key bindings by button name: while one exists for a name, the input manager reads that key on
// a desktop instead of the devices' named button. One per world, kept across scene loads.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/assets.h"
#include "platform/engine/game_object.h"
#include "platform/input/key_code.h"

namespace arena {

class InputSettingManager : public Behaviour {
public:
    struct InputSetting {
        std::string keyName;
        KeyCode keyCode = KeyCode::None;
    };

    // Configured in the scene; copied into Settings() when the component is created.
    std::vector<InputSetting> settings;

    const std::map<std::string, KeyCode, std::less<>>& Settings() const { return settings_; }

    // The current world's live instance, or null.
    static InputSettingManager* Singleton();

    // Becomes the singleton and persistent, or destroys its own object when one exists.
    void Awake() override;

private:
    std::map<std::string, KeyCode, std::less<>> settings_;
};

// {"keyName": "Fire1", "keyCode": "Mouse0"}; the key may also be given by its number.
void ReadFields(FieldReader& r, InputSettingManager::InputSetting& setting);

// Registers InputSettingManager (and the devices' asset types) for scenes and templates.
void RegisterInputTypes(ComponentRegistry& registry);

}  // namespace arena
