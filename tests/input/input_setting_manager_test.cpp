/*
 * Checks the key bindings that an InputSettingManager lays over the named buttons of the input
 * devices. A bound name is answered by its key alone, and an unbound one falls back to the named
 * button. A world keeps one manager, the first to awake, which survives scene loads, while a later
 * one destroys its own object. Managers are built in code by AddManager or loaded from JSON scenes
 * written to a temporary directory.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "input/input_manager.h"
#include "input/input_setting_manager.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/input/input_devices.h"

namespace arena::test {
namespace {

using Setting = InputSettingManager::InputSetting;

// Adds a manager with these bindings; its Awake runs when the object becomes active.
InputSettingManager& AddManager(World& world, std::vector<Setting> settings,
                                const char* name = "Input") {
    GameObject& object = world.CreateGameObject(name);
    // Keeps the manager asleep until its settings are in place. Awake would otherwise run on an
    // empty list.
    object.SetActive(false);
    auto& manager = object.AddComponent<InputSettingManager>();
    manager.settings = std::move(settings);
    object.SetActive(true);
    // For a second manager in the same world this object is already marked for destruction, so the
    // reference must not be used after the next step.
    return manager;
}

// Both names exist as named buttons in the device map. A test can therefore tell a binding that
// replaces a button from a name that falls back to it.
class BindingsTest : public ::testing::Test {
protected:
    BindingsTest() {
        InputMap map;
        map.buttons.push_back({"Fire1", {KeyCode::Mouse0}});
        map.buttons.push_back({"Jump", {KeyCode::Space}});
        auto source = std::make_unique<QueuedInputSource>();
        // Fetched before the move below, which hands the source over to the devices.
        fake = source.get();
        devices = &InstallInputDevices(world, std::move(source), map);
    }
    World world;
    QueuedInputSource* fake = nullptr;
    InputDevices* devices = nullptr;
};

TEST_F(BindingsTest, ABoundNameReadsItsKeyInsteadOfTheNamedButton) {
    AddManager(world, {{"Fire1", KeyCode::K}});
    fake->PressKey(KeyCode::Mouse0);
    fake->PressKey(KeyCode::Space);
    world.Step(0.1f);
    {
        World::Scope scope(world);
        EXPECT_FALSE(InputManager::GetButton("Fire1"));    // Mouse0 is no longer Fire1
        EXPECT_TRUE(InputManager::GetButtonDown("Jump"));  // unbound: the named button
    }
    // Mouse0 has not been released, so it is K alone that turns Fire1 from false to true.
    fake->PressKey(KeyCode::K);
    world.Step(0.1f);
    {
        World::Scope scope(world);
        EXPECT_TRUE(InputManager::GetButton("Fire1"));
        EXPECT_TRUE(InputManager::GetButtonDown("Fire1"));
    }
    fake->ReleaseKey(KeyCode::K);
    world.Step(0.1f);
    World::Scope scope(world);
    EXPECT_TRUE(InputManager::GetButtonUp("Fire1"));
    // Simulated mode ignores the bindings.
    InputManager::SetUseMobileInputOnNonMobile(true);
    // K is up by now, so a true reading can only come from the simulated table, where a press is
    // held at once without a step.
    InputManager::SetButtonDown("Fire1");
    EXPECT_TRUE(InputManager::GetButton("Fire1"));
}

TEST_F(BindingsTest, ANameBoundToNoKeyIsNeverPressedAndLogsNothing) {
    AddManager(world, {{"Fire1", KeyCode::None}});
    fake->PressKey(KeyCode::Mouse0);
    world.Step(0.1f);
    World::Scope scope(world);
    LogCapture log;
    // A binding to None still counts as a setting. The lookup ends there, so the held Mouse0 does
    // not reach Fire1 through the named button, and no unknown name is logged.
    EXPECT_TRUE(InputManager::HasInputSetting("Fire1"));
    EXPECT_FALSE(InputManager::GetButton("Fire1"));
    EXPECT_FALSE(InputManager::GetButtonDown("Fire1"));
    EXPECT_TRUE(log.Entries().empty());
}

// Whether a name is bound and which key it has are checked separately, because GetInputKeyCode
// gives None for an unbound name and for one bound to None alike.
struct LookupCase {
    std::vector<Setting> settings;
    const char* name;
    bool has;
    KeyCode key;
};

class BindingLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(BindingLookup, FindsTheBoundKey) {
    World world;
    AddManager(world, GetParam().settings);
    World::Scope scope(world);
    EXPECT_EQ(InputManager::HasInputSetting(GetParam().name), GetParam().has);
    EXPECT_EQ(InputManager::GetInputKeyCode(GetParam().name), GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BindingLookup,
    ::testing::Values(
        LookupCase{{{"Jump", KeyCode::Space}}, "Jump", true, KeyCode::Space},
        LookupCase{{{"Jump", KeyCode::Space}}, "Dash", false, KeyCode::None},
        LookupCase{{{"Jump", KeyCode::J}, {"Dash", KeyCode::LeftShift}, {"Jump", KeyCode::Space}},
                   "Jump",
                   true,
                   KeyCode::Space},  // the last one wins
        LookupCase{{}, "Jump", false, KeyCode::None}));

TEST(InputSettingManagerTest, WithoutAManagerNothingIsBound) {
    World world;
    World::Scope scope(world);
    // With no manager the singleton is null, and the lookups below have to cope with that by
    // reporting no binding.
    EXPECT_EQ(InputSettingManager::Singleton(), nullptr);
    EXPECT_FALSE(InputManager::HasInputSetting("Jump"));
    EXPECT_EQ(InputManager::GetInputKeyCode("Jump"), KeyCode::None);
}

TEST(InputSettingManagerTest, ASecondManagerDestroysItsOwnObject) {
    World world;
    auto& first = AddManager(world, {{"Jump", KeyCode::J}}, "First");
    auto& second = AddManager(world, {{"Jump", KeyCode::K}}, "Second");
    // The mark is set during Awake, but the object leaves the world only in the step below, after
    // which Find no longer returns it.
    EXPECT_TRUE(second.gameObject().IsDestroying());
    EXPECT_FALSE(first.gameObject().IsDestroying());
    world.Step(0.1f);
    World::Scope scope(world);
    EXPECT_EQ(world.Find("Second"), nullptr);
    EXPECT_EQ(InputSettingManager::Singleton(), &first);
    // The second manager's K must not have replaced the first one's J on its way out.
    EXPECT_EQ(InputManager::GetInputKeyCode("Jump"), KeyCode::J);
    EXPECT_TRUE(world.IsPersistent(first.gameObject()));
}

TEST(InputSettingManagerTest, EachWorldHasItsOwnSingleton) {
    World a, b;
    auto& ma = AddManager(a, {{"Jump", KeyCode::J}});
    World::Scope scope(b);
    EXPECT_EQ(InputSettingManager::Singleton(), nullptr);
    auto& mb = AddManager(b, {{"Jump", KeyCode::K}});
    EXPECT_FALSE(mb.gameObject().IsDestroying());
    EXPECT_EQ(InputSettingManager::Singleton(), &mb);
    // Opened while the scope of b is still open: the innermost scope decides which world the
    // static calls see.
    World::Scope inA(a);
    EXPECT_EQ(InputSettingManager::Singleton(), &ma);
}

// ---- from scenes -------------------------------------------------------------------------------

class SceneContent : public ::testing::Test {
protected:
    SceneContent() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "arena-input-XXXXXX").string();
        // mkdtemp writes the unique name over the X characters in place, so it needs a writable
        // string. A constructor cannot use gtest's ASSERT macros, hence the abort.
        if (!mkdtemp(pattern.data())) std::abort();
        root = pattern;
        std::filesystem::create_directories(root / "scenes");
    }
    ~SceneContent() override {
        // With an error code remove_all reports a failure without throwing, which a destructor
        // must not do.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    void WriteScene(const std::string& name, const std::string& text) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a world tries to load it.
        std::ofstream(root / "scenes" / (name + ".json")) << text;
    }
    std::unique_ptr<World> MakeWorld() {
        WorldOptions options;
        options.contentDir = root;
        auto world = std::make_unique<World>(options);
        // Has to happen before a scene is loaded, so that the type name in the JSON can be matched
        // to the component.
        RegisterInputTypes(world->components());
        return world;
    }
    std::filesystem::path root;
};

// A key can be given by name or by number: 106 is read back below as KeyCode::J. Dash has the code
// 0 and still counts as a setting.
constexpr const char* MENU = R"({"objects": [{"name": "InputSettingManager", "components": [
    {"type": "InputSettingManager", "settings": [
        {"keyName": "Fire1", "keyCode": "Mouse1"},
        {"keyName": "Jump", "keyCode": 106},
        {"keyName": "Dash", "keyCode": 0}]}]}]})";

TEST_F(SceneContent, ManagerLoadsFromASceneAndOutlivesSceneLoads) {
    WriteScene("menu", MENU);
    WriteScene("arena", R"({"objects": [{"name": "Floor"}]})");
    auto world = MakeWorld();
    ASSERT_TRUE(world->LoadSceneNow("menu"));
    World::Scope scope(*world);
    InputSettingManager* manager = InputSettingManager::Singleton();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(InputManager::GetInputKeyCode("Fire1"), KeyCode::Mouse1);
    EXPECT_EQ(InputManager::GetInputKeyCode("Jump"), KeyCode::J);
    EXPECT_TRUE(InputManager::HasInputSetting("Dash"));

    // This scene has no manager of its own, so the unchanged pointer shows that the first one was
    // carried over.
    ASSERT_TRUE(world->LoadSceneNow("arena"));
    EXPECT_EQ(InputSettingManager::Singleton(), manager);
    // Back to the menu: its new manager finds the old one and goes.
    ASSERT_TRUE(world->LoadSceneNow("menu"));
    // The duplicate is only removed in a step. Without this one the count below could still
    // include it.
    world->Step(0.1f);
    EXPECT_EQ(InputSettingManager::Singleton(), manager);
    EXPECT_EQ(world->FindObjectsOfType<InputSettingManager>().size(), 1u);
}

struct BadScene {
    // The JSON text of the only entry in the settings list, which is why the reported place has
    // index 0.
    const char* setting;
    const char* problem;
};

class BadBindings : public SceneContent, public ::testing::WithParamInterface<BadScene> {};

TEST_P(BadBindings, FailTheLoadWithThePlace) {
    WriteScene(
        "menu",
        std::string(
            R"({"objects": [{"name": "I", "components": [{"type": "InputSettingManager", "settings": [)") +
            GetParam().setting + "]}]}]}");
    auto world = MakeWorld();
    LogCapture log;
    EXPECT_FALSE(world->LoadSceneNow("menu"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "/settings/0/keyCode")) << log.Entries().size();
    EXPECT_TRUE(log.Contains(LogLevel::Error, GetParam().problem));
    World::Scope scope(*world);
    // A failed load must not leave a manager with part of its bindings behind.
    EXPECT_EQ(InputSettingManager::Singleton(), nullptr);
}

// One case for each way a key code can be wrong: an unknown name, an unknown number, and a value
// that is neither text nor a number.
INSTANTIATE_TEST_SUITE_P(Cases, BadBindings,
                         ::testing::Values(BadScene{R"({"keyName": "Jump", "keyCode": "Spacebar"})",
                                                    "no key named \"Spacebar\""},
                                           BadScene{R"({"keyName": "Jump", "keyCode": 99999})",
                                                    "no key has the code 99999"},
                                           BadScene{R"({"keyName": "Jump", "keyCode": true})",
                                                    "expected a string"}));

}  // namespace
}  // namespace arena::test
