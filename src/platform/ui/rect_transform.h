// Where a widget sits: a rectangle placed inside its parent's by anchors (fractions of the
// parent), a pivot (the point of the widget that its position names), a size and a position, or
// offsets from the anchors. Units are canvas units; y goes up, as pointer positions do.
#pragma once

#include "platform/engine/game_object.h"
#include "platform/ui/ui_node.h"

namespace arena {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;  // x, y: the lower-left corner

    Vector2 min() const { return {x, y}; }
    Vector2 max() const { return {x + width, y + height}; }
    Vector2 size() const { return {width, height}; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(Vector2 p) const {
        return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height;
    }
    bool Overlaps(const Rect& o) const {
        return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
    }
    Rect Intersect(const Rect& o) const;
    static Rect MinMax(Vector2 min, Vector2 max) {
        return {min.x, min.y, max.x - min.x, max.y - min.y};
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

class RectTransform : public Component, public UINode {
public:
    unsigned uiKind() const override { return UI_RECT; }
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 sizeDelta{100, 100};  // size beyond the anchors' span
    Vector2 anchoredPosition{0};  // pivot's offset from the anchor point

    // Offsets of the lower-left and upper-right corners from their anchors.
    Vector2 offsetMin() const { return anchoredPosition - sizeDelta * pivot; }
    Vector2 offsetMax() const { return anchoredPosition + sizeDelta * (Vector2(1) - pivot); }
    void SetOffsets(Vector2 min, Vector2 max);
    // Anchors at the parent's corners with zero offsets: the widget fills its parent.
    void Stretch();
    // Fixed size at the given anchor point (both anchors there), with the pivot there too.
    void Place(Vector2 anchor, Vector2 size, Vector2 position = Vector2(0));

    // The rectangle the last layout gave this widget, in its canvas's units.
    const Rect& rect() const { return rect_; }
    // The rectangle these settings give inside a parent rectangle.
    Rect RectIn(const Rect& parent) const;

private:
    friend class UISystem;
    friend struct UILayoutWalk;
    Rect rect_;
    unsigned drivenPass_ = 0;  // the layout pass whose group placed it
};

}  // namespace arena
