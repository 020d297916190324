// Moves a widget between placements by the window's shape and the on-screen controls, so one
// screen reads on a wide desktop window, on a tall phone window and around a phone's sticks and
// buttons: each frame the RectTransform on its own object takes the landscape or the portrait
// anchors, size and position, or their touch forms while the on-screen controls are shown.
#pragma once

#include <vector>

#include "platform/engine/assets.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace arena {

class RectTransform;
class Text;

class UIOrientationLayout : public Behaviour {
public:
    struct Placement {
        Vector2 anchorMin{0};
        Vector2 anchorMax{1};
        Vector2 sizeDelta{0};
        Vector2 anchoredPosition{0};
        // The widget drawn at this size: its own size and every widget's size, position and
        // text inside it are multiplied by it (for a panel of fixed widgets).
        float scale = 1;
    };
    Placement landscape;
    Placement portrait;
    // Used instead while the on-screen controls are shown, when given.
    Placement landscapeTouch;
    Placement portraitTouch;
    bool hasLandscapeTouch = false;
    bool hasPortraitTouch = false;

    // True while the window is taller than wide.
    bool IsPortrait() const;
    // The placement this frame asks for.
    const Placement& Current() const;
    void Awake() override { Apply(); }
    void Update() override { Apply(); }
    void Apply();

private:
    void ScaleContent(float scale);

    struct Designed {
        Ref<RectTransform> rect;
        Vector2 sizeDelta{0}, anchoredPosition{0};
    };
    struct DesignedText {
        Ref<Text> text;
        float fontSize = 0;
    };
    float contentScale_ = 1;
    std::vector<Designed> designed_;  // the widgets inside, as authored
    std::vector<DesignedText> designedTexts_;
};

void RegisterOrientationLayoutTypes(ComponentRegistry& registry);

}  // namespace arena
