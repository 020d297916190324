/*
 * Draws one reward of a rank by weight and reads rewards from content.
 */
#include "economy/ads_reward.h"

#include <climits>

#include "economy/weighted_randomizer.h"

namespace arena {

AdsReward MatchReward::RandomReward() const {
    std::vector<std::pair<AdsReward, int>> weights;
    weights.reserve(rewards.size());
    // The draw works on copies paired with their weights, so the authored table stays unchanged
    // and can be drawn from again.
    for (const auto& reward : rewards)
        weights.emplace_back(reward, reward.randomWeight);
    return WeightedRandomizer<AdsReward>(std::move(weights)).TakeOne();
}

void ReadFields(FieldReader& r, AdsReward& reward) {
    r("currencies", reward.currencies)("items", reward.items);
    r.Range("randomWeight", reward.randomWeight, 0, INT_MAX);
}

void ReadFields(FieldReader& r, MatchReward& reward) {
    r("rewards", reward.rewards);
}

}  // namespace arena
