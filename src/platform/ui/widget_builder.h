// Building widget trees in code: views the platform makes itself (the advertisement), tests and
// benchmarks. Screens of the game are authored in templates and scenes instead.
#pragma once

#include <string>

#include "platform/engine/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"

namespace arena::ui {

// A screen-overlay canvas filling the window.
Canvas& CreateCanvas(World& world, const std::string& name, int sortingOrder = 0);
// An object with a RectTransform at an anchor point of its parent (pivot there too).
RectTransform& CreateRect(World& world, const std::string& name, Transform& parent, Vector2 anchor,
                          Vector2 size, Vector2 position = Vector2(0));
// A full-size child of the parent.
RectTransform& CreateStretched(World& world, const std::string& name, Transform& parent);
Image& AddImage(RectTransform& rect, Color color);
Text& CreateText(World& world, Transform& parent, const std::string& text, float fontSize,
                 TextAnchor alignment = TextAnchor::MiddleCenter, Color color = Color(1));
// A coloured button with a centred label (the label is the child "Label").
Button& CreateButton(World& world, const std::string& name, Transform& parent, Vector2 anchor,
                     Vector2 size, Vector2 position, const std::string& label,
                     Color color = Color(0.2f, 0.45f, 0.85f, 1));

}  // namespace arena::ui
