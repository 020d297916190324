// The roots of widget trees. A screen-overlay canvas covers the window and scales its units so
// that a screen of the reference resolution fits (phones and desktops read alike); a world-space
// canvas floats at its object's projected world position (names and bars above characters).
// A canvas group fades, disables and hides from pointers everything below it.
#pragma once

#include <cstdint>

#include "platform/engine/game_object.h"
#include "platform/ui/ui_node.h"

namespace arena {

enum class RenderMode { ScreenSpaceOverlay = 0, WorldSpace = 1 };

class Canvas : public Behaviour {
public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;  // higher draws on top and gets pointers first
    Vector2 referenceResolution{1280, 720};
    // 0 matches the width, 1 the height, between the two a blend in log space.
    float matchWidthOrHeight = 0.5f;

    // Canvas units to pixels, as the last layout found it.
    float scaleFactor() const { return scaleFactor_; }
    // The canvas's size in its units (screen size over the scale factor for an overlay).
    Vector2 size() const { return size_; }
    // False for a world-space canvas whose position is behind the camera or unknown.
    bool visible() const { return visible_; }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class UISystem;
    float scaleFactor_ = 1;
    Vector2 size_{0};
    bool visible_ = true;
    int order_ = 0;        // enable order, to keep equal sorting orders stable
    bool nested_ = false;  // inside another canvas's tree, as found at nestingStamp_
    uint64_t nestingStamp_ = 0;
};

class CanvasGroup : public Component, public UINode {
public:
    unsigned uiKind() const override { return UI_CANVAS_GROUP; }
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;
};

}  // namespace arena
