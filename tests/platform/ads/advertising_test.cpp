/*
 * Exercises the test-mode ad service and the per-world lookup that supplies it, with a listener
 * that records each callback in order. A show request stays pending until the world steps. Its
 * outcome then comes from the configured headless result or, where a presenter is set, from a
 * later Finish call. Most cases therefore initialise the service, call Show, step one frame and
 * compare what was recorded. The last cases cover the lookup and result names, and need no
 * listener.
 */
#include "platform/ads/advertising.h"

#include <gtest/gtest.h>

namespace arena {
namespace {

struct RecordingListener : AdvertisingListener {
    std::vector<std::pair<std::string, AdShowResult>> finished;
    std::vector<std::string> started, errors;
    void OnAdsDidStart(const std::string& placement) override { started.push_back(placement); }
    void OnAdsError(const std::string& message) override { errors.push_back(message); }
    void OnAdsDidFinish(const std::string& placement, AdShowResult result) override {
        finished.emplace_back(placement, result);
    }
};

using Finished = std::vector<std::pair<std::string, AdShowResult>>;

class TestModeAdvertisingTest : public ::testing::Test {
protected:
    World world;
    // Members initialise in declaration order, so world must stay above this reference, whose
    // initialiser calls into it.
    TestModeAdvertisingService& service = world.AddSystem<TestModeAdvertisingService>();
    RecordingListener listener;
    void SetUp() override { service.AddListener(&listener); }
};

TEST_F(TestModeAdvertisingTest, ReadyOnlyAfterInitialisation) {
    EXPECT_FALSE(service.IsReady("rewardedVideo"));
    service.Initialize("1234567", true);
    EXPECT_TRUE(service.IsReady("rewardedVideo"));
    EXPECT_TRUE(service.IsReady("respawnPlacement"));
    EXPECT_EQ(service.gameId(), "1234567");
    EXPECT_TRUE(service.testMode());
}

TEST_F(TestModeAdvertisingTest, HeadlessShowReportsTheConfiguredResultOnTheNextFrame) {
    service.Initialize("id", true);
    for (AdShowResult result :
         {AdShowResult::Finished, AdShowResult::Skipped, AdShowResult::Failed}) {
        listener.finished.clear();
        service.SetHeadlessResult(result);
        service.Show("rewardedVideo");
        // Show must not report from inside the call: the placement is only listed as showing until
        // the step below delivers the result and clears it.
        EXPECT_TRUE(listener.finished.empty());
        EXPECT_EQ(service.showing(), std::vector<std::string>{"rewardedVideo"});
        world.Step(0.02f);
        EXPECT_EQ(listener.finished, (Finished{{"rewardedVideo", result}}));
        EXPECT_TRUE(service.showing().empty());
    }
    // The loop clears finished but not started, so three starts add up here, one per result. Even
    // a show configured to fail counts as started.
    EXPECT_EQ(listener.started.size(), 3u);
}

// An uninitialised service still answers a show: Failed arrives, with one error and no start.
TEST_F(TestModeAdvertisingTest, NotInitialisedShowFails) {
    service.Show("rewardedVideo");
    world.Step(0.02f);
    EXPECT_EQ(listener.finished, (Finished{{"rewardedVideo", AdShowResult::Failed}}));
    EXPECT_EQ(listener.errors.size(), 1u);
    EXPECT_TRUE(listener.started.empty());
}

TEST_F(TestModeAdvertisingTest, PresenterDecidesTheResult) {
    service.Initialize("id", true);
    std::vector<std::string> presented;
    service.SetPresenter([&](const std::string& placement) { presented.push_back(placement); });
    service.Show("respawnPlacement");
    world.Step(0.02f);
    EXPECT_EQ(presented, std::vector<std::string>{"respawnPlacement"});
    // With a presenter set, the step only hands over the placement. No result is reported until
    // Finish, which notifies listeners at once, without another step.
    EXPECT_TRUE(listener.finished.empty());
    service.Finish("respawnPlacement", AdShowResult::Skipped);
    EXPECT_EQ(listener.finished, (Finished{{"respawnPlacement", AdShowResult::Skipped}}));
}

TEST_F(TestModeAdvertisingTest, RemovedListenersHearNothing) {
    service.Initialize("id", true);
    RecordingListener other;
    service.AddListener(&other);
    service.AddListener(&other);  // once only
    service.RemoveListener(&listener);
    service.Show("p");
    world.Step(0.02f);
    EXPECT_TRUE(listener.finished.empty());
    // One entry, not two, shows that the repeated AddListener had no effect.
    EXPECT_EQ(other.finished.size(), 1u);
}

TEST(AdvertisingServiceTest, OfAddsOneTestModeServicePerWorld) {
    World a, b;
    AdvertisingService& first = AdvertisingService::Of(a);
    EXPECT_EQ(&AdvertisingService::Of(a), &first);
    EXPECT_NE(&AdvertisingService::Of(b), &first);
    EXPECT_NE(dynamic_cast<TestModeAdvertisingService*>(&first), nullptr);
}

TEST(AdShowResultTest, ParsesNames) {
    EXPECT_EQ(ParseAdShowResult("finished"), AdShowResult::Finished);
    EXPECT_EQ(ParseAdShowResult("Skipped"), AdShowResult::Skipped);
    // Case does not matter when parsing, an unknown word gives nullopt, and ToString writes lower
    // case.
    EXPECT_EQ(ParseAdShowResult("FAILED"), AdShowResult::Failed);
    EXPECT_EQ(ParseAdShowResult("done"), std::nullopt);
    EXPECT_STREQ(ToString(AdShowResult::Skipped), "skipped");
}

}  // namespace
}  // namespace arena
