// The main menu as a player meets it, clicked through its widgets with the mouse (and the
// keyboard): the loadout (name, body, head, weapons, equipment), the shop (both price rules, a
// refused purchase, a package, equip and try, the category filter), the balances, the
// advertisement button and the match result shown once.
#include <gtest/gtest.h>

#include "app/match_setup.h"
#include "character/character_model.h"
#include "data/game_instance.h"
#include "data/player_save.h"
#include "economy/match_reward_handler.h"
#include "economy/monetization_manager.h"
#include "platform/ads/advertising.h"
#include "platform/input/input_devices.h"
#include "platform/input/input_source.h"
#include "platform/ui/graphic.h"
#include "platform/ui/input_field.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_system.h"
#include "ui/ui_main_menu.h"
#include "ui/ui_product.h"

namespace arena::testing {
namespace {

// Starts a single participant in the main menu, feeds it queued input, and compares what the
// widgets show with the state behind them: the player save, the store's balances and purchases,
// and the match reward. SetUp builds the world and enters its scope, which lets the tests call the
// static accessors without a wrapper. Widgets are addressed by path below MenuCanvas and shop
// entries by product id, through ShopEntry or, when they must be clicked, Reveal. Where a balance
// or a finished match is only a starting point, the tests set it directly and step a frame so that
// the menu notices.
constexpr float kFrame = 1.0f / 60;

// The tests count on a fresh save for each world: 500 gold, 5 gems, the first body and the first
// head. They do not restore what they change.
class MenuTest : public ::testing::Test {
protected:
    // The source's pointer is kept before it is moved into the devices, and the scope is entered
    // before the first frames. Those three frames let the menu build its widgets. If no world is
    // made, the fatal check keeps the test body from running.
    void SetUp() override {
        world = app::MakeParticipant({});
        ASSERT_NE(world, nullptr);
        auto source = std::make_unique<QueuedInputSource>();
        input = source.get();
        InstallInputDevices(*world, std::move(source));
        scope.emplace(*world);
        Step(3);
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            world->Step(kFrame);
    }
    // The canvas is looked up on each call and never kept, because loading a scene replaces it.
    // Inactive widgets are found as well; a missing canvas or path records a failure and gives
    // null.
    GameObject* Find(const std::string& path) {
        GameObject* canvas = world->Find("MenuCanvas");
        Transform* t = canvas ? canvas->transform().Find(path) : nullptr;
        EXPECT_NE(t, nullptr) << path;
        return t ? &t->gameObject() : nullptr;
    }
    // A missing label gives a placeholder rather than "", so it cannot pass for an empty one.
    std::string TextOf(const std::string& path) {
        GameObject* o = Find(path);
        Text* t = o ? o->GetComponent<Text>() : nullptr;
        return t ? t->text : "<no text>";
    }
    bool Shown(const std::string& path) {
        GameObject* o = Find(path);
        return o && o->activeInHierarchy();
    }
    // Rectangles are in canvas units and the mouse is in pixels, so the centre is multiplied by
    // the canvas scale: at a scale of 0.5 the point (400, 300) becomes (200, 150). The scale is
    // read anew each time, so clicks still land after the window changes its size.
    Vector2 CenterOf(GameObject* o) {
        UISystem* ui = UISystem::Of(*world);
        ui->Layout();
        float scale = world->Find("MenuCanvas")->GetComponent<Canvas>()->scaleFactor();
        return o->GetComponent<RectTransform>()->rect().center() * scale;
    }
    // Moves the mouse onto the widget and clicks it, through the input devices.
    void Click(GameObject* o) {
        ASSERT_NE(o, nullptr);
        Vector2 p = CenterOf(o);
        // The delta is measured from the previous click, which mouse remembers; the first one
        // starts from (0, 0).
        input->MoveMouse(p, p - mouse);
        mouse = p;
        Step();
        input->PressKey(KeyCode::Mouse0, p);
        Step();
        input->ReleaseKey(KeyCode::Mouse0, p);
        // The second frame lets the screens show what the click has changed before a test reads
        // them.
        Step(2);
    }
    void Click(const std::string& path) { Click(Find(path)); }
    // For keys that act by themselves, such as Return and Backspace. Letters go through Type,
    // which sends text without a key.
    void Key(KeyCode key) {
        input->PressKey(key);
        Step();
        input->ReleaseKey(key);
        Step();
    }
    void Type(const std::string& text) {
        InputEvent e;
        e.type = InputEvent::Type::Text;
        e.text = text;
        input->Push(e);
        Step();
    }
    BaseMonetizationSave& Store() { return *MonetizationManager::Save(); }
    UIMainMenu& Menu() { return *world->FindObjectOfType<UIMainMenu>(true); }

    // The entries a list shows now, by title.
    std::vector<std::string> Titles(const std::string& content) {
        std::vector<std::string> titles;
        for (Transform* child : Find(content)->transform().children()) {
            // Entries of the previous list can still hang on the parent while they are being
            // destroyed. Without this check they would be counted along with the new ones.
            if (!child->gameObject().activeSelf() || child->gameObject().IsDestroying()) continue;
            Transform* title = child->Find("Title");
            // An entry without a title stays in the list as "?", so a comparison fails visibly
            // instead of coming up one short.
            titles.push_back(title ? title->gameObject().GetComponent<Text>()->text : "?");
        }
        return titles;
    }
    // The shop entry showing that product, brought into view by its category's filter button
    // (as a player narrows the list rather than scrolling it).
    GameObject* Reveal(const std::string& product) {
        // The filter stays on the product's category afterwards, so entries of other categories
        // are hidden until the next call. A product whose category has no button is returned
        // without a click, and an unknown one gives null.
        GameObject* entry = ShopEntry(product);
        static const std::pair<const char*, const char*> buttons[] = {{"bodies", "Bodies"},
                                                                      {"heads", "Heads"},
                                                                      {"weapons", "Weapons"},
                                                                      {"equipment", "Equipment"},
                                                                      {"packages", "Packages"}};
        for (auto [category, button] : buttons) {
            if (entry && entry->GetComponent<UIProductData>()->productData->category == category)
                Click(std::string("Shop/Filters/") + button);
        }
        return entry;
    }
    // The shop entry showing that product.
    GameObject* ShopEntry(const std::string& product) {
        // Goes through the list's own views and not the visible children, so an entry hidden by
        // the filter is found too.
        for (UIProductData* view : world->FindObjectOfType<UIProductList>(true)->GetUIs()) {
            if (view->productData && view->productData->GetId() == product)
                return &view->gameObject();
        }
        ADD_FAILURE() << "no shop entry for " << product;
        return nullptr;
    }
    // Works below a given entry, since the entries share the same inner names and a path from the
    // canvas could not tell them apart.
    GameObject* In(GameObject* o, const std::string& path) {
        Transform* t = o ? o->transform().Find(path) : nullptr;
        EXPECT_NE(t, nullptr) << path;
        return t ? &t->gameObject() : nullptr;
    }
    // Tells only whether the button would accept a press, not whether it can be seen. The object
    // must carry a Button.
    bool Interactable(GameObject* o) { return o && o->GetComponent<Button>()->interactable; }
    // The main screen has to be up, as the click goes to its Shop button.
    void OpenShop() {
        Click("Main/Buttons/Shop");
        ASSERT_TRUE(Shown("Shop"));
    }

    // Declared before the scope and so destroyed after it: the scope is left while its world still
    // exists.
    std::unique_ptr<World> world;
    QueuedInputSource* input = nullptr;
    std::optional<World::Scope> scope;
    Vector2 mouse{0};
};

TEST_F(MenuTest, TheMenuShowsItsButtonsAndTheBalances) {
    EXPECT_TRUE(Shown("Main/Title"));
    for (std::string b :
         {"Play", "OnlineRow/Online", "Loadout", "Shop", "Settings", "WatchAd", "Quit"})
        EXPECT_TRUE(Interactable(Find("Main/Buttons/" + b))) << b;
    EXPECT_EQ(TextOf("Balances/Gold/Text"), "Gold 500 G");
    // The symbol is taken from the currency's own data, so the test holds whatever it is.
    EXPECT_EQ(TextOf("Balances/Gems/Text"),
              "Gems 5 " + MonetizationManager::Currencies().Find("gems")->symbol);
    EXPECT_FALSE(Shown("Loadout"));
    EXPECT_FALSE(Shown("Shop"));
    EXPECT_FALSE(Shown("Result")) << "no match was played";
    Click("Main/Buttons/Quit");
    // Quitting only leaves a request on the world, so the test can read it and go on.
    EXPECT_TRUE(world->Global<QuitRequest>().requested);
}

TEST_F(MenuTest, TheLoadoutRenamesStepsBodiesAndHeadsAndSavesWeaponsAndEquipment) {
    Click("Main/Buttons/Loadout");
    ASSERT_TRUE(Shown("Loadout"));
    // The screens replace each other; the main one is hidden and not covered.
    EXPECT_FALSE(Shown("Main"));
    // Two bodies and two heads are free; the others stay locked until bought.
    EXPECT_EQ(TextOf("Loadout/Player/Body/Count"), "1/2");
    EXPECT_EQ(TextOf("Loadout/Player/Head/Count"), "1/2");
    ASSERT_TRUE(Menu().characterModel) << "the preview shows the body";
    EXPECT_EQ(Menu().characterData->name(), "body_scout");

    Click("Loadout/Player/Body/Next");
    EXPECT_EQ(TextOf("Loadout/Player/Body/Count"), "2/2");
    // The save counts from 0 and the label from 1, so "2/2" is stored as 1.
    EXPECT_EQ(PlayerSave::GetCharacter(), 1);
    EXPECT_EQ(Menu().characterData->name(), "body_soldier");
    Click("Loadout/Player/Body/Next");
    EXPECT_EQ(TextOf("Loadout/Player/Body/Count"), "1/2") << "next on the last wraps to the first";
    Click("Loadout/Player/Body/Back");
    EXPECT_EQ(TextOf("Loadout/Player/Body/Count"), "2/2") << "back on the first wraps to the last";
    // Going back from the first head wraps to the last of the two, which is again index 1.
    Click("Loadout/Player/Head/Back");
    EXPECT_EQ(TextOf("Loadout/Player/Head/Count"), "2/2");
    EXPECT_EQ(PlayerSave::GetHead(), 1);

    // Rename: click the field, clear it, type, press Return.
    Click("Loadout/Player/Name");
    auto* field = Find("Loadout/Player/Name")->GetComponent<InputField>();
    EXPECT_TRUE(field->isFocused());
    // Twenty presses are more than the name needs; on an empty field the rest do nothing.
    for (int i = 0; i < 20; ++i)
        Key(KeyCode::Backspace);
    Type("Ann");
    Key(KeyCode::Return);
    EXPECT_EQ(TextOf("Loadout/Player/Name/Text"), "Ann");
    EXPECT_EQ(PlayerSave::GetPlayerName(), "Ann");

    // Slot 1 lists the free pistol; slot 2 the rifle and the shotgun, in catalogue order.
    const std::string weapons = "Loadout/Lists/Weapons/Scroll/Content";
    // The loadout opens on the first slot, so this list is there without choosing a tab.
    EXPECT_EQ(Titles(weapons), (std::vector<std::string>{"Pistol"}));
    // Tab names and save keys count from 0, so this is the second slot and its weapon is stored
    // under key 1.
    Click("Loadout/Lists/Tabs/Slot1");
    ASSERT_EQ(Titles(weapons), (std::vector<std::string>{"Rifle", "Shotgun"}));
    // Plain child indices work only while no hidden or dying entry stands in front; Titles skips
    // such entries, but an index does not.
    GameObject* shotgun = &Find(weapons)->transform().children()[1]->gameObject();
    Click(In(shotgun, "Select"));
    // The save holds an index into the available weapons, so the shotgun's is looked up by name.
    // If it were not found, -1 would fail the comparison below.
    int shotgunIndex = -1;
    for (size_t i = 0; i < GameInstance::AvailableWeapons().size(); ++i) {
        if (GameInstance::AvailableWeapons()[i]->name() == "shotgun")
            shotgunIndex = static_cast<int>(i);
    }
    ASSERT_NE(PlayerSave::GetWeapons().Find(1), nullptr);
    EXPECT_EQ(*PlayerSave::GetWeapons().Find(1), shotgunIndex);
    // The same entry is read after the click, so selecting has to update the rows in place and not
    // rebuild the list.
    EXPECT_EQ(In(shotgun, "Select/Label")->GetComponent<Text>()->text, "Selected");
    EXPECT_FALSE(Interactable(In(shotgun, "Select")));
    GameObject* rifle = &Find(weapons)->transform().children()[0]->gameObject();
    // The choice is exclusive: only the selected weapon's button is off, and the others in the
    // slot can still be picked.
    EXPECT_TRUE(Interactable(In(rifle, "Select")));
    EXPECT_EQ(In(rifle, "Select/Label")->GetComponent<Text>()->text, "Select");

    // Equipment for the back container: the free backpack.
    Click("Loadout/Lists/Tabs/Back");
    EXPECT_FALSE(Shown("Loadout/Lists/Weapons"));
    ASSERT_TRUE(Shown("Loadout/Lists/Equipment"));
    const std::string equipment = "Loadout/Lists/Equipment/Scroll/Content";
    ASSERT_EQ(Titles(equipment), (std::vector<std::string>{"Backpack"}));
    Click(In(&Find(equipment)->transform().children()[0]->gameObject(), "Select"));
    // The back container has key 0, both in the save and among the models that the preview wears.
    ASSERT_NE(PlayerSave::GetCustomEquipments().Find(0), nullptr);
    EXPECT_EQ(Menu().characterModel->customModels.count(0), 1u) << "the preview wears it";

    Click("Loadout/Back");
    EXPECT_TRUE(Shown("Main"));
    EXPECT_FALSE(Shown("Loadout"));
}

TEST_F(MenuTest, TheShopBuysUnderBothPriceRulesAndShowsARefusal) {
    OpenShop();
    // Alternative prices: the bandana for 300 gold or 3 gems; gold pays here.
    GameObject* bandana = Reveal("head_bandana");
    EXPECT_TRUE(In(bandana, "Locked")->activeSelf());
    EXPECT_FALSE(In(bandana, "Owned")->activeSelf());
    EXPECT_EQ(In(bandana, "Buttons/BuyGold/Label")->GetComponent<Text>()->text, "300G");
    Click(In(bandana, "Buttons/BuyGold"));
    // With alternative prices only the chosen currency is charged: 500 - 300 leaves 200 gold, and
    // the 5 gems are untouched.
    EXPECT_EQ(Store().GetCurrency("gold"), 200);
    EXPECT_EQ(Store().GetCurrency("gems"), 5);
    EXPECT_TRUE(Store().GetPurchasedItems().Contains("head_bandana"));
    EXPECT_EQ(TextOf("Shop/Status/Message"), "Bought.");
    EXPECT_EQ(TextOf("Balances/Gold/Text"), "Gold 200 G");
    EXPECT_TRUE(In(bandana, "Owned")->activeSelf());
    EXPECT_FALSE(In(bandana, "Locked")->activeSelf());
    EXPECT_FALSE(Interactable(In(bandana, "Buttons/BuyGold"))) << "an item is bought once";
    EXPECT_FALSE(Interactable(In(bandana, "Buttons/BuyGems")));

    // Requisite prices: the ninja needs 1500 gold and 10 gems together.
    GameObject* ninja = Reveal("body_ninja");
    // The bandana left 200 gold and 5 gems, so neither part of the price is covered yet.
    EXPECT_FALSE(Interactable(In(ninja, "Buttons/BuyGold")));
    Store().SetCurrency("gold", 1500);
    // The gold is now exactly enough and the gems are one short, which isolates the second price.
    Store().SetCurrency("gems", 9);
    Step();
    EXPECT_FALSE(Interactable(In(ninja, "Buttons/BuyGold"))) << "one price alone is not enough";
    Store().SetCurrency("gems", 12);
    Step();
    ASSERT_TRUE(Interactable(In(ninja, "Buttons/BuyGems"))) << "the balance became sufficient";
    // With requisite prices either button pays both parts: 1500 - 1500 leaves no gold, and 12 - 10
    // leaves 2 gems.
    Click(In(ninja, "Buttons/BuyGems"));
    EXPECT_EQ(Store().GetCurrency("gold"), 0);
    EXPECT_EQ(Store().GetCurrency("gems"), 2);
    EXPECT_TRUE(Store().GetPurchasedItems().Contains("body_ninja"));

    // Too little money: the price went away after the frame showed the button, so the click
    // reaches the purchase, which is refused; the error is shown and nothing changes.
    GameObject* crownGold = In(Reveal("head_crown"), "Buttons/BuyGold");
    Store().SetCurrency("gold", 2000);
    Store().SetCurrency("gems", 20);
    Step();
    ASSERT_TRUE(Interactable(crownGold));
    // No frame follows this line, so the button is still enabled from the last one although the
    // money is gone.
    Store().SetCurrency("gold", 10);
    UISystem* ui = UISystem::Of(*world);
    Vector2 at = CenterOf(crownGold);
    // The events go straight to the UI system. Through the mouse they would need a frame, and that
    // frame would disable the button before the press arrived.
    ui->PointerDown(MOUSE_POINTER_ID, at);
    ui->PointerUp(MOUSE_POINTER_ID, at);
    EXPECT_EQ(TextOf("Shop/Status/Message"), "Cannot buy item.");
    EXPECT_EQ(Store().GetCurrency("gold"), 10);
    EXPECT_EQ(Store().GetCurrency("gems"), 20);
    EXPECT_FALSE(Store().GetPurchasedItems().Contains("head_crown"));
    // The next frame reads the balance again and switches the button off.
    Step();
    EXPECT_FALSE(Interactable(crownGold));
}

TEST_F(MenuTest, APackageGrantsItsContentsAndTheLoadoutOffersThem) {
    OpenShop();
    // The starting 5 gems do not cover the price; 9 is exactly enough, so what is left afterwards
    // can only be the 3 from the package.
    Store().SetCurrency("gems", 9);
    Step();
    GameObject* pack = Reveal("starter_pack");
    Click(In(pack, "Buttons/BuyGems"));
    EXPECT_EQ(Store().GetCurrency("gems"), 3) << "9 paid, 3 granted";
    // The contents are recorded as purchases of their own, not just the package, and this is what
    // unlocks them in the loadout.
    EXPECT_TRUE(Store().GetPurchasedItems().Contains("head_bandana"));
    EXPECT_TRUE(Store().GetPurchasedItems().Contains("body_heavy"));
    EXPECT_TRUE(In(pack, "Owned")->activeSelf());
    Click("Shop/Back");
    Click("Main/Buttons/Loadout");
    EXPECT_EQ(TextOf("Loadout/Player/Body/Count"), "1/3") << "the bought body is available";
    EXPECT_EQ(TextOf("Loadout/Player/Head/Count"), "1/3");
}

TEST_F(MenuTest, EquipSavesAtOnceAndTryOnlyChangesThePreview) {
    Click("Main/Buttons/Loadout");  // the menu loads the save
    Click("Loadout/Back");
    OpenShop();
    GameObject* soldier = Reveal("body_soldier");
    ASSERT_TRUE(In(soldier, "Buttons/Equip")->activeInHierarchy());
    // The filter still shows only bodies here, so the weapon's whole entry is hidden. That is why
    // this and the next check ask whether the button itself is active, which the filter does not
    // affect.
    EXPECT_FALSE(In(ShopEntry("pistol"), "Buttons/Equip")->activeSelf())
        << "weapons go in the loadout";
    EXPECT_FALSE(In(ShopEntry("body_heavy"), "Buttons/Equip")->activeSelf()) << "locked";
    EXPECT_FALSE(Interactable(In(ShopEntry("body_scout"), "Buttons/Equip"))) << "worn now";
    Click(In(soldier, "Buttons/Equip"));
    EXPECT_EQ(PlayerSave::GetCharacter(), 1);
    // The worn body cannot be equipped again, as with the scout before the click.
    EXPECT_FALSE(Interactable(In(soldier, "Buttons/Equip")));
    EXPECT_EQ(Menu().characterData->name(), "body_soldier");

    // Neither the crown nor the ninja is owned, so trying has to work on locked products.
    Click(In(Reveal("head_crown"), "Buttons/Try"));
    EXPECT_EQ(Menu().headData->name(), "head_crown");
    EXPECT_EQ(PlayerSave::GetHead(), 0) << "trying saves nothing";
    Click(In(Reveal("body_ninja"), "Buttons/Try"));
    EXPECT_EQ(Menu().characterData->name(), "body_ninja");
    // The 1 comes from equipping the soldier above; trying the ninja has not replaced it.
    EXPECT_EQ(PlayerSave::GetCharacter(), 1);
}

TEST_F(MenuTest, TheFilterShowsOneCategoryAndAllAgain) {
    OpenShop();
    auto shownCount = [&] {
        int n = 0;
        // Filtering only switches entries on and off, so the list's views stay complete and the
        // active ones are counted.
        for (UIProductData* v : world->FindObjectOfType<UIProductList>(true)->GetUIs())
            n += v->gameObject().activeSelf() ? 1 : 0;
        return n;
    };
    // The totals, 23 products with 4 heads among them, come from the catalogue and change when a
    // product is added there.
    EXPECT_EQ(shownCount(), 23);
    EXPECT_EQ(TextOf("Shop/Status/Category"), "Filter");
    Click("Shop/Filters/Heads");
    EXPECT_EQ(shownCount(), 4);
    // The label shows the category's id as stored, in lower case, and "Filter" when no category is
    // chosen.
    EXPECT_EQ(TextOf("Shop/Status/Category"), "heads");
    EXPECT_TRUE(ShopEntry("head_crown")->activeSelf());
    EXPECT_FALSE(ShopEntry("pistol")->activeSelf());
    Click("Shop/Filters/All");
    EXPECT_EQ(shownCount(), 23);
    EXPECT_EQ(TextOf("Shop/Status/Category"), "Filter");
    // Unlocked items come first, in catalogue order.
    Transform& content = Find("Shop/List/Scroll/Content")->transform();
    // Sibling order is display order here. The two free bodies lead and the first free head
    // follows, ahead of the locked bodies.
    EXPECT_EQ(
        content.children()[0]->gameObject().GetComponent<UIProductData>()->productData->GetId(),
        "body_scout");
    EXPECT_EQ(
        content.children()[1]->gameObject().GetComponent<UIProductData>()->productData->GetId(),
        "body_soldier");
    EXPECT_EQ(
        content.children()[2]->gameObject().GetComponent<UIProductData>()->productData->GetId(),
        "head_cap");
}

TEST_F(MenuTest, AWatchedAdvertisementPaysAndTheRewardIsShown) {
    int gold = Store().GetCurrency("gold"), gems = Store().GetCurrency("gems");
    Click("Main/Buttons/WatchAd");
    Step(2);
    std::string message = TextOf("Main/Buttons/AdMessage");
    // A search from the end limited to position 0 is a test for the beginning of the text, since
    // the amount and currency after it are left open.
    EXPECT_EQ(message.rfind("You received ", 0), 0u) << message;
    // The test does not say which currency is paid, so it compares the sums of both.
    EXPECT_GT(Store().GetCurrency("gold") + Store().GetCurrency("gems"), gold + gems);

    // The cast to a reference throws if another kind of service is installed, so the test cannot
    // go on with the wrong one.
    dynamic_cast<TestModeAdvertisingService&>(AdvertisingService::Of(*world))
        .SetHeadlessResult(AdShowResult::Skipped);
    // Read again because the first advertisement has paid, and the old values would no longer
    // match.
    gold = Store().GetCurrency("gold");
    gems = Store().GetCurrency("gems");
    Click("Main/Buttons/WatchAd");
    Step(2);
    EXPECT_EQ(TextOf("Main/Buttons/AdMessage"),
              "No reward: the advertisement did not play to the end.");
    EXPECT_EQ(Store().GetCurrency("gold"), gold);
    EXPECT_EQ(Store().GetCurrency("gems"), gems);
}

TEST_F(MenuTest, TheMatchResultIsShownAndGrantedOnce) {
    MatchReward second;
    AdsReward reward;
    reward.currencies = {{"gold", 50}, {"gems", 2}};
    // The head must also be a product that can be granted: the cast gives null otherwise, and its
    // title is read below.
    reward.items = {dynamic_cast<InGameProductData*>(
        GameInstance::GetHead(GameInstance::Heads().begin()->first))};
    reward.randomWeight = 1;
    second.rewards = {reward};
    // The table starts with rank 1, so the second entry belongs to rank 2. The entries around it
    // are empty, and a lookup that is off by one would show nothing.
    std::vector<MatchReward> table{MatchReward{}, second, MatchReward{}};
    MatchRewardHandler::SetRewards(2, table);
    // Read after the rewards were set and before the menu loads, so the 50 gold found later were
    // granted by the menu coming up.
    int gold = Store().GetCurrency("gold");

    ASSERT_TRUE(world->LoadSceneNow("menu"));  // as after leaving a match
    Step(3);
    ASSERT_TRUE(Shown("Result"));
    EXPECT_EQ(TextOf("Result/Panel/RankRow/Rank"), "2");
    std::vector<std::string> shown;
    for (Transform* child : Find("Result/Panel/Rewards")->transform().children()) {
        Transform* t = child->Find("Amount");
        // Currency rows carry an "Amount" and item rows only a "Title", so the second name is
        // tried when the first is missing.
        if (!t) t = child->Find("Title");
        shown.push_back(t->gameObject().GetComponent<Text>()->text);
    }
    // Currencies come first, in the order of the reward, and the items follow them.
    EXPECT_EQ(shown,
              (std::vector<std::string>{
                  "Gold 50 G", "Gems 2 " + MonetizationManager::Currencies().Find("gems")->symbol,
                  reward.items[0]->GetTitle()}));
    EXPECT_EQ(Store().GetCurrency("gold"), gold + 50);
    // A rank of 0 means that no result is waiting. It is cleared when the reward is granted, which
    // keeps the second load below from paying again.
    EXPECT_EQ(MatchRewardHandler::lastMatchRank(), 0);
    Click("Result/Panel/Close");
    EXPECT_FALSE(Shown("Result"));

    ASSERT_TRUE(world->LoadSceneNow("menu"));
    Step(3);
    EXPECT_FALSE(Shown("Result"));
    EXPECT_EQ(Store().GetCurrency("gold"), gold + 50) << "granted once";
}

// Play with the mouse alone, a short match against a bot, and back in the menu the result is
// up with the reward already in the balance.
TEST_F(MenuTest, PlayRunsAMatchAndTheMenuShowsItsRewardAfterIt) {
    // Both values have to be in place before Play is pressed: one opponent, and a match of 2
    // seconds so that the test stays short.
    world->Global<app::QuickPlay>().bots = 1;
    world->Global<app::QuickPlay>().matchTime = 2;
    int gold = Store().GetCurrency("gold"), gems = Store().GetCurrency("gems");
    Click("Main/Buttons/Play");
    // The limits are in frames of 1/60 second: 600 allow 10 seconds to enter the match, and 60 *
    // 30 allow 30 seconds for the match, its end and the way back.
    ASSERT_TRUE(world->StepUntil([&] { return world->activeSceneName() == "arena"; }, kFrame, 600));
    ASSERT_TRUE(
        world->StepUntil([&] { return world->activeSceneName() == "menu"; }, kFrame, 60 * 30));
    Step(3);
    ASSERT_TRUE(Shown("Result"));
    // The rank depends on how the match went, so the test asks only that there is one.
    EXPECT_FALSE(TextOf("Result/Panel/RankRow/Rank").empty());
    EXPECT_GT(Find("Result/Panel/Rewards")->transform().childCount(), 0);
    EXPECT_GT(Store().GetCurrency("gold") + Store().GetCurrency("gems"), gold + gems);
    EXPECT_EQ(MatchRewardHandler::lastMatchRank(), 0) << "granted once";
}

TEST_F(MenuTest, TheKeyboardMovesTheFocusAndPressesButtons) {
    UISystem* ui = UISystem::Of(*world);
    // Tab is pressed only until the wanted button has the focus. The limit of 12 ends the loop if
    // the focus never gets there, and the check after it then fails.
    for (int i = 0; i < 12 && ui->selectedObject() != Find("Main/Buttons/Loadout"); ++i)
        Key(KeyCode::Tab);
    ASSERT_EQ(ui->selectedObject(), Find("Main/Buttons/Loadout"));
    // Return presses the button that has the focus; the mouse is not used in this test.
    Key(KeyCode::Return);
    EXPECT_TRUE(Shown("Loadout"));
}

// Every screen fits the window in both shapes: its panels inside the window and apart.
TEST_F(MenuTest, TheScreensFitWideAndTallWindows) {
    UISystem* ui = UISystem::Of(*world);
    for (Vector2 size : {Vector2(1280, 720), Vector2(720, 1280)}) {
        // Both shapes run in the same world, so the second round also shows that the menu adapts
        // when the size changes while it is open.
        ui->SetScreenSize(static_cast<int>(size.x), static_cast<int>(size.y));
        Step(2);
        // Read after the two frames, because the scale depends on the new size.
        float scale = world->Find("MenuCanvas")->GetComponent<Canvas>()->scaleFactor();
        auto pixels = [&](const std::string& path) {
            Rect r = Find(path)->GetComponent<RectTransform>()->rect();
            return Rect{r.x * scale, r.y * scale, r.width * scale, r.height * scale};
        };
        // Half a pixel is allowed on each side for rounding: at a width of 720 the right edge may
        // reach 720.5.
        auto inside = [&](const std::string& path) {
            Rect r = pixels(path);
            EXPECT_GE(r.x, -0.5f) << path << " at " << size.x;
            EXPECT_GE(r.y, -0.5f) << path << " at " << size.x;
            EXPECT_LE(r.max().x, size.x + 0.5f) << path << " at " << size.x;
            EXPECT_LE(r.max().y, size.y + 0.5f) << path << " at " << size.x;
        };
        inside("Main/Buttons");
        // A button is tested as well as its column, because children can run past the rectangle of
        // their parent.
        inside("Main/Buttons/Quit");
        inside("Balances");
        Click("Main/Buttons/Loadout");
        inside("Loadout/Player");
        inside("Loadout/Lists");
        EXPECT_FALSE(pixels("Loadout/Player").Overlaps(pixels("Loadout/Lists"))) << size.x;
        // Each visit ends back on the main screen, because the next click and the next round start
        // from its buttons.
        Click("Loadout/Back");
        OpenShop();
        inside("Shop/List");
        inside("Shop/Filters");
        Click("Shop/Back");
    }
}

}  // namespace
}  // namespace arena::testing
