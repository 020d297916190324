/*
 * Rebuilds the reward panel each time it is shown: the old rows go, then the rank and one
 * instantiated view per currency and item are filled from what MatchRewardHandler holds of the
 * last match.
 */
#include "ui/ui_last_match_result.h"

#include "data/formats.h"
#include "platform/engine/world.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "ui/ui_product.h"

namespace arena {

void UILastMatchResult::Awake() {
    UIBase::Awake();
    if (buttonClose) buttonClose->onClick.AddListener([this] { Hide(); });
}

void UILastMatchResult::Show() {
    UIBase::Show();
    Transform* parent = container ? container.get() : &transform();
    const auto& children = parent->children();
    // Without this, rows from an earlier showing would stay and the new ones would be added to
    // them.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        world().Destroy(&(*it)->gameObject());
    if (textRank)
        textRank->text = Format::N0(static_cast<int64_t>(MatchRewardHandler::lastMatchRank()));
    const AdsReward& reward = MatchRewardHandler::lastMatchReward();
    for (const InGameCurrency& currency : reward.currencies) {
        // With no template named there is nothing to build, so the loop ends at the first
        // currency; the items below are still tried.
        if (uiCurrencyPrefab.empty()) break;
        GameObject* o =
            world().Instantiate(uiCurrencyPrefab.name, Vector3(0), Quaternion(1, 0, 0, 0), parent);
        if (!o) continue;
        o->transform().SetLocalScale(Vector3(1));
        // A template without this component still leaves its object in the container, only without
        // data.
        if (auto* view = o->GetComponent<UIInGameCurrency>()) view->currency = currency;
    }
    for (InGameProductData* item : reward.items) {
        if (uiProductPrefab.empty()) break;
        GameObject* o =
            world().Instantiate(uiProductPrefab.name, Vector3(0), Quaternion(1, 0, 0, 0), parent);
        if (!o) continue;
        o->transform().SetLocalScale(Vector3(1));
        if (auto* view = o->GetComponent<UIProductData>()) view->productData = item;
    }
}

void RegisterLastMatchResultTypes(ComponentRegistry& registry) {
    registry.Register<UILastMatchResult>(
        "UILastMatchResult", [](FieldReader& r, UILastMatchResult& v) {
            // The inherited panel fields are listed here too, because this type has a single
            // reader for all its fields.
            r("root", v.root)("hideOnAwake", v.hideOnAwake)("moveToLastSiblingOnShow",
                                                            v.moveToLastSiblingOnShow);
            r("uiCurrencyPrefab", v.uiCurrencyPrefab)("uiProductPrefab", v.uiProductPrefab);
            r("container", v.container)("textRank", v.textRank)("buttonClose", v.buttonClose);
        });
}

}  // namespace arena
