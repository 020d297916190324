#include "ui/ui_orientation_layout.h"

#include "platform/engine/fields.h"
#include "platform/engine/world.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace arena {

bool UIOrientationLayout::IsPortrait() const {
    UISystem* ui = UISystem::Of(world());
    if (!ui) return false;
    Vector2 screen = ui->screenSize();
    return screen.y > screen.x;
}

void UIOrientationLayout::Apply() {
    auto* rect = GetComponent<RectTransform>();
    if (!rect) return;
    const Placement& p = IsPortrait() ? portrait : landscape;
    if (rect->anchorMin == p.anchorMin && rect->anchorMax == p.anchorMax &&
        rect->sizeDelta == p.sizeDelta && rect->anchoredPosition == p.anchoredPosition)
        return;
    rect->anchorMin = p.anchorMin;
    rect->anchorMax = p.anchorMax;
    rect->sizeDelta = p.sizeDelta;
    rect->anchoredPosition = p.anchoredPosition;
}

void ReadFields(FieldReader& r, UIOrientationLayout::Placement& p) {
    r("anchorMin", p.anchorMin)("anchorMax", p.anchorMax)("sizeDelta", p.sizeDelta);
    r("anchoredPosition", p.anchoredPosition);
}

void RegisterOrientationLayoutTypes(ComponentRegistry& registry) {
    registry.Register<UIOrientationLayout>("UIOrientationLayout",
                                           [](FieldReader& r, UIOrientationLayout& l) {
                                               r("landscape", l.landscape)("portrait", l.portrait);
                                           });
}

}  // namespace arena
