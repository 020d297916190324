/*
 * Registers the economy components and assets under their type names, most of them with a function
 * that reads their fields from content. The longer readers are separate functions because they
 * turn asset references into plain values or check them; the short ones are lambdas at the
 * registration. Values that break a rule are reported through the reader's Fail with the field's
 * name.
 */
#include "economy/economy_types.h"

#include "economy/ads_reward.h"
#include "economy/aes_prefs_monetization_save.h"
#include "economy/in_game_package_data.h"
#include "economy/match_reward_handler.h"
#include "economy/monetization_manager.h"
#include "economy/text_setting.h"
#include "economy/ui_watch_ads_button.h"
#include "platform/engine/assets.h"

namespace arena {

void ReadFields(FieldReader& r, MonetizationManager::ShowAdOverrideAction& a) {
    r("placement", a.placement)("weight", a.weight)("useDefaultShowAdsFunction",
                                                    a.useDefaultShowAdsFunction);
}

namespace {

// Currencies and advertisement rewards are authored as assets and listed by name.
void ReadMonetizationManager(FieldReader& r, MonetizationManager& m) {
    // Content refers to currency assets, while the manager holds the settings themselves. They are
    // added in authored order and empty references are skipped.
    std::vector<InGameCurrencySettingData*> currencies;
    r("currencies", currencies);
    for (auto* c : currencies)
        if (c) m.currencies.push_back(c->setting);
    r("save", m.save)("androidGameId", m.androidGameId)("iosGameId", m.iosGameId);
    r("testMode", m.testMode)("adsOverrideActions", m.adsOverrideActions);
    r("rewardVideoPlacement", m.rewardVideoPlacement);
    std::vector<AdsRewardData*> rewards;
    r("adsRewards", rewards);
    // A skipped reference moves later rewards forward: content listing A, nothing, B gives the
    // manager A at index 0 and B at index 1.
    for (auto* reward : rewards)
        if (reward) m.adsRewards.push_back(reward->reward);
}

void ReadAesSave(FieldReader& r, AesPrefsMonetizationSave& save) {
    TextSetting* salt = nullptr;
    r("saltSetting", salt);
    // The salt then keeps its default, which is empty. EncryptionUtility refuses an empty key, so
    // such a component saves nothing.
    if (!salt) return;
    // The key's bytes are the AES key: any other length makes every balance unreadable. The
    // message names the length only, never the key.
    const size_t length = salt->value.size();
    // The length counts UTF-8 bytes, not letters: 16 letters of which one takes two bytes make 17
    // and are refused.
    if (length != 16 && length != 24 && length != 32) {
        r.Fail("saltSetting", "the key \"" + salt->name() + "\" is " + std::to_string(length) +
                                  " bytes long; it must be 16, 24 or 32 bytes");
    }
    save.salt = salt->value;
}

}  // namespace

void RegisterEconomyTypes(ComponentRegistry& registry) {
    registry.Register<MonetizationManager>("MonetizationManager", ReadMonetizationManager);
    registry.Register<PrefsMonetizationSave>("PrefsMonetizationSave");
    registry.Register<AesPrefsMonetizationSave>("AesPrefsMonetizationSave", ReadAesSave);
    registry.Register<MatchRewardHandler>(
        "MatchRewardHandler",
        [](FieldReader& r, MatchRewardHandler& h) { r("uiLastMatchResult", h.uiLastMatchResult); });
    registry.Register<UIWatchAdsButton>(
        "UIWatchAdsButton", [](FieldReader& r, UIWatchAdsButton& b) {
            r("adsPlacement", b.adsPlacement)("buttonType", b.buttonType);
            // An enum variable can hold a number that matches no enumerator, so the value read is
            // compared with both known types.
            if (b.buttonType != UIWatchAdsButton::WatchAdsButtonType::RewardCurrency &&
                b.buttonType != UIWatchAdsButton::WatchAdsButtonType::Custom)
                r.Fail("buttonType", "must be 0 (RewardCurrency) or 1 (Custom)");
        });
    registry.RegisterAsset<InGamePackageData>(
        "InGamePackageData", [](FieldReader& r, InGamePackageData& p) { ReadFields(r, p); });
    // The reader is passed straight to the reward, so its fields stand at the top level of the
    // asset and not under a "reward" key.
    registry.RegisterAsset<AdsRewardData>(
        "AdsRewardData", [](FieldReader& r, AdsRewardData& a) { ReadFields(r, a.reward); });
    registry.RegisterAsset<MatchRewardTable>(
        "MatchRewardTable", [](FieldReader& r, MatchRewardTable& t) { r("rewards", t.rewards); });
    registry.RegisterAsset<TextSetting>(
        "TextSetting", [](FieldReader& r, TextSetting& s) { r("value", s.value); });
}

}  // namespace arena
