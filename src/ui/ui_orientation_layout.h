// Moves a widget between two placements by the window's shape, so one screen reads on a wide
// desktop window and on a tall phone window: each frame the RectTransform on its own object takes
// the landscape or the portrait anchors, size and position.
#pragma once

#include "platform/engine/assets.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math.h"

namespace arena {

class UIOrientationLayout : public Behaviour {
public:
    struct Placement {
        Vector2 anchorMin{0};
        Vector2 anchorMax{1};
        Vector2 sizeDelta{0};
        Vector2 anchoredPosition{0};
    };
    Placement landscape;
    Placement portrait;

    // True while the window is taller than wide.
    bool IsPortrait() const;
    void Awake() override { Apply(); }
    void Update() override { Apply(); }
    void Apply();
};

void RegisterOrientationLayoutTypes(ComponentRegistry& registry);

}  // namespace arena
