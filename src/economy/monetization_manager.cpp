/*
 * Sets up the economy of a World and runs its advertisements. Awake makes the first manager the
 * singleton, publishes its currencies and rewards to per-World state and listens to the
 * advertising service. ShowAd stores a handler under its placement; the finish notice arrives
 * later in OnAdsDidFinish, which finds that handler and passes it the converted result.
 * ShowRewardedAd wraps the caller's handler so that a finished advertisement grants its reward
 * first. Static methods such as Save and ShowAd work on the current World, so callbacks enter
 * their own World before using them.
 */
#include "economy/monetization_manager.h"

#include "data/monetization_state.h"
#include "economy/prefs_monetization_save.h"
#include "economy/weighted_randomizer.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"

namespace arena {

MonetizationManager::State& MonetizationManager::StateOf(World& world) {
    return world.Global<State>();
}

static MonetizationManager::State& CurrentState() {
    return MonetizationManager::StateOf(World::Current());
}

MonetizationManager* MonetizationManager::Singleton() {
    return CurrentState().singleton.get();
}

// Looks the store up once and keeps it in the manager's save field, so later calls return the same
// one. A store added here sits on the manager's own object, which Awake keeps across scene loads.
BaseMonetizationSave* MonetizationManager::Save() {
    MonetizationManager* manager = Singleton();
    if (!manager) return nullptr;
    if (manager->save) return manager->save.get();
    if (auto* placed = manager->GetComponent<BaseMonetizationSave>()) {
        manager->save = Ref<BaseMonetizationSave>(placed);
        return placed;
    }
    auto& added = manager->gameObject().AddComponent<PrefsMonetizationSave>();
    manager->save = Ref<BaseMonetizationSave>(&added);
    return &added;
}

OrderedMap<std::string, InGameCurrencySetting>& MonetizationManager::Currencies() {
    return MonetizationState::Current().currencies;
}

std::vector<std::pair<AdsReward, int>>& MonetizationManager::AdsRewards() {
    return CurrentState().adsRewards;
}

OrderedMap<std::string, MonetizationManager::ShowResultHandler>&
MonetizationManager::ShowResultCallbacks() {
    return CurrentState().showResultCallbacks;
}

std::function<void(const AdsReward&)>& MonetizationManager::OverrideSaveAdsReward() {
    return CurrentState().overrideSaveAdsReward;
}

MonetizationManager::RemakeShowResult MonetizationManager::ConvertResult(AdShowResult result) {
    switch (result) {
        case AdShowResult::Finished:
            return RemakeShowResult::Finished;
        case AdShowResult::Skipped:
            return RemakeShowResult::Skipped;
        case AdShowResult::Failed:
            return RemakeShowResult::Failed;
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new enumerator is not handled.
    return RemakeShowResult::Failed;
}

const char* ToString(MonetizationManager::RemakeShowResult result) {
    switch (result) {
        case MonetizationManager::RemakeShowResult::Finished:
            return "Finished";
        case MonetizationManager::RemakeShowResult::Skipped:
            return "Skipped";
        case MonetizationManager::RemakeShowResult::Failed:
            return "Failed";
        case MonetizationManager::RemakeShowResult::NotReady:
            return "NotReady";
    }
    return "Failed";
}

void MonetizationManager::Awake() {
    State& state = StateOf(world());
    // A second manager, as when the first scene is loaded again, destroys its whole object and
    // returns before it registers anything, so the first one's state stays in place.
    if (state.singleton && state.singleton.get() != this) {
        world().Destroy(&gameObject());
        return;
    }
    state.singleton = Ref<MonetizationManager>(this);
    world().DontDestroyOnLoad(gameObject());
    MonetizationState& economy = MonetizationState::Of(world());
    for (const auto& currency : currencies)
        economy.currencies.Set(currency.id, currency);
    // The save hook may be called while another World is current; the scope makes Save find this
    // World's manager. The captured pointer requires the World to outlive the hook.
    World* owner = &world();
    economy.save = [owner] {
        World::Scope scope(*owner);
        return MonetizationManager::Save();
    };
    // Advertising set-up.
    AdvertisingService& ads = AdvertisingService::Of(world());
    ads.Initialize(androidGameId, testMode);
    ads.AddListener(this);
    registered_ = true;
    // Emptied first, so that entries left by an earlier manager are not drawn along with these.
    state.adsRewards.clear();
    for (const auto& reward : adsRewards)
        state.adsRewards.emplace_back(reward, reward.randomWeight);
}

void MonetizationManager::OnDestroy() {
    // False for a duplicate that Awake turned away, since it never became a listener.
    if (registered_) {
        if (auto* ads = world().GetSystem<AdvertisingService>()) ads->RemoveListener(this);
        registered_ = false;
    }
}

bool MonetizationManager::IsAdsReady(const std::string& placement) {
    return AdvertisingService::Of(World::Current()).IsReady(placement);
}

void MonetizationManager::ShowAd(const std::string& placement, ShowResultHandler handler) {
    ShowResultCallbacks().Set(placement, handler);
    if (MonetizationManager* manager = Singleton();
        manager && !manager->adsOverrideActions.empty()) {
        // Indices are drawn instead of actions, so no action is copied. With weights 1 and 3, the
        // drawn number runs from 0 to 3: 0 picks the action of weight 1, and 1 to 3 pick the
        // other.
        std::vector<std::pair<size_t, int>> candidates;
        for (size_t i = 0; i < manager->adsOverrideActions.size(); ++i) {
            const auto& action = manager->adsOverrideActions[i];
            if (action.placement == placement) candidates.emplace_back(i, action.weight);
        }
        if (!candidates.empty()) {
            size_t picked = WeightedRandomizer<size_t>(std::move(candidates)).TakeOne();
            const auto& action = manager->adsOverrideActions[picked];
            // An action with useDefaultShowAdsFunction set only takes its share of the draw; the
            // advertising service below then serves the placement.
            if (!action.useDefaultShowAdsFunction) {
                action.action.Invoke(placement);
                return;
            }
        }
    }
    AdvertisingService& ads = AdvertisingService::Of(World::Current());
    if (ads.IsReady(placement)) {
        ads.Show(placement);
        return;
    }
    if (handler) handler(RemakeShowResult::NotReady);
}

void MonetizationManager::ShowRewardedAd(ShowResultHandler handler) {
    MonetizationManager* manager = Singleton();
    std::string placement = manager ? manager->rewardVideoPlacement : "rewardedVideo";
    World* world = &World::Current();
    // This wrapper runs either at once, with NotReady, or later from the finish notice, so it
    // enters the World of the original call itself. The reward is granted before the caller's
    // handler runs, so that handler can already read the new balance.
    ShowAd(placement, [handler, world](RemakeShowResult result) {
        World::Scope scope(*world);
        if (result == RemakeShowResult::Finished) {
            // The randomizer works on its own copy of the table. An empty table gives a default
            // AdsReward.
            AdsReward reward = WeightedRandomizer<AdsReward>(AdsRewards()).TakeOne();
            if (auto& override = OverrideSaveAdsReward()) {
                override(reward);
            } else {
                GrantReward(reward);
            }
        }
        if (handler) handler(result);
    });
}

void MonetizationManager::GrantReward(const AdsReward& reward) {
    BaseMonetizationSave* store = Save();
    if (!store) {
        Debug::LogWarning("[MonetizationManager] no store: the reward is not granted");
        return;
    }
    for (const auto& currency : reward.currencies)
        store->AddCurrency(currency.id, currency.amount);
    // Only the product's name is recorded; its own AddPurchasedItem does not run, so a package
    // given as a reward does not hand out its contents.
    for (const InGameProductData* item : reward.items) {
        if (item) store->AddPurchasedItem(item->name());
    }
}

void MonetizationManager::OnAdsDidFinish(const std::string& placement, AdShowResult result) {
    World::Scope scope(world());
    const ShowResultHandler* handler = StateOf(world()).showResultCallbacks.Find(placement);
    if (handler && *handler) {
        ShowResultHandler copy = *handler;  // the handler may register a new one
        copy(ConvertResult(result));
    }
}

}  // namespace arena
