// The panel the menu shows after a match: the player's final rank and the reward drawn for it,
// one currency view per amount and one product view per item. MatchRewardHandler shows it once,
// before it grants the reward.
#pragma once

#include "economy/match_reward_handler.h"
#include "platform/engine/assets.h"
#include "ui/ui_base.h"

namespace arena {

class Button;
class Text;

class UILastMatchResult : public UIBase, public LastMatchResultView {
public:
    TemplateName uiCurrencyPrefab;  // root carries a UIInGameCurrency
    TemplateName uiProductPrefab;   // root carries a UIProductData
    Ref<Transform> container;
    Ref<Text> textRank;
    Ref<Button> buttonClose;  // optional: hides the panel

    void Awake() override;
    void Show() override;
    void Hide() override { UIBase::Hide(); }
};

void RegisterLastMatchResultTypes(ComponentRegistry& registry);

}  // namespace arena
