// The shipped programs run as a person runs them: what they print, their exit codes, and what
// they leave in the data folder's store.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>

#include <nlohmann/json.hpp>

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

// Starts the programs as child processes and checks their exit codes, their printed text and the
// files they leave behind. Most runs get a fresh folder through --data-dir; where the stored
// result matters, the test opens the store itself once the child has exited, because a store in
// use makes a game refuse to start. The tests expect 0 for success, 2 for bad options and 1 for
// refused content or an unusable data folder. Failure messages carry the child's whole output,
// which would otherwise be lost with its temporary files.
std::string Describe(const ProgramRun& run) {
    return "exit " + std::to_string(run.exitCode) + "\n--- stdout\n" + run.out + "--- stderr\n" +
           run.err;
}

// A balance as the game reads it from the store a run left behind.
int StoredBalance(const std::filesystem::path& dataDir, const std::string& currency) {
    // Builds a whole participant on the store, so the balance passes through the same save code as
    // in the game. A store, world or save that cannot be had gives -1, which is below any balance
    // the tests ask for, so such a failure cannot pass as a reward.
    app::ParticipantOptions options;
    options.store = OpenSqlitePreferenceStore(PreferenceFileIn(dataDir));
    if (!options.store) return -1;
    auto world = app::MakeParticipant(options);
    if (!world) return -1;
    // Save() is static and takes no world, so the scope has to be open before the call.
    World::Scope scope(*world);
    BaseMonetizationSave* save = MonetizationManager::Save();
    return save ? save->GetCurrency(currency) : -1;
}

// The two fallback texts differ so that a failed comparison tells a store without a name from one
// that did not open.
std::string StoredName(const std::filesystem::path& dataDir) {
    auto store = OpenSqlitePreferenceStore(PreferenceFileIn(dataDir));
    return store ? store->GetString(PlayerSave::KeyPlayerName, "(none)") : "(no store)";
}

// The tests ask for strictly more gold than this, so a store that holds exactly 500 counts as a
// lost reward.
constexpr int kStartGold = 500;

// The names of the rules the shipped catalogue offers, as the programs list them.
std::string CatalogueRuleNames() {
    // The joined text is searched for word for word in the programs' error output, so both the
    // separator and the order of GameRules() matter: two rules a and b must read "a, b".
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
    // The cases end in different ways, so the exit code is left open and only -1 is refused, which
    // means the process did not start or did not exit by itself. What is compared is the gold in
    // the store afterwards.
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
    // Each call has a folder of its own, so no name carries over from one run to the next. The
    // name is read before the return, while the folder still exists.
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
    // Two different names among three runs are enough, so a single chance repetition does not fail
    // the test.
    EXPECT_GT(unseeded.size(), 1u) << *unseeded.begin();

    EXPECT_EQ(nameOfAFreshRun({"--seed", "77"}), nameOfAFreshRun({"--seed", "77"}));
    // A seed that is not a number is refused as a bad option instead of being read in part or
    // replaced by a random one.
    EXPECT_EQ(RunArena({"--seed", "x7"}).exitCode, 2);
}

// ---- matches ---------------------------------------------------------------------------------

TEST(Programs, TeamDeathMatchBotsMakeEvenSides) {
    // The player adds one to the bots, so the totals are 6, 7 and 10 and the sides must come out
    // as 3:3, 4:3 and 5:5, in either order. Odd and even totals are both covered.
    for (const char* bots : {"5", "6", "9"}) {
        SCOPED_TRACE(std::string("bots ") + bots);
        TempDir data;
        ProgramRun run =
            RunArena({"--headless", "--offline", "--rule", "team_death_match", "--bots", bots,
                      "--time", "1", "--data-dir", data.path().string()});
        EXPECT_EQ(run.exitCode, 0) << Describe(run);
        const size_t a = CountOf(run.out, "Team A"), b = CountOf(run.out, "Team B");
        // This holds only while each participant's line names its team once and nothing else on
        // stdout mentions a team; with 5 bots the two counts must add up to 6.
        EXPECT_EQ(a + b, static_cast<size_t>(std::stoi(bots) + 1)) << run.out;
        EXPECT_LE(std::max(a, b) - std::min(a, b), 1u) << run.out;
    }
}

TEST(Programs, TheShippedBotsFindTheFight) {
    for (const char* rule : {"team_death_match", "death_match"}) {
        SCOPED_TRACE(rule);
        ProgramRun run =
            RunArenaSim({"match", "--rule", rule, "--no-autopilot", "--time", "60", "--seed", "1"});
        ASSERT_EQ(run.exitCode, 0) << Describe(run);
        // The whole of stdout is parsed, so any extra text the program prints there beside the
        // result breaks this test.
        const nlohmann::json result = nlohmann::json::parse(run.out);
        for (const auto& row : result["table"]) {
            // The player's row is left out of the check: --no-autopilot leaves that character
            // without a pilot, so it need not fire.
            if (row["bot"].get<bool>()) {
                EXPECT_GT(row["shotsFired"].get<int>(), 0) << row.dump();
            }
        }
    }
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
    // Both programs must refuse the same options with the same words and the same exit code.
    for (bool sim : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE((sim ? "arena-sim " : "arena ") + c.args[0] + " " + c.args[1]);
            TempDir data;
            std::vector<std::string> args = c.args;
            // The word goes in front because arena-sim takes its command as the first argument,
            // while arena gets a switch there.
            args.insert(args.begin(), sim ? "match" : "--offline");
            if (!sim) args.push_back("--headless");
            args.insert(args.end(), {"--data-dir", data.path().string()});
            ProgramRun run = sim ? RunArenaSim(args) : RunArena(args);
            EXPECT_EQ(run.exitCode, 2) << Describe(run);
            EXPECT_NE(run.err.find(c.says), std::string::npos) << Describe(run);
        }
    }
}

// Too many bots is not an error: the run succeeds with a smaller number, whereas a negative number
// ends with exit code 2. Of the room's 10 places the player takes one, which leaves 9 for bots.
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

// ---- the log ---------------------------------------------------------------------------------

TEST(Programs, TheDefaultLogSaysWhatAPlayerNeedsAndAnUnreadableValueOnce) {
    TempDir data;
    {
        // The inner block closes the store before the game starts; still open, it would make the
        // run end as a second game on the same folder.
        auto store = OpenSqlitePreferenceStore(PreferenceFileIn(data.path()));
        ASSERT_NE(store, nullptr);
        // The percent signs do not belong to the base64 alphabet, so this value cannot be decoded
        // and the game has to report it.
        store->SetString("AesSaveCurrency_gold", "%%%not-base64%%%");
        store->SetString("AesSaveCurrencyIV_gold", "0123456789abcdef");
        ASSERT_TRUE(store->Save());
    }
    const std::vector<std::string> match = {
        "--headless", "--offline", "--bots",     "2",
        "--time",     "10",        "--data-dir", data.path().string()};
    ProgramRun run = RunArena(match);
    EXPECT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_EQ(CountOf(run.err, "AesSaveCurrency_gold"), 1u) << Describe(run);
    // These texts must be missing at the default log level. The debug run below looks for the
    // first of them, which shows that the level hides the line and not that the line has gone.
    for (const char* detail : {"purchased items", "OnDisconnected", "OnLeftRoom"})
        EXPECT_EQ(run.err.find(detail), std::string::npos) << detail << "\n" << Describe(run);

    std::vector<std::string> verbose = match;
    verbose.insert(verbose.end(), {"--log-level", "debug"});
    run = RunArena(verbose);
    EXPECT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_NE(run.err.find("debug: [AesPrefsMonetizationSave] purchased items"), std::string::npos)
        << Describe(run);
}

// ---- content checks --------------------------------------------------------------------------

// A copy of the shipped content to break.
class ContentCopy {
public:
    // The target folder does not exist yet and is created by the copy. dir_ is already constructed
    // when this body runs, so root() can be used here.
    ContentCopy() {
        std::filesystem::copy(ARENA_CONTENT_DIR, root(), std::filesystem::copy_options::recursive);
    }
    std::filesystem::path root() const { return dir_.path() / "content"; }
    std::filesystem::path file(const std::string& relative) const { return root() / relative; }
    // Sets the value at a JSON pointer of one file.
    void Set(const std::string& relative, const std::string& pointer, const nlohmann::json& v) {
        // The pointer has to be spelled exactly: for an unknown key of an object, operator[] adds
        // a new entry instead of failing, and the intended value would stay as it was. The file is
        // written back with new formatting.
        nlohmann::json j = nlohmann::json::parse(testing_support::ReadText(file(relative)));
        j[nlohmann::json::json_pointer(pointer)] = v;
        std::ofstream(file(relative)) << j.dump(2);
    }
    // Works on the raw text, for values that a JSON object in memory cannot hold. The text in from
    // must occur in the file: if it does not, find gives npos and replace throws
    // std::out_of_range.
    void Replace(const std::string& relative, const std::string& from, const std::string& to) {
        std::string text = testing_support::ReadText(file(relative));
        text.replace(text.find(from), from.size(), to);
        std::ofstream(file(relative)) << text;
    }

private:
    TempDir dir_;
};

TEST(Programs, CheckContentNamesEachProblemOnceWithFilePathAndRange) {
    const std::string pistol = "items/weapons/pistol.json";
    const std::string rule = "rules/death_match.json";
    // An exitCode of 1 marks an error, which the game must refuse too; 0 marks a warning, which
    // only the content check reports.
    struct Case {
        const char* name;
        std::function<void(ContentCopy&)> change;
        std::string says;  // the one line about the problem, after "error: " or "warning: "
        int exitCode;
        std::string gameSays = "";  // when the game words it otherwise
    };
    const std::vector<Case> cases = {
        {"number beyond any type",
         [&](ContentCopy& c) {
             // 1e999 is beyond the range of a double, so the parser itself rejects the file. Set
             // could not write such a number, hence the replacement in the text.
             c.Replace(pistol, "\"reloadDuration\": 1.2", "\"reloadDuration\": 1e999");
         },
         "pistol.json: /reloadDuration: invalid JSON", 1},
        {"integer that wraps", [&](ContentCopy& c) { c.Set(pistol, "/maxAmmo", 1099511627776LL); },
         "pistol.json: /maxAmmo: out of range: must be within [-2147483648, 2147483647], found "
         "1099511627776",
         1},
        {"float that becomes infinite",
         [&](ContentCopy& c) { c.Set(pistol, "/reloadDuration", 1e300); },
         "pistol.json: /reloadDuration: out of range", 1},
        {"negative ammunition", [&](ContentCopy& c) { c.Set(pistol, "/maxReserveAmmo", -5); },
         "pistol.json: /maxReserveAmmo: out of range: must be within [0, 2147483647], found -5", 1},
        {"negative reload time", [&](ContentCopy& c) { c.Set(pistol, "/reloadDuration", -1); },
         "pistol.json: /reloadDuration: out of range: must be within [0, 3600], found -1", 1},
        {"negative damage", [&](ContentCopy& c) { c.Set(pistol, "/damage", -10); },
         "pistol.json: /damage: out of range: must be within [0, 1000000], found -10", 1},
        {"weapon slot past the tenth", [&](ContentCopy& c) { c.Set(pistol, "/equipPosition", 99); },
         "pistol.json: /equipPosition: out of range: must be within [0, 9], found 99", 1},
        {"negative bots", [&](ContentCopy& c) { c.Set(rule, "/botCount", -3); },
         "death_match.json: /botCount: out of range: must be within [0, 254], found -3", 1},
        {"more bots than a room holds", [&](ContentCopy& c) { c.Set(rule, "/botCount", 100000); },
         "death_match.json: /botCount: out of range: must be within [0, 254], found 100000", 1},
        {"a match nothing ends",
         [&](ContentCopy& c) {
             // Both limits have to be cleared, since either one would still end the match;
             // together they count as one problem, reported at matchTime.
             c.Set(rule, "/matchTime", 0);
             c.Set(rule, "/matchKill", 0);
         },
         "death_match.json: /matchTime: the match never ends", 1},
        {"no menu scene",
         [](ContentCopy& c) { std::filesystem::remove(c.file("scenes/menu.json")); },
         "no scene \"menu\" (scenes/menu.json): the game starts there", 1,
         "No scene named \"menu\""},
        {"empty content folder",
         [](ContentCopy& c) {
             // remove_all deletes the folder itself as well, so it is made again: the case is an
             // empty folder, not a missing one.
             std::filesystem::remove_all(c.root());
             std::filesystem::create_directory(c.root());
         },
         "no scene \"menu\" (scenes/menu.json): the game starts there", 1,
         "No scene named \"menu\""},
        {"encryption key of the wrong length",
         [](ContentCopy& c) { c.Set("settings/aes_save_salt.json", "/value", "short-key"); },
         "menu.json: /objects/1/components/1/saltSetting: the key \"aes_save_salt\" is 9 bytes "
         "long; it must be 16, 24 or 32 bytes",
         1},
        {"bot weapon past the catalogue",
         [](ContentCopy& c) {
             // With 8 weapons the valid indexes are 0 to 7, so 12 points past the end.
             c.Set("scenes/menu.json", "/objects/0/components/0/bots/0/weaponDataIndexes/1", 12);
         },
         "menu.json: /objects/0/components/0/bots/0/weaponDataIndexes/1: 12 is outside the "
         "catalogue's 8 weapons",
         0},
        {"weapon no catalogue lists",
         [](ContentCopy& c) {
             // The copy is valid in itself and takes its name from the file, so the only thing to
             // report is that no catalogue refers to it.
             std::filesystem::copy_file(c.file("items/weapons/pistol.json"),
                                        c.file("items/weapons/blaster.json"));
         },
         "blaster.json: no catalogue lists WeaponData \"blaster\"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContentCopy content;
        c.change(content);
        // Every case breaks a fresh copy, so the report may hold one problem only. The checks want
        // the expected line exactly once and a total of 1, which also catches a fault that sets
        // off further messages.
        ProgramRun run = RunArenaSim({"check-content", "--content-dir", content.root().string()});
        EXPECT_EQ(run.exitCode, c.exitCode) << Describe(run);
        EXPECT_EQ(CountOf(run.out + run.err, c.says), 1u) << Describe(run);
        EXPECT_NE(run.out.find("content: 1 problem ("), std::string::npos) << Describe(run);
        EXPECT_EQ(run.out.find("short-key"), std::string::npos);  // a key is never printed
        if (c.exitCode != 0) {
            // The game refuses the same content with the same reason, and never aborts.
            TempDir data;
            ProgramRun game =
                RunArena({"--headless", "--frames", "2", "--content-dir", content.root().string(),
                          "--data-dir", data.path().string()});
            EXPECT_EQ(game.exitCode, 1) << Describe(game);
            EXPECT_NE(game.err.find(c.gameSays.empty() ? c.says : c.gameSays), std::string::npos)
                << Describe(game);
        }
    }
    // The unbroken content is the counterpart to the cases: it shows that the problems came from
    // the changes and that a clean run prints nothing but this line.
    ProgramRun shipped = RunArenaSim({"check-content"});
    EXPECT_EQ(shipped.exitCode, 0) << Describe(shipped);
    EXPECT_EQ(shipped.out, "content: ok\n");
}

// ---- the data folder -------------------------------------------------------------------------

TEST(Programs, TheCatalogueListsWithoutWritingAndTheContentCheckTouchesNoStore) {
    TempDir fresh;
    ProgramRun catalogue = RunArenaSim({"catalogue", "--data-dir", fresh.path().string()});
    EXPECT_EQ(catalogue.exitCode, 0) << Describe(catalogue);
    EXPECT_NE(catalogue.out.find("\"items\""), std::string::npos);
    ProgramRun check = RunArenaSim({"check-content", "--data-dir", fresh.path().string()});
    EXPECT_EQ(check.exitCode, 0) << Describe(check);
    // Neither command may create even an empty store in a folder it was merely pointed at.
    EXPECT_TRUE(std::filesystem::is_empty(fresh.path()));

    // A store in use by a running game can still be listed, and is left as it was.
    TempDir used;
    auto game = OpenSqlitePreferenceStore(PreferenceFileIn(used.path()));
    ASSERT_NE(game, nullptr);
    game->SetString(PlayerSave::KeyPlayerName, "Kept");
    ASSERT_TRUE(game->Save());
    catalogue = RunArenaSim({"catalogue", "--data-dir", used.path().string()});
    EXPECT_EQ(catalogue.exitCode, 0) << Describe(catalogue);
    // The store is closed before its bytes are taken, so the comparison below is not disturbed by
    // this process and shows only what the catalogue command did.
    game.reset();
    const std::string before = testing_support::ReadText(PreferenceFileIn(used.path()));
    catalogue = RunArenaSim({"catalogue", "--data-dir", used.path().string()});
    EXPECT_EQ(catalogue.exitCode, 0) << Describe(catalogue);
    // Compared inside EXPECT_TRUE, so that a failure does not print two binary files.
    EXPECT_TRUE(testing_support::ReadText(PreferenceFileIn(used.path())) == before);
    EXPECT_EQ(StoredName(used.path()), "Kept");
}

TEST(Programs, ASecondGameOnADataFolderIsRefusedWithTheReason) {
    TempDir data;
    // The test process plays the running game itself by holding the store open during both runs.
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
    // Once the store is released the same arena command succeeds, which shows that the open store
    // was the reason for the refusal and not the folder.
    running.reset();
    EXPECT_EQ(
        RunArena({"--headless", "--frames", "1", "--data-dir", data.path().string()}).exitCode, 0);
}

TEST(Programs, AReadOnlyDataFolderIsReportedAsReadOnly) {
    TempDir data;
    // Nobody keeps write permission. Others may still read and enter the folder, which the run
    // under a different user below depends on.
    std::filesystem::permissions(
        data.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                         std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    std::vector<std::string> args = {"--headless", "--frames", "1", "--data-dir",
                                     data.path().string()};
    ProgramRun run;
    if (geteuid() == 0) {
        // Root writes anywhere: the game runs as a user who may not write there.
        if (!std::filesystem::exists("/usr/bin/setpriv")) GTEST_SKIP() << "needs setpriv";
        // setpriv's own options come first, then the program it is to start, then that program's
        // arguments, which are already in the list.
        args.insert(args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", ARENA_PATH});
        run = testing_support::RunProgram("/usr/bin/setpriv", args);
    } else {
        run = RunArena(args);
    }
    // Write permission comes back while data still exists, because files cannot be removed from a
    // folder without it.
    std::filesystem::permissions(data.path(), std::filesystem::perms::owner_all);
    EXPECT_EQ(run.exitCode, 1) << Describe(run);
    EXPECT_NE(run.err.find("is read-only"), std::string::npos) << Describe(run);
    // A folder without write access must not be mistaken for a damaged store, which would be
    // handled in quite another way.
    EXPECT_EQ(run.err.find("not a valid preference store"), std::string::npos) << Describe(run);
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
                 // The store must be closed before the file is cut. The 300 values of 200
                 // characters need at least 60000 bytes, so cutting at 10000 keeps the true
                 // beginning of a database but loses most of its content.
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
        // The bytes are taken before the run, because the game moves the damaged file aside and
        // puts a new store in its place.
        const std::string damaged = testing_support::ReadText(file);
        ProgramRun run = RunArena({"--headless", "--offline", "--bots", "0", "--time", "2",
                                   "--data-dir", data.path().string()});
        EXPECT_EQ(run.exitCode, 0) << Describe(run);
        EXPECT_EQ(CountOf(run.err, "kept the damaged file as"), 1u) << Describe(run);
        std::filesystem::path kept;
        for (const auto& entry : std::filesystem::directory_iterator(data.path())) {
            // A write-ahead log may be kept beside the damaged file under a similar name. It is
            // passed over, so that kept is the database file whose content is compared.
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
