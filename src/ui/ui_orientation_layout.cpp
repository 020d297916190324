/*
 * Places the object's own rectangle and scales the content below it according to screen
 * orientation and whether the platform is mobile. Apply takes the placement chosen by Current,
 * passes its scale to ScaleContent, then writes the rectangle only where something differs.
 * ScaleContent computes from sizes recorded before its first change, so switching back and forth
 * does not accumulate.
 */
#include "ui/ui_orientation_layout.h"

#include "platform/engine/fields.h"
#include "platform/engine/world.h"
#include "platform/input/input_devices.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace arena {

bool UIOrientationLayout::IsPortrait() const {
    UISystem* ui = UISystem::Of(world());
    if (!ui) return false;
    Vector2 screen = ui->screenSize();
    // A square screen counts as landscape.
    return screen.y > screen.x;
}

const UIOrientationLayout::Placement& UIOrientationLayout::Current() const {
    // The on-screen controls show exactly on a mobile platform (the gameplay screen's rule).
    bool touch = Input::isMobilePlatform();
    // A missing touch placement falls back to the plain one of the same orientation.
    if (IsPortrait()) return touch && hasPortraitTouch ? portraitTouch : portrait;
    return touch && hasLandscapeTouch ? landscapeTouch : landscape;
}

void UIOrientationLayout::Apply() {
    auto* rect = GetComponent<RectTransform>();
    if (!rect) return;
    const Placement& p = Current();
    // Must precede the early return: with a zero sizeDelta the rectangle compares equal at any
    // scale, yet the content still needs scaling.
    ScaleContent(p.scale);
    // A 400 by 200 sizeDelta at scale 1.5 becomes 600 by 300; anchoredPosition is used unscaled.
    Vector2 size = p.sizeDelta * p.scale;
    if (rect->anchorMin == p.anchorMin && rect->anchorMax == p.anchorMax &&
        rect->sizeDelta == size && rect->anchoredPosition == p.anchoredPosition)
        return;
    rect->anchorMin = p.anchorMin;
    rect->anchorMax = p.anchorMax;
    rect->sizeDelta = size;
    rect->anchoredPosition = p.anchoredPosition;
}

void UIOrientationLayout::ScaleContent(float scale) {
    if (scale == contentScale_) return;
    if (designed_.empty() && designedTexts_.empty()) {
        // Taken once, before the first change, so going back gives the authored values exactly.
        for (Transform* child : transform().children()) {
            // Starts from the children because Apply sizes this object's own rectangle.
            for (RectTransform* r :
                 child->gameObject().GetComponentsInChildren<RectTransform>(true))
                designed_.push_back({Ref<RectTransform>(r), r->sizeDelta, r->anchoredPosition});
        }
        for (Text* t : gameObject().GetComponentsInChildren<Text>(true))
            designedTexts_.push_back({Ref<Text>(t), t->fontSize});
    }
    for (const Designed& d : designed_) {
        if (!d.rect) continue;
        // Uses the recorded size: 100 at scale 2 gives 200, then at 0.5 gives 50, not 100.
        d.rect->sizeDelta = d.sizeDelta * scale;
        d.rect->anchoredPosition = d.anchoredPosition * scale;
    }
    for (const DesignedText& d : designedTexts_) {
        if (d.text) d.text->fontSize = d.fontSize * scale;
    }
    contentScale_ = scale;
    if (UISystem* ui = UISystem::Of(world())) ui->MarkDirty();
}

void ReadFields(FieldReader& r, UIOrientationLayout::Placement& p) {
    r("anchorMin", p.anchorMin)("anchorMax", p.anchorMax)("sizeDelta", p.sizeDelta);
    r("anchoredPosition", p.anchoredPosition);
    r.Range("scale", p.scale, 0.1f, 4.0f);
}

void RegisterOrientationLayoutTypes(ComponentRegistry& registry) {
    registry.Register<UIOrientationLayout>(
        "UIOrientationLayout", [](FieldReader& r, UIOrientationLayout& l) {
            r("landscape", l.landscape)("portrait", l.portrait);
            // Presence is kept separately, since an omitted placement could not be told from one
            // with default values.
            l.hasLandscapeTouch = r.Has("landscapeTouch");
            l.hasPortraitTouch = r.Has("portraitTouch");
            r("landscapeTouch", l.landscapeTouch)("portraitTouch", l.portraitTouch);
        });
}

}  // namespace arena
