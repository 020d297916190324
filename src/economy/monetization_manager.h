// The long-lived owner of the economy: the currency table, the store of balances and owned
// items in use, and the advertisement flow (the advertising service, override actions,
// per-placement result handlers and the rewarded advertisement's rewards). One per game, in
// the first scene; its "process-wide" values live per World.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "data/in_game_currency.h"
#include "data/monetization_save.h"
#include "data/ordered_map.h"
#include "economy/ads_reward.h"
#include "economy/event.h"
#include "platform/ads/advertising.h"
#include "platform/engine/game_object.h"

namespace arena {

class MonetizationManager : public Behaviour, public AdvertisingListener {
public:
    enum class RemakeShowResult { Finished = 0, Skipped = 1, Failed = 2, NotReady = 3 };
    using ShowResultHandler = std::function<void(RemakeShowResult)>;
    using StringEvent = Event<const std::string&>;

    // Another way to serve a placement: chosen by weight among the actions of that placement.
    struct ShowAdOverrideAction {
        std::string placement;
        int weight = 0;
        bool useDefaultShowAdsFunction = false;
        StringEvent action;  // raised with the placement when this action serves it
    };

    std::vector<InGameCurrencySetting> currencies;
    Ref<BaseMonetizationSave> save;  // optional; filled on first use of Save()
    std::string androidGameId;       // passed to the advertising service
    std::string iosGameId;           // configured, not passed anywhere
    bool testMode = false;
    std::vector<ShowAdOverrideAction> adsOverrideActions;
    std::string rewardVideoPlacement = "rewardedVideo";
    std::vector<AdsReward> adsRewards;

    struct State {
        Ref<MonetizationManager> singleton;
        std::vector<std::pair<AdsReward, int>> adsRewards;  // each reward with its weight
        OrderedMap<std::string, ShowResultHandler> showResultCallbacks;
        std::function<void(const AdsReward&)> overrideSaveAdsReward;
    };
    static State& StateOf(World& world);

    // The current world's values.
    static MonetizationManager* Singleton();
    // The store in use: the manager's `save`, else the first store on its object, else a new
    // PrefsMonetizationSave added there. Null without a manager.
    static BaseMonetizationSave* Save();
    // Currency id -> setting.
    static OrderedMap<std::string, InGameCurrencySetting>& Currencies();
    static std::vector<std::pair<AdsReward, int>>& AdsRewards();
    // The handler last registered for each placement.
    static OrderedMap<std::string, ShowResultHandler>& ShowResultCallbacks();
    // When set, receives the rewarded advertisement's reward instead of the store.
    static std::function<void(const AdsReward&)>& OverrideSaveAdsReward();

    // Registers the handler for the placement, then serves it: by an override action picked by
    // weight, else by the advertising service when it is ready (the handler hears the finish
    // notice), else the handler gets NotReady at once.
    static void ShowAd(const std::string& placement, ShowResultHandler handler);
    static bool IsAdsReady(const std::string& placement);
    // ShowAd of rewardVideoPlacement; a Finished result first grants one advertisement reward
    // drawn by weight.
    static void ShowRewardedAd(ShowResultHandler handler);
    // Grants a reward to the store: its currencies, and its products recorded by id.
    static void GrantReward(const AdsReward& reward);
    // The service's result in the game's terms; anything unknown is Failed.
    static RemakeShowResult ConvertResult(AdShowResult result);

    void Awake() override;
    void OnDestroy() override;
    void OnAdsDidFinish(const std::string& placement, AdShowResult result) override;

private:
    bool registered_ = false;
};

// The result's name, for logs and tests.
const char* ToString(MonetizationManager::RemakeShowResult result);

}  // namespace arena
