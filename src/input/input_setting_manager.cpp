/*
 * Keeps the current world's key bindings in one component: the first instance to wake takes the
 * singleton slot and builds its lookup map, while a later one destroys its own object and leaves
 * its map empty. The rest reads bindings from scene data and registers the component type.
 */
#include "input/input_setting_manager.h"

#include "platform/engine/world.h"
#include "platform/input/input_map.h"

namespace arena {

namespace {
struct SettingTables {
    Ref<InputSettingManager> singleton;
};
}  // namespace

InputSettingManager* InputSettingManager::Singleton() {
    return World::Current().Global<SettingTables>().singleton.get();
}

void InputSettingManager::Awake() {
    SettingTables& tables = world().Global<SettingTables>();
    if (tables.singleton && tables.singleton.get() != this) {
        world().Destroy(&gameObject());
        return;
    }
    tables.singleton = Ref<InputSettingManager>(this);
    world().DontDestroyOnLoad(gameObject());
    for (const InputSetting& s : settings)
        settings_[s.keyName] = s.keyCode;  // a later binding of the same name wins
}

void ReadFields(FieldReader& r, InputSettingManager::InputSetting& setting) {
    r("keyName", setting.keyName);
    ReadKeyCode(r, "keyCode", setting.keyCode);
    // A key that is not a field of the binding is reported instead of ignored, so a misspelt name
    // in scene data shows up.
    for (const auto& key : r.UnreadKeys({}))
        r.Fail(key, "unknown field");
}

void RegisterInputTypes(ComponentRegistry& registry) {
    RegisterInputDeviceTypes(registry);
    registry.Register<InputSettingManager>(
        "InputSettingManager",
        [](FieldReader& r, InputSettingManager& m) { r("settings", m.settings); });
}

}  // namespace arena
