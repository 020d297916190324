// The on-screen controls of the match screen as rectangles, for tests that check what else the
// screen puts up keeps clear of them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "input/mobile_controls.h"
#include "platform/ui/rect_transform.h"

namespace arena::testing {

using NamedRects = std::vector<std::pair<std::string, Rect>>;

// The phones held upright and sideways the layout is made for, in pixels.
struct PhoneScreen {
    int width, height;
};
inline constexpr PhoneScreen kPhoneScreens[] = {
    {720, 1280}, {1080, 2400}, {1280, 720}, {2400, 1080}};

inline std::string Describe(const Rect& r) {
    return "[" + std::to_string(r.x) + ", " + std::to_string(r.y) + " " + std::to_string(r.width) +
           "x" + std::to_string(r.height) + "]";
}

// What takes a touch for the controls under that object, as the last layout placed it: each
// touch button, and each stick's base as drawn (the invisible area around a base that also
// starts a drag gives way to what is drawn over it).
inline NamedRects TouchControlRects(const GameObject& controls) {
    NamedRects out;
    for (auto* b : controls.GetComponentsInChildren<MobileInputButton>())
        out.emplace_back(b->gameObject().name(), b->GetComponent<RectTransform>()->rect());
    for (auto* j : controls.GetComponentsInChildren<MobileMovementJoystick>())
        out.emplace_back(j->gameObject().name(), j->movementBackground->rect());
    return out;
}

inline void ExpectClear(const std::string& what, const Rect& rect, const NamedRects& controls) {
    for (const auto& [control, area] : controls)
        EXPECT_FALSE(rect.Overlaps(area))
            << what << " " << Describe(rect) << " covers " << control << " " << Describe(area);
}

}  // namespace arena::testing
