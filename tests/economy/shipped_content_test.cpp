// The shipped catalogue and economy content: it loads, and it has what the game needs.
#include <algorithm>
#include <fstream>

#include <gtest/gtest.h>

#include "data/character_attributes.h"
#include "data/game_instance.h"
#include "economy/aes_prefs_monetization_save.h"
#include "economy/catalogue_json.h"
#include "economy/economy_fixture.h"
#include "economy/in_game_package_data.h"
#include "economy/text_setting.h"
#include "platform/engine/log.h"

namespace arena {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Templates come along because records name them (their types are not loaded here).
const char* const kFolders[] = {"currencies", "items",    "attributes", "products",
                                "rewards",    "settings", "templates"};
// An object from the menu scene is kept only if every one of its components has a type listed
// here. A new economy component in that scene must be added, or its object silently drops out of
// these tests.
const char* const kTypes[] = {"GameInstance", "MonetizationManager", "AesPrefsMonetizationSave",
                              "PrefsMonetizationSave", "MatchRewardHandler"};

// A copy of the shipped economy content, with a menu scene holding only this layer's objects
// and settings (other layers' types are not registered here).
class ShippedContentTest : public test::EconomyTest {
protected:
    // Works on a copy under the fixture's content root, so the shipped files are never written to.
    // The copy and the reduced menu must be complete before MakeWorld, which builds the world on
    // that content.
    void SetUp() override {
        const fs::path shipped = ARENA_CONTENT_DIR;
        for (const char* folder : kFolders)
            fs::copy(shipped / folder, content.root() / folder, fs::copy_options::recursive);
        json menu = json::parse(std::ifstream(shipped / "scenes" / "menu.json"));
        json objects = json::array();
        for (const json& object : menu["objects"]) {
            // An object without components is dropped, and a single foreign type is enough to drop
            // one that has them, since the flag can only go from true to false.
            bool ours = object.contains("components") && !object["components"].empty();
            for (const json& c : object.value("components", json::array()))
                ours = ours && std::find(std::begin(kTypes), std::end(kTypes),
                                         c["type"].get<std::string>()) != std::end(kTypes);
            if (!ours) continue;
            // Maps, character templates and the result panel belong to other layers' content.
            json copy = object;
            // The kept components lose the fields that point at content which is not copied, as
            // those references could not be resolved here.
            for (json& c : copy["components"]) {
                for (const char* key :
                     {"maps", "characterPrefab", "botPrefab", "uiLastMatchResult"})
                    c.erase(key);
            }
            objects.push_back(copy);
        }
        content.Write("scenes/menu.json", {{"objects", objects}});
        MakeWorld();
    }

    template <class T>
    std::vector<T*> All() {
        // A base type gathers the derived records as well, which is how asking for Asset counts
        // the whole catalogue.
        return world->assets().LoadAll<T>();
    }
};

TEST_F(ShippedContentTest, EveryAssetLoads) {
    // The capture starts before the assets are requested, so errors logged by those calls are seen
    // too. The minimum count keeps an empty folder from passing as a clean load.
    LogCapture log;
    EXPECT_TRUE(world->assets().Errors().empty());
    size_t count = All<Asset>().size();
    EXPECT_GT(count, 30u);
    for (const auto& e : log.Entries())
        EXPECT_NE(e.level, LogLevel::Error) << e.message;
}

TEST_F(ShippedContentTest, HasWhatTheGameNeeds) {
    EXPECT_EQ(All<InGameCurrencySettingData>().size(), 2u);
    EXPECT_GE(All<CharacterAttributes>().size(), 8u);
    auto weapons = All<WeaponData>();
    EXPECT_GE(weapons.size(), 8u);
    // Each check below asks for at least one weapon with a trait, and different weapons may
    // satisfy different checks.
    auto any = [&](auto pred) { return std::any_of(weapons.begin(), weapons.end(), pred); };
    EXPECT_TRUE(any([](WeaponData* w) { return w->spread > 1; }));
    EXPECT_TRUE(any([](WeaponData* w) { return w->reloadOneAmmoAtATime; }));
    EXPECT_TRUE(any([](WeaponData* w) { return w->unlimitAmmo; }));
    EXPECT_TRUE(any([](WeaponData* w) { return w->maxAmmo == 1; }));
    // For both price options there must be a locked item that actually lists prices; an item
    // without any would not exercise the option.
    for (auto option : {InGameProductData::PricesOption::Alternative,
                        InGameProductData::PricesOption::Requisite}) {
        auto items = All<ItemData>();
        EXPECT_TRUE(std::any_of(items.begin(), items.end(), [&](ItemData* i) {
            return i->isLock && i->pricesOption == option && !i->Prices().empty();
        }));
    }
    auto packages = All<InGamePackageData>();
    // At least one package must contain another package, so that nested buying is covered by real
    // content. The cast gives null for ordinary products.
    EXPECT_TRUE(std::any_of(packages.begin(), packages.end(), [](InGamePackageData* p) {
        return std::any_of(p->items.begin(), p->items.end(), [](InGameProductData* i) {
            return dynamic_cast<InGamePackageData*>(i) != nullptr;
        });
    }));
    EXPECT_GE(All<AdsRewardData>().size(), 1u);
    EXPECT_GE(All<MatchRewardTable>().size(), 1u);
    auto* salt = world->assets().Load<TextSetting>("aes_save_salt");
    ASSERT_NE(salt, nullptr);
    // The salt serves as the AES key, and AES takes keys of 16, 24 or 32 bytes only. With another
    // length the encrypted store cannot keep any value.
    EXPECT_TRUE(salt->value.size() == 16 || salt->value.size() == 24 || salt->value.size() == 32);
}

TEST_F(ShippedContentTest, MenuBuildsTheCatalogueAndTheEncryptedStore) {
    ASSERT_TRUE(world->LoadSceneNow("menu"));
    // The step lets the scene's objects start, which fills the catalogue and the bots that are
    // checked next.
    world->Step(0.02f);
    World::Scope scope(*world);
    ASSERT_NE(GameInstance::Singleton(), nullptr);
    EXPECT_EQ(GameInstance::Weapons().size(), All<WeaponData>().size());
    EXPECT_FALSE(GameInstance::AvailableWeapons().empty());
    EXPECT_FALSE(GameInstance::Singleton()->bots.empty());
    for (const BotData& bot : GameInstance::Singleton()->bots)
        EXPECT_FALSE(bot.GetSelectWeapons().empty()) << bot.name;
    // Starting the menu also stores a weapon selection for the player.
    EXPECT_EQ(PlayerPrefs::GetString("SaveSelectWeapons").empty(), false);

    ASSERT_NE(dynamic_cast<AesPrefsMonetizationSave*>(MonetizationManager::Save()), nullptr);
    BaseMonetizationSave& store = *MonetizationManager::Save();
    // This is the start amount from the shipped currency record, not the 100 that the fixture's
    // own table uses.
    EXPECT_EQ(store.GetCurrency("gold"), 500);
    // Both balances are raised so the purchase has funds to draw on, whichever currency the price
    // asks for.
    store.SetCurrency("gold", 5000);
    store.SetCurrency("gems", 50);
    bool bought = false;
    // The result is read right after the call without a step, so Buy must run its callback before
    // returning.
    world->assets().Load<InGamePackageData>("mega_bundle")->Buy([&](bool ok, const std::string&) {
        bought = ok;
    });
    EXPECT_TRUE(bought);
    // Buying a package records its own id and also its contents. A package received as a match
    // reward differs: only its own id is recorded there.
    auto owned = store.GetPurchasedItems();
    for (const char* id :
         {"mega_bundle", "starter_pack", "head_bandana", "body_heavy", "sniper", "cape"})
        EXPECT_TRUE(owned.Contains(id)) << id;

    json catalogue = CatalogueJson(*world);
    // The exported catalogue must hold as many items as were loaded, and an empty notInCatalogue
    // means no record was left out of the game's lists.
    EXPECT_EQ(catalogue["items"].size(), All<ItemData>().size());
    EXPECT_TRUE(catalogue["notInCatalogue"].empty());
}

}  // namespace
}  // namespace arena
