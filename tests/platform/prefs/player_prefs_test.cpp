/*
 * Checks that the static PlayerPrefs calls act on the store of the world whose World::Scope is in
 * force, be it the world's own store or one handed to it.
 */
#include <gtest/gtest.h>

#include "platform/engine/world.h"
#include "platform/prefs/preference_store.h"

namespace arena {
namespace {

TEST(PlayerPrefs, EachWorldHasItsOwnStore) {
    World first(WorldOptions{.name = "first"});
    World second(WorldOptions{.name = "second"});
    {
        World::Scope scope(first);
        PlayerPrefs::SetInt("score", 10);
        PlayerPrefs::SetString("name", "first");
        EXPECT_TRUE(PlayerPrefs::Save());
    }
    {
        World::Scope scope(second);
        EXPECT_FALSE(PlayerPrefs::HasKey("score"));
        PlayerPrefs::SetInt("score", 20);
    }
    // Back in the first world, the 20 written under the same key in the second must not show.
    World::Scope scope(first);
    EXPECT_EQ(PlayerPrefs::GetInt("score"), 10);
    EXPECT_EQ(PlayerPrefs::GetString("name"), "first");
}

TEST(PlayerPrefs, UsesTheStoreGivenToTheWorld) {
    World world;
    std::shared_ptr<PreferenceStore> store = MakeMemoryPreferenceStore();
    store->SetFloat("volume", 0.5f);
    // The test keeps its own pointer to the store, so it can check writes and deletes from the
    // other side.
    PlayerPrefs::Use(world, store);

    World::Scope scope(world);
    EXPECT_EQ(&PlayerPrefs::Store(), store.get());
    EXPECT_EQ(PlayerPrefs::GetFloat("volume"), 0.5f);
    PlayerPrefs::SetInt("level", 3);
    EXPECT_EQ(store->GetInt("level"), 3);
    PlayerPrefs::DeleteKey("volume");
    EXPECT_FALSE(store->HasKey("volume"));
    PlayerPrefs::DeleteAll();
    EXPECT_FALSE(store->HasKey("level"));
}

}  // namespace
}  // namespace arena
