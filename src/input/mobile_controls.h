// The on-screen controls of a touch screen: a joystick, a swipe area, a pinch area (and one area
// that swipes with one finger and pinches with two) and buttons. Each takes pointer events from
// the widgets and writes named axes and buttons into the input manager; gameplay reads only the
// names. On a desktop the mouse is the pointer.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/assets.h"
#include "platform/engine/fields.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ref.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_events.h"

namespace arena {

// A control writes its axes while it is used and zero once when it goes idle, not every
// frame, so that another writer of the same names (the autopilot) is not overwritten.
class MobileInputComponent : public Behaviour, public IPointerDownHandler {
public:
    // A pointer's position in pixels: on a mobile platform the active touch at that index, or
    // (0, 0) past the last one; elsewhere the mouse.
    static Vector2 GetPointerPosition(int id);
    // The pointer id limited to the last active touch (a finger that lifted leaves its index).
    static int CorrectPointerId(int id);

protected:
    bool wroteMotion_ = false;  // the last value written was not zero
};

class MobileInputButton : public MobileInputComponent {
public:
    std::string keyName;

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
};

class MobileMovementJoystick : public MobileInputComponent {
public:
    int movementRange = 150;  // pixels
    bool useAxisX = true;
    bool useAxisY = true;
    std::string axisXName = "Horizontal";
    std::string axisYName = "Vertical";
    bool fixControllerPosition = false;
    bool SetAsLastSiblingOnDrag = false;
    Ref<RectTransform> movementBackground;
    Ref<RectTransform> movementController;

    bool Interactable() const { return interactable; }
    void SetInteractable(bool value) { interactable = value; }
    bool IsDragging() const { return isDragging; }
    Vector2 CurrentPosition() const { return currentPosition; }

    void UpdateVirtualAxes(Vector2 value);
    void Start() override;
    void Update() override;
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;

private:
    float PixelsPerUnit() const;
    bool interactable = true;
    Vector2 backgroundOffset{0};  // canvas units
    Vector2 defaultControllerLocalPosition{0};
    Vector2 startDragPosition{0};  // pixels
    Vector2 startDragLocalPosition{0};
    int defaultSiblingIndex = 0;
    int pointerId = 0;
    int correctPointerId = 0;
    bool isDragging = false;
    Vector2 currentPosition{0};
};

class MobileSwipeArea : public MobileInputComponent {
public:
    bool useAxisX = true;
    bool useAxisY = true;
    std::string axisXName = "Horizontal";
    std::string axisYName = "Vertical";
    float xSensitivity = 1;
    float ySensitivity = 1;

    void UpdateVirtualAxes(Vector2 value);
    void Update() override;
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void StopDragging() { isDragging = false; }

private:
    int pointerId = 0;
    int correctPointerId = 0;
    bool isDragging = false;
    Vector2 previousTouchPosition{0};
};

class MobilePinchArea : public MobileInputComponent {
public:
    std::string axisName = "Mouse ScrollWheel";
    float sensitivity = 1;

    void Update() override;
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;

private:
    std::vector<int> pointers;
};

// Put it before the swipe and pinch areas on its object: pointers go to the first handler.
class MobileSwipeAndPinchArea : public MobileInputComponent {
public:
    MobileSwipeArea* CacheMobileSwipeArea();
    MobilePinchArea* CacheMobilePinchArea();

    void Update() override;
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;

private:
    Ref<MobileSwipeArea> cacheMobileSwipeArea;
    Ref<MobilePinchArea> cacheMobilePinchArea;
    int pointerCount = 0;
};

void RegisterMobileControlTypes(ComponentRegistry& registry);

}  // namespace arena
