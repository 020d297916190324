// The logic of a button that plays an advertisement: which placement it serves, whether it
// can be pressed (an advertisement is ready), and what a press does. The widget it sits next
// to reads interactable() each frame and calls OnClick when pressed.
#pragma once

#include <string>

#include "economy/event.h"
#include "economy/monetization_manager.h"
#include "platform/engine/game_object.h"

namespace arena {

class UIWatchAdsButton : public Behaviour {
public:
    enum class WatchAdsButtonType { RewardCurrency = 0, Custom = 1 };
    using ShowAdResultEvent = Event<MonetizationManager::RemakeShowResult>;

    std::string adsPlacement;
    WatchAdsButtonType buttonType = WatchAdsButtonType::RewardCurrency;
    ShowAdResultEvent onShowAdResult;

    // adsPlacement for Custom; the manager's rewardVideoPlacement for RewardCurrency.
    std::string AdsPlacement() const;
    bool interactable() const { return interactable_; }

    // Custom: ShowAd(adsPlacement); RewardCurrency: ShowRewardedAd (a finished advertisement
    // also grants a reward). The result reaches onShowAdResult.
    void OnClick();
    void OnShowAdResult(MonetizationManager::RemakeShowResult result);

    void Start() override;
    void Update() override;

private:
    bool interactable_ = false;
};

}  // namespace arena
