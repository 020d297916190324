/*
 * Drives the manager's static calls for stores and advertisements, with a test mode service in
 * place of a real advertising network. ShowAd registers a handler under its placement, then either
 * an override action chosen by weight or the service takes the request. The result finds its way
 * back by looking up that placement, usually on a later world step. ShowRewardedAd takes the same
 * path and, on a finished advertisement, also pays a reward from adsRewards to the store or to an
 * override. The button tests at the end reuse this fixture and start the same requests through
 * OnClick.
 */
#include "economy/monetization_manager.h"

#include <gtest/gtest.h>

#include "data/monetization_state.h"
#include "economy/economy_fixture.h"
#include "economy/ui_watch_ads_button.h"

namespace arena {
namespace {

using nlohmann::json;
using Result = MonetizationManager::RemakeShowResult;

// The returned callback keeps a pointer to this Handler, so the object must stay in place for as
// long as a result may still arrive.
struct Handler {
    std::vector<Result> results;
    MonetizationManager::ShowResultHandler Get() {
        return [this](Result r) { results.push_back(r); };
    }
};

// A service that never has an advertisement.
class NeverReadyService : public TestModeAdvertisingService {
public:
    bool IsReady(const std::string&) const override { return false; }
};

// SetUp stops after creating the world. Each test calls Make itself, which leaves room to register
// another service or to check the state without a manager; manager and ads are not usable until
// then.
class MonetizationManagerTest : public test::EconomyTest {
protected:
    std::unique_ptr<World::Scope> scope;
    TestModeAdvertisingService* ads = nullptr;

    void SetUp() override {
        content.Write("items/cap.json", {{"type", "HeadData"}, {"isLock", true}});
        MakeWorld();
        scope = std::make_unique<World::Scope>(*world);
    }

    void Make(std::function<void(GameObject&, MonetizationManager&)> configure = {}) {
        MakeManager([&](GameObject& object, MonetizationManager& m) {
            // The default reward is set before configure runs, so a test can extend or replace it.
            // It pays 25 gold and the locked cap, and with one entry the draw has a single
            // possible outcome.
            m.adsRewards = {AdsReward{{{"gold", 25}}, {Load<InGameProductData>("cap")}, 1}};
            if (configure) configure(object, m);
        });
        // The cast also accepts NeverReadyService, which derives from the test mode service. It
        // would give null for an unrelated kind of service.
        ads = dynamic_cast<TestModeAdvertisingService*>(&AdvertisingService::Of(*world));
    }
    int Gold() { return Save().GetCurrency("gold"); }
};

TEST_F(MonetizationManagerTest, IsAPersistentSingletonWithTheCurrencyTable) {
    Make([](GameObject&, MonetizationManager& m) {
        // This is a second entry for gold, after the one from the fixture. The key keeps its first
        // position and is listed once, but the start amount becomes 300 instead of 100.
        m.currencies.push_back({"gold", 300, "Gold", "G"});
    });
    EXPECT_EQ(MonetizationManager::Singleton(), manager);
    EXPECT_TRUE(world->IsPersistent(manager->gameObject()));
    EXPECT_EQ(MonetizationManager::Currencies().Keys(), (std::vector<std::string>{"gold", "gems"}));
    EXPECT_EQ(MonetizationManager::Currencies().Find("gold")->startAmount,
              300);  // the later setting

    GameObject& other = world->CreateGameObject("Other");
    other.AddComponent<MonetizationManager>();
    // A Ref turns false when its object is destroyed, so the test can see that the duplicate
    // manager's object went away without touching a dead reference.
    Ref<GameObject> otherRef(&other);
    world->Step(0.02f);
    EXPECT_FALSE(otherRef);
    EXPECT_EQ(MonetizationManager::Singleton(), manager);
}

TEST_F(MonetizationManagerTest, SaveIsTheConfiguredThenThePlacedThenANewPlainStore) {
    EXPECT_EQ(MonetizationManager::Save(), nullptr);
    Make();
    GameObject& object = manager->gameObject();
    // Making the manager adds no store. The first call to Save finds none and adds a plain one to
    // the manager's object; the second call must return that same component and not add another.
    EXPECT_TRUE(object.GetComponents<BaseMonetizationSave>().empty());
    BaseMonetizationSave* added = MonetizationManager::Save();
    EXPECT_NE(dynamic_cast<PrefsMonetizationSave*>(added), nullptr);
    EXPECT_EQ(object.GetComponents<BaseMonetizationSave>().size(), 1u);
    EXPECT_EQ(MonetizationManager::Save(), added);

    auto& aes = world->CreateGameObject("Aes").AddComponent<AesPrefsMonetizationSave>();
    // The save field wins over the store already sitting on the manager's object, and
    // MonetizationState follows the same choice.
    manager->save = Ref<BaseMonetizationSave>(&aes);
    EXPECT_EQ(MonetizationManager::Save(), &aes);
    EXPECT_EQ(MonetizationState::CurrentSave(), &aes);
}

TEST_F(MonetizationManagerTest, PlacedStoreIsFound) {
    AesPrefsMonetizationSave* placed = nullptr;
    Make([&](GameObject& object, MonetizationManager&) {
        placed = &object.AddComponent<AesPrefsMonetizationSave>();
    });
    EXPECT_EQ(MonetizationManager::Save(), placed);
    // The store that was found is also kept in the save field, which is the first place Save
    // looks.
    EXPECT_EQ(manager->save.get(), placed);
}

TEST_F(MonetizationManagerTest, InitialisesTheAdvertisingService) {
    Make();
    ASSERT_NE(ads, nullptr);
    // Making the manager is enough to pass the game id and test mode on to the service; no
    // advertisement has been requested yet.
    EXPECT_EQ(ads->gameId(), "1234567");
    EXPECT_TRUE(ads->testMode());
    EXPECT_TRUE(MonetizationManager::IsAdsReady("rewardedVideo"));
    ASSERT_EQ(MonetizationManager::AdsRewards().size(), 1u);
    // The second member of each pair is the weight, here the 1 given in Make.
    EXPECT_EQ(MonetizationManager::AdsRewards()[0].second, 1);
}

TEST_F(MonetizationManagerTest, RewardedAdvertisementResults) {
    struct Case {
        AdShowResult service;
        Result result;
        int goldAfter;
        bool capOwned;
    };
    // All rows share one store, so the paying row comes last: the first three must leave 100 gold
    // and no cap, and only then does Finished give 100 + 25 = 125. The value 7 matches no named
    // result and must count as Failed.
    const Case cases[] = {
        {AdShowResult::Skipped, Result::Skipped, 100, false},
        {AdShowResult::Failed, Result::Failed, 100, false},
        {static_cast<AdShowResult>(7), Result::Failed, 100, false},
        {AdShowResult::Finished, Result::Finished, 125, true},
    };
    Make();
    for (const Case& c : cases) {
        ads->SetHeadlessResult(c.service);
        Handler handler;
        MonetizationManager::ShowRewardedAd(handler.Get());
        // A headless result is delivered by the next step, never inside the ShowRewardedAd call,
        // so the caller returns before its handler runs.
        EXPECT_TRUE(handler.results.empty());
        world->Step(0.02f);
        EXPECT_EQ(handler.results, std::vector<Result>{c.result});
        EXPECT_EQ(Gold(), c.goldAfter);
        EXPECT_EQ(Save().GetPurchasedItems().Contains("cap"), c.capOwned);
    }
}

TEST_F(MonetizationManagerTest, RewardGoesToTheOverrideWhenSet) {
    Make();
    std::vector<AdsReward> received;
    // While an override is set it receives the drawn reward in place of the store, so gold stays
    // at 100.
    MonetizationManager::OverrideSaveAdsReward() = [&](const AdsReward& r) {
        received.push_back(r);
    };
    // A null handler is allowed; the reward is still paid out.
    MonetizationManager::ShowRewardedAd(nullptr);
    world->Step(0.02f);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].currencies, (std::vector<InGameCurrency>{{"gold", 25}}));
    EXPECT_EQ(Gold(), 100);
}

TEST_F(MonetizationManagerTest, RewardedPlacementIsConfigurable) {
    Make([](GameObject&, MonetizationManager& m) { m.rewardVideoPlacement = "bonusVideo"; });
    std::vector<std::string> shown;
    // The presenter is called during ShowRewardedAd itself, so the placement can be checked
    // without a step.
    ads->SetPresenter([&](const std::string& p) { shown.push_back(p); });
    MonetizationManager::ShowRewardedAd(nullptr);
    EXPECT_EQ(shown, std::vector<std::string>{"bonusVideo"});
}

TEST_F(MonetizationManagerTest, NotReadyAnswersAtOnceAndGrantsNothing) {
    // The service has to be registered before Make, because the manager initialises and uses the
    // one the world holds.
    world->AddSystem<NeverReadyService>();
    Make();
    Handler handler;
    MonetizationManager::ShowRewardedAd(handler.Get());
    // NotReady is reported inside the call, unlike the other results. The step below proves that
    // no second answer follows.
    EXPECT_EQ(handler.results, std::vector<Result>{Result::NotReady});
    world->Step(0.02f);
    EXPECT_EQ(handler.results.size(), 1u);
    EXPECT_EQ(Gold(), 100);
}

TEST_F(MonetizationManagerTest, OnlyTheLastHandlerOfAPlacementHearsTheFinish) {
    Make();
    // A presenter that does nothing keeps the advertisement open, so the test decides when it ends
    // by calling Finish.
    ads->SetPresenter([](const std::string&) {});
    Handler first, second;
    MonetizationManager::ShowAd("respawnPlacement", first.Get());
    MonetizationManager::ShowAd("respawnPlacement", second.Get());
    ads->Finish("respawnPlacement", AdShowResult::Finished);
    // Handlers are kept one per placement. The second ShowAd replaced the first handler, which is
    // dropped without being told.
    EXPECT_TRUE(first.results.empty());
    EXPECT_EQ(second.results, std::vector<Result>{Result::Finished});
    // The entry stays; a placement without one is ignored.
    ads->Finish("respawnPlacement", AdShowResult::Skipped);
    ads->Finish("unknown", AdShowResult::Finished);
    EXPECT_EQ(second.results, (std::vector<Result>{Result::Finished, Result::Skipped}));
}

TEST_F(MonetizationManagerTest, OverrideActionServesThePlacement) {
    std::vector<std::string> raised;
    Make([&](GameObject&, MonetizationManager& m) {
        // The fields are placement, weight, whether the advertising service serves the request
        // after all, and the event to raise. With false, the listener alone is responsible for the
        // placement.
        MonetizationManager::ShowAdOverrideAction action{"partnerPlacement", 1, false, {}};
        action.action.AddListener([&](const std::string& p) { raised.push_back(p); });
        m.adsOverrideActions.push_back(std::move(action));
    });
    std::vector<std::string> shown;
    ads->SetPresenter([&](const std::string& p) { shown.push_back(p); });
    Handler handler;
    MonetizationManager::ShowAd("partnerPlacement", handler.Get());
    EXPECT_EQ(raised, std::vector<std::string>{"partnerPlacement"});
    EXPECT_TRUE(shown.empty());
    // Raising the action reports nothing by itself, so the handler stays registered and waits for
    // the listener to answer.
    EXPECT_TRUE(handler.results.empty());
    // Whatever served it reports back through the registered handler.
    (*MonetizationManager::ShowResultCallbacks().Find("partnerPlacement"))(Result::Finished);
    EXPECT_EQ(handler.results, std::vector<Result>{Result::Finished});
    // Other placements go to the service.
    MonetizationManager::ShowAd("rewardedVideo", nullptr);
    EXPECT_EQ(shown, std::vector<std::string>{"rewardedVideo"});
}

TEST_F(MonetizationManagerTest, OverrideActionsSplitByWeight) {
    int raised = 0;
    Make([&](GameObject&, MonetizationManager& m) {
        MonetizationManager::ShowAdOverrideAction partner{"p", 1, false, {}};
        partner.action.AddListener([&](const std::string&) { ++raised; });
        m.adsOverrideActions.push_back(std::move(partner));
        // The true flag sends this entry's share to the advertising service, which gives the two
        // outcomes to count.
        m.adsOverrideActions.push_back({"p", 1, true, {}});
        // A large weight on another placement must not take part in the draw. For p the total is 1
        // + 1 = 2, so each entry gets half; counting this one would leave the service about 1 in
        // 102.
        m.adsOverrideActions.push_back({"other", 100, false, {}});
    });
    int shown = 0;
    ads->SetPresenter([&](const std::string&) { ++shown; });
    const int requests = 4000;
    for (int i = 0; i < requests; ++i)
        MonetizationManager::ShowAd("p", nullptr);
    // Each request is served by exactly one side, never by both and never by neither.
    EXPECT_EQ(raised + shown, requests);
    EXPECT_NEAR(shown / double(requests), 0.5, 0.03);
}

// ---- the watch-ads button ---------------------------------------------------------------------

class UIWatchAdsButtonTest : public MonetizationManagerTest {
protected:
    // Type and placement are set after the component is added, so tests must call this before the
    // step or click that relies on them.
    UIWatchAdsButton& MakeButton(UIWatchAdsButton::WatchAdsButtonType type,
                                 std::string placement = "") {
        auto& button = world->CreateGameObject("WatchAds").AddComponent<UIWatchAdsButton>();
        button.buttonType = type;
        button.adsPlacement = std::move(placement);
        return button;
    }
};

TEST_F(UIWatchAdsButtonTest, PlacementAndInteractable) {
    Make();
    auto& reward = MakeButton(UIWatchAdsButton::WatchAdsButtonType::RewardCurrency, "ignored");
    auto& custom = MakeButton(UIWatchAdsButton::WatchAdsButtonType::Custom, "respawnPlacement");
    // A reward button uses the manager's rewarded placement and disregards its own text; only a
    // custom button uses the text it was given.
    EXPECT_EQ(reward.AdsPlacement(), "rewardedVideo");
    EXPECT_EQ(custom.AdsPlacement(), "respawnPlacement");
    world->Step(0.02f);
    EXPECT_TRUE(reward.interactable());
    EXPECT_TRUE(custom.interactable());
}

TEST_F(UIWatchAdsButtonTest, NotInteractableWithoutAnAdvertisement) {
    world->AddSystem<NeverReadyService>();
    Make();
    auto& button = MakeButton(UIWatchAdsButton::WatchAdsButtonType::RewardCurrency);
    world->Step(0.02f);
    EXPECT_FALSE(button.interactable());
}

TEST_F(UIWatchAdsButtonTest, RewardButtonSkippedGrantsNothing) {
    Make();
    auto& button = MakeButton(UIWatchAdsButton::WatchAdsButtonType::RewardCurrency);
    std::vector<Result> events;
    button.onShowAdResult.AddListener([&](Result r) { events.push_back(r); });
    // The same button is clicked twice to show that a skipped advertisement pays nothing and does
    // not block the next one, which takes gold from 100 to 125.
    ads->SetHeadlessResult(AdShowResult::Skipped);
    button.OnClick();
    world->Step(0.02f);
    EXPECT_EQ(events, std::vector<Result>{Result::Skipped});
    EXPECT_EQ(Gold(), 100);
    ads->SetHeadlessResult(AdShowResult::Finished);
    button.OnClick();
    world->Step(0.02f);
    EXPECT_EQ(events, (std::vector<Result>{Result::Skipped, Result::Finished}));
    EXPECT_EQ(Gold(), 125);
}

TEST_F(UIWatchAdsButtonTest, CustomButtonOnlyReportsTheResult) {
    Make();
    auto& button = MakeButton(UIWatchAdsButton::WatchAdsButtonType::Custom, "respawnPlacement");
    std::vector<Result> events;
    button.onShowAdResult.AddListener([&](Result r) { events.push_back(r); });
    button.OnClick();
    world->Step(0.02f);
    // No headless result was chosen, so Finished is the service's default. Even so gold stays at
    // 100, because a custom button leaves any reward to its listeners.
    EXPECT_EQ(events, std::vector<Result>{Result::Finished});
    EXPECT_EQ(Gold(), 100);
    // A destroyed button is no longer called.
    Ref<UIWatchAdsButton> ref(&button);
    // The advertisement is held open so that it ends after the button is gone. The placement's
    // handler is still registered then, and it must not reach the destroyed button, so events
    // stays at one entry.
    ads->SetPresenter([](const std::string&) {});
    button.OnClick();
    world->Destroy(&button.gameObject());
    world->Step(0.02f);
    EXPECT_FALSE(ref);
    ads->Finish("respawnPlacement", AdShowResult::Finished);
    EXPECT_EQ(events.size(), 1u);
}

}  // namespace
}  // namespace arena
