/*
 * Exercises rewards that are drawn when a match ends and paid out later, when a handler starts in
 * another scene. SetRewards picks the table row for a finishing rank, draws one reward from it by
 * weight and holds rank and reward in static state, refusing a new one while that is pending. The
 * next handler to start shows the result panel, pays the reward into the current store and sets
 * the rank back to 0. The fixture therefore makes the manager and opens a world scope before any
 * static call.
 */
#include "economy/match_reward_handler.h"

#include <gtest/gtest.h>

#include "economy/economy_fixture.h"

namespace arena {
namespace {

using nlohmann::json;

class ResultPanel : public Behaviour, public LastMatchResultView {
public:
    // The balance is read inside Show, so each pair tells whether the panel came up before or
    // after the gold was paid.
    std::vector<std::pair<int, int>> shown;  // rank, gold balance when shown
    void Show() override {
        shown.emplace_back(MatchRewardHandler::lastMatchRank(),
                           MonetizationManager::Save()->GetCurrency("gold"));
    }
};

class MatchRewardHandlerTest : public test::EconomyTest {
protected:
    std::vector<MatchReward> table;
    std::unique_ptr<World::Scope> scope;

    void SetUp() override {
        content.Write("items/helmet.json", {{"type", "HeadData"}, {"isLock", true}});
        content.Write("products/starter.json",
                      {{"type", "InGamePackageData"}, {"items", {"helmet"}}});
        content.Write("scenes/next.json", {{"objects", json::array()}});
        MakeManager();
        scope = std::make_unique<World::Scope>(*world);
        AdsReward first{{{"gold", 50}}, {Load<InGameProductData>("starter")}, 1};
        AdsReward second{{{"gems", 2}}, {}, 1};
        AdsReward third{{{"gold", 5}}, {}, 1};
        table = {MatchReward{{first}}, MatchReward{{second}}, MatchReward{{third}}};
    }

    // The object is inactive while the component is added and its panel assigned, so the handler
    // first becomes active with the panel in place. The single step then lets it do its work.
    void StartHandlerInANewScene(ResultPanel* panel = nullptr) {
        auto& object = world->CreateGameObject("MatchRewardHandler");
        object.SetActive(false);
        auto& handler = object.AddComponent<MatchRewardHandler>();
        if (panel) handler.uiLastMatchResult = Ref<GameObject>(&panel->gameObject());
        object.SetActive(true);
        world->Step(0.02f);
    }
};

TEST_F(MatchRewardHandlerTest, RanksOutsideTheTableOrAPendingRewardAreIgnored) {
    // Ranks count from 1 and the table has three rows, so 0 and 4 miss it on either side. A null
    // table is ignored too, even with rank 1.
    MatchRewardHandler::SetRewards(0, table);
    MatchRewardHandler::SetRewards(4, table);
    MatchRewardHandler::SetRewards(1, nullptr);
    EXPECT_EQ(MatchRewardHandler::lastMatchRank(), 0);
    MatchRewardHandler::SetRewards(2, table);
    EXPECT_EQ(MatchRewardHandler::lastMatchRank(), 2);
    MatchRewardHandler::SetRewards(1, table);
    EXPECT_EQ(MatchRewardHandler::lastMatchRank(), 2);
    EXPECT_EQ(MatchRewardHandler::lastMatchReward().currencies,
              (std::vector<InGameCurrency>{{"gems", 2}}));
}

TEST_F(MatchRewardHandlerTest, PendingRewardIsShownThenGrantedOnce) {
    MatchRewardHandler::SetRewards(1, table);
    ASSERT_TRUE(world->LoadSceneNow("next"));  // scene changes keep the pending reward
    EXPECT_EQ(MatchRewardHandler::lastMatchRank(), 1);
    auto& panel = world->CreateGameObject("Result").AddComponent<ResultPanel>();
    StartHandlerInANewScene(&panel);
    EXPECT_EQ(panel.shown, (std::vector<std::pair<int, int>>{{1, 100}}));  // shown before granting
    EXPECT_EQ(Save().GetCurrency("gold"), 150);
    // The product is recorded by id; a package given this way grants none of its contents.
    EXPECT_EQ(Save().GetPurchasedItems().itemNames, std::vector<std::string>{"starter"});
    // Rank 0 means nothing is pending. This reset keeps the second handler below from showing or
    // paying again.
    EXPECT_EQ(MatchRewardHandler::lastMatchRank(), 0);

    StartHandlerInANewScene(&panel);
    EXPECT_EQ(Save().GetCurrency("gold"), 150);
    EXPECT_EQ(panel.shown.size(), 1u);
    // The next match may set a reward again.
    MatchRewardHandler::SetRewards(3, table);
    EXPECT_EQ(MatchRewardHandler::lastMatchRank(), 3);
}

TEST_F(MatchRewardHandlerTest, RandomRewardDrawsByWeight) {
    AdsReward often{{{"gold", 1}}, {}, 9};
    AdsReward rarely{{{"gold", 2}}, {}, 1};
    MatchReward reward{{often, rarely}};
    int rare = 0;
    for (int i = 0; i < 5000; ++i)
        rare += reward.RandomReward() == rarely;
    // Weights 9 and 1 give the rare reward 1 / (9 + 1) = 0.1 of the draws. The spread over 5000
    // draws is about 0.004, so 0.02 leaves ample room.
    EXPECT_NEAR(rare / 5000.0, 0.1, 0.02);
    EXPECT_EQ(MatchReward{}.RandomReward(), AdsReward{});
}

// Without the economy fixture there is no manager and so no store to pay into. The handler must
// leave the rank at 1 instead of dropping the reward.
TEST(MatchRewardHandlerWithoutStoreTest, KeepsTheRewardPending) {
    auto world = test::MakeWorld();
    World::Scope scope(*world);
    MatchRewardHandler::SetRewards(
        1, std::vector<MatchReward>{MatchReward{{AdsReward{{{"gold", 5}}, {}, 1}}}});
    world->CreateGameObject("Handler").AddComponent<MatchRewardHandler>();
    world->Step(0.02f);
    EXPECT_EQ(MatchRewardHandler::lastMatchRank(), 1);
}

}  // namespace
}  // namespace arena
