#include "platform/ui/scroll_view.h"

#include <algorithm>

namespace arena {

void ScrollRect::Awake() {
    if (Scrollbar* bar = verticalScrollbar.get()) {
        bar->onValueChanged.AddListener([this](float v) {
            if (!syncingBars_) SetNormalizedPosition({normalized_.x, v});
        });
    }
    if (Scrollbar* bar = horizontalScrollbar.get()) {
        bar->onValueChanged.AddListener([this](float v) {
            if (!syncingBars_) SetNormalizedPosition({v, normalized_.y});
        });
    }
}

void ScrollRect::SetNormalizedPosition(Vector2 p) {
    p = glm::clamp(p, Vector2(0), Vector2(1));
    normalized_ = p;
    // The offsets that show it, from the bounds the last layout found.
    offset_.x = hi_.x - p.x * range_.x;
    offset_.y = lo_.y + (1 - p.y) * range_.y;
}

void ScrollRect::ScrollBy(Vector2 delta) {
    if (horizontal) offset_.x += delta.x;
    if (vertical) offset_.y += delta.y;
}

void ScrollRect::OnBeginDrag(PointerEventData&) {}

void ScrollRect::OnDrag(PointerEventData& e) {
    if (!isActiveAndEnabled()) return;
    ScrollBy(e.delta);
}

void ScrollRect::OnScroll(PointerEventData& e) {
    if (!isActiveAndEnabled()) return;
    // The wheel turned away from the player shows what lies above.
    Vector2 d = e.scrollDelta * scrollSensitivity;
    if (vertical)
        ScrollBy({0, -d.y});
    else
        ScrollBy({d.y, 0});
    if (horizontal && vertical) ScrollBy({d.x, 0});
}

Rect ScrollRect::PlaceContent(const Rect& vp, const Rect& c) {
    // Offsets that keep the content over the whole viewport: from its right edge at the
    // viewport's right (lo.x) to its left edge at the viewport's left (hi.x); likewise in y.
    lo_ = {vp.x + vp.width - (c.x + c.width), vp.y + vp.height - (c.y + c.height)};
    hi_ = {vp.x - c.x, vp.y - c.y};
    range_ = glm::max(Vector2(0), hi_ - lo_);
    hi_ = glm::max(hi_, lo_);
    // Content smaller than the viewport sits at its upper left.
    Vector2 clamped;
    clamped.x = horizontal ? std::clamp(offset_.x, lo_.x, hi_.x) : hi_.x;
    clamped.y = vertical ? std::clamp(offset_.y, lo_.y, lo_.y + range_.y) : lo_.y;
    if (range_.x <= 0) clamped.x = hi_.x;
    if (range_.y <= 0) clamped.y = lo_.y;
    offset_ = clamped;
    normalized_ = {range_.x > 0 ? (hi_.x - offset_.x) / range_.x : 0,
                   range_.y > 0 ? 1 - (offset_.y - lo_.y) / range_.y : 1};

    syncingBars_ = true;
    if (Scrollbar* bar = verticalScrollbar.get()) {
        bar->size = c.height > 0 ? std::min(1.0f, vp.height / c.height) : 1;
        bar->SetValue(normalized_.y);
    }
    if (Scrollbar* bar = horizontalScrollbar.get()) {
        bar->size = c.width > 0 ? std::min(1.0f, vp.width / c.width) : 1;
        bar->SetValue(normalized_.x);
    }
    syncingBars_ = false;
    return {c.x + offset_.x, c.y + offset_.y, c.width, c.height};
}

}  // namespace arena
