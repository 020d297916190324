/*
 * Turns pointer and key events into widget state, and that state into tints, anchors and
 * callbacks. Selectable counts the pointers over and pressing it, derives one state from the
 * counts and tints its graphic; the other widgets build on that and check IsInteractable before
 * acting on input. Slider and Scrollbar store a clamped value, move their parts by anchors and
 * then notify listeners if the value changed. LateUpdate reapplies the visuals, so changes made
 * without an event show up as well.
 */
#include "platform/ui/selectable.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/canvas.h"
#include "platform/ui/ui_system.h"

namespace arena {

// ---- selectable --------------------------------------------------------------------------------

bool Selectable::IsInteractable() const {
    if (!interactable) return false;
    // Walks from this object up to the root, so the nearest groups decide first. A group's own
    // flag is tested before ignoreParentGroups: a group that ignores its parents can still disable
    // what is below it, but nothing above it can.
    for (const Transform* t = &transform(); t; t = t->parent()) {
        for (CanvasGroup* g : t->gameObject().GetComponents<CanvasGroup>()) {
            if (!g->interactable) return false;
            if (g->ignoreParentGroups) return true;
        }
    }
    return true;
}

// The order of the tests is the priority. A press shows only while a pointer is also over the
// widget, so dragging off a held button drops it to Selected or Normal until the pointer returns.
SelectionState Selectable::currentState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    if (pressCount_ > 0 && hoverCount_ > 0) return SelectionState::Pressed;
    if (hoverCount_ > 0) return SelectionState::Highlighted;
    UISystem* ui = UISystem::Of(world());
    if (ui && ui->selectedObject() == &gameObject()) return SelectionState::Selected;
    return SelectionState::Normal;
}

void Selectable::Awake() {
    // A graphic that was assigned beforehand is kept; otherwise the one on this object is tinted.
    if (!targetGraphic) targetGraphic = Ref<Graphic>(GetComponent<Graphic>());
    ApplyState();
}

void Selectable::OnDisable() {
    if (UISystem* ui = UISystem::Of(world())) ui->MarkDirty();
    // Without the reset, a widget disabled in mid-press could still look pressed or highlighted
    // when enabled again.
    hoverCount_ = 0;
    pressCount_ = 0;
    ApplyState();
}

void Selectable::LateUpdate() {
    // Selection, canvas groups and the interactable flag can change without a pointer event here,
    // so the tint is derived afresh.
    ApplyState();
}

void Selectable::ApplyState() {
    Graphic* g = targetGraphic.get();
    if (!g) return;
    switch (currentState()) {
        case SelectionState::Normal:
            g->tint = colors.normalColor;
            break;
        case SelectionState::Highlighted:
            g->tint = colors.highlightedColor;
            break;
        case SelectionState::Pressed:
            g->tint = colors.pressedColor;
            break;
        case SelectionState::Selected:
            g->tint = colors.selectedColor;
            break;
        case SelectionState::Disabled:
            g->tint = colors.disabledColor;
            break;
    }
}

void Selectable::OnPointerEnter(PointerEventData&) {
    // A count rather than a flag, so with two pointers over the widget it stays highlighted when
    // one leaves.
    ++hoverCount_;
    ApplyState();
}

void Selectable::OnPointerExit(PointerEventData&) {
    // An exit can follow the reset in OnDisable; a count of -1 would make the next enter add up to
    // 0 and show no highlight.
    hoverCount_ = std::max(0, hoverCount_ - 1);
    ApplyState();
}

void Selectable::OnPointerDown(PointerEventData&) {
    ++pressCount_;
    ApplyState();
}

void Selectable::OnPointerUp(PointerEventData&) {
    pressCount_ = std::max(0, pressCount_ - 1);
    ApplyState();
}

// ---- button ------------------------------------------------------------------------------------

void Button::OnPointerClick(PointerEventData&) {
    Press();
}

void Button::OnSubmitKey() {
    Press();
}

void Button::Press() {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    onClick.Invoke();
}

// ---- toggle ------------------------------------------------------------------------------------

void Toggle::Set(bool value, bool notify) {
    // Besides avoiding needless events, this ends the exchange with the group: the others are set
    // to false, and a toggle going off doesn't call the group back.
    if (isOn == value) return;
    isOn = value;
    // isOn is already set here, and the others go off first, so their listeners run before this
    // toggle's own.
    if (group && isOn) group->NotifyToggleOn(*this, notify);
    if (notify) onValueChanged.Invoke(isOn);
}

// The rule of keeping one on is enforced only on this input path; Set(false) and SetAllTogglesOff
// can still leave the group with none on.
void Toggle::Toggled() {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    // In a group that must keep one on, the one that is on stays on.
    if (isOn && group && !group->allowSwitchOff) return;
    Set(!isOn);
}

void Toggle::OnPointerClick(PointerEventData&) {
    Toggled();
}

void Toggle::OnSubmitKey() {
    Toggled();
}

void Toggle::OnEnable() {
    if (group) group->Register(*this);
}

void Toggle::OnDisable() {
    // This override hides the base version, which must still run to clear the pointer counts.
    Selectable::OnDisable();
    if (group) group->Unregister(*this);
}

void Toggle::LateUpdate() {
    Selectable::LateUpdate();
    // Must follow the base call, which writes the whole tint: if both use the same graphic, the
    // on/off value in w has to come last.
    if (Graphic* g = graphic.get()) g->tint.w = isOn ? 1.0f : 0.0f;
}

void ToggleGroup::Register(Toggle& t) {
    for (auto& r : toggles_)
        if (r.get() == &t) return;
    toggles_.emplace_back(t);
    // A second toggle that starts on gives way to the first.
    if (t.isOn)
        for (auto& r : toggles_)
            if (r && r.get() != &t && r->isOn) {
                // Written directly instead of through Set, so no listener hears of this
                // correction.
                t.isOn = false;
                break;
            }
}

void ToggleGroup::Unregister(Toggle& t) {
    // Also drops references that have become null.
    std::erase_if(toggles_, [&](const Ref<Toggle>& r) { return !r || r.get() == &t; });
}

void ToggleGroup::NotifyToggleOn(Toggle& toggle, bool notify) {
    for (auto& r : toggles_)
        if (r && r.get() != &toggle) r->Set(false, notify);
}

bool ToggleGroup::AnyTogglesOn() const {
    return std::any_of(toggles_.begin(), toggles_.end(),
                       [](const Ref<Toggle>& r) { return r && r->isOn; });
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (auto& r : toggles_)
        if (r && r->isOn) out.push_back(r.get());
    return out;
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
    for (auto& r : toggles_)
        if (r) r->Set(false, notify);
}

// ---- slider ------------------------------------------------------------------------------------

namespace {

// Places a fill (from the start to t) and a handle (at t) inside their parents by anchors.
void PlaceAlong(RectTransform* fill, RectTransform* handle, float t, bool horizontal,
                bool reversed) {
    // Only anchors are written, so sizes and offsets set on the parts survive as margins. With t =
    // 0.3 reversed, the fill spans 0.7 to 1 and the handle sits at 0.7.
    int axis = horizontal ? 0 : 1;
    if (fill) {
        fill->anchorMin[axis] = reversed ? 1 - t : 0;
        fill->anchorMax[axis] = reversed ? 1 : t;
        fill->anchorMin[1 - axis] = 0;
        fill->anchorMax[1 - axis] = 1;
    }
    if (handle) {
        float at = reversed ? 1 - t : t;
        handle->anchorMin[axis] = handle->anchorMax[axis] = at;
        handle->anchorMin[1 - axis] = 0;
        handle->anchorMax[1 - axis] = 1;
    }
}

// The share along a rectangle of a point, 0 at the start and 1 at the end.
float ShareAlong(const Rect& r, Vector2 p, bool horizontal, bool reversed) {
    // A rectangle without length counts as share 0, which avoids dividing by zero.
    float t = horizontal ? (r.width > 0 ? (p.x - r.x) / r.width : 0)
                         : (r.height > 0 ? (p.y - r.y) / r.height : 0);
    t = std::clamp(t, 0.0f, 1.0f);
    return reversed ? 1 - t : t;
}

}  // namespace

bool Slider::horizontal() const {
    return direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
}

bool Slider::reversed() const {
    return direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
}

void Slider::SetValue(float v, bool notify) {
    // minValue may be the larger of the two, but std::clamp requires ordered limits. NaN would
    // pass through the clamp, so it becomes the lower limit first.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    if (std::isnan(v)) v = lo;
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    // Compared after clamping and rounding, so a drag that stays within the same whole number
    // raises no event.
    bool changed = v != value_;
    value_ = v;
    PlaceAlong(fillRect.get(), handleRect.get(), normalizedValue(), horizontal(), reversed());
    if (changed && notify) onValueChanged.Invoke(value_);
}

float Slider::normalizedValue() const {
    if (maxValue == minValue) return 0;
    // Works for an inverted range too: from 10 to 0, the value 8 gives (8 - 10) / (0 - 10) = 0.2.
    return std::clamp((value_ - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float t, bool notify) {
    SetValue(minValue + (maxValue - minValue) * std::clamp(t, 0.0f, 1.0f), notify);
}

float Slider::stepSize() const {
    return wholeNumbers ? 1 : (maxValue - minValue) * 0.1f;
}

void Slider::SetFromPointer(Vector2 p) {
    if (!IsInteractable()) return;
    auto* rt = GetComponent<RectTransform>();
    if (!rt) return;
    SetNormalizedValue(ShareAlong(rt->rect(), p, horizontal(), reversed()));
}

void Slider::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    SetFromPointer(e.position);
}

void Slider::OnInitializePotentialDrag(PointerEventData& e) {
    // The value should follow the pointer from the first movement, not after a minimum distance.
    e.useDragThreshold = false;
}

void Slider::OnDrag(PointerEventData& e) {
    SetFromPointer(e.position);
}

bool Slider::OnMove(MoveDirection d) {
    if (!IsInteractable()) return false;
    bool forward = horizontal() ? d == MoveDirection::Right : d == MoveDirection::Up;
    bool backward = horizontal() ? d == MoveDirection::Left : d == MoveDirection::Down;
    if (!forward && !backward) return false;
    // In a RightToLeft slider, Right therefore lowers the value. The return value says whether the
    // direction belongs to this slider's axis, so it is true even at a limit where nothing
    // changes.
    if (reversed()) std::swap(forward, backward);
    SetValue(value_ + (forward ? stepSize() : -stepSize()));
    return true;
}

void Slider::LateUpdate() {
    Selectable::LateUpdate();
    PlaceAlong(fillRect.get(), handleRect.get(), normalizedValue(), horizontal(), reversed());
}

// ---- scroll bar --------------------------------------------------------------------------------

void Scrollbar::SetValue(float v, bool notify) {
    v = std::isnan(v) ? 0 : std::clamp(v, 0.0f, 1.0f);
    bool changed = v != value_;
    value_ = v;
    // Runs even if the value is unchanged, because size may be new: ScrollRect::PlaceContent sets
    // size just before calling this.
    PlaceHandle();
    if (changed && notify) onValueChanged.Invoke(value_);
}

void Scrollbar::SetFromPointer(Vector2 p) {
    auto* rt = GetComponent<RectTransform>();
    if (!rt || !IsInteractable()) return;
    bool horizontal =
        direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
    bool reversed =
        direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    const Rect& r = rt->rect();
    float length = horizontal ? r.width : r.height;
    float handle = length * std::clamp(size, 0.0f, 1.0f);
    float free = length - handle;
    // A handle that fills the track has nowhere to go, so the value stays as it is.
    if (free <= 0) return;
    // Centres the handle on the pointer. On a track of 200 with size 0.25 the handle is 50 and 150
    // is free; a pointer at 100 gives (100 - 25) / 150 = 0.5.
    float along = (horizontal ? p.x - r.x : p.y - r.y) - handle * 0.5f;
    float t = std::clamp(along / free, 0.0f, 1.0f);
    SetValue(reversed ? 1 - t : t);
}

void Scrollbar::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    SetFromPointer(e.position);
}

void Scrollbar::OnInitializePotentialDrag(PointerEventData& e) {
    e.useDragThreshold = false;
}

void Scrollbar::OnDrag(PointerEventData& e) {
    SetFromPointer(e.position);
}

void Scrollbar::LateUpdate() {
    Selectable::LateUpdate();
    PlaceHandle();
}

void Scrollbar::PlaceHandle() {
    RectTransform* h = handleRect.get();
    if (!h) return;
    bool horizontal =
        direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
    bool reversed =
        direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    int axis = horizontal ? 0 : 1;
    float s = std::clamp(size, 0.0f, 1.0f);
    // The value spans only the room the handle leaves, so the handle stays within the track: size
    // 0.25 and value 0.5 give 0.375 to 0.625, and value 1 gives 0.75 to 1. SetFromPointer is the
    // inverse, so both must change together.
    float start = (1 - s) * (reversed ? 1 - value_ : value_);
    h->anchorMin[axis] = start;
    h->anchorMax[axis] = start + s;
    h->anchorMin[1 - axis] = 0;
    h->anchorMax[1 - axis] = 1;
}

}  // namespace arena
