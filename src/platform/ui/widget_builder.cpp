/*
 * Assembles UI objects in code. The Create functions make a GameObject in the given world and give
 * it a RectTransform before any visual or interactive component, then return a reference to the
 * component the caller will go on to adjust. CreateButton builds on the others: CreateRect for the
 * body, AddImage for its background and CreateText for the label.
 */
#include "platform/ui/widget_builder.h"

namespace arena::ui {

Canvas& CreateCanvas(World& world, const std::string& name, int sortingOrder) {
    GameObject& o = world.CreateGameObject(name);
    o.AddComponent<RectTransform>();
    auto& canvas = o.AddComponent<Canvas>();
    canvas.sortingOrder = sortingOrder;
    return canvas;
}

RectTransform& CreateRect(World& world, const std::string& name, Transform& parent, Vector2 anchor,
                          Vector2 size, Vector2 position) {
    GameObject& o = world.CreateGameObject(name, &parent);
    auto& rt = o.AddComponent<RectTransform>();
    rt.Place(anchor, size, position);
    return rt;
}

RectTransform& CreateStretched(World& world, const std::string& name, Transform& parent) {
    GameObject& o = world.CreateGameObject(name, &parent);
    auto& rt = o.AddComponent<RectTransform>();
    rt.Stretch();
    return rt;
}

Image& AddImage(RectTransform& rect, Color color) {
    auto& image = rect.gameObject().AddComponent<Image>();
    image.color = color;
    return image;
}

Text& CreateText(World& world, Transform& parent, const std::string& text, float fontSize,
                 TextAnchor alignment, Color color) {
    // The text gets its own stretched child, so the alignment works within the parent's full area
    // and the parent stays free to hold an Image.
    RectTransform& rt = CreateStretched(world, "Label", parent);
    auto& t = rt.gameObject().AddComponent<Text>();
    t.text = text;
    t.fontSize = fontSize;
    t.alignment = alignment;
    t.color = color;
    return t;
}

Button& CreateButton(World& world, const std::string& name, Transform& parent, Vector2 anchor,
                     Vector2 size, Vector2 position, const std::string& label, Color color) {
    RectTransform& rt = CreateRect(world, name, parent, anchor, size, position);
    AddImage(rt, color);
    auto& button = rt.gameObject().AddComponent<Button>();
    button.colors.highlightedColor = Color(1.25f, 1.25f, 1.25f, 1);
    button.colors.pressedColor = Color(0.75f, 0.75f, 0.75f, 1);
    button.colors.selectedColor = Color(1.1f, 1.1f, 1.1f, 1);
    // The label scales with the button's height alone: a button 40 high gets a font size of 18,
    // however long the label is.
    CreateText(world, rt.transform(), label, size.y * 0.45f);
    return button;
}

}  // namespace arena::ui
