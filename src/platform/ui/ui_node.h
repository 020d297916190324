// The one base every widget component shares, so the layout finds what an object carries with
// one look at each of its components.
#pragma once

namespace arena {

enum UIKind : unsigned {
    UI_RECT = 1u << 0,
    UI_CANVAS_GROUP = 1u << 1,
    UI_MASK = 1u << 2,
    UI_GRAPHIC = 1u << 3,
    UI_SCROLL = 1u << 4,
    UI_LAYOUT_GROUP = 1u << 5,
    UI_FITTER = 1u << 6,
    UI_FILTER = 1u << 7,
    UI_INPUT_FIELD = 1u << 8,
    UI_LAYOUT_ELEMENT = 1u << 9,
    UI_SELECTABLE = 1u << 10,
};

class UINode {
public:
    virtual ~UINode() = default;
    virtual unsigned uiKind() const { return 0; }
};

}  // namespace arena
