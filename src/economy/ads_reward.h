// Rewards: what one advertisement or one final rank grants, and the tables of them authored
// in content/rewards/.
#pragma once

#include <vector>

#include "data/in_game_currency.h"
#include "data/product_data.h"

namespace arena {

struct AdsReward {
    std::vector<InGameCurrency> currencies;  // amounts granted
    std::vector<InGameProductData*> items;   // recorded as owned by id (contents not granted)
    int randomWeight = 0;                    // chance among the rewards it competes with
    friend bool operator==(const AdsReward&, const AdsReward&) = default;
};

// The rewards for one final rank; one of them is drawn by weight.
struct MatchReward {
    std::vector<AdsReward> rewards;
    // An empty reward when there is none to draw.
    AdsReward RandomReward() const;
};

void ReadFields(FieldReader& r, AdsReward& reward);
void ReadFields(FieldReader& r, MatchReward& reward);

// One advertisement reward as its own file; MonetizationManager lists them by asset name.
class AdsRewardData : public Asset {
public:
    AdsReward reward;
};

// A reward table by rank (element 0 for rank 1), for match rules to refer to by name.
class MatchRewardTable : public Asset {
public:
    std::vector<MatchReward> rewards;
};

}  // namespace arena
