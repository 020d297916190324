/*
 * Reads the axis and button tables of an input asset into an InputMap and reports bad entries
 * through the field reader with the path of the field. The readers for single entries run as the
 * tables are read, and the check for repeated names follows once both are complete.
 */
#include "platform/input/input_map.h"

#include <set>

namespace arena {

// Returns the first match, or null. The pointer goes into axes and is invalid once that vector
// changes.
const InputAxisSetting* InputMap::FindAxis(std::string_view name) const {
    for (const auto& axis : axes) {
        if (axis.name == name) return &axis;
    }
    return nullptr;
}

const InputButtonSetting* InputMap::FindButton(std::string_view name) const {
    for (const auto& button : buttons) {
        if (button.name == name) return &button;
    }
    return nullptr;
}

// Call this last: whatever hasn't been read by then counts as unknown, which catches misspelt
// field names.
static void RejectUnknownFields(const FieldReader& r) {
    for (const auto& key : r.UnreadKeys({}))
        r.Fail(key, "unknown field");
}

static void ReadNonNegative(FieldReader& r, std::string_view key, float& value) {
    r(key, value);
    // Written as a negation so that NaN fails too; value < 0 would let it through.
    if (!(value >= 0)) r.Fail(key, "must not be negative");
}

void ReadFields(FieldReader& r, InputAxisSetting& axis) {
    r.Required("name", axis.name);
    if (axis.name.empty()) r.Fail("name", "must not be empty");
    // Leaving out "source" therefore means keys.
    std::string source = "keys";
    r("source", source);
    if (source == "keys") {
        axis.source = InputAxisSource::Keys;
    } else if (source == "mouseX") {
        axis.source = InputAxisSource::MouseX;
    } else if (source == "mouseY") {
        axis.source = InputAxisSource::MouseY;
    } else if (source == "mouseWheel") {
        axis.source = InputAxisSource::MouseWheel;
    } else {
        r.Fail("source", "must be \"keys\", \"mouseX\", \"mouseY\" or \"mouseWheel\", not \"" +
                             source + "\"");
    }
    ReadKeyCodes(r, "positive", axis.positive);
    ReadKeyCodes(r, "negative", axis.negative);
    ReadNonNegative(r, "sensitivity", axis.sensitivity);
    ReadNonNegative(r, "gravity", axis.gravity);
    ReadNonNegative(r, "deadZone", axis.deadZone);
    // A Keys axis peaks at magnitude 1, so a dead zone above that would make it read 0 whatever is
    // held.
    if (axis.deadZone >= 1) r.Fail("deadZone", "must be less than 1");
    r("snap", axis.snap);
    r("invert", axis.invert);
    RejectUnknownFields(r);
}

void ReadFields(FieldReader& r, InputButtonSetting& button) {
    r.Required("name", button.name);
    if (button.name.empty()) r.Fail("name", "must not be empty");
    ReadKeyCodes(r, "keys", button.keys);
    RejectUnknownFields(r);
}

template <class Setting>
static void CheckUnique(const FieldReader& r, const char* table,
                        const std::vector<Setting>& settings) {
    std::set<std::string> seen;
    for (size_t i = 0; i < settings.size(); ++i) {
        // insert reports false for a name already seen, so the later entry gets the error: with
        // equal names at 0 and 2 the path ends in "/axes/2/name".
        if (!seen.insert(settings[i].name).second)
            r.FailAt(r.path() + "/" + table + "/" + std::to_string(i) + "/name",
                     "\"" + settings[i].name + "\" is named twice");
    }
}

void ReadFields(FieldReader& r, InputMap& map) {
    r("axes", map.axes);
    r("buttons", map.buttons);
    // Each table is checked separately, so an axis and a button may share a name.
    CheckUnique(r, "axes", map.axes);
    CheckUnique(r, "buttons", map.buttons);
}

void RegisterInputDeviceTypes(ComponentRegistry& registry) {
    registry.RegisterAsset<InputMapAsset>(
        "InputMap", [](FieldReader& r, InputMapAsset& asset) { ReadFields(r, asset.map); });
}

}  // namespace arena
