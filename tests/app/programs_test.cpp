// The shipped programs run as a person runs them: what they print, their exit codes, and what
// they leave in the data folder's store.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>

#include "app/match_setup.h"
#include "data/game_instance.h"
#include "data/player_save.h"
#include "economy/monetization_manager.h"
#include "platform/prefs/preference_store.h"
#include "program_runner.h"

namespace arena {
namespace {

using testing_support::CountOf;
using testing_support::ProgramRun;
using testing_support::RunArena;
using testing_support::RunArenaSim;
using testing_support::TempDir;

std::string Describe(const ProgramRun& run) {
    return "exit " + std::to_string(run.exitCode) + "\n--- stdout\n" + run.out + "--- stderr\n" +
           run.err;
}

// A balance as the game reads it from the store a run left behind.
int StoredBalance(const std::filesystem::path& dataDir, const std::string& currency) {
    app::ParticipantOptions options;
    options.store = OpenSqlitePreferenceStore(PreferenceFileIn(dataDir));
    if (!options.store) return -1;
    auto world = app::MakeParticipant(options);
    if (!world) return -1;
    World::Scope scope(*world);
    BaseMonetizationSave* save = MonetizationManager::Save();
    return save ? save->GetCurrency(currency) : -1;
}

std::string StoredName(const std::filesystem::path& dataDir) {
    auto store = OpenSqlitePreferenceStore(PreferenceFileIn(dataDir));
    return store ? store->GetString(PlayerSave::KeyPlayerName, "(none)") : "(no store)";
}

constexpr int kStartGold = 500;

// The names of the rules the shipped catalogue offers, as the programs list them.
std::string CatalogueRuleNames() {
    auto world = app::MakeParticipant({});
    if (!world) return "(no world)";
    World::Scope scope(*world);
    std::string names;
    for (const auto& [name, rule] : BaseNetworkGameInstance::GameRules())
        names += (names.empty() ? "" : ", ") + name;
    return names;
}

// ---- rewards ---------------------------------------------------------------------------------

TEST(Programs, TheRankRewardOfAMatchReachesTheStoreHoweverTheProgramEnds) {
    struct Case {
        const char* name;
        bool sim;
        std::vector<std::string> args;
    };
    // Alone in the match, the player finishes first: every first-place reward grants gold.
    const std::vector<Case> cases = {
        {"arena, whole match",
         false,
         {"--headless", "--offline", "--bots", "0", "--time", "2", "--seed", "5"}},
        // Stopped by the frame limit after the match ended, during its end countdown.
        {"arena, --frames",
         false,
         {"--headless", "--offline", "--bots", "0", "--time", "2", "--seed", "5", "--frames",
          "400"}},
        {"arena-sim match", true, {"match", "--bots", "0", "--time", "2", "--seed", "5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir data;
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--data-dir", data.path().string()});
        ProgramRun run = c.sim ? RunArenaSim(args) : RunArena(args);
        ASSERT_NE(run.exitCode, -1) << Describe(run);
        EXPECT_GT(StoredBalance(data.path(), "gold"), kStartGold) << Describe(run);
    }
}

// ---- seeds -----------------------------------------------------------------------------------

TEST(Programs, EachInstallDrawsItsOwnNameUnlessASeedIsGiven) {
    auto nameOfAFreshRun = [](std::vector<std::string> args) {
        TempDir data;
        args.insert(args.end(),
                    {"--headless", "--frames", "1", "--data-dir", data.path().string()});
        ProgramRun run = RunArena(args);
        EXPECT_EQ(run.exitCode, 0) << Describe(run);
        return StoredName(data.path());
    };
    std::set<std::string> unseeded;
    for (int i = 0; i < 3; ++i)
        unseeded.insert(nameOfAFreshRun({}));
    EXPECT_GT(unseeded.size(), 1u) << *unseeded.begin();

    EXPECT_EQ(nameOfAFreshRun({"--seed", "77"}), nameOfAFreshRun({"--seed", "77"}));
    EXPECT_EQ(RunArena({"--seed", "x7"}).exitCode, 2);
}

// ---- options ---------------------------------------------------------------------------------

TEST(Programs, BadMatchOptionsAreRefusedWithTheReason) {
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    const std::vector<Case> cases = {
        {{"--bots", "-1"}, "--bots must not be negative"},
        {{"--time", "-5"}, "--time must not be negative"},
        {{"--kill-limit", "-2"}, "--kill-limit must not be negative"},
        {{"--rule", "capture_the_flag"}, "the rules are: " + CatalogueRuleNames()},
    };
    for (bool sim : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE((sim ? "arena-sim " : "arena ") + c.args[0] + " " + c.args[1]);
            TempDir data;
            std::vector<std::string> args = c.args;
            args.insert(args.begin(), sim ? "match" : "--offline");
            if (!sim) args.push_back("--headless");
            args.insert(args.end(), {"--data-dir", data.path().string()});
            ProgramRun run = sim ? RunArenaSim(args) : RunArena(args);
            EXPECT_EQ(run.exitCode, 2) << Describe(run);
            EXPECT_NE(run.err.find(c.says), std::string::npos) << Describe(run);
        }
    }
}

TEST(Programs, MoreBotsThanTheRoomHoldsAreCappedAndSaidSo) {
    TempDir data;
    ProgramRun run = RunArena({"--headless", "--offline", "--bots", "50", "--time", "1",
                               "--data-dir", data.path().string()});
    EXPECT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_NE(run.err.find("--bots 50 is more than the room's 10 places allow: 9 bots play"),
              std::string::npos)
        << Describe(run);
    // The table: a header and the player with nine bots.
    EXPECT_EQ(CountOf(run.out, "\n"), 11u) << run.out;
}

// ---- the data folder -------------------------------------------------------------------------

TEST(Programs, TheCatalogueListsWithoutWritingAndTheContentCheckTouchesNoStore) {
    TempDir fresh;
    ProgramRun catalogue = RunArenaSim({"catalogue", "--data-dir", fresh.path().string()});
    EXPECT_EQ(catalogue.exitCode, 0) << Describe(catalogue);
    EXPECT_NE(catalogue.out.find("\"items\""), std::string::npos);
    ProgramRun check = RunArenaSim({"check-content", "--data-dir", fresh.path().string()});
    EXPECT_EQ(check.exitCode, 0) << Describe(check);
    EXPECT_TRUE(std::filesystem::is_empty(fresh.path()));

    // A store in use by a running game can still be listed, and is left as it was.
    TempDir used;
    auto game = OpenSqlitePreferenceStore(PreferenceFileIn(used.path()));
    ASSERT_NE(game, nullptr);
    game->SetString(PlayerSave::KeyPlayerName, "Kept");
    ASSERT_TRUE(game->Save());
    catalogue = RunArenaSim({"catalogue", "--data-dir", used.path().string()});
    EXPECT_EQ(catalogue.exitCode, 0) << Describe(catalogue);
    game.reset();
    const std::string before = testing_support::ReadText(PreferenceFileIn(used.path()));
    catalogue = RunArenaSim({"catalogue", "--data-dir", used.path().string()});
    EXPECT_EQ(catalogue.exitCode, 0) << Describe(catalogue);
    EXPECT_TRUE(testing_support::ReadText(PreferenceFileIn(used.path())) == before);
    EXPECT_EQ(StoredName(used.path()), "Kept");
}

TEST(Programs, ASecondGameOnADataFolderIsRefusedWithTheReason) {
    TempDir data;
    auto running = OpenSqlitePreferenceStore(PreferenceFileIn(data.path()));
    ASSERT_NE(running, nullptr);
    for (bool sim : {false, true}) {
        SCOPED_TRACE(sim ? "arena-sim match" : "arena");
        ProgramRun run =
            sim ? RunArenaSim(
                      {"match", "--bots", "0", "--time", "1", "--data-dir", data.path().string()})
                : RunArena({"--headless", "--frames", "1", "--data-dir", data.path().string()});
        EXPECT_EQ(run.exitCode, 1) << Describe(run);
        EXPECT_NE(run.err.find("in use by another running game"), std::string::npos)
            << Describe(run);
    }
    running.reset();
    EXPECT_EQ(
        RunArena({"--headless", "--frames", "1", "--data-dir", data.path().string()}).exitCode, 0);
}

TEST(Programs, ADamagedStoreIsKeptAsideAndTheGameStartsWithDefaults) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> damage;
    };
    const std::vector<Case> cases = {
        {"not a database",
         [](const std::filesystem::path& file) {
             std::ofstream(file, std::ios::binary) << std::string(5000, 'z');
         }},
        {"truncated",
         [](const std::filesystem::path& file) {
             {
                 auto store = OpenSqlitePreferenceStore(file);
                 for (int i = 0; i < 300; ++i)
                     store->SetString("key " + std::to_string(i), std::string(200, 'v'));
                 store->Save();
             }
             std::filesystem::resize_file(file, 10000);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir data;
        const std::filesystem::path file = PreferenceFileIn(data.path());
        c.damage(file);
        const std::string damaged = testing_support::ReadText(file);
        ProgramRun run = RunArena({"--headless", "--offline", "--bots", "0", "--time", "2",
                                   "--data-dir", data.path().string()});
        EXPECT_EQ(run.exitCode, 0) << Describe(run);
        EXPECT_EQ(CountOf(run.err, "kept the damaged file as"), 1u) << Describe(run);
        std::filesystem::path kept;
        for (const auto& entry : std::filesystem::directory_iterator(data.path())) {
            if (entry.path().filename().string().find(".damaged-") != std::string::npos &&
                entry.path().extension() != ".sqlite3-wal")
                kept = entry.path();
        }
        ASSERT_FALSE(kept.empty());
        EXPECT_NE(run.err.find(kept.string()), std::string::npos) << Describe(run);
        EXPECT_TRUE(testing_support::ReadText(kept) == damaged);
        // The fresh store works: the match's reward is in it.
        EXPECT_GT(StoredBalance(data.path(), "gold"), kStartGold);
    }
}

}  // namespace
}  // namespace arena
