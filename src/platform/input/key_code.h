// Keyboard keys and mouse buttons as one enumeration, so a binding can name either. Printable
// keys carry their lower-case character code; 0 means no key. Content names keys by their
// enumerator name ("A", "Space", "Mouse0").
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/fields.h"

namespace arena {

enum class KeyCode : int {
    None = 0,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Escape = 27,
    Space = 32,
    Quote = 39,
    Comma = 44,
    Minus = 45,
    Period = 46,
    Slash = 47,
    Digit0 = 48,
    Digit1,
    Digit2,
    Digit3,
    Digit4,
    Digit5,
    Digit6,
    Digit7,
    Digit8,
    Digit9,
    Semicolon = 59,
    Equals = 61,
    LeftBracket = 91,
    Backslash = 92,
    RightBracket = 93,
    BackQuote = 96,
    A = 97,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Delete = 127,
    Up = 256,
    Down,
    Left,
    Right,
    Insert,
    Home,
    End,
    PageUp,
    PageDown,
    F1 = 270,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Keypad0 = 290,
    Keypad1,
    Keypad2,
    Keypad3,
    Keypad4,
    Keypad5,
    Keypad6,
    Keypad7,
    Keypad8,
    Keypad9,
    KeypadPeriod,
    KeypadDivide,
    KeypadMultiply,
    KeypadMinus,
    KeypadPlus,
    KeypadEnter,
    CapsLock = 310,
    LeftShift,
    RightShift,
    LeftControl,
    RightControl,
    LeftAlt,
    RightAlt,
    Mouse0 = 400,  // left button
    Mouse1,        // right button
    Mouse2,        // middle button
    Mouse3,
    Mouse4,
};

// One more than the largest key code: the size of a table indexed by key code.
constexpr int KEY_CODE_COUNT = static_cast<int>(KeyCode::Mouse4) + 1;
constexpr int MOUSE_BUTTON_COUNT = 5;

// The mouse button's key code; None for a button outside 0-4.
KeyCode MouseButtonKey(int button);
// True for a value that names a key of the enumeration (None included).
bool IsKeyCode(int value);
// The key of that enumerator name, or nothing.
std::optional<KeyCode> KeyCodeFromName(std::string_view name);
// The enumerator name; "" for a value that is not a key.
std::string_view KeyCodeName(KeyCode key);

// Reads a key given by name or by its number (0 = none); a missing key keeps the value.
void ReadKeyCode(FieldReader& r, std::string_view key, KeyCode& out);
// Reads an array of key names.
void ReadKeyCodes(FieldReader& r, std::string_view key, std::vector<KeyCode>& out);

}  // namespace arena
