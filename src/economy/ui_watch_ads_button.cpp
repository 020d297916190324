/*
 * Maps a button to a placement, polls whether its advertisement is ready, and forwards the result
 * to listeners.
 */
#include "economy/ui_watch_ads_button.h"

#include "platform/engine/world.h"

namespace arena {

std::string UIWatchAdsButton::AdsPlacement() const {
    if (buttonType == WatchAdsButtonType::Custom) return adsPlacement;
    MonetizationManager* manager = MonetizationManager::Singleton();
    // The fallback must match the one in ShowRewardedAd, or readiness would be checked for a
    // different placement than the one shown.
    return manager ? manager->rewardVideoPlacement : std::string("rewardedVideo");
}

void UIWatchAdsButton::OnClick() {
    // The result may arrive after this button is gone, so the handler tests a Ref instead of
    // capturing this.
    Ref<UIWatchAdsButton> self(this);
    auto handler = [self](MonetizationManager::RemakeShowResult result) {
        if (self) self->OnShowAdResult(result);
    };
    if (buttonType == WatchAdsButtonType::Custom) {
        MonetizationManager::ShowAd(adsPlacement, handler);
    } else {
        MonetizationManager::ShowRewardedAd(handler);
    }
}

void UIWatchAdsButton::OnShowAdResult(MonetizationManager::RemakeShowResult result) {
    onShowAdResult.Invoke(result);
}

void UIWatchAdsButton::Start() {
    Update();
}

void UIWatchAdsButton::Update() {
    // Both AdsPlacement and IsAdsReady read the current World.
    World::Scope scope(world());
    interactable_ = MonetizationManager::IsAdsReady(AdsPlacement());
}

}  // namespace arena
