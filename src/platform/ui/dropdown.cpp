/*
 * Shows the chosen option and, on demand, builds a list of buttons from the options. Show creates
 * a blocker and the list under the outermost canvas, and Hide destroys both. The list reference
 * doubles as the open state, so a click or the submit key toggles by testing it. Picking an item
 * goes through SetValue, as a change from code does.
 */
#include "platform/ui/dropdown.h"

#include <algorithm>

#include "platform/engine/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/layout.h"

namespace arena {

void Dropdown::Start() {
    RefreshCaption();
}

void Dropdown::SetValue(int v, bool notify) {
    int last = static_cast<int>(options.size()) - 1;
    // With 3 options, 7 becomes 2 and -1 becomes 0. With no options last is -1, and the max keeps
    // the upper bound from falling below the lower, which std::clamp forbids.
    v = std::clamp(v, 0, std::max(0, last));
    bool changed = v != value_;
    value_ = v;
    // Runs even for an unchanged value, since the options' texts may have changed.
    RefreshCaption();
    if (changed && notify) onValueChanged.Invoke(value_);
}

void Dropdown::RefreshCaption() {
    if (Text* caption = captionText.get())
        caption->text =
            value_ < static_cast<int>(options.size()) ? options[static_cast<size_t>(value_)] : "";
}

void Dropdown::OnPointerClick(PointerEventData&) {
    if (!IsInteractable()) return;
    IsExpanded() ? Hide() : Show();
}

void Dropdown::OnSubmitKey() {
    if (!IsInteractable()) return;
    IsExpanded() ? Hide() : Show();
}

void Dropdown::OnDisable() {
    Selectable::OnDisable();
    // The list hangs under the canvas, not under this object, so it has to be removed explicitly.
    Hide();
}

void Dropdown::Show() {
    if (IsExpanded()) return;
    Canvas* canvas = nullptr;
    // Keeps climbing after a match, so the outermost canvas wins over nested ones.
    for (Transform* t = &transform(); t; t = t->parent())
        if (auto* c = t->gameObject().GetComponent<Canvas>()) canvas = c;
    auto* own = GetComponent<RectTransform>();
    if (!canvas || !own) return;
    World& w = world();
    Transform& root = canvas->transform();
    Ref<Dropdown> self(this);

    // A clear sheet over the whole canvas takes the click that closes the list.
    GameObject& blocker = w.CreateGameObject(gameObject().name() + " Blocker", &root);
    blocker.AddComponent<RectTransform>().Stretch();
    // Invisible at alpha 0, but raycastTarget is still at its default of true, so it catches
    // pointers.
    blocker.AddComponent<Image>().color = Color(0, 0, 0, 0);
    blocker.AddComponent<Button>().onClick.AddListener([self] {
        if (self) self->Hide();
    });
    blocker_ = Ref<GameObject>(blocker);

    const Rect& r = own->rect();
    GameObject& list = w.CreateGameObject(gameObject().name() + " List", &root);
    auto& lrt = list.AddComponent<RectTransform>();
    // The list's top-left corner sits on the dropdown's lower-left corner and it grows downward:
    // at y 300, three items of 40 reach down to 180.
    lrt.anchorMin = lrt.anchorMax = Vector2(0);
    lrt.pivot = Vector2(0, 1);
    lrt.anchoredPosition = Vector2(r.x, r.y);
    lrt.sizeDelta = Vector2(r.width, itemHeight * static_cast<float>(options.size()));
    list.AddComponent<Image>().color = listColor;
    auto& layout = list.AddComponent<VerticalLayoutGroup>();
    layout.childControlWidth = layout.childForceExpandWidth = true;
    for (size_t i = 0; i < options.size(); ++i) {
        GameObject& item = w.CreateGameObject("Item " + std::to_string(i), &list.transform());
        item.AddComponent<RectTransform>().sizeDelta = Vector2(r.width, itemHeight);
        auto& background = item.AddComponent<Image>();
        background.color = static_cast<int>(i) == value_ ? Color(0.3f, 0.34f, 0.45f, 1) : listColor;
        auto& button = item.AddComponent<Button>();
        // The tint multiplies the background colour, so factors above 1 brighten it: a red of 0.15
        // becomes 0.195.
        button.colors.highlightedColor = Color(1.3f, 1.3f, 1.5f, 1);
        int index = static_cast<int>(i);
        button.onClick.AddListener([self, index] {
            if (!self) return;
            self->SetValue(index);
            self->Hide();
        });
        GameObject& label = w.CreateGameObject("Label", &item.transform());
        auto& lr = label.AddComponent<RectTransform>();
        lr.Stretch();
        lr.SetOffsets(Vector2(12, 0), Vector2(-12, 0));
        auto& text = label.AddComponent<Text>();
        text.text = options[i];
        text.fontSize = captionFontSize;
        text.color = itemTextColor;
        text.alignment = TextAnchor::MiddleLeft;
        text.wrap = false;
    }
    list_ = Ref<GameObject>(list);
}

void Dropdown::Hide() {
    if (GameObject* list = list_.get()) world().Destroy(list);
    if (GameObject* blocker = blocker_.get()) world().Destroy(blocker);
    list_.reset();
    // Cleared at once, so IsExpanded is false as soon as Hide returns.
    blocker_.reset();
}

}  // namespace arena
