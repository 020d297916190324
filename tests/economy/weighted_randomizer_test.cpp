/*
 * Checks how weighted draws map to items, first by feeding chosen numbers to PickIndex, then by
 * counting many TakeOne results. The generators have fixed seeds, so the sampled shares repeat
 * from run to run. Later tests cover lists with no usable weight and a share reserved for no
 * result.
 */
#include "economy/weighted_randomizer.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

namespace arena {
namespace {

using Randomizer = WeightedRandomizer<std::string>;

TEST(WeightedRandomizerTest, PickForEachDrawnValue) {
    // B is given first, yet draw 0 belongs to A, so indices refer to the reordered list that
    // weights() returns. A with weight 1 owns 0, and B owns 1 to 3.
    Randomizer randomizer({{"B", 3}, {"A", 1}});
    const std::pair<int, const char*> cases[] = {{0, "A"}, {1, "B"}, {2, "B"}, {3, "B"}};
    for (auto [r, expected] : cases)
        EXPECT_EQ(randomizer.weights()[*randomizer.PickIndex(r)].first, expected) << r;
}

TEST(WeightedRandomizerTest, FrequenciesFollowTheWeights) {
    struct Case {
        std::vector<std::pair<std::string, int>> weights;
        std::map<std::string, double> shares;
    };
    const Case cases[] = {
        {{{"A", 1}, {"B", 3}}, {{"A", 0.25}, {"B", 0.75}}},
        {{{"A", 0}, {"B", 5}}, {{"B", 1.0}}},
        {{{"A", 2}, {"B", 2}, {"C", 4}}, {{"A", 0.25}, {"B", 0.25}, {"C", 0.5}}},
    };
    for (const Case& c : cases) {
        RandomGenerator random(42);
        Randomizer randomizer(c.weights);
        std::map<std::string, int> counts;
        const int rounds = 20000;
        for (int i = 0; i < rounds; ++i)
            ++counts[randomizer.TakeOne(random)];
        // Catches items that must not turn up at all: in the second case A has weight 0 and no
        // share, so a single pick of it fails.
        for (const auto& [name, count] : counts)
            EXPECT_TRUE(c.shares.count(name)) << name << " was picked";
        for (const auto& [name, share] : c.shares)
            EXPECT_NEAR(counts[name] / double(rounds), share, 0.02) << name;
    }
}

TEST(WeightedRandomizerTest, AllZeroWeightsGiveTheLastOfTheSortedList) {
    RandomGenerator random(7);
    Randomizer randomizer({{"A", 0}, {"B", 0}});
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(randomizer.TakeOne(random), "B");
}

TEST(WeightedRandomizerTest, EmptyGivesTheEmptyValue) {
    RandomGenerator random(7);
    EXPECT_EQ(Randomizer({}).TakeOne(random), "");
    EXPECT_EQ(WeightedRandomizer<int>({}).TakeOne(random), 0);
    EXPECT_EQ(Randomizer({}).PickIndex(0), std::nullopt);
}

TEST(WeightedRandomizerTest, NoResultWeightGivesNothingInItsShare) {
    Randomizer randomizer({{"A", 1}, {"B", 3}});
    // The weights now add up to 1 + 3 + 4 = 8. Draw 3 is still B's last, and 4 to 7 find no item,
    // which is half of the draws.
    randomizer.noResultWeight = 4;
    EXPECT_EQ(randomizer.PickIndex(3).has_value(), true);
    for (int r = 4; r < 8; ++r)
        EXPECT_EQ(randomizer.PickIndex(r), std::nullopt) << r;
    RandomGenerator random(3);
    int none = 0;
    const int rounds = 20000;
    for (int i = 0; i < rounds; ++i)
        none += randomizer.TakeOne(random).empty();
    EXPECT_NEAR(none / double(rounds), 0.5, 0.02);
}

TEST(WeightedRandomizerTest, EqualItemsEachKeepTheirWeight) {
    // Both sevens count, giving 2 of 4. Merging them into one entry of weight 1 would give 1 of 3,
    // far outside the tolerance.
    WeightedRandomizer<int> randomizer({{7, 1}, {7, 1}, {9, 2}});
    RandomGenerator random(11);
    int sevens = 0;
    for (int i = 0; i < 10000; ++i)
        sevens += randomizer.TakeOne(random) == 7;
    EXPECT_NEAR(sevens / 10000.0, 0.5, 0.02);
}

}  // namespace
}  // namespace arena
