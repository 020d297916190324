// A scroll view: content larger than its viewport (the content's parent, usually with a
// RectMask), moved by dragging, the wheel or the scroll bars, and kept within its edges.
// RectMask clips drawing and pointer hits to its rectangle.
#pragma once

#include "platform/ui/selectable.h"

namespace arena {

class RectMask : public Component, public UINode {
public:
    unsigned uiKind() const override { return UI_MASK; }
};

class ScrollRect : public Behaviour, public IDragHandler, public IScrollHandler, public UINode {
public:
    unsigned uiKind() const override { return UI_SCROLL; }
    Ref<RectTransform> content;
    bool horizontal = false;
    bool vertical = true;
    float scrollSensitivity = 30;  // canvas units per wheel step
    Ref<Scrollbar> horizontalScrollbar;
    Ref<Scrollbar> verticalScrollbar;

    // 0..1 along each axis: (0, 1) shows the upper-left corner, (1, 0) the lower right.
    Vector2 normalizedPosition() const { return normalized_; }
    void SetNormalizedPosition(Vector2 p);

    void Awake() override;
    void OnDrag(PointerEventData&) override;
    void OnBeginDrag(PointerEventData&) override;
    void OnScroll(PointerEventData&) override;

private:
    friend struct UILayoutWalk;
    // Called by the layout once the viewport's and content's natural rectangles are known:
    // moves the content by the scroll offset, clamped, and updates the bars.
    Rect PlaceContent(const Rect& viewportRect, const Rect& contentRect);
    void ScrollBy(Vector2 delta);
    Vector2 offset_{0};      // content movement from its authored place (canvas units)
    Vector2 lo_{0}, hi_{0};  // the offsets that keep the content over the viewport
    Vector2 range_{0};       // how far the content can move on each axis
    Vector2 normalized_{0, 1};
    bool syncingBars_ = false;
};

}  // namespace arena
