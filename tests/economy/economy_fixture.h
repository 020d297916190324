// A world with the data and economy types registered, content written for the test, and a
// monetization manager (gold and gems configured) created from code with the store chosen by
// the test.
#pragma once

#include <gtest/gtest.h>

#include "data/test_content.h"
#include "economy/aes_prefs_monetization_save.h"
#include "economy/economy_types.h"
#include "economy/monetization_manager.h"

namespace arena::test {

// 32 bytes: AES-256.
inline constexpr const char* kTestSalt = "test-salt-0123456789abcdefghijkl";

inline InGameCurrencySetting Gold() {
    return {"gold", 100, "Gold", "G"};
}
inline InGameCurrencySetting Gems() {
    return {"gems", 5, "Gems", "\xF0\x9F\x92\x8E"};
}

class EconomyTest : public ::testing::Test {
protected:
    TestContent content;
    std::unique_ptr<World> world;
    MonetizationManager* manager = nullptr;

    // Creates the world over what the test wrote so far.
    void MakeWorld(uint64_t seed = 5489u) {
        world = test::MakeWorld(content.root(), seed);
        RegisterEconomyTypes(world->components());
    }

    // A manager configured before it wakes; `configure` may add a store next to it.
    MonetizationManager& MakeManager(
        const std::function<void(GameObject&, MonetizationManager&)>& configure = {}) {
        if (!world) MakeWorld();
        World::Scope scope(*world);
        GameObject& object = world->CreateGameObject("MonetizationManager");
        object.SetActive(false);
        manager = &object.AddComponent<MonetizationManager>();
        manager->currencies = {Gold(), Gems()};
        manager->androidGameId = "1234567";
        manager->testMode = true;
        if (configure) configure(object, *manager);
        object.SetActive(true);
        return *manager;
    }

    BaseMonetizationSave& Save() {
        World::Scope scope(*world);
        return *MonetizationManager::Save();
    }

    template <class T>
    T* Load(const std::string& name) {
        T* t = world->assets().Load<T>(name);
        EXPECT_NE(t, nullptr) << name;
        return t;
    }
};

}  // namespace arena::test
