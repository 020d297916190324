// What the UI system tells widgets about pointers and the keyboard. A pointer event goes to the
// first component up the hierarchy from the widget under the pointer that handles its kind, as
// a click goes to the button that holds the label the pointer is over.
#pragma once

#include <string>

#include "platform/engine/game_object.h"

namespace arena {

// The mouse is pointer -1; each touch is its finger id (0, 1, ...).
constexpr int MOUSE_POINTER_ID = -1;

struct PointerEventData {
    int pointerId = MOUSE_POINTER_ID;
    Vector2 position{0};        // canvas units of the widget's canvas
    Vector2 delta{0};           // movement since the previous event, canvas units
    Vector2 pressPosition{0};   // where it went down
    Vector2 screenPosition{0};  // pixels from the lower-left corner
    Vector2 scrollDelta{0};
    bool dragging = false;
    bool useDragThreshold = true;  // a handler can start dragging at once (sliders)
};

class IPointerEnterHandler {
public:
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData&) = 0;
    virtual void OnPointerExit(PointerEventData&) = 0;
};
class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData&) = 0;
    virtual void OnPointerUp(PointerEventData&) {}
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData&) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    // Before any movement: a handler may clear useDragThreshold to drag from the first pixel.
    virtual void OnInitializePotentialDrag(PointerEventData&) {}
    virtual void OnBeginDrag(PointerEventData&) {}
    virtual void OnDrag(PointerEventData&) = 0;
    virtual void OnEndDrag(PointerEventData&) {}
};
class IScrollHandler {
public:
    virtual ~IScrollHandler() = default;
    virtual void OnScroll(PointerEventData&) = 0;
};

// Keyboard focus: the selected widget hears keys and typed text, and is told when it gains or
// loses the focus.
enum class MoveDirection { None, Left, Right, Up, Down };
class ISelectHandler {
public:
    virtual ~ISelectHandler() = default;
    virtual void OnSelect() {}
    virtual void OnDeselect() {}
    // Return or Space on the selected widget.
    virtual void OnSubmitKey() {}
    // Left/right/up/down on the selected widget; true when it used the key (a slider steps).
    virtual bool OnMove(MoveDirection) { return false; }
};

}  // namespace arena
