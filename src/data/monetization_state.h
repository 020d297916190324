// Per-world economy values the item records need: the configured currencies and the way to
// the store in use. MonetizationManager fills both when it is created; without a manager the
// table is empty and there is no store.
#pragma once

#include <functional>
#include <string>

#include "data/in_game_currency.h"
#include "data/monetization_save.h"
#include "data/ordered_map.h"

namespace arena {

class World;

struct MonetizationState {
    // Currency id -> setting, in configuration order.
    OrderedMap<std::string, InGameCurrencySetting> currencies;
    // MonetizationManager.Save: the store in use, or null.
    std::function<BaseMonetizationSave*()> save;

    static MonetizationState& Of(World& world);
    // The current world's state.
    static MonetizationState& Current();
    // The current world's store, or null.
    static BaseMonetizationSave* CurrentSave();
};

}  // namespace arena
