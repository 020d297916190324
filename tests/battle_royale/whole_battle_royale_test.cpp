/*
 * Runs whole offline matches through app::RunMatch with five bots and checks that the ranking is
 * complete, agrees with the zone death count and the JSON export, and repeats for the same seed.
 */
#include <gtest/gtest.h>

#include <set>

#include "app/simulation.h"

namespace arena::testing {
namespace {

app::SimulationResult PlayBattleRoyale(uint64_t seed) {
    app::SimulationOptions o;
    o.rule = "battle_royale";
    o.bots = 5;
    o.seed = seed;
    return app::RunMatch(o);
}

TEST(WholeBattleRoyaleTest, AnOfflineMatchRanksEveryoneOnceAndTheSameSeedGivesTheSameRanking) {
    const app::SimulationResult first = PlayBattleRoyale(21);
    ASSERT_TRUE(first.finished);
    ASSERT_EQ(first.ranks.size(), 6u) << "the player and five bots, each ranked once";
    // A set drops duplicates, so a rank given twice leaves a gap: 1, 2, 2, 4, 5, 6 would shrink to
    // five members and fail the comparison.
    std::set<int> ranks;
    for (const BRRankEntry& e : first.ranks)
        ranks.insert(e.rank);
    EXPECT_EQ(ranks, (std::set<int>{1, 2, 3, 4, 5, 6}));
    int zone = 0;
    for (const BRRankEntry& e : first.ranks)
        zone += e.zoneDeath ? 1 : 0;
    EXPECT_EQ(zone, first.zoneDeaths);
    const nlohmann::ordered_json json = app::ToJson(first);
    EXPECT_EQ(json["battleRoyale"]["ranking"].size(), 6u);
    EXPECT_EQ(json["battleRoyale"]["zoneDeaths"], first.zoneDeaths);

    const app::SimulationResult second = PlayBattleRoyale(21);
    ASSERT_EQ(second.ranks.size(), first.ranks.size());
    // Compared by index, so the order of the entries must repeat too; the size check above keeps
    // the index in range.
    for (size_t i = 0; i < first.ranks.size(); ++i) {
        EXPECT_EQ(second.ranks[i].viewId, first.ranks[i].viewId) << i;
        EXPECT_EQ(second.ranks[i].rank, first.ranks[i].rank) << i;
        EXPECT_EQ(second.ranks[i].zoneDeath, first.ranks[i].zoneDeath) << i;
    }
    EXPECT_EQ(second.frames, first.frames);
}

}  // namespace
}  // namespace arena::testing
