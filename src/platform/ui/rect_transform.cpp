/*
 * Converts between anchor settings and rectangles; the setters change only the settings, and
 * RectIn returns its result without storing it.
 */
#include "platform/ui/rect_transform.h"

#include <algorithm>

namespace arena {

Rect Rect::Intersect(const Rect& o) const {
    Vector2 lo = glm::max(min(), o.min());
    // Raising hi to lo gives disjoint rectangles a zero size, not a negative one.
    Vector2 hi = glm::max(lo, glm::min(max(), o.max()));
    return MinMax(lo, hi);
}

void RectTransform::SetOffsets(Vector2 min, Vector2 max) {
    sizeDelta = max - min;
    anchoredPosition = min + sizeDelta * pivot;
}

void RectTransform::Stretch() {
    anchorMin = Vector2(0);
    anchorMax = Vector2(1);
    SetOffsets(Vector2(0), Vector2(0));
}

void RectTransform::Place(Vector2 anchor, Vector2 size, Vector2 position) {
    anchorMin = anchorMax = pivot = anchor;
    sizeDelta = size;
    anchoredPosition = position;
}

Rect RectTransform::RectIn(const Rect& parent) const {
    Vector2 lo = parent.min() + anchorMin * parent.size();
    Vector2 hi = parent.min() + anchorMax * parent.size();
    // Floored before the corner is derived, so the pivot point stays put even when sizeDelta would
    // invert the widget.
    Vector2 size = glm::max(Vector2(0), hi - lo + sizeDelta);
    Vector2 pivotPoint = lo + (hi - lo) * pivot + anchoredPosition;
    Vector2 corner = pivotPoint - size * pivot;
    return {corner.x, corner.y, size.x, size.y};
}

}  // namespace arena
