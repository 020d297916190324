// Widgets a player operates: the selectable base (normal / hover / pressed / selected /
// disabled looks tinted onto its target graphic, keyboard focus and navigation), and the button,
// toggle with its group, slider and scroll bar built on it.
#pragma once

#include <vector>

#include "platform/engine/event.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_events.h"

namespace arena {

struct ColorBlock {
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color selectedColor{0.96f, 0.96f, 0.96f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
};

enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };

class Selectable : public Behaviour,
                   public IPointerEnterHandler,
                   public IPointerDownHandler,
                   public ISelectHandler,
                   public UINode {
public:
    bool interactable = true;
    Ref<Graphic> targetGraphic;  // tinted by the state; the own object's graphic when unset
    ColorBlock colors;
    bool navigable = true;  // reached by Tab and the arrow keys
    unsigned uiKind() const override { return UI_SELECTABLE; }

    // interactable, and every canvas group above allows interaction.
    bool IsInteractable() const;
    SelectionState currentState() const;
    bool isPointerInside() const { return hoverCount_ > 0; }
    bool isPressed() const { return pressCount_ > 0; }

    void Awake() override;
    void OnDisable() override;
    void LateUpdate() override;

    void OnPointerEnter(PointerEventData&) override;
    void OnPointerExit(PointerEventData&) override;
    void OnPointerDown(PointerEventData&) override;
    void OnPointerUp(PointerEventData&) override;

protected:
    // Applies the state's colour to the target graphic (runs every frame and on every change).
    void ApplyState();

private:
    int hoverCount_ = 0;  // pointers over it
    int pressCount_ = 0;  // pointers pressed on it
};

class Button : public Selectable, public IPointerClickHandler {
public:
    Event<> onClick;
    void OnPointerClick(PointerEventData&) override;
    void OnSubmitKey() override;
    // Clicks it as a pointer would (nothing when it is not interactable).
    void Press();
};

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler {
public:
    bool isOn = true;
    Ref<Graphic> graphic;  // shown while on (the check mark)
    Ref<ToggleGroup> group;
    Event<bool> onValueChanged;

    void Set(bool value, bool notify = true);
    void SetIsOnWithoutNotify(bool value) { Set(value, false); }
    void OnPointerClick(PointerEventData&) override;
    void OnSubmitKey() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    void Toggled();
};

// At most one of its toggles is on; with allowSwitchOff none may be.
class ToggleGroup : public Behaviour {
public:
    bool allowSwitchOff = false;

    void NotifyToggleOn(Toggle& toggle, bool notify);
    bool AnyTogglesOn() const;
    std::vector<Toggle*> ActiveToggles() const;
    void SetAllTogglesOff(bool notify = true);

private:
    friend class Toggle;
    void Register(Toggle& t);
    void Unregister(Toggle& t);
    std::vector<Ref<Toggle>> toggles_;
};

enum class SliderDirection { LeftToRight = 0, RightToLeft, BottomToTop, TopToBottom };

// A value in [minValue, maxValue] chosen by pressing or dragging along the slider's rectangle,
// shown by a fill (stretched from the start) and a handle (at the value).
class Slider : public Selectable, public IDragHandler {
public:
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    SliderDirection direction = SliderDirection::LeftToRight;
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    Event<float> onValueChanged;

    float value() const { return value_; }
    void SetValue(float v, bool notify = true);
    void SetValueWithoutNotify(float v) { SetValue(v, false); }
    float normalizedValue() const;
    void SetNormalizedValue(float t, bool notify = true);
    // The value in the middle of the range, moved by one step of the arrow keys.
    float stepSize() const;

    void OnPointerDown(PointerEventData&) override;
    void OnInitializePotentialDrag(PointerEventData&) override;
    void OnDrag(PointerEventData&) override;
    bool OnMove(MoveDirection d) override;
    void LateUpdate() override;

private:
    void SetFromPointer(Vector2 canvasPoint);
    bool horizontal() const;
    bool reversed() const;
    float value_ = 0;
};

// A scroll view's bar: value 0..1 along it and the handle's share of its length.
class Scrollbar : public Selectable, public IDragHandler {
public:
    SliderDirection direction = SliderDirection::BottomToTop;
    float size = 0.2f;
    Ref<RectTransform> handleRect;
    Event<float> onValueChanged;

    float value() const { return value_; }
    void SetValue(float v, bool notify = true);

    void OnPointerDown(PointerEventData&) override;
    void OnInitializePotentialDrag(PointerEventData&) override;
    void OnDrag(PointerEventData&) override;
    void LateUpdate() override;

private:
    void SetFromPointer(Vector2 canvasPoint);
    void PlaceHandle();
    float value_ = 0;
};

}  // namespace arena
