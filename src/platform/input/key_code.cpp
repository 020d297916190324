/*
 * Maps key codes to names and back, and reads keys from JSON fields through a FieldReader. One
 * table, built on first use and shared by all lookups, holds a name per code and a list of name
 * and code pairs. The two readers resolve names through KeyCodeFromName and report an unknown one
 * with its JSON path; a field that is absent leaves the caller's value alone.
 */
#include "platform/input/key_code.h"

#include <array>
#include <utility>

namespace arena {

namespace {

// byCode is indexed by the numeric code, and an empty string marks a number that belongs to no
// key. byName serves the opposite lookup.
struct KeyNames {
    std::array<std::string, KEY_CODE_COUNT> byCode;
    std::vector<std::pair<std::string, KeyCode>> byName;

    // The copy into byCode has to come before the move, which may leave name empty.
    void Add(KeyCode key, std::string name) {
        byCode[static_cast<int>(key)] = name;
        byName.emplace_back(std::move(name), key);
    }

    // A key added to the enumeration needs an entry here too, or IsKeyCode rejects it and its name
    // is not found.
    KeyNames() {
        Add(KeyCode::None, "None");
        const std::pair<KeyCode, const char*> named[] = {
            {KeyCode::Backspace, "Backspace"},
            {KeyCode::Tab, "Tab"},
            {KeyCode::Return, "Return"},
            {KeyCode::Escape, "Escape"},
            {KeyCode::Space, "Space"},
            {KeyCode::Quote, "Quote"},
            {KeyCode::Comma, "Comma"},
            {KeyCode::Minus, "Minus"},
            {KeyCode::Period, "Period"},
            {KeyCode::Slash, "Slash"},
            {KeyCode::Semicolon, "Semicolon"},
            {KeyCode::Equals, "Equals"},
            {KeyCode::LeftBracket, "LeftBracket"},
            {KeyCode::Backslash, "Backslash"},
            {KeyCode::RightBracket, "RightBracket"},
            {KeyCode::BackQuote, "BackQuote"},
            {KeyCode::Delete, "Delete"},
            {KeyCode::Up, "Up"},
            {KeyCode::Down, "Down"},
            {KeyCode::Left, "Left"},
            {KeyCode::Right, "Right"},
            {KeyCode::Insert, "Insert"},
            {KeyCode::Home, "Home"},
            {KeyCode::End, "End"},
            {KeyCode::PageUp, "PageUp"},
            {KeyCode::PageDown, "PageDown"},
            {KeyCode::KeypadPeriod, "KeypadPeriod"},
            {KeyCode::KeypadDivide, "KeypadDivide"},
            {KeyCode::KeypadMultiply, "KeypadMultiply"},
            {KeyCode::KeypadMinus, "KeypadMinus"},
            {KeyCode::KeypadPlus, "KeypadPlus"},
            {KeyCode::KeypadEnter, "KeypadEnter"},
            {KeyCode::CapsLock, "CapsLock"},
            {KeyCode::LeftShift, "LeftShift"},
            {KeyCode::RightShift, "RightShift"},
            {KeyCode::LeftControl, "LeftControl"},
            {KeyCode::RightControl, "RightControl"},
            {KeyCode::LeftAlt, "LeftAlt"},
            {KeyCode::RightAlt, "RightAlt"},
        };
        for (const auto& [key, name] : named)
            Add(key, name);
        // Steps from the first key of a run, which works only while the enumerators of that run
        // are consecutive.
        auto offset = [](KeyCode first, int i) {
            return static_cast<KeyCode>(static_cast<int>(first) + i);
        };
        // Names are built by appending: GCC 12 misreads "literal" + std::string under -O2.
        auto numbered = [](const char* prefix, int n) {
            return std::string(prefix).append(std::to_string(n));
        };
        for (int i = 0; i < 10; ++i) {
            Add(offset(KeyCode::Digit0, i), numbered("Digit", i));
            Add(offset(KeyCode::Keypad0, i), numbered("Keypad", i));
        }
        // Codes are those of lower-case letters but the names are capitals: i = 2 gives code 99
        // with the name "C".
        for (int i = 0; i < 26; ++i)
            Add(offset(KeyCode::A, i), std::string(1, static_cast<char>('A' + i)));
        // Function keys count from 1, so i = 0 is "F1" with code 270 and i = 11 is "F12" with code
        // 281.
        for (int i = 0; i < 12; ++i)
            Add(offset(KeyCode::F1, i), numbered("F", i + 1));
        for (int i = 0; i < MOUSE_BUTTON_COUNT; ++i)
            Add(offset(KeyCode::Mouse0, i), numbered("Mouse", i));
    }
};

// Immutable lookup table built once; it holds no game state.
const KeyNames& Names() {
    // A local static is built at the first call, and the language makes that safe when several
    // threads arrive together.
    static const KeyNames names;
    return names;
}

}  // namespace

KeyCode MouseButtonKey(int button) {
    if (button < 0 || button >= MOUSE_BUTTON_COUNT) return KeyCode::None;
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + button);
}

bool IsKeyCode(int value) {
    // The range test must come first, as it guards the array index. Code 32 passes as Space, while
    // 33 lies in range but has an empty slot and fails.
    return value >= 0 && value < KEY_CODE_COUNT && !Names().byCode[value].empty();
}

// Compares exactly, upper and lower case included: "A" is found, "a" is not.
std::optional<KeyCode> KeyCodeFromName(std::string_view name) {
    for (const auto& [n, key] : Names().byName) {
        if (n == name) return key;
    }
    return std::nullopt;
}

// The view points into the static table, so it stays valid after the call.
std::string_view KeyCodeName(KeyCode key) {
    int value = static_cast<int>(key);
    if (value < 0 || value >= KEY_CODE_COUNT) return {};
    return Names().byCode[value];
}

static KeyCode KeyFromName(const FieldReader& r, const std::string& jsonPath,
                           const std::string& name) {
    std::optional<KeyCode> key = KeyCodeFromName(name);
    // The dereference below relies on FailAt not returning.
    if (!key) r.FailAt(jsonPath, "no key named \"" + name + "\"");
    return *key;
}

void ReadKeyCode(FieldReader& r, std::string_view key, KeyCode& out) {
    if (!r.Has(key)) return;
    const Json& j = r.json()[std::string(key)];
    // Numbers go through IsKeyCode before the cast, so a gap in the enumeration is refused and out
    // is not set to it.
    if (j.is_number_integer()) {
        int value = 0;
        r(key, value);
        if (!IsKeyCode(value)) r.Fail(key, "no key has the code " + std::to_string(value));
        out = static_cast<KeyCode>(value);
        return;
    }
    std::string name;
    r(key, name);  // fails with the path unless it is a string
    out = KeyFromName(r, r.path() + "/" + std::string(key), name);
}

// Each name is resolved with its index in the path, such as "/jump/2" for the third entry of
// "jump". The result is built apart and moved into out at the end, so a failure by exception
// leaves the old list whole; an empty array empties it.
void ReadKeyCodes(FieldReader& r, std::string_view key, std::vector<KeyCode>& out) {
    if (!r.Has(key)) return;
    std::vector<std::string> names;
    r(key, names);
    std::vector<KeyCode> keys;
    for (size_t i = 0; i < names.size(); ++i)
        keys.push_back(
            KeyFromName(r, r.path() + "/" + std::string(key) + "/" + std::to_string(i), names[i]));
    out = std::move(keys);
}

}  // namespace arena
