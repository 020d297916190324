/*
 * Checks key names, the JSON input map and what a world reads from it when no device is present.
 * The parsing tests go through Read, which runs a JSON value through the field reader and either
 * returns a filled InputMap or lets a LoadError out. The error cases form a table of JSON text,
 * expected path and expected wording, run by one parameterised test. The last tests install input
 * devices over a NullInputSource, step a world and query Input inside a World::Scope.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/log.h"
#include "platform/input/input_devices.h"

namespace arena::test {
namespace {

TEST(KeyCodeTest, NamesAndCodesRoundTrip) {
    int named = 0;
    // Walks the whole numeric range because the codes may have gaps; IsKeyCode skips numbers that
    // stand for no key.
    for (int v = 0; v < KEY_CODE_COUNT; ++v) {
        if (!IsKeyCode(v)) continue;
        ++named;
        auto key = static_cast<KeyCode>(v);
        std::string_view name = KeyCodeName(key);
        ASSERT_FALSE(name.empty()) << v;
        EXPECT_EQ(KeyCodeFromName(name), key) << name;
    }
    // Keeps the loop from passing on nothing: if IsKeyCode refused every number, no check above
    // would have run.
    EXPECT_GT(named, 100);
    EXPECT_EQ(KeyCodeFromName("Space"), KeyCode::Space);
    EXPECT_EQ(KeyCodeFromName("Digit0"), KeyCode::Digit0);
    EXPECT_EQ(KeyCodeFromName("Mouse1"), KeyCode::Mouse1);
    // Lookup is case-sensitive, so "space" finds nothing although "Space" does. A number outside
    // the range gives an empty name rather than a failure.
    EXPECT_EQ(KeyCodeFromName("space"), std::nullopt);
    EXPECT_EQ(KeyCodeName(static_cast<KeyCode>(-3)), "");
    EXPECT_EQ(MouseButtonKey(2), KeyCode::Mouse2);
    EXPECT_EQ(MouseButtonKey(5), KeyCode::None);
}

InputMap Read(const Json& j) {
    LoadContext ctx;
    ctx.file = "input.json";
    // The empty string is the path to start from, so reported places begin at the top of the
    // document, as in "/axes/0/name".
    FieldReader r(j, ctx, "");
    InputMap map;
    ReadFields(r, map);
    return map;
}

TEST(InputMapTest, ReadsAxesAndButtons) {
    InputMap map = Read(Json::parse(R"({
        "axes": [{"name": "Horizontal", "negative": ["A"], "positive": ["D", "Right"],
                  "sensitivity": 5, "gravity": 1, "deadZone": 0.1, "snap": false, "invert": true},
                 {"name": "Mouse X", "source": "mouseX", "sensitivity": 0.2}],
        "buttons": [{"name": "Fire1", "keys": ["Mouse0"]}]
    })"));
    ASSERT_EQ(map.axes.size(), 2u);
    const InputAxisSetting& h = *map.FindAxis("Horizontal");
    // The JSON gives this axis no "source", so Keys is the default.
    EXPECT_EQ(h.source, InputAxisSource::Keys);
    EXPECT_EQ(h.positive, (std::vector<KeyCode>{KeyCode::D, KeyCode::Right}));
    EXPECT_EQ(h.negative, std::vector<KeyCode>{KeyCode::A});
    EXPECT_FLOAT_EQ(h.sensitivity, 5);
    EXPECT_FLOAT_EQ(h.deadZone, 0.1f);
    EXPECT_FALSE(h.snap);
    EXPECT_TRUE(h.invert);
    EXPECT_EQ(map.FindAxis("Mouse X")->source, InputAxisSource::MouseX);
    EXPECT_EQ(map.FindButton("Fire1")->keys, std::vector<KeyCode>{KeyCode::Mouse0});
    EXPECT_EQ(map.FindButton("Jump"), nullptr);
}

struct BadMap {
    const char* json;
    const char* path;
    const char* problem;
};

// GoogleTest finds this by argument lookup and prints the JSON of a failing case instead of the
// raw bytes of the struct.
void PrintTo(const BadMap& c, std::ostream* os) {
    *os << c.json;
}

class InputMapErrors : public ::testing::TestWithParam<BadMap> {};

TEST_P(InputMapErrors, NameThePlaceAndTheProblem) {
    try {
        Read(Json::parse(GetParam().json));
        FAIL() << "loaded";
    } catch (const LoadError& e) {
        // File and path must match exactly, while the problem need only contain the expected
        // words, so the rest of the message can change freely.
        EXPECT_EQ(e.file, "input.json");
        EXPECT_EQ(e.jsonPath, GetParam().path);
        EXPECT_NE(e.problem.find(GetParam().problem), std::string::npos) << e.problem;
    }
}

// Paths count from zero: "Dee" is the second key of the first axis, hence /axes/0/positive/1. A
// repeated name is blamed on its second use. The generator builds names such as Case0, since test
// names may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, InputMapErrors,
    ::testing::Values(
        BadMap{R"({"axes": [{"name": "H", "positive": ["D", "Dee"]}]})", "/axes/0/positive/1",
               "no key named \"Dee\""},
        BadMap{R"({"axes": [{"name": "H", "source": "joystick"}]})", "/axes/0/source",
               "\"joystick\""},
        BadMap{R"({"axes": [{"name": "H"}, {"name": "H"}]})", "/axes/1/name", "named twice"},
        BadMap{R"({"buttons": [{"name": "J"}, {"name": "J"}]})", "/buttons/1/name", "named twice"},
        BadMap{R"({"axes": [{"name": "H", "sensitivity": -1}]})", "/axes/0/sensitivity",
               "negative"},
        BadMap{R"({"axes": [{"name": "H", "deadZone": 1}]})", "/axes/0/deadZone", "less than 1"},
        BadMap{R"({"axes": [{"positive": ["D"]}]})", "/axes/0/name", "required"},
        BadMap{R"({"buttons": [{"name": ""}]})", "/buttons/0/name", "empty"},
        BadMap{R"({"buttons": [{"name": "J", "key": ["Space"]}]})", "/buttons/0/key",
               "unknown field"},
        BadMap{R"({"buttons": [{"name": "J", "keys": "Space"}]})", "/buttons/0/keys",
               "expected an array"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// The shipped map: every name the game reads exists, and a headless world reads zero.
TEST(ShippedInputMapTest, HasTheGamesNamesAndReadsZeroHeadless) {
    WorldOptions options;
    options.contentDir = ARENA_CONTENT_DIR;
    World world(options);
    // Has to exist before the devices are installed, so that errors logged while the map loads are
    // there for the loop below.
    LogCapture log;
    InputDevices& devices = InstallInputDevices(world, std::make_unique<NullInputSource>());
    for (const auto& e : log.Entries())
        EXPECT_NE(e.level, LogLevel::Error) << e.message;
    for (const char* axis : {"Horizontal", "Vertical", "Mouse X", "Mouse Y", "Mouse ScrollWheel"})
        EXPECT_NE(devices.map().FindAxis(axis), nullptr) << axis;
    std::vector<std::string> buttons = {"Fire1",  "Fire2",  "Fire3",  "Jump",  "Dash",
                                        "Reload", "Pickup", "Submit", "Cancel"};
    for (int i = 1; i <= 10; ++i)
        buttons.push_back("Weapon" + std::to_string(i));
    for (const auto& button : buttons)
        EXPECT_NE(devices.map().FindButton(button), nullptr) << button;

    for (int i = 0; i < 3; ++i)
        world.Step(1.0f / 60);
    // The static Input calls name no world; the scope makes this one current for them.
    World::Scope scope(world);
    for (const auto& axis : devices.map().axes)
        EXPECT_EQ(Input::GetAxis(axis.name), 0.0f) << axis.name;
    for (const auto& button : buttons) {
        EXPECT_EQ(Input::GetButton(button), false);
        EXPECT_EQ(Input::GetButtonDown(button), false);
    }
}

// With no content directory set, installing still works and leaves both lists empty.
TEST(ShippedInputMapTest, AWorldWithoutTheAssetHasNoNames) {
    World world;
    InputDevices& devices = InstallInputDevices(world, std::make_unique<NullInputSource>());
    EXPECT_TRUE(devices.map().axes.empty());
    EXPECT_TRUE(devices.map().buttons.empty());
}

}  // namespace
}  // namespace arena::test
