// The widgets' per-world system: it lays out every canvas (step 1 of the frame, before pointers
// are read, and again before drawing), turns the input devices' mouse and touches into pointer
// events on the widgets, keeps the keyboard focus and moves it with Tab and the arrow keys,
// and answers the pointer-over-UI test that gameplay asks before it fires. Headless, the same
// tree lays out and takes pointer events; a UIRenderer draws it when there is a window.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "platform/engine/event.h"
#include "platform/engine/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_events.h"

namespace arena {

class InputField;
class Selectable;

// One widget as the last layout found it, in drawing order.
struct UIDrawItem {
    enum class Kind { Graphic, Caret };
    Kind kind = Kind::Graphic;
    Graphic* graphic = nullptr;   // Graphic kind
    InputField* field = nullptr;  // Caret kind: the focused field whose caret is drawn
    Rect clip;                    // canvas units
    float alpha = 1;              // canvas groups' alpha
    bool blocksRaycasts = true;
    int filterBegin = 0, filterEnd = 0;  // the hit filters above it, in UISystem::filters()
    const Canvas* canvas = nullptr;
};

class UISystem : public WorldSystem {
public:
    // The world's UI system, or null.
    static UISystem* Of(World& world);

    // Pixels of the window (headless: 1280 × 720 unless set).
    void SetScreenSize(int width, int height);
    Vector2 screenSize() const { return screen_; }
    // Projects a world position to pixels from the lower-left corner (z > 0 in front of the
    // camera); world-space canvases need it and are hidden without it.
    std::function<Vector3(Vector3)> worldToScreen;

    void BeginFrame(World& world) override;
    void Render(World& world) override;

    // Lays out every canvas now (the system does so itself each frame).
    void Layout();
    const std::vector<UIDrawItem>& drawItems() const { return items_; }
    const std::vector<IRaycastFilter*>& filters() const { return filters_; }

    // ---- pointers ----
    // Pointer input in pixels from the lower-left corner; the devices' mouse and touches arrive
    // through these, and tests may call them directly.
    void PointerMove(int pointerId, Vector2 screenPoint);
    void PointerDown(int pointerId, Vector2 screenPoint);
    void PointerUp(int pointerId, Vector2 screenPoint);
    void Scroll(int pointerId, Vector2 screenPoint, Vector2 steps);
    // Forgets a pointer (a touch that ended): exits what it was over.
    void PointerGone(int pointerId);
    // The topmost widget object that catches a pointer at that point, or null.
    GameObject* Raycast(Vector2 screenPoint);
    // True while that pointer is over a widget that catches pointers (a touch: while it is down).
    bool IsPointerOverUI(int pointerId) const;
    // Any pointer: the mouse, or any touch that is down.
    bool IsPointerOverUI() const;
    // The object a pointer last pressed on (null when it is up).
    GameObject* pressedObject(int pointerId) const;

    // ---- keyboard focus ----
    GameObject* selectedObject() const { return selected_.get(); }
    void SetSelectedGameObject(GameObject* object);
    // Tab order: every navigable, interactable selectable in drawing order.
    void MoveFocus(bool backwards);
    void MoveFocus(MoveDirection direction);
    // The focused input field that is editing, or null.
    InputField* focusedInputField() const;

    // Raised after each frame's input was turned into events (the gameplay gate reads it).
    Event<> onInputProcessed;

    // Used by Canvas when it is enabled and disabled.
    void AddCanvas(Canvas& canvas);
    void RemoveCanvas(Canvas& canvas);
    // A widget came or went (enabled, disabled, destroyed): the next hit test lays out again.
    void MarkDirty() { dirty_ = true; }

    float dragThreshold = 10;  // pixels a press moves before it becomes a drag

private:
    struct Pointer {
        Vector2 screen{0};
        Vector2 pressScreen{0};
        bool down = false;
        bool dragging = false;
        bool eligibleForClick = false;
        bool useDragThreshold = true;
        Ref<GameObject> hover;                // topmost widget under it
        std::vector<Ref<Component>> entered;  // enter handlers it is inside
        Ref<GameObject> pressRaw;             // widget it went down on
        Ref<Component> press;                 // its down handler
        Ref<Component> click;                 // its click handler
        Ref<Component> drag;                  // its drag handler
        Ref<Canvas> canvas;                   // of the widget it is over or pressed on
    };
    void LayoutCanvas(Canvas& canvas);
    void ProcessDevices(World& world);
    void ProcessKeyboard(World& world);
    void UpdateHover(int id, Pointer& p);
    PointerEventData EventFor(int id, const Pointer& p) const;
    void EnsureLayout();
    std::vector<Selectable*> Navigables() const;

    Vector2 screen_{1280, 720};
    std::vector<Ref<Canvas>> canvases_;
    int canvasCounter_ = 0;
    std::vector<UIDrawItem> items_;
    std::vector<IRaycastFilter*> filters_;
    std::vector<Selectable*> selectables_;  // in drawing order, from the last layout
    bool mouseSeen_ = false;
    unsigned pass_ = 0;
    // Where canvases sit changes only with parents and with canvases coming or going: counted
    // here, a canvas's nesting is looked up again only when they changed.
    uint64_t nestingStamp_ = 1, seenParents_ = 0, seenCanvases_ = 0;
    bool dirty_ = true;
    std::map<int, Pointer> pointers_;
    Ref<GameObject> selected_;
    friend struct UILayoutWalk;
};

// Adds the UI system to a world once (after its input devices, which it adds when missing, so
// pointers are read after the devices took the frame's events). Returns the system.
UISystem& InstallUI(World& world);

// Registers every widget component under its class name.
void RegisterWidgetTypes(ComponentRegistry& registry);

}  // namespace arena
