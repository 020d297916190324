/*
 * Lays out a world's canvases into one flat list of draw items and turns mouse, touch and key
 * input into calls on the widgets' handlers. Each frame starts with a layout that refills the
 * item, filter and selectable lists; device input then goes through the pointer calls, and keys go
 * to the focused object. Hit tests read the item list backwards, so what is drawn last is hit
 * first. Those lists hold raw pointers from the last layout, so changes set a dirty flag and hit
 * tests and focus moves lay out again before reading them. Pointer targets and the selection are
 * kept as Refs, because a handler may destroy widgets between two calls.
 */
#include "platform/ui/ui_system.h"

#include <algorithm>
#include <cmath>

#include "platform/input/input_devices.h"
#include "platform/ui/input_field.h"
#include "platform/ui/layout.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/selectable.h"

namespace arena {

// ---- canvases ----------------------------------------------------------------------------------

void Canvas::OnEnable() {
    // Does nothing while the world has no UI system; InstallUI collects the canvases that were
    // enabled before it ran.
    if (UISystem* ui = UISystem::Of(world())) ui->AddCanvas(*this);
}

void Canvas::OnDisable() {
    if (UISystem* ui = UISystem::Of(world())) ui->RemoveCanvas(*this);
}

void Graphic::OnEnable() {
    if (UISystem* ui = UISystem::Of(world())) ui->MarkDirty();
}

// The item list holds raw Graphic pointers, so it must be rebuilt before the next hit test once a
// graphic leaves.
void Graphic::OnDisable() {
    if (UISystem* ui = UISystem::Of(world())) ui->MarkDirty();
}

UISystem* UISystem::Of(World& world) {
    return world.GetSystem<UISystem>();
}

UISystem& InstallUI(World& world) {
    // A second call finds the system already there and returns it, so callers need not check
    // first.
    if (UISystem* ui = UISystem::Of(world)) return *ui;
    if (!world.GetSystem<InputDevices>())
        InstallInputDevices(world, std::make_unique<NullInputSource>());
    UISystem& ui = world.AddSystem<UISystem>();
    // Canvases enabled before the system existed join now.
    for (Canvas* canvas : world.FindObjectsOfType<Canvas>())
        if (canvas->isActiveAndEnabled()) ui.AddCanvas(*canvas);
    return ui;
}

// Adding a canvas twice changes nothing. A canvas that was removed and comes back gets a new,
// higher number, so it moves above the others of equal sortingOrder.
void UISystem::AddCanvas(Canvas& canvas) {
    for (auto& c : canvases_)
        if (c.get() == &canvas) return;
    canvas.order_ = ++canvasCounter_;
    canvases_.emplace_back(canvas);
    dirty_ = true;
}

void UISystem::RemoveCanvas(Canvas& canvas) {
    // Refs whose canvas no longer exists are swept out in the same pass.
    std::erase_if(canvases_, [&](const Ref<Canvas>& c) { return !c || c.get() == &canvas; });
    dirty_ = true;
}

void UISystem::SetScreenSize(int width, int height) {
    // A minimised window may report 0; at least 1 pixel keeps the logarithms in LayoutCanvas
    // finite.
    Vector2 size(static_cast<float>(std::max(1, width)), static_cast<float>(std::max(1, height)));
    if (size != screen_) dirty_ = true;
    screen_ = size;
}

// ---- layout ------------------------------------------------------------------------------------

// One walk over a canvas's tree: rectangles, the clip and canvas-group state passed down, and
// the drawing order collected.
struct UILayoutWalk {
    UISystem& ui;
    const Canvas& canvas;
    // Scratch space shared by the whole walk. Each layout group appends its placements, uses them
    // and cuts the vector back before any child is walked.
    std::vector<LayoutPlacement> placements;

    // Passed by value down the tree: what an object changes reaches its own graphics and its
    // descendants, but not its siblings.
    struct State {
        Rect clip;
        float alpha = 1;
        bool blocks = true;
        int filterEnd = 0;
    };

    // Visits an object before its children, so a parent's graphics come earlier in the item list
    // and lie under those of its children. The components are read first, then the children are
    // placed and walked, and a caret comes last.
    void Walk(Transform& t, const Rect& rect, State state, ScrollRect* scroll) {
        GameObject& o = t.gameObject();
        LayoutGroup* group = nullptr;
        InputField* field = nullptr;
        ScrollRect* ownScroll = nullptr;
        // Items from this index on belong to this object. They get their clip and alpha only after
        // the loop, so the order of a graphic and a group or mask on the same object doesn't
        // matter.
        size_t firstGraphic = ui.items_.size();
        bool groupSeen = false;
        CastCache& casts = o.world().casts();
        for (const auto& c : o.components()) {
            auto* node = casts.Cast<UINode>(c.get());
            if (!node) continue;
            unsigned kind = node->uiKind();
            if (kind & UI_CANVAS_GROUP) {
                auto* g = static_cast<CanvasGroup*>(node);
                // Only the first group on the object may drop the inherited state, so a second
                // group cannot undo the first. With a parent alpha of 0.5 and an own alpha of 0.8
                // the result is 0.4, or 0.8 when the parents are ignored.
                if (g->ignoreParentGroups && !groupSeen) {
                    state.alpha = 1;
                    state.blocks = true;
                }
                groupSeen = true;
                state.alpha *= g->alpha;
                state.blocks = state.blocks && g->blocksRaycasts;
            } else if (kind & UI_MASK) {
                // Masks nest by intersection, so an inner mask can narrow the clip but not widen
                // it. The object's own graphics are clipped as well.
                state.clip = state.clip.Intersect(rect);
            } else if (kind & UI_FILTER) {
                ui.filters_.resize(static_cast<size_t>(state.filterEnd));
                ui.filters_.push_back(static_cast<IRaycastFilter*>(node));
                state.filterEnd = static_cast<int>(ui.filters_.size());
            } else if (kind & UI_GRAPHIC) {
                auto* g = static_cast<Graphic*>(node);
                // A disabled graphic gets no item, so it is neither drawn nor hit; its object's
                // children are still walked.
                if (!g->enabled()) continue;
                g->rect_ = rect;
                UIDrawItem item;
                item.graphic = g;
                ui.items_.push_back(item);
            } else if (kind & UI_LAYOUT_GROUP) {
                auto* lg = static_cast<LayoutGroup*>(node);
                if (lg->enabled()) group = lg;
            } else if (kind & UI_SCROLL) {
                auto* s = static_cast<ScrollRect*>(node);
                if (s->enabled()) ownScroll = s;
            }
            // Tested apart from the chain above, since one component can carry this bit together
            // with others. The order of collection here becomes the Tab order.
            if (kind & UI_SELECTABLE) {
                auto* s = static_cast<Selectable*>(node);
                if (s->enabled()) ui.selectables_.push_back(s);
                if (kind & UI_INPUT_FIELD) field = static_cast<InputField*>(node);
            }
        }
        // Graphics take the state after every group on their object.
        for (size_t i = firstGraphic; i < ui.items_.size(); ++i) {
            UIDrawItem& item = ui.items_[i];
            item.clip = state.clip;
            item.alpha = state.alpha;
            item.blocksRaycasts = state.blocks;
            item.filterBegin = 0;
            item.filterEnd = state.filterEnd;
            item.canvas = &canvas;
        }
        if (group) {
            size_t first = placements.size();
            // Arrange appends a rectangle for each child it places. Stamping the child with the
            // current pass number makes the loop below take that rectangle instead of working one
            // out from the parent; the stamp lapses by itself when the next layout raises pass_.
            group->Arrange(t, rect, placements);
            for (size_t i = first; i < placements.size(); ++i) {
                placements[i].child->rect_ = placements[i].rect;
                placements[i].child->drivenPass_ = ui.pass_;
            }
            placements.resize(first);
        }
        // The nearest enabled scroll view wins, so a nested one takes over for everything below
        // it.
        ScrollRect* childScroll = ownScroll ? ownScroll : scroll;
        for (Transform* child : t.children()) {
            GameObject& co = child->gameObject();
            // Skipping the child here leaves out its whole subtree, for drawing, hits and Tab
            // order alike.
            if (!co.activeSelf() || co.IsDestroying()) continue;
            // One look at each of the child's components finds what placing it needs.
            RectTransform* rt = nullptr;
            ContentSizeFitter* fitter = nullptr;
            LayoutGroup* childGroup = nullptr;
            for (const auto& c : co.components()) {
                auto* node = casts.Cast<UINode>(c.get());
                if (!node) continue;
                unsigned kind = node->uiKind();
                if ((kind & UI_RECT) && !rt) rt = static_cast<RectTransform*>(node);
                if ((kind & UI_FITTER) && !fitter) fitter = static_cast<ContentSizeFitter*>(node);
                if ((kind & UI_LAYOUT_GROUP) && !childGroup)
                    childGroup = static_cast<LayoutGroup*>(node);
            }
            // A child without a RectTransform passes its parent's rectangle on unchanged.
            Rect childRect = rect;
            if (rt) {
                childRect = rt->drivenPass_ == ui.pass_ ? rt->rect_ : rt->RectIn(rect);
                // Sizing comes before scrolling, because PlaceContent needs the content's final
                // size, and both come before the walk into the child, whose descendants are placed
                // relative to this rectangle.
                childRect = Fit(*rt, fitter, childGroup, childRect);
                // The content moves inside its parent, the viewport.
                if (childScroll && childScroll->content.get() == rt)
                    childRect = childScroll->PlaceContent(rect, childRect);
                rt->rect_ = childRect;
            }
            Walk(*child, childRect, state, childScroll);
        }
        // Added after the children so that the caret is drawn over the field's text. It never
        // blocks raycasts, so a press on it reaches the field beneath.
        if (field && field->isFocused()) {
            UIDrawItem caret;
            caret.kind = UIDrawItem::Kind::Caret;
            caret.field = field;
            caret.clip = state.clip;
            caret.alpha = state.alpha;
            caret.blocksRaycasts = false;
            caret.canvas = &canvas;
            ui.items_.push_back(caret);
        }
    }

    // A content size fitter grows the rectangle to its group's preferred size around its pivot.
    Rect Fit(RectTransform& rt, ContentSizeFitter* fitter, LayoutGroup* group, Rect r) const {
        // Without a fitter, or without an enabled layout group to ask for a preferred size, the
        // rectangle stays as it was.
        if (!fitter) return r;
        if (!group || !group->enabled()) return r;
        Vector2 preferred = group->PreferredSize(rt.transform(), r.size());
        // The pivot point stays put while the size changes, and the size may shrink as well as
        // grow. With x = 0, width 100, pivot 0.5 and a preferred width of 160, the pivot point is
        // 50 and the new left edge is 50 - 80 = -30.
        Vector2 pivotPoint = r.min() + r.size() * rt.pivot;
        Vector2 size = r.size();
        if (fitter->horizontalFit == FitMode::PreferredSize) size.x = preferred.x;
        if (fitter->verticalFit == FitMode::PreferredSize) size.y = preferred.y;
        Vector2 lo = pivotPoint - size * rt.pivot;
        return {lo.x, lo.y, size.x, size.y};
    }
};

void UISystem::Layout() {
    ++pass_;
    // Pass number 0 is never used, even after the unsigned counter wraps round.
    if (pass_ == 0) ++pass_;
    items_.clear();
    filters_.clear();
    selectables_.clear();
    // Must come before front() is read below, which needs a live canvas.
    std::erase_if(canvases_, [](const Ref<Canvas>& c) { return !c; });
    if (!canvases_.empty()) {
        World& world = canvases_.front()->world();
        const uint64_t parents = world.parentChanges();
        const uint64_t canvases = world.ComponentsOfTypeVersion<Canvas>();
        // Raising the stamp makes every canvas's remembered nesting stale at once; each looks up
        // its ancestors again when the loop below reaches it.
        if (parents != seenParents_ || canvases != seenCanvases_) {
            seenParents_ = parents;
            seenCanvases_ = canvases;
            ++nestingStamp_;
        }
    }
    // World-space canvases draw under the overlays; then by sorting order, then enable order.
    std::vector<Canvas*> order;
    for (auto& c : canvases_) {
        Canvas* canvas = c.get();
        if (canvas->isActiveAndEnabled() && !canvas->gameObject().IsDestroying() &&
            !canvas->transform().parent())
            order.push_back(canvas);
        else if (canvas->isActiveAndEnabled() && !canvas->gameObject().IsDestroying()) {
            // A canvas inside another widget tree is laid out as part of that tree, unless no
            // ancestor is a canvas.
            if (canvas->nestingStamp_ != nestingStamp_) {
                bool nested = false;
                for (Transform* p = canvas->transform().parent(); p && !nested; p = p->parent())
                    nested = p->gameObject().GetComponent<Canvas>() != nullptr;
                canvas->nested_ = nested;
                canvas->nestingStamp_ = nestingStamp_;
            }
            if (!canvas->nested_) order.push_back(canvas);
        }
    }
    // A world-space canvas with sortingOrder 5 still comes before an overlay with 0, because the
    // render mode is compared first.
    std::stable_sort(order.begin(), order.end(), [](const Canvas* a, const Canvas* b) {
        bool aw = a->renderMode == RenderMode::WorldSpace,
             bw = b->renderMode == RenderMode::WorldSpace;
        if (aw != bw) return aw;
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
        return a->order_ < b->order_;
    });
    for (Canvas* canvas : order)
        LayoutCanvas(*canvas);
    dirty_ = false;
}

void UISystem::LayoutCanvas(Canvas& canvas) {
    // At least 1 on each axis, so the divisions below cannot be by zero.
    Vector2 ref = glm::max(canvas.referenceResolution, Vector2(1));
    float match = std::clamp(canvas.matchWidthOrHeight, 0.0f, 1.0f);
    // Width and height ratios are blended as logarithms, so doubling and halving weigh the same.
    // For a 1280 x 720 screen and a 640 x 720 reference, logW is 1 and logH is 0; a match of 0.5
    // gives 2^0.5, about 1.41, where a plain average would give 1.5. Match 0 follows the width
    // alone and 1 the height alone.
    float logW = std::log2(screen_.x / ref.x), logH = std::log2(screen_.y / ref.y);
    float scale = std::exp2(logW + (logH - logW) * match);
    canvas.scaleFactor_ = scale;
    auto* rt = canvas.GetComponent<RectTransform>();
    Rect root;
    if (canvas.renderMode == RenderMode::ScreenSpaceOverlay) {
        // Canvas units are pixels divided by the scale: at scale 2, a 1280 x 720 screen is a
        // canvas of 640 x 360.
        canvas.size_ = screen_ / scale;
        root = {0, 0, canvas.size_.x, canvas.size_.y};
    } else {
        Vector3 p =
            worldToScreen ? worldToScreen(canvas.transform().position()) : Vector3(0, 0, -1);
        canvas.visible_ = p.z > 0;
        // Returning before the walk leaves the canvas without items, so it can be neither drawn
        // nor hit this pass.
        if (!canvas.visible_) return;
        Vector2 size = rt ? rt->sizeDelta : Vector2(100);
        Vector2 pivot = rt ? rt->pivot : Vector2(0.5f);
        canvas.size_ = size;
        // Puts the canvas's pivot on the projected point. For a point at pixel (640, 360), scale
        // 2, size 100 x 100 and pivot 0.5, the lower-left corner is (320 - 50, 180 - 50) = (270,
        // 130).
        Vector2 lo = Vector2(p) / scale - size * pivot;
        root = {lo.x, lo.y, size.x, size.y};
    }
    if (rt) rt->rect_ = root;
    UILayoutWalk walk{*this, canvas, {}};
    UILayoutWalk::State state;
    // A world-space canvas is clipped to the screen rather than to its own rectangle, so its
    // widgets may reach past its edges.
    state.clip = canvas.renderMode == RenderMode::ScreenSpaceOverlay
                     ? root
                     : Rect{0, 0, screen_.x / scale, screen_.y / scale};
    walk.Walk(canvas.transform(), root, state, nullptr);
}

// Lets several changes between two reads cost one layout.
void UISystem::EnsureLayout() {
    if (dirty_) Layout();
}

// ---- pointers ----------------------------------------------------------------------------------

namespace {

// Searches from the object up to and including the nearest object with a Canvas, and returns the
// first component that implements Handler. A disabled behaviour is passed over, so the search goes
// on to the next component or ancestor. This is how a press on a label reaches the button around
// it.
template <class Handler>
Component* FindHandler(GameObject* object) {
    for (Transform* t = object ? &object->transform() : nullptr; t; t = t->parent()) {
        for (const auto& c : t->gameObject().components()) {
            if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && !b->enabled()) continue;
            if (dynamic_cast<Handler*>(c.get())) return c.get();
        }
        if (t->gameObject().GetComponent<Canvas>()) break;
    }
    return nullptr;
}

// Gives null both when the component has gone and when it lacks the interface, so callers can look
// it up afresh after each handler call.
template <class Handler>
Handler* As(const Ref<Component>& c) {
    return c ? dynamic_cast<Handler*>(c.get()) : nullptr;
}

}  // namespace

GameObject* UISystem::Raycast(Vector2 screenPoint) {
    EnsureLayout();
    // An item that fails any test lets the search go on to what lies beneath it.
    for (size_t i = items_.size(); i-- > 0;) {
        const UIDrawItem& item = items_[i];
        if (item.kind != UIDrawItem::Kind::Graphic || !item.blocksRaycasts) continue;
        Graphic* g = item.graphic;
        if (!g->raycastTarget) continue;
        // Clips and rectangles are in canvas units, so the pixel position is divided by that
        // canvas's own scale.
        Vector2 p = screenPoint / item.canvas->scaleFactor();
        if (!item.clip.Contains(p) || !g->Raycast(p)) continue;
        bool valid = true;
        for (int f = item.filterBegin; f < item.filterEnd && valid; ++f)
            valid = filters_[static_cast<size_t>(f)]->IsRaycastLocationValid(screenPoint, nullptr);
        if (valid) return &g->gameObject();
    }
    return nullptr;
}

// screenPosition stays in pixels while position and pressPosition are in canvas units: pixel 200
// at scale 2 becomes 100. A pointer that has met no canvas uses a scale of 1.
PointerEventData UISystem::EventFor(int id, const Pointer& p) const {
    PointerEventData e;
    e.pointerId = id;
    float scale = p.canvas ? p.canvas->scaleFactor() : 1;
    e.screenPosition = p.screen;
    e.position = p.screen / scale;
    e.pressPosition = p.pressScreen / scale;
    e.dragging = p.dragging;
    e.useDragThreshold = p.useDragThreshold;
    return e;
}

void UISystem::UpdateHover(int id, Pointer& p) {
    GameObject* hit = Raycast(p.screen);
    p.hover = Ref<GameObject>(hit);
    // While the pointer is held, its canvas stays the one it was pressed on, so a drag across
    // another canvas keeps the same scale.
    if (hit && !p.down) {
        for (const UIDrawItem& item : items_)
            if (item.graphic && &item.graphic->gameObject() == hit)
                p.canvas = Ref<Canvas>(const_cast<Canvas*>(item.canvas));
    }
    // Collects the enter handlers of the hit object and its ancestors up to the canvas, so a panel
    // counts as entered while the pointer is over its child. Comparing this list with the old one
    // means that moving between two children of a panel sends the panel neither an exit nor an
    // enter.
    std::vector<Ref<Component>> now;
    for (Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent()) {
        for (const auto& c : t->gameObject().components())
            if (dynamic_cast<IPointerEnterHandler*>(c.get())) now.emplace_back(c.get());
        if (t->gameObject().GetComponent<Canvas>()) break;
    }
    PointerEventData e = EventFor(id, p);
    // Exits go out before enters, and handlers that no longer exist are skipped.
    for (auto& old : p.entered) {
        if (!old) continue;
        if (std::find(now.begin(), now.end(), old) == now.end()) {
            As<IPointerEnterHandler>(old)->OnPointerExit(e);
            dirty_ = true;
        }
    }
    for (auto& c : now) {
        if (std::find(p.entered.begin(), p.entered.end(), c) == p.entered.end()) {
            As<IPointerEnterHandler>(c)->OnPointerEnter(e);
            dirty_ = true;
        }
    }
    p.entered = std::move(now);
}

void UISystem::PointerMove(int id, Vector2 screenPoint) {
    Pointer& p = pointers_[id];
    // Kept before the position is overwritten; the drag delta is measured from it.
    Vector2 previous = p.screen;
    p.screen = screenPoint;
    UpdateHover(id, p);
    if (!p.down) return;
    IDragHandler* drag = As<IDragHandler>(p.drag);
    if (!drag) return;
    PointerEventData e = EventFor(id, p);
    float scale = p.canvas ? p.canvas->scaleFactor() : 1;
    e.delta = (screenPoint - previous) / scale;
    if (!p.dragging) {
        // Measured in pixels from the press point, not from the last move, so slow movement adds
        // up. With a threshold of 10, a press at (100, 100) becomes a drag at (106, 108), which is
        // exactly 10 away.
        bool far = glm::length(screenPoint - p.pressScreen) >= dragThreshold;
        if (p.useDragThreshold && !far) return;
        p.dragging = true;
        e.dragging = true;
        // A drag that another widget takes (a scroll view under a button) ends the press.
        if (p.press && p.press.get() != p.drag.get()) {
            if (auto* down = As<IPointerDownHandler>(p.press)) down->OnPointerUp(e);
            p.press.reset();
            p.eligibleForClick = false;
        }
        if (auto* d = As<IDragHandler>(p.drag)) d->OnBeginDrag(e);
    }
    // Looked up again because OnBeginDrag may have destroyed the component.
    if (auto* d = As<IDragHandler>(p.drag)) d->OnDrag(e);
    dirty_ = true;
}

void UISystem::PointerDown(int id, Vector2 screenPoint) {
    Pointer& p = pointers_[id];
    p.screen = screenPoint;
    UpdateHover(id, p);
    // A second press of a pointer already held only updates its position and hover, so the first
    // press keeps its targets.
    if (p.down) return;
    p.down = true;
    p.pressScreen = screenPoint;
    p.dragging = false;
    p.useDragThreshold = true;
    GameObject* hit = p.hover.get();
    p.pressRaw = Ref<GameObject>(hit);
    // Cleared before the search, since a press on empty space returns early and must not leave old
    // targets behind.
    p.press.reset();
    p.click.reset();
    p.drag.reset();
    PointerEventData e = EventFor(id, p);

    // Focus follows the press: a selectable takes it, anything else clears it.
    Component* selectable = FindHandler<ISelectHandler>(hit);
    auto* s = dynamic_cast<Selectable*>(selectable);
    // A selectable that isn't interactable clears the focus too, just as empty space does.
    SetSelectedGameObject(s && s->IsInteractable() ? &s->gameObject() : nullptr);
    if (!hit) return;

    // Three separate searches, so one press can have different targets: for a button inside a
    // scroll view, the button may take press and click while the scroll view takes the drag.
    p.press = Ref<Component>(FindHandler<IPointerDownHandler>(hit));
    p.click = Ref<Component>(FindHandler<IPointerClickHandler>(hit));
    p.drag = Ref<Component>(FindHandler<IDragHandler>(hit));
    p.eligibleForClick = true;
    if (auto* d = As<IDragHandler>(p.drag)) {
        d->OnInitializePotentialDrag(e);
        // The handler may have switched the threshold off in the event; the drag then begins with
        // the first move.
        p.useDragThreshold = e.useDragThreshold;
    }
    if (auto* down = As<IPointerDownHandler>(p.press)) down->OnPointerDown(e);
    dirty_ = true;
}

void UISystem::PointerUp(int id, Vector2 screenPoint) {
    auto found = pointers_.find(id);
    // A release without a press, or a second release, is ignored.
    if (found == pointers_.end() || !found->second.down) return;
    Pointer& p = found->second;
    p.screen = screenPoint;
    UpdateHover(id, p);
    PointerEventData e = EventFor(id, p);
    if (auto* down = As<IPointerDownHandler>(p.press)) down->OnPointerUp(e);
    // A click needs the release to lead to the same click handler as the press. Pressing a
    // button's label and releasing on its icon still clicks; sliding off the button first does
    // not.
    if (p.eligibleForClick && p.click &&
        FindHandler<IPointerClickHandler>(p.hover.get()) == p.click.get()) {
        if (auto* click = As<IPointerClickHandler>(p.click)) click->OnPointerClick(e);
    }
    if (p.dragging) {
        if (auto* d = As<IDragHandler>(p.drag)) d->OnEndDrag(e);
    }
    p.down = false;
    p.dragging = false;
    p.eligibleForClick = false;
    p.press.reset();
    p.click.reset();
    p.drag.reset();
    p.pressRaw.reset();
    dirty_ = true;
}

void UISystem::Scroll(int id, Vector2 screenPoint, Vector2 steps) {
    Pointer& p = pointers_[id];
    p.screen = screenPoint;
    UpdateHover(id, p);
    // The nearest scroll handler at or above the hovered widget takes the wheel; without one the
    // steps are dropped.
    if (auto* handler = dynamic_cast<IScrollHandler*>(FindHandler<IScrollHandler>(p.hover.get()))) {
        PointerEventData e = EventFor(id, p);
        e.scrollDelta = steps;
        handler->OnScroll(e);
        dirty_ = true;
    }
}

void UISystem::PointerGone(int id) {
    auto found = pointers_.find(id);
    if (found == pointers_.end()) return;
    Pointer& p = found->second;
    // Releasing first, at the last known position, gives the widgets their up and end-drag calls
    // before the exits. Erasing comes last, because everything above still uses the entry.
    if (p.down) PointerUp(id, p.screen);
    PointerEventData e = EventFor(id, p);
    for (auto& c : p.entered)
        if (auto* h = As<IPointerEnterHandler>(c)) h->OnPointerExit(e);
    pointers_.erase(found);
    dirty_ = true;
}

bool UISystem::IsPointerOverUI(int id) const {
    auto found = pointers_.find(id);
    if (found == pointers_.end()) return false;
    // Answers from the hover stored by the last pointer update, without a new hit test.
    return static_cast<bool>(found->second.hover);
}

bool UISystem::IsPointerOverUI() const {
    for (const auto& [id, p] : pointers_)
        if (p.hover && (id == MOUSE_POINTER_ID || p.down)) return true;
    return false;
}

GameObject* UISystem::pressedObject(int id) const {
    auto found = pointers_.find(id);
    if (found == pointers_.end() || !found->second.down) return nullptr;
    // This is the widget that was hit, not the handler that took the press: for a label in a
    // button, the label.
    return found->second.pressRaw.get();
}

// ---- keyboard focus ----------------------------------------------------------------------------

void UISystem::SetSelectedGameObject(GameObject* object) {
    if (selected_.get() == object) return;
    GameObject* previous = selected_.get();
    // Set before the callbacks run, so they already see the new selection.
    selected_ = Ref<GameObject>(object);
    if (previous)
        for (ISelectHandler* h : previous->GetComponents<ISelectHandler>())
            h->OnDeselect();
    // OnDeselect may itself have selected something else; in that case this object isn't told that
    // it was selected.
    if (object && selected_.get() == object)
        for (ISelectHandler* h : object->GetComponents<ISelectHandler>())
            h->OnSelect();
    dirty_ = true;
}

std::vector<Selectable*> UISystem::Navigables() const {
    std::vector<Selectable*> out;
    // Interactability is checked at each call, so a change to it needs no new layout. The pointers
    // come from the last layout, which is why both MoveFocus versions call EnsureLayout first.
    for (Selectable* s : selectables_)
        if (s->navigable && s->IsInteractable()) out.push_back(s);
    return out;
}

void UISystem::MoveFocus(bool backwards) {
    EnsureLayout();
    std::vector<Selectable*> all = Navigables();
    if (all.empty()) return;
    GameObject* current = selected_.get();
    auto it = std::find_if(all.begin(), all.end(),
                           [&](Selectable* s) { return &s->gameObject() == current; });
    size_t next;
    // With nothing selected, or a selection that isn't navigable, Tab starts at the first widget
    // and Shift+Tab at the last.
    if (it == all.end())
        next = backwards ? all.size() - 1 : 0;
    else {
        size_t i = static_cast<size_t>(it - all.begin());
        // Adding the size before subtracting 1 keeps the unsigned index from wrapping: for i = 0
        // of 3, going backwards gives (0 + 2) % 3 = 2.
        next = backwards ? (i + all.size() - 1) % all.size() : (i + 1) % all.size();
    }
    SetSelectedGameObject(&all[next]->gameObject());
}

void UISystem::MoveFocus(MoveDirection direction) {
    EnsureLayout();
    std::vector<Selectable*> all = Navigables();
    GameObject* current = selected_.get();
    auto* from = current ? current->GetComponent<Selectable>() : nullptr;
    // Without a selected selectable there is no place to start from, so the first navigable one
    // takes the focus.
    if (!from || direction == MoveDirection::None) {
        if (!all.empty() && !from) SetSelectedGameObject(&all.front()->gameObject());
        return;
    }
    Vector2 dir = direction == MoveDirection::Left    ? Vector2(-1, 0)
                  : direction == MoveDirection::Right ? Vector2(1, 0)
                  : direction == MoveDirection::Up    ? Vector2(0, 1)
                                                      : Vector2(0, -1);
    auto centerOf = [](Selectable* s) {
        auto* rt = s->GetComponent<RectTransform>();
        return rt ? rt->rect().center() : Vector2(0);
    };
    Vector2 origin = centerOf(from);
    Selectable* best = nullptr;
    float bestScore = 0;
    for (Selectable* s : all) {
        if (s == from) continue;
        Vector2 d = centerOf(s) - origin;
        float along = glm::dot(d, dir);
        // Drops what lies behind or exactly to the side. It also drops a widget with the same
        // centre, which keeps the division below from being by zero.
        if (along <= 0) continue;
        // Prefer what lies straight ahead and near.
        float score = along / glm::dot(d, d);
        // The score is the cosine of the angle divided by the distance. Going right, a widget at
        // (100, 0) scores 100 / 10000 = 0.01 and one at (60, 60) scores 60 / 7200, about 0.0083,
        // so the one straight ahead wins although it is farther away. On a tie the earlier in
        // drawing order stays.
        if (score > bestScore) {
            bestScore = score;
            best = s;
        }
    }
    // With nothing in that direction the focus stays where it is; unlike Tab, this does not wrap
    // round.
    if (best) SetSelectedGameObject(&best->gameObject());
}

InputField* UISystem::focusedInputField() const {
    GameObject* s = selected_.get();
    // A field on a hidden screen may still be selected, but it must not swallow the keys.
    if (!s || !s->activeInHierarchy()) return nullptr;
    auto* field = s->GetComponent<InputField>();
    return field && field->isFocused() ? field : nullptr;
}

// ---- the frame ---------------------------------------------------------------------------------

void UISystem::BeginFrame(World& world) {
    // Runs whether or not the layout is dirty, because plain fields such as sortingOrder, and the
    // result of worldToScreen, can change without marking it.
    Layout();
    // Pointers come before keys, so a field clicked in this frame already receives this frame's
    // text.
    ProcessDevices(world);
    ProcessKeyboard(world);
    onInputProcessed.Invoke();
}

void UISystem::Render(World&) {}

void UISystem::ProcessDevices(World& world) {
    auto* devices = world.GetSystem<InputDevices>();
    if (!devices) return;
    bool mouseIsTouch = devices->isMobilePlatform() && devices->mouseSimulatesTouch();
    if (mouseIsTouch) {
        // Here the mouse acts through the touch list, so a mouse pointer left from before is
        // released and forgotten rather than kept hovering.
        if (pointers_.contains(MOUSE_POINTER_ID)) PointerGone(MOUSE_POINTER_ID);
    } else {
        for (const InputEvent& e : devices->events()) {
            if (e.fromMouse) continue;
            switch (e.type) {
                case InputEvent::Type::MouseMotion:
                    mouseSeen_ = true;
                    PointerMove(MOUSE_POINTER_ID, e.position);
                    break;
                case InputEvent::Type::KeyDown:
                    if (e.key == KeyCode::Mouse0) {
                        mouseSeen_ = true;
                        PointerDown(MOUSE_POINTER_ID, e.position);
                    }
                    break;
                case InputEvent::Type::KeyUp:
                    if (e.key == KeyCode::Mouse0) PointerUp(MOUSE_POINTER_ID, e.position);
                    break;
                case InputEvent::Type::MouseWheel:
                    // The wheel is ignored until a motion or press has shown that there is a
                    // mouse.
                    if (mouseSeen_) Scroll(MOUSE_POINTER_ID, devices->mousePosition(), e.delta);
                    break;
                case InputEvent::Type::FocusLost:
                    // Ends a press that might otherwise stay held, as the button may come up while
                    // another window has the focus. The check comes first because indexing the map
                    // would create a pointer.
                    if (pointers_.contains(MOUSE_POINTER_ID))
                        PointerUp(MOUSE_POINTER_ID, pointers_[MOUSE_POINTER_ID].screen);
                    break;
                default:
                    break;
            }
        }
        // Widgets move under a still mouse too (a list scrolls, a screen opens).
        if (mouseSeen_ && pointers_.contains(MOUSE_POINTER_ID)) {
            EnsureLayout();
            UpdateHover(MOUSE_POINTER_ID, pointers_[MOUSE_POINTER_ID]);
        }
    }
    for (const Touch& t : devices->touches()) {
        auto found = pointers_.find(t.fingerId);
        bool known = found != pointers_.end() && found->second.down;
        switch (t.phase) {
            case TouchPhase::Began:
                PointerDown(t.fingerId, t.position);
                break;
            case TouchPhase::Moved:
                // A touch first seen while moving is pressed where it came from, so that this
                // movement counts towards a drag: at (50, 80) with a delta of (6, 0), the press
                // lands at (44, 80).
                if (!known) PointerDown(t.fingerId, t.position - t.deltaPosition);
                PointerMove(t.fingerId, t.position);
                break;
            case TouchPhase::Stationary:
                if (!known) PointerDown(t.fingerId, t.position);
                break;
            case TouchPhase::Ended:
                // A tap that begins and ends within one frame may be seen only in this phase;
                // pressing it here still gives a full press, release and click.
                if (!known) PointerDown(t.fingerId, t.position);
                PointerMove(t.fingerId, t.position);
                PointerUp(t.fingerId, t.position);
                // A lifted finger hovers over nothing, so its pointer is forgotten at once.
                PointerGone(t.fingerId);
                break;
        }
    }
    // Touches the devices no longer list are gone.
    std::vector<int> gone;
    for (const auto& [id, p] : pointers_) {
        if (id == MOUSE_POINTER_ID) continue;
        bool listed = std::any_of(devices->touches().begin(), devices->touches().end(),
                                  [id = id](const Touch& t) { return t.fingerId == id; });
        // Collected first and removed afterwards, because PointerGone erases from the map this
        // loop is walking.
        if (!listed) gone.push_back(id);
    }
    for (int id : gone)
        PointerGone(id);
}

void UISystem::ProcessKeyboard(World& world) {
    auto* devices = world.GetSystem<InputDevices>();
    if (!devices) return;
    bool shift = devices->GetKey(KeyCode::LeftShift) || devices->GetKey(KeyCode::RightShift);
    bool control = devices->GetKey(KeyCode::LeftControl) || devices->GetKey(KeyCode::RightControl);
    // While a field is being edited it gets all the keys, and the early return keeps arrows,
    // Return and Space from moving the focus or submitting.
    if (InputField* field = focusedInputField()) {
        KeyboardInput input;
        input.text = devices->inputString();
        input.shift = shift;
        input.control = control;
        for (const InputEvent& e : devices->events())
            if (e.type == InputEvent::Type::KeyDown) input.pressed.push_back(e.key);
        bool tab = devices->GetKeyDown(KeyCode::Tab);
        field->ProcessKeyboard(input);
        // Tab moves on only after the field has taken its input, so text typed in the same frame
        // stays in the old field.
        if (tab) MoveFocus(shift);
        return;
    }
    if (devices->GetKeyDown(KeyCode::Tab)) MoveFocus(shift);
    // Read after Tab but before the arrows: a submit key in the same frame as an arrow goes to the
    // widget that was selected before the arrow moved the focus.
    GameObject* selected = selected_.get();
    auto moveKey = [&](KeyCode key, MoveDirection d) {
        if (!devices->GetKeyDown(key)) return;
        // Read again for each key, since an earlier arrow in the same frame may have moved the
        // selection.
        GameObject* s = selected_.get();
        bool used = false;
        if (s && s->activeInHierarchy())
            for (ISelectHandler* h : s->GetComponents<ISelectHandler>())
                used = h->OnMove(d) || used;
        if (!used) MoveFocus(d);
    };
    moveKey(KeyCode::Left, MoveDirection::Left);
    moveKey(KeyCode::Right, MoveDirection::Right);
    moveKey(KeyCode::Up, MoveDirection::Up);
    moveKey(KeyCode::Down, MoveDirection::Down);
    if (selected && selected->activeInHierarchy() &&
        (devices->GetKeyDown(KeyCode::Return) || devices->GetKeyDown(KeyCode::KeypadEnter) ||
         devices->GetKeyDown(KeyCode::Space))) {
        for (ISelectHandler* h : selected->GetComponents<ISelectHandler>())
            h->OnSubmitKey();
        dirty_ = true;
    }
}

}  // namespace arena
