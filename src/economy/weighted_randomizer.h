// Picks one item out of several by relative integer weight.
#pragma once

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

#include "platform/engine/random.h"
#include "platform/engine/world.h"

namespace arena {

template <class T>
class WeightedRandomizer {
public:
    // Every entry counts, including several equal items (each keeps its own weight).
    explicit WeightedRandomizer(std::vector<std::pair<T, int>> weights)
        : weights_(std::move(weights)) {}
    template <class Range>
    static WeightedRandomizer From(const Range& weights) {
        return WeightedRandomizer(
            std::vector<std::pair<T, int>>(std::begin(weights), std::end(weights)));
    }

    // Extra weight for "nothing": with it, r in [sum, sum + noResultWeight) gives no result.
    int noResultWeight = 0;

    // Draws r uniformly in [0, sum + noResultWeight) from the current world's generator.
    // No result, and an empty randomizer, give the type's empty value T{}.
    T TakeOne() const { return TakeOne(World::Current().random()); }
    T TakeOne(RandomGenerator& random) const {
        int64_t total = Sum() + noResultWeight;
        int64_t r = 0;
        if (total > 0) r = static_cast<int64_t>(random.engine()() % static_cast<uint64_t>(total));
        std::optional<size_t> index = PickIndex(r);
        return index ? weights_[*index].first : T{};
    }

    // The entry chosen for a drawn r: entries are sorted by weight, ascending (equal weights keep
    // their order); the first whose weight exceeds what is left of r wins, and the largest weight
    // is the pick when none does (so with all weights 0 the last of the largest is returned).
    std::optional<size_t> PickIndex(int64_t r) const {
        if (weights_.empty()) return std::nullopt;
        int64_t sum = Sum();
        if (noResultWeight > 0 && r >= sum) return std::nullopt;
        std::vector<size_t> order(weights_.size());
        std::iota(order.begin(), order.end(), size_t{0});
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return weights_[a].second < weights_[b].second;
        });
        size_t pick = order.back();
        for (size_t i : order) {
            if (r < weights_[i].second) {
                pick = i;
                break;
            }
            r -= weights_[i].second;
        }
        return pick;
    }

    const std::vector<std::pair<T, int>>& weights() const { return weights_; }

private:
    int64_t Sum() const {
        int64_t sum = 0;
        for (const auto& entry : weights_)
            sum += entry.second;
        return sum;
    }

    std::vector<std::pair<T, int>> weights_;
};

}  // namespace arena
