// The test-mode advertisement's view: full screen, a countdown, Skip, and the result reported
// when it closes.
#include <gtest/gtest.h>

#include "platform/ads/advertising.h"
#include "platform/ui/advertisement_view.h"
#include "ui_fixture.h"

namespace arena::test {
namespace {

// Runs test-mode advertisements through a world's advertising service and checks the view they
// open and the result they report. Show followed by one frame brings up the view, which then ends
// through Skip, the countdown or its own destruction, reported as Skipped, Finished and Failed.
// The listener keeps placement and result pairs in order of arrival, so the tests check what was
// reported as well as how often.
struct Results : AdvertisingListener {
    std::vector<std::pair<std::string, AdShowResult>> seen;
    void OnAdsDidFinish(const std::string& placement, AdShowResult result) override {
        seen.emplace_back(placement, result);
    }
};

struct AdvertisementViewTest : UIFixture {
    Results results;
    TestModeAdvertisingService* ads = nullptr;
    AdvertisementViewTest() {
        ads = dynamic_cast<TestModeAdvertisingService*>(&AdvertisingService::Of(world));
        ads->Initialize("arena", true);
        ads->AddListener(&results);
        InstallAdvertisementView(world, 2);
    }
    // Runs before the results member and the base's world are destroyed, so the service is still
    // there to drop its pointer to the listener.
    ~AdvertisementViewTest() override { ads->RemoveListener(&results); }
    GameObject* View() { return world.Find("Advertisement"); }
};

TEST_F(AdvertisementViewTest, SkipReportsSkippedAndClosesTheView) {
    ads->Show("rewardedVideo");
    Step();
    ASSERT_NE(View(), nullptr);
    auto* title = View()->transform().Find("Title/Label")->gameObject().GetComponent<Text>();
    EXPECT_EQ(title->text, "Advertisement");
    // It covers the screen: nothing below it takes the pointer.
    EXPECT_EQ(ui->Raycast({100, 100})->name(), "Sheet");
    Button* skip = View()->transform().Find("Skip")->gameObject().GetComponent<Button>();
    // The centre is in canvas units while clicks are in pixels, hence the scale factor.
    Click(CenterOf(*skip) * canvas->scaleFactor());
    EXPECT_EQ(results.seen, (std::vector<std::pair<std::string, AdShowResult>>{
                                {"rewardedVideo", AdShowResult::Skipped}}));
    // The result is expected by the end of the click, but the view's removal only after this
    // further frame.
    Step();
    EXPECT_EQ(View(), nullptr);
    EXPECT_TRUE(ads->showing().empty());
}

TEST_F(AdvertisementViewTest, TheCountdownEndsFinishedAndAViewGoneEarlyFails) {
    ads->Show("rewardedVideo");
    Step();
    auto* count = View()->transform().Find("Countdown/Label")->gameObject().GetComponent<Text>();
    EXPECT_EQ(count->text, "Closes in 2");
    world.StepUntil([&] { return !results.seen.empty(); }, FRAME, 200);
    ASSERT_EQ(results.seen.size(), 1u);
    EXPECT_EQ(results.seen[0].second, AdShowResult::Finished);
    // The tolerance of 0.05 s is three frames of 1/60 s.
    EXPECT_NEAR(world.time().unscaledTime, 2, 0.05);

    ads->Show("video");
    Step();
    world.Destroy(View());
    Step();
    ASSERT_EQ(results.seen.size(), 2u);
    EXPECT_EQ(results.seen[1],
              (std::pair<std::string, AdShowResult>{"video", AdShowResult::Failed}));
}

}  // namespace
}  // namespace arena::test
