// Registration of the economy layer's components and asset types with the engine.
#pragma once

namespace arena {

class ComponentRegistry;

// Components: MonetizationManager, PrefsMonetizationSave, AesPrefsMonetizationSave,
// MatchRewardHandler, UIWatchAdsButton. Assets: InGamePackageData, AdsRewardData,
// MatchRewardTable, TextSetting.
void RegisterEconomyTypes(ComponentRegistry& registry);

}  // namespace arena
