/*
 * Turns pointer events into named axes and buttons in two steps. The pointer handlers only note
 * which pointer is held and where it started; Update then polls its position each frame and writes
 * the axis values. Buttons skip the second step and write straight from the event. The combined
 * area holds no axes of its own: it counts fingers and passes the events on to the swipe and pinch
 * areas on its object.
 */
#include "input/mobile_controls.h"

#include <algorithm>

#include "input/input_manager.h"
#include "platform/input/input_devices.h"
#include "platform/ui/canvas.h"

namespace arena {

namespace {

float Length(Vector2 v) {
    return glm::length(v);
}

}  // namespace

// On a mobile platform the id is an index into the current touches, and one outside their range
// gives (0, 0). Elsewhere the id is ignored.
Vector2 MobileInputComponent::GetPointerPosition(int id) {
    if (Input::isMobilePlatform()) {
        int count = Input::touchCount();
        if (count > 0 && id >= 0 && id < count) return Input::GetTouch(id).position;
        return Vector2(0);
    }
    Vector3 mouse = Input::mousePosition();
    return Vector2(mouse.x, mouse.y);
}

int MobileInputComponent::CorrectPointerId(int id) {
    // On a desktop the mouse is the only pointer; its id needs no limit.
    if (!Input::isMobilePlatform()) return id;
    // With one touch left, id 1 becomes 0. With none left the result is -1, which
    // GetPointerPosition answers with (0, 0).
    return std::min(id, Input::touchCount() - 1);
}

// ---- MobileInputButton ----

void MobileInputButton::OnPointerDown(PointerEventData&) {
    InputManager::SetButtonDown(keyName);
}

void MobileInputButton::OnPointerUp(PointerEventData&) {
    InputManager::SetButtonUp(keyName);
}

// ---- MobileMovementJoystick ----

float MobileMovementJoystick::PixelsPerUnit() const {
    // The fallback to 1 covers a control outside a canvas and a scale of zero, since callers
    // divide by the result.
    Canvas* canvas = GetComponentInParent<Canvas>();
    return canvas && canvas->scaleFactor() > 0 ? canvas->scaleFactor() : 1;
}

// An axis that is switched off is not written at all, not even with zero, so another control can
// drive that name.
void MobileMovementJoystick::UpdateVirtualAxes(Vector2 value) {
    if (useAxisX) InputManager::SetAxis(axisXName, value.x);
    if (useAxisY) InputManager::SetAxis(axisYName, value.y);
}

void MobileMovementJoystick::Start() {
    if (!movementController) return;
    // The distance is taken while both parts are at rest; presses and releases use it to put the
    // background back around the knob.
    if (movementBackground)
        backgroundOffset =
            movementBackground->anchoredPosition - movementController->anchoredPosition;
    defaultControllerLocalPosition = movementController->anchoredPosition;
}

void MobileMovementJoystick::OnPointerDown(PointerEventData& e) {
    // A second press during a drag is ignored, so the start point of the first finger stands.
    if (!interactable || isDragging || !movementController) return;
    pointerId = e.pointerId;
    float scale = PixelsPerUnit();
    RectTransform& knob = *movementController;
    if (!fixControllerPosition) {
        // The knob comes under the finger.
        Vector2 pointer = GetPointerPosition(pointerId);
        // The knob's centre is scaled to pixels for comparison with the pointer, and the
        // difference is scaled back. At scale 2, a pointer at 300 and a centre at 100 units (200
        // pixels) move the knob by 50 units.
        Vector2 knobPixels = knob.rect().center() * scale;
        knob.anchoredPosition += (pointer - knobPixels) / scale;
        startDragPosition = pointer;
    } else {
        // The knob goes to rest first, so the drag is measured from its resting centre. A press
        // away from that centre therefore deflects the stick on the next Update.
        knob.anchoredPosition = defaultControllerLocalPosition;
        startDragPosition = knob.rect().center() * scale;
    }
    if (SetAsLastSiblingOnDrag) {
        // The index has to be read before the move, because OnPointerUp restores the drawing order
        // from it.
        defaultSiblingIndex = transform().GetSiblingIndex();
        transform().SetAsLastSibling();
    }
    if (movementBackground)
        movementBackground->anchoredPosition = knob.anchoredPosition + backgroundOffset;
    currentPosition = startDragPosition;
    startDragLocalPosition = knob.anchoredPosition;
    UpdateVirtualAxes(Vector2(0));
    isDragging = true;
}

void MobileMovementJoystick::OnPointerUp(PointerEventData&) {
    // Without a running drag the saved index does not belong to this press, so the order stays as
    // it is. This must come before isDragging is cleared.
    if (SetAsLastSiblingOnDrag && isDragging) transform().SetSiblingIndex(defaultSiblingIndex);
    if (movementController) {
        movementController->anchoredPosition = defaultControllerLocalPosition;
        if (movementBackground)
            movementBackground->anchoredPosition =
                movementController->anchoredPosition + backgroundOffset;
    }
    isDragging = false;
}

void MobileMovementJoystick::Update() {
    if (!isDragging) {
        // Back to rest once, on the first frame after the press; afterwards the axes are left
        // to whoever else drives them (the autopilot).
        if (wroteMotion_) UpdateVirtualAxes(Vector2(0));
        wroteMotion_ = false;
        return;
    }
    wroteMotion_ = true;
    correctPointerId = CorrectPointerId(pointerId);
    currentPosition = GetPointerPosition(correctPointerId);
    Vector2 offset = currentPosition - startDragPosition;
    // A range below 1 is raised to 1, because the axis values are divided by it.
    float range = static_cast<float>(std::max(movementRange, 1));
    // The offset is limited to a circle, not a square. At range 150, a drag of (300, 400) has
    // length 500 and becomes (90, 120), which gives axes of (0.6, 0.8).
    if (Length(offset) > range) offset = offset / Length(offset) * range;
    // Unused axes are dropped after the limit, so the same drag with X switched off still gives
    // 0.8 on Y, not 1.
    if (!useAxisX) offset.x = 0;
    if (!useAxisY) offset.y = 0;
    if (movementController)
        movementController->anchoredPosition = startDragLocalPosition + offset / PixelsPerUnit();
    UpdateVirtualAxes(offset / range);
}

// ---- MobileSwipeArea ----

void MobileSwipeArea::UpdateVirtualAxes(Vector2 value) {
    if (useAxisX) InputManager::SetAxis(axisXName, value.x);
    if (useAxisY) InputManager::SetAxis(axisYName, value.y);
}

void MobileSwipeArea::OnPointerDown(PointerEventData& e) {
    pointerId = e.pointerId;
    previousTouchPosition = GetPointerPosition(pointerId);
    isDragging = true;
}

void MobileSwipeArea::OnPointerUp(PointerEventData&) {
    isDragging = false;
}

void MobileSwipeArea::Update() {
    if (!isDragging) {
        // A simulated axis keeps its last value, so without this zero the final movement would go
        // on after the finger lifts.
        if (wroteMotion_) UpdateVirtualAxes(Vector2(0));
        wroteMotion_ = false;
        return;
    }
    wroteMotion_ = true;
    correctPointerId = CorrectPointerId(pointerId);
    Vector2 position = GetPointerPosition(correctPointerId);
    // The axes carry the movement since the last frame, in pixels times sensitivity and without a
    // limit: 12 pixels at 0.5 give 6. A finger held still gives 0.
    Vector2 delta = position - previousTouchPosition;
    previousTouchPosition = position;
    UpdateVirtualAxes(Vector2(delta.x * xSensitivity, delta.y * ySensitivity));
}

// ---- MobilePinchArea ----

void MobilePinchArea::OnPointerDown(PointerEventData& e) {
    // An id is stored once, so one finger cannot fill both places of the pair that Update reads.
    if (std::find(pointers.begin(), pointers.end(), e.pointerId) == pointers.end())
        pointers.push_back(e.pointerId);
}

void MobilePinchArea::OnPointerUp(PointerEventData& e) {
    std::erase(pointers, e.pointerId);
}

void MobilePinchArea::Update() {
    float value = 0;
    int count = Input::touchCount();
    if (pointers.size() >= 2 && pointers[0] >= 0 && pointers[1] >= 0 && pointers[0] < count &&
        pointers[1] < count) {
        Touch a = Input::GetTouch(pointers[0]), b = Input::GetTouch(pointers[1]);
        // Position minus delta is where each finger was before its last move. The value is the old
        // distance less the new one, so it is positive when the fingers close: from 200 to 180
        // pixels gives 20 times the sensitivity.
        Vector2 pa = a.position - a.deltaPosition, pb = b.position - b.deltaPosition;
        value = (Length(pa - pb) - Length(a.position - b.position)) * sensitivity;
    }
    if (value != 0 || wroteMotion_) InputManager::SetAxis(axisName, value);
    wroteMotion_ = value != 0;
}

// ---- MobileSwipeAndPinchArea ----

MobileSwipeArea* MobileSwipeAndPinchArea::CacheMobileSwipeArea() {
    // The lookup is repeated while nothing has been found, and it searches this object only.
    if (!cacheMobileSwipeArea)
        cacheMobileSwipeArea = Ref<MobileSwipeArea>(GetComponent<MobileSwipeArea>());
    return cacheMobileSwipeArea.get();
}

MobilePinchArea* MobileSwipeAndPinchArea::CacheMobilePinchArea() {
    if (!cacheMobilePinchArea)
        cacheMobilePinchArea = Ref<MobilePinchArea>(GetComponent<MobilePinchArea>());
    return cacheMobilePinchArea.get();
}

void MobileSwipeAndPinchArea::OnPointerDown(PointerEventData& e) {
    ++pointerCount;
    MobilePinchArea* pinch = CacheMobilePinchArea();
    MobileSwipeArea* swipe = CacheMobileSwipeArea();
    // The first finger goes to both areas, since it may turn out to be a swipe or half of a pinch.
    // The second goes to the pinch area alone, and further ones are counted but not passed on.
    if (pointerCount == 2 && pinch) pinch->OnPointerDown(e);
    if (pointerCount == 1) {
        if (pinch) pinch->OnPointerDown(e);
        if (swipe) swipe->OnPointerDown(e);
    }
}

void MobileSwipeAndPinchArea::OnPointerUp(PointerEventData& e) {
    // The floor keeps a release without a counted press from going below zero, which would stop
    // the next press from counting as the first.
    pointerCount = std::max(pointerCount - 1, 0);
    if (pointerCount >= 1) {
        if (MobilePinchArea* pinch = CacheMobilePinchArea()) pinch->OnPointerUp(e);
    } else if (MobileSwipeArea* swipe = CacheMobileSwipeArea()) {
        swipe->StopDragging();
    }
}

void MobileSwipeAndPinchArea::Update() {
    MobilePinchArea* pinch = CacheMobilePinchArea();
    bool pinching = pointerCount >= 2;
    // The pinch area is enabled only while two or more fingers are down, and SetEnabled is called
    // only when that changes.
    if (pinch && pinch->enabled() != pinching) pinch->SetEnabled(pinching);
}

void RegisterMobileControlTypes(ComponentRegistry& registry) {
    registry.Register<MobileInputButton>(
        "MobileInputButton", [](FieldReader& r, MobileInputButton& b) { r("keyName", b.keyName); });
    registry.Register<MobileMovementJoystick>(
        "MobileMovementJoystick", [](FieldReader& r, MobileMovementJoystick& j) {
            r("movementRange", j.movementRange)("useAxisX", j.useAxisX)("useAxisY", j.useAxisY)(
                "axisXName", j.axisXName)("axisYName", j.axisYName)(
                "fixControllerPosition", j.fixControllerPosition)("SetAsLastSiblingOnDrag",
                                                                  j.SetAsLastSiblingOnDrag)(
                "movementBackground", j.movementBackground)("movementController",
                                                            j.movementController);
        });
    registry.Register<MobileSwipeArea>("MobileSwipeArea", [](FieldReader& r, MobileSwipeArea& s) {
        r("useAxisX", s.useAxisX)("useAxisY", s.useAxisY)("axisXName", s.axisXName)(
            "axisYName", s.axisYName)("xSensitivity", s.xSensitivity)("ySensitivity",
                                                                      s.ySensitivity);
    });
    registry.Register<MobilePinchArea>("MobilePinchArea", [](FieldReader& r, MobilePinchArea& p) {
        r("axisName", p.axisName)("sensitivity", p.sensitivity);
    });
    // This type has no fields to read from scene data; it finds its two areas by itself.
    registry.Register<MobileSwipeAndPinchArea>("MobileSwipeAndPinchArea");
}

}  // namespace arena
