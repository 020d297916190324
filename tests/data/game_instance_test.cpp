/*
 * Checks that GameInstance turns its lists of assets into look-up tables, repairs the player's
 * saved choices and prepares maps and physics layers. The fixture writes content files, builds a
 * world and installs an in-memory save; Make then fills a catalogue in code and steps the world so
 * that it starts. The results are read back through static look-ups, PlayerPrefs and PlayerSave
 * inside a world scope. Later tests load the same component from scene JSON, where duplicate
 * identifiers make the load fail instead of only being logged.
 */
#include "data/game_instance.h"

#include <gtest/gtest.h>

#include "data/monetization_state.h"
#include "data/monetization_utils.h"
#include "data/player_save.h"
#include "data/test_content.h"
#include "platform/engine/log.h"
#include "platform/physics/physics_world.h"

namespace arena {
namespace {

using nlohmann::json;

// Owned items in memory, standing in for the economy's stores.
class MemorySave : public BaseMonetizationSave {
public:
    PurchasedItems items;
    // Currency does nothing here, since these tests depend only on which items are owned.
    int GetCurrency(const std::string&) override { return 0; }
    void SetCurrency(const std::string&, int) override {}
    bool AddCurrency(const std::string&, int) override { return false; }
    PurchasedItems GetPurchasedItems() override { return items; }
    void SetPurchasedItems(const PurchasedItems& p) override { items = p; }
    void AddPurchasedItem(const std::string& name) override {
        // Adding an owned name again leaves the list unchanged, so one removal is enough to lose
        // the item.
        if (!items.Contains(name)) items.Add(name);
    }
    void RemovePurchasedItem(const std::string& name) override { items.Remove(name); }
};

// Builds the JSON of a minimal weapon: the slot decides where it is equipped, and one attack
// animation gives the animation index something to hold.
json Weapon(int slot, bool locked = false) {
    return {{"type", "WeaponData"},
            {"equipPosition", slot},
            {"isLock", locked},
            {"attackAnimations", json::array({{{"actionId", 0}}})}};
}

// Holds the content directory, a world over it and the save. Tests that need a different catalogue
// write more files and replace the world, which also discards everything registered in the old
// one.
class GameInstanceTest : public ::testing::Test {
protected:
    test::TestContent content;
    std::unique_ptr<World> world;
    // Not owned: the component belongs to the world built in SetUp and is valid only while that
    // world lives.
    MemorySave* save = nullptr;

    void SetUp() override {
        content.Write("items/weapons/w0.json", Weapon(0));
        content.Write("items/weapons/w1.json", Weapon(1));
        content.Write("items/weapons/w2.json", Weapon(0));
        content.Write("items/weapons/w3.json", Weapon(2));
        // The only locked weapon; it stays out of the available list until its name is added to
        // the save.
        content.Write("items/weapons/locked.json", Weapon(1, true));
        for (const char* body : {"b0", "b1", "b2"})
            content.Write(std::string("items/bodies/") + body + ".json",
                          {{"type", "CharacterData"}});
        for (const char* head : {"h0", "h1"})
            content.Write(std::string("items/heads/") + head + ".json", {{"type", "HeadData"}});
        content.Write("items/equipment/e0.json",
                      {{"type", "CustomEquipmentData"}, {"containerIndex", 0}});
        content.Write("rules/dm.json", {{"type", "TestRule"}});
        content.Write("rules/tdm.json", {{"type", "TestRule"}});
        content.Write("scenes/arena.json", {{"objects", json::array()}});
        content.Write("scenes/other.json", {{"objects", json::array()}});
        world = test::MakeWorld(content.root());
        // The rule files name their type "TestRule", so the type has to be registered before dm or
        // tdm is loaded.
        world->components().RegisterAsset<NetworkGameRuleAsset>("TestRule");
        auto& saveObject = world->CreateGameObject("Save");
        save = &saveObject.AddComponent<MemorySave>();
        // Connects the monetization code to this save, so that a name added to it can unlock an
        // item.
        MonetizationState::Of(*world).save = [this] { return save; };
    }

    template <class T>
    T* Load(const char* name) {
        T* t = world->assets().Load<T>(name);
        // A failed load is reported by asset name but does not stop the test, so the caller still
        // receives the null pointer.
        EXPECT_NE(t, nullptr) << name;
        return t;
    }

    // A catalogue over the given weapons (by asset name), started.
    GameInstance& Make(std::vector<const char*> weaponNames) {
        World::Scope scope(*world);
        auto& gi = world->CreateGameObject("GameInstance").AddComponent<GameInstance>();
        for (const char* n : weaponNames)
            gi.weapons.push_back(Load<WeaponData>(n));
        for (const char* n : {"b0", "b1", "b2"})
            gi.characters.push_back(Load<CharacterData>(n));
        for (const char* n : {"h0", "h1"})
            gi.heads.push_back(Load<HeadData>(n));
        gi.customEquipments.push_back(Load<CustomEquipmentData>("e0"));
        // The step runs the component's start code, which builds the tables and repairs saved
        // choices. Saved values under test must therefore be set before Make is called.
        world->Step(0.02f);
        return gi;
    }
};

TEST_F(GameInstanceTest, EmptySavedWeaponsGetTheFirstWeaponOfEverySlot) {
    Make({"w0", "w1", "w2", "w3"});
    World::Scope scope(*world);
    // Each entry is slot:index, with the index counted in the available weapons. w2 is left out
    // because w0 already holds slot 0, and w3 gives 2:3.
    EXPECT_EQ(PlayerPrefs::GetString("SaveSelectWeapons"), "0:0|1:1|2:3");
}

TEST_F(GameInstanceTest, SavedWeaponsAreRepaired) {
    struct Case {
        const char* saved;
        const char* repaired;
    };
    // Available weapons: w0 (slot 0), w1 (slot 1), w2 (slot 0), w3 (slot 2).
    const Case cases[] = {
        {"5:1", "1:1"},      // re-keyed by the weapon's real slot
        {"0:9", ""},         // past the end: dropped, no defaults filled in
        {"0:-1|1:4", ""},    // negative and past the end
        {"0:0|1:2", "0:0"},  // two weapons of slot 0: the first entry wins
        {"1:3|0:1|2:0", "2:3|1:1|0:0"},
    };
    // In the last case index 3 is w3 of slot 2, index 1 is w1 of slot 1 and index 0 is w0 of slot
    // 0. The entries get new keys but keep their order, giving "2:3|1:1|0:0".
    for (const Case& c : cases) {
        {
            World::Scope scope(*world);
            PlayerPrefs::SetString("SaveSelectWeapons", c.saved);
            // The catalogue of the previous case must be gone before Make adds another, because a
            // second GameInstance is removed as a duplicate. The step that follows lets the
            // removal finish.
            if (auto* old = GameInstance::Singleton()) world->Destroy(&old->gameObject());
            world->Step(0.02f);
        }
        Make({"w0", "w1", "w2", "w3"});
        World::Scope scope(*world);
        EXPECT_EQ(PlayerPrefs::GetString("SaveSelectWeapons"), c.repaired) << c.saved;
    }
}

TEST_F(GameInstanceTest, BodyAndHeadIndexesOutsideTheListsBecomeZero) {
    {
        World::Scope scope(*world);
        // Three bodies and two heads exist, so 7 is past the end and -1 is below the start.
        PlayerSave::SetCharacter(7);
        PlayerSave::SetHead(-1);
        PlayerSave::SetCustomEquipments({{0, 5}});
    }
    Make({"w0"});
    World::Scope scope(*world);
    EXPECT_EQ(PlayerSave::GetCharacter(), 0);
    EXPECT_EQ(PlayerSave::GetHead(), 0);
    // Equipment is not validated; the out-of-range index reads as the first piece.
    EXPECT_EQ(PlayerSave::GetCustomEquipments(), (PlayerSave::IndexMap{{0, 5}}));
    EXPECT_EQ(GameInstance::GetAvailableCustomEquipment(5),
              GameInstance::AvailableCustomEquipments()[0]);
}

TEST_F(GameInstanceTest, ValidIndexesStay) {
    {
        World::Scope scope(*world);
        PlayerSave::SetCharacter(2);
        PlayerSave::SetHead(1);
    }
    Make({"w0"});
    World::Scope scope(*world);
    EXPECT_EQ(PlayerSave::GetCharacter(), 2);
    EXPECT_EQ(PlayerSave::GetHead(), 1);
}

TEST_F(GameInstanceTest, LookUpsAndTheirFallbacks) {
    Make({"w0", "w1", "w2"});
    World::Scope scope(*world);
    auto& available = GameInstance::AvailableWeapons();
    ASSERT_EQ(available.size(), 3u);
    // With three weapons the valid indexes are 0 to 2; both -3 and 3 fall back to the first
    // weapon.
    EXPECT_EQ(GameInstance::GetAvailableWeapon(-3), available[0]);
    EXPECT_EQ(GameInstance::GetAvailableWeapon(3), available[0]);
    EXPECT_EQ(GameInstance::GetAvailableWeapon(2), available[2]);
    WeaponData* w1 = world->assets().Load<WeaponData>("w1");
    EXPECT_EQ(GameInstance::GetWeapon(w1->GetHashId()), w1);
    // Look-ups by identifier have no such fallback: an unknown one gives null. Tables are separate
    // by kind, so a weapon's identifier finds no head.
    EXPECT_EQ(GameInstance::GetWeapon(12345), nullptr);
    EXPECT_EQ(GameInstance::GetHead(w1->GetHashId()), nullptr);
    // The keys come back in the order the weapons were listed, not sorted by hash.
    EXPECT_EQ(
        GameInstance::Weapons().Keys(),
        (std::vector<int>{MonetizationUtils::MakeHashId("w0"), MonetizationUtils::MakeHashId("w1"),
                          MonetizationUtils::MakeHashId("w2")}));
    auto all = GameInstance::Singleton()->GetAllItems();
    // Items are joined as bodies, heads, weapons and equipment, so the groups begin at 0, 3, 5 and
    // 8.
    ASSERT_EQ(all.size(), 3u + 2u + 3u + 1u);
    EXPECT_EQ(all[0]->name(), "b0");
    EXPECT_EQ(all[3]->name(), "h0");
    EXPECT_EQ(all[5]->name(), "w0");
    EXPECT_EQ(all[8]->name(), "e0");
}

TEST(GameInstanceEmptyTest, LookUpsOnEmptyTablesGiveNone) {
    auto world = test::MakeWorld();
    World::Scope scope(*world);
    EXPECT_EQ(GameInstance::GetAvailableWeapon(0), nullptr);
    EXPECT_EQ(GameInstance::GetAvailableHead(3), nullptr);
    EXPECT_EQ(GameInstance::GetWeapon(0), nullptr);
    EXPECT_EQ(GameInstance::Singleton(), nullptr);
    // A scene that no map uses is shown under its own name.
    EXPECT_EQ(BaseNetworkGameInstance::GetMapNameByScene("nowhere"), "nowhere");
}

TEST_F(GameInstanceTest, LockedItemsAppearInTheirPlaceOnceBought) {
    auto& gi = Make({"w0", "locked", "w1"});
    World::Scope scope(*world);
    WeaponData* locked = world->assets().Load<WeaponData>("locked");
    EXPECT_EQ(GameInstance::AvailableWeapons().size(), 2u);
    EXPECT_FALSE(locked->IsUnlock());
    EXPECT_NE(GameInstance::GetWeapon(locked->GetHashId()), nullptr);  // known, but not available
    save->AddPurchasedItem("locked");
    EXPECT_TRUE(locked->IsUnlock());
    // The available list is rebuilt here after the purchase, without restarting the catalogue.
    gi.UpdateAvailableItems();
    ASSERT_EQ(GameInstance::AvailableWeapons().size(), 3u);
    // The bought weapon takes index 1, between w0 and w1 as in the catalogue, rather than being
    // appended. Indexes after it shift by one.
    EXPECT_EQ(GameInstance::AvailableWeapons()[1], locked);
}

TEST_F(GameInstanceTest, WeaponsGetTheirAnimationIndex) {
    Make({"w0"});
    World::Scope scope(*world);
    // Counts the entries built from the weapon's JSON list, which holds one animation with
    // actionId 0.
    EXPECT_EQ(GameInstance::GetAvailableWeapon(0)->AttackAnimations.size(), 1u);
}

TEST_F(GameInstanceTest, IsAPersistentSingletonAndDuplicatesGo) {
    auto& first = Make({"w0", "w1"});
    World::Scope scope(*world);
    EXPECT_EQ(GameInstance::Singleton(), &first);
    EXPECT_EQ(BaseNetworkGameInstance::Singleton(), &first);
    EXPECT_TRUE(world->IsPersistent(first.gameObject()));
    // Layer 8 no longer collides with itself but still collides with layer 0. The scene test
    // expects the same of layer 9 after setting characterLayer to 9.
    EXPECT_TRUE(EnsurePhysics(*world).GetIgnoreLayerCollision(8, 8));
    EXPECT_FALSE(EnsurePhysics(*world).GetIgnoreLayerCollision(8, 0));

    auto& second = world->CreateGameObject("Second").AddComponent<GameInstance>();
    // A weapon the first catalogue lacks would raise the count to 3 if the duplicate's list were
    // merged in.
    second.weapons.push_back(Load<WeaponData>("w3"));
    // The reference turns false once the object is destroyed, so it can be tested after the step
    // when a plain reference could not.
    Ref<GameObject> secondObject(&second.gameObject());
    world->Step(0.02f);
    EXPECT_FALSE(secondObject);
    EXPECT_EQ(GameInstance::Singleton(), &first);
    EXPECT_EQ(GameInstance::Weapons().size(), 2u);
}

TEST_F(GameInstanceTest, MapsIndexRulesAndScenes) {
    World::Scope scope(*world);
    auto& gi = world->CreateGameObject("GameInstance").AddComponent<GameInstance>();
    auto* dm = Load<NetworkGameRuleAsset>("dm");
    auto* tdm = Load<NetworkGameRuleAsset>("tdm");
    // Both rules appear twice in different orders, yet each is kept once, in the order first met.
    // Two maps share the scene "arena", and the later one, "Arena Night", supplies its name.
    gi.maps = {MapSelection{"Arena", {"arena"}, "", {dm, tdm}},
               MapSelection{"Other", {"other"}, "", {tdm, dm}},
               MapSelection{"Arena Night", {"arena"}, "", {}}};
    // Called directly without stepping the world, so the map tables are built apart from the
    // normal start.
    gi.SetupMaps();
    EXPECT_EQ(BaseNetworkGameInstance::GameRules().Keys(), (std::vector<std::string>{"dm", "tdm"}));
    EXPECT_EQ(BaseNetworkGameInstance::FindGameRule<NetworkGameRuleAsset>("tdm"), tdm);
    EXPECT_EQ(BaseNetworkGameInstance::FindGameRule<NetworkGameRuleAsset>("br"), nullptr);
    EXPECT_EQ(BaseNetworkGameInstance::GetMapNameByScene("arena"), "Arena Night");
    EXPECT_EQ(BaseNetworkGameInstance::GetMapNameByScene("other"), "Other");
    EXPECT_EQ(BaseNetworkGameInstance::GetMapNameByScene("menu"), "menu");
}

// ---- from content -------------------------------------------------------------------------

json CatalogueScene(json weapons, json extra = json::object()) {
    json gi = {
        {"type", "GameInstance"},
        {"weapons", std::move(weapons)},
        {"characters", {"b0"}},
        {"heads", {"h0"}},
        {"bots", {{{"name", "Bot"}, {"headDataIndex", -1}}}},
        {"maps", {{{"mapName", "Arena"}, {"scene", "arena"}, {"availableGameRules", {"dm"}}}}}};
    // Top-level keys in extra are added, or replace the defaults of the same name as a whole.
    gi.update(extra);
    return {{"objects", {{{"name", "GameInstance"}, {"components", {gi}}}}}};
}

TEST_F(GameInstanceTest, LoadsFromAScene) {
    content.Write("scenes/menu.json", CatalogueScene({"w0", "w3"}, {{"characterLayer", 9}}));
    world = test::MakeWorld(content.root());
    // Registration belongs to a world, so the new one needs it again before the scene can load its
    // rule.
    world->components().RegisterAsset<NetworkGameRuleAsset>("TestRule");
    ASSERT_TRUE(world->LoadSceneNow("menu"));
    world->Step(0.02f);
    World::Scope scope(*world);
    ASSERT_NE(GameInstance::Singleton(), nullptr);
    EXPECT_EQ(GameInstance::Singleton()->characterLayer, 9);
    // A negative head index must survive loading, because BotData takes it as a request for a
    // random head.
    EXPECT_EQ(GameInstance::Singleton()->bots.at(0).headDataIndex, -1);
    EXPECT_EQ(GameInstance::Weapons().size(), 2u);
    EXPECT_EQ(BaseNetworkGameInstance::GetMapNameByScene("arena"), "Arena");
    EXPECT_TRUE(EnsurePhysics(*world).GetIgnoreLayerCollision(9, 9));
    EXPECT_FALSE(EnsurePhysics(*world).GetIgnoreLayerCollision(9, 0));
}

TEST_F(GameInstanceTest, DuplicateIdentifiersAreAContentErrorNamingBothAssets) {
    content.Write("items/weapons/weapon_1401239.json", Weapon(0));
    content.Write("items/weapons/weapon_4100001.json", Weapon(1));
    // The test relies on these two names sharing a hash. Should MakeHashId change, this stops the
    // test here instead of letting it fail for an unclear reason.
    ASSERT_EQ(MonetizationUtils::MakeHashId("weapon_1401239"),
              MonetizationUtils::MakeHashId("weapon_4100001"));
    struct Case {
        json weapons;
        std::vector<std::string> named;
    };
    // The first case has two different assets with one identifier, the second has one asset listed
    // twice; each needs its own message.
    const Case cases[] = {
        {{"w0", "weapon_1401239", "weapon_4100001"}, {"\"weapon_1401239\" and \"weapon_4100001\""}},
        {{"w0", "w1", "w0"}, {"\"w0\" is listed twice"}},
    };
    for (const Case& c : cases) {
        // Each case overwrites the scene file and builds a fresh world, so assets loaded for one
        // case do not carry into the next.
        content.Write("scenes/menu.json", CatalogueScene(c.weapons));
        world = test::MakeWorld(content.root());
        world->components().RegisterAsset<NetworkGameRuleAsset>("TestRule");
        // Capturing has to begin before the load, which is when the error is logged.
        LogCapture log;
        EXPECT_FALSE(world->LoadSceneNow("menu"));
        for (const auto& text : c.named)
            EXPECT_TRUE(log.Contains(LogLevel::Error, text)) << text;
        // The message also gives the place in the JSON, so an author can find the faulty list.
        EXPECT_TRUE(log.Contains(LogLevel::Error, "/weapons"));
    }
}

TEST_F(GameInstanceTest, DuplicateIdentifiersFilledByCodeKeepTheFirstAndAreReported) {
    content.Write("items/weapons/weapon_1401239.json", Weapon(0));
    content.Write("items/weapons/weapon_4100001.json", Weapon(1));
    world = test::MakeWorld(content.root());
    LogCapture log;
    Make({"weapon_1401239", "weapon_4100001"});
    World::Scope scope(*world);
    // Unlike the scene load, which is refused, a catalogue filled in code still starts: the first
    // weapon stays, the second is left out and the clash is logged.
    EXPECT_EQ(GameInstance::Weapons().size(), 1u);
    EXPECT_EQ((*GameInstance::Weapons().begin()).second->name(), "weapon_1401239");
    EXPECT_TRUE(log.Contains(LogLevel::Error, "\"weapon_1401239\" and \"weapon_4100001\""));
}

TEST_F(GameInstanceTest, LaterCustomEquipmentWithTheSameIdentifierReplaces) {
    auto& gi = Make({"w0"});
    World::Scope scope(*world);
    auto* e0 = Load<CustomEquipmentData>("e0");
    gi.customEquipments = {e0, e0};
    LogCapture log;
    // Start runs a second time on the same component, to rebuild the tables from the changed list.
    gi.Start();
    EXPECT_EQ(GameInstance::CustomEquipments().size(), 1u);
    // Repeated equipment is replaced without an error, whereas a repeated weapon identifier is
    // reported.
    EXPECT_FALSE(log.Contains(LogLevel::Error, "e0"));
}

}  // namespace
}  // namespace arena
