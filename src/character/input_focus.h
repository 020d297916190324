// What the widgets tell the owner's input reading, per world: whether a text field holds the
// keyboard focus (the character then ignores input), and whether the pointer is over a widget
// (a click there is not an attack). The UI layer keeps both current.
#pragma once

namespace arena {

struct InputFocus {
    bool textFieldFocused = false;
    bool pointerOverUI = false;
};

}  // namespace arena
