/*
 * Runs one set of contract tests against both the in-memory and the SQLite preference store, then
 * tests what concerns the SQLite file alone, and last where that file is placed. Reads see sets
 * and deletes at once, but the file receives them only on Save, so the file tests close a store
 * and open it again to see what was kept. A store has to be closed before its file is opened
 * again, because a second opening is refused as in use. File tests work in a TempDir of their own,
 * while the directory tests change environment variables and put them back.
 */
#include "platform/prefs/preference_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <limits>
#include <vector>

#include "platform/engine/log.h"
#include "platform/prefs/temp_dir.h"

namespace arena {
namespace {

using testing_support::TempDir;
using namespace std::string_literals;

// Keys that must stay distinct and reach the file unchanged.
const std::vector<std::string> kAwkwardKeys = {
    "plain",
    "",
    "with space",
    "it's",
    "say \"hi\"",
    "a;b",
    "x'); DROP TABLE prefs; --",
    "%_*?[",
    "\\backslash",
    "名前",
    "emoji 🎯",
    "Ünïcödé",
    "nul\0inside"s,
    "PLAIN",
    "plain ",
};

// Built by appending: GCC 12 warns falsely (-Wrestrict) on literal + temporary string.
std::string Numbered(const char* prefix, size_t n) {
    std::string text = prefix;
    text += std::to_string(n);
    return text;
}

// Takes the directory only to share a signature with SqliteStore, so that the fixture can call
// Kind::Make(dir) for either.
struct MemoryStore {
    static std::unique_ptr<PreferenceStore> Make(const TempDir&) {
        return MakeMemoryPreferenceStore();
    }
};

// Puts the file in the fixture's own directory, so each test starts with an empty store.
struct SqliteStore {
    static std::unique_ptr<PreferenceStore> Make(const TempDir& dir) {
        return OpenSqlitePreferenceStore(PreferenceFileIn(dir.path()));
    }
};

// Holds a fresh store of the given kind for each contract test. Tests reach it as this->store,
// because the base class depends on the template parameter and a bare name would not be looked up
// there.
template <class Kind>
class PreferenceStoreContract : public testing::Test {
protected:
    // A store that failed to open ends the test here: after a fatal failure in SetUp the test body
    // is not run, so the bodies can use the pointer unchecked.
    void SetUp() override { ASSERT_NE(store, nullptr); }

    // Must stay ahead of store: members are initialised in this order, and Make needs the
    // directory. Destruction runs in reverse, so the store closes before its directory object
    // goes.
    TempDir dir;
    std::unique_ptr<PreferenceStore> store = Kind::Make(dir);
};

class StoreNames {
public:
    template <class T>
    static std::string GetName(int) {
        // Each type other than MemoryStore is labelled Sqlite, so a third kind of store needs a
        // case here.
        return std::is_same_v<T, MemoryStore> ? "Memory" : "Sqlite";
    }
};

using StoreKinds = testing::Types<MemoryStore, SqliteStore>;
TYPED_TEST_SUITE(PreferenceStoreContract, StoreKinds, StoreNames);

// The prefixes let one awkward key serve all three kinds without clashing. The 15 keys give ints
// from -7 to 7 and floats from 0.25 to 14.25, none of which equals the default of 99, so a lost
// key cannot pass for a stored one.
TYPED_TEST(PreferenceStoreContract, RoundTripsEveryKindUnderAwkwardKeys) {
    PreferenceStore& store = *this->store;
    for (size_t i = 0; i < kAwkwardKeys.size(); ++i) {
        const std::string& key = kAwkwardKeys[i];
        store.SetInt("int " + key, static_cast<int>(i) - 7);
        store.SetFloat("float " + key, static_cast<float>(i) + 0.25f);
        store.SetString("string " + key, "value of " + key);
    }
    // Reads see the sets at once, and again after saving.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "before save" : "after save");
        for (size_t i = 0; i < kAwkwardKeys.size(); ++i) {
            const std::string& key = kAwkwardKeys[i];
            SCOPED_TRACE(testing::PrintToString(key));
            EXPECT_EQ(store.GetInt("int " + key, 99), static_cast<int>(i) - 7);
            EXPECT_EQ(store.GetFloat("float " + key, 99), static_cast<float>(i) + 0.25f);
            EXPECT_EQ(store.GetString("string " + key, "missing"), "value of " + key);
        }
        // The save at the end of the first pass is what makes the second pass read saved data. The
        // second save has no new changes and must succeed too.
        ASSERT_TRUE(store.Save());
    }
}

TYPED_TEST(PreferenceStoreContract, KeepsExtremeValues) {
    PreferenceStore& store = *this->store;
    const std::vector<int> ints = {INT_MIN, -1, 0, 1, INT_MAX};
    const std::vector<float> floats = {0.1f, -0.0f, std::numeric_limits<float>::max(),
                                       std::numeric_limits<float>::denorm_min(),
                                       -std::numeric_limits<float>::infinity()};
    // The text with a NUL inside is built with the s suffix, which keeps its full length; a plain
    // literal would be cut at the NUL when converted to a string.
    const std::vector<std::string> strings = {"", "it's \"quoted\"; ok", "名前 🎯", "nul\0inside"s,
                                              std::string(100000, 'x')};
    for (size_t i = 0; i < ints.size(); ++i)
        store.SetInt(Numbered("i", i), ints[i]);
    for (size_t i = 0; i < floats.size(); ++i)
        store.SetFloat(Numbered("f", i), floats[i]);
    for (size_t i = 0; i < strings.size(); ++i)
        store.SetString(Numbered("s", i), strings[i]);
    // NaN is kept out of the list because it compares unequal to itself, so the EXPECT_EQ loop
    // below would fail on it.
    store.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    ASSERT_TRUE(store.Save());

    for (size_t i = 0; i < ints.size(); ++i)
        EXPECT_EQ(store.GetInt(Numbered("i", i)), ints[i]);
    for (size_t i = 0; i < floats.size(); ++i) {
        float value = store.GetFloat(Numbered("f", i), 42);
        EXPECT_EQ(value, floats[i]);
        // -0.0f == 0.0f holds, so only the sign bit shows whether the minus sign of the zero was
        // kept.
        EXPECT_EQ(std::signbit(value), std::signbit(floats[i]));
    }
    for (size_t i = 0; i < strings.size(); ++i) {
        EXPECT_EQ(store.GetString(Numbered("s", i), "missing"), strings[i]);
    }
    EXPECT_TRUE(std::isnan(store.GetFloat("nan")));
}

// Kinds are not converted into each other: the int 5 does not read as 5.0, and the string "7" does
// not read as 7. The defaults differ from the stored values so that the two outcomes can be told
// apart.
TYPED_TEST(PreferenceStoreContract, AnotherKindReadsAsTheDefault) {
    PreferenceStore& store = *this->store;
    store.SetInt("int", 5);
    store.SetFloat("float", 2.5f);
    store.SetString("string", "7");

    EXPECT_EQ(store.GetInt("int", -1), 5);
    EXPECT_EQ(store.GetFloat("int", -1.5f), -1.5f);
    EXPECT_EQ(store.GetString("int", "default"), "default");

    EXPECT_EQ(store.GetInt("float", -1), -1);
    EXPECT_EQ(store.GetFloat("float", -1.5f), 2.5f);
    EXPECT_EQ(store.GetString("float", "default"), "default");

    EXPECT_EQ(store.GetInt("string", -1), -1);
    EXPECT_EQ(store.GetFloat("string", -1.5f), -1.5f);
    EXPECT_EQ(store.GetString("string", "default"), "7");

    // A set of another kind replaces the value and its kind.
    store.SetString("int", "now text");
    EXPECT_EQ(store.GetInt("int", -1), -1);
    EXPECT_EQ(store.GetString("int"), "now text");
    ASSERT_TRUE(store.Save());
    // Repeated after the save, since the replaced kind must not come back once the change has been
    // written.
    EXPECT_EQ(store.GetInt("int", -1), -1);
    EXPECT_EQ(store.GetString("int"), "now text");
}

TYPED_TEST(PreferenceStoreContract, MissingKeysReadAsTheDefault) {
    PreferenceStore& store = *this->store;
    EXPECT_EQ(store.GetInt("missing"), 0);
    EXPECT_EQ(store.GetInt("missing", 12), 12);
    EXPECT_EQ(store.GetFloat("missing"), 0.0f);
    EXPECT_EQ(store.GetFloat("missing", 1.5f), 1.5f);
    EXPECT_EQ(store.GetString("missing"), "");
    EXPECT_EQ(store.GetString("missing", "fallback"), "fallback");
    // Asked after the reads above, this also shows that reading with a default does not create the
    // key.
    EXPECT_FALSE(store.HasKey("missing"));
}

TYPED_TEST(PreferenceStoreContract, HasKeyAndDeleteKey) {
    PreferenceStore& store = *this->store;
    // An empty string and a zero look just like the defaults for missing keys, so HasKey has to go
    // by presence and not by value.
    store.SetString("empty", "");
    store.SetInt("zero", 0);
    store.SetInt("other", 3);
    EXPECT_TRUE(store.HasKey("empty"));
    EXPECT_TRUE(store.HasKey("zero"));

    store.DeleteKey("zero");
    // Deleting a key that does not exist is allowed and must not make the later save fail.
    store.DeleteKey("never set");
    EXPECT_FALSE(store.HasKey("zero"));
    EXPECT_EQ(store.GetInt("zero", 8), 8);
    EXPECT_TRUE(store.HasKey("other"));
    ASSERT_TRUE(store.Save());
    EXPECT_FALSE(store.HasKey("zero"));

    // Set again after a delete, with no save in between.
    store.DeleteKey("other");
    // The delete is still pending when this set arrives. The later change has to win, both in
    // reads now and in what Save writes.
    store.SetFloat("other", 1.0f);
    EXPECT_EQ(store.GetFloat("other"), 1.0f);
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(store.GetFloat("other"), 1.0f);
}

TYPED_TEST(PreferenceStoreContract, DeleteAllRemovesEveryKey) {
    PreferenceStore& store = *this->store;
    for (const auto& key : kAwkwardKeys)
        store.SetString(key, "x");
    ASSERT_TRUE(store.Save());
    // Leaves one pending change beside the saved keys, so DeleteAll has to clear both sorts.
    store.SetInt("unsaved", 1);

    store.DeleteAll();
    for (const auto& key : kAwkwardKeys)
        EXPECT_FALSE(store.HasKey(key));
    EXPECT_FALSE(store.HasKey("unsaved"));

    // A key set after DeleteAll must outlive the save that carries out the deletion.
    store.SetInt("after", 2);
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(store.GetInt("after"), 2);
    EXPECT_FALSE(store.HasKey("plain"));
}

// ---- the SQLite file ------------------------------------------------------------------------

class SqliteStoreTest : public testing::Test {
protected:
    std::unique_ptr<PreferenceStore> Open() { return OpenSqlitePreferenceStore(file); }

    // Runs SQL on the file through a connection of the test's own.
    void RawExecute(const std::filesystem::path& path, const char* sql) {
        sqlite3* db = nullptr;
        // sqlite3_open creates a file that does not exist yet, which the cases that build a
        // foreign database rely on.
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        // A non-fatal check, so that the connection is still closed when the SQL fails.
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    TempDir dir;
    std::filesystem::path file = PreferenceFileIn(dir.path());
};

TEST_F(SqliteStoreTest, SavedChangesSurviveReopenAndUnsavedOnesDoNot) {
    {
        auto store = Open();
        ASSERT_NE(store, nullptr);
        for (const auto& key : kAwkwardKeys)
            store->SetString(key, "saved " + key);
        store->SetInt("int", -42);
        store->SetFloat("float", 0.1f);
        store->SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
        store->SetInt("doomed", 1);
        ASSERT_TRUE(store->Save());

        // One pending change of each sort: an overwrite, a new key and a delete. Closing the store
        // without Save must drop all three, so the next opening finds -42, no "new", and "doomed"
        // still at 1.
        store->SetInt("int", 1000);
        store->SetString("new", "unsaved");
        store->DeleteKey("doomed");
    }
    {
        auto store = Open();
        ASSERT_NE(store, nullptr);
        for (const auto& key : kAwkwardKeys) {
            EXPECT_EQ(store->GetString(key), "saved " + key) << testing::PrintToString(key);
        }
        EXPECT_EQ(store->GetInt("int"), -42);
        EXPECT_EQ(store->GetFloat("float"), 0.1f);
        EXPECT_TRUE(std::isnan(store->GetFloat("nan")));
        EXPECT_TRUE(std::isnan(store->GetFloat("nan", 1)));  // NaN, not a missing value
        EXPECT_FALSE(store->HasKey("new"));
        EXPECT_EQ(store->GetInt("doomed"), 1);

        store->DeleteAll();  // not saved either
    }
    // The third opening shows that the unsaved DeleteAll was dropped as well.
    auto store = Open();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetInt("int"), -42);
}

TEST_F(SqliteStoreTest, SaveWritesDeletesAndDeleteAllInOrder) {
    {
        auto store = Open();
        ASSERT_NE(store, nullptr);
        store->SetInt("a", 1);
        store->SetInt("b", 2);
        store->SetInt("c", 3);
        ASSERT_TRUE(store->Save());
        store->DeleteKey("a");
        ASSERT_TRUE(store->Save());
    }
    {
        auto store = Open();
        ASSERT_NE(store, nullptr);
        EXPECT_FALSE(store->HasKey("a"));
        EXPECT_EQ(store->GetInt("b"), 2);
        // The file holds b and c at this point. Replayed in order, DeleteAll removes them together
        // with "before", "d" is set and deleted again, and only e = 6 is left. Running DeleteAll
        // last would lose e as well.
        store->SetInt("before", 4);
        store->DeleteAll();
        store->SetInt("d", 5);
        store->DeleteKey("d");
        store->SetInt("e", 6);
        ASSERT_TRUE(store->Save());
    }
    auto store = Open();
    ASSERT_NE(store, nullptr);
    for (const char* key : {"a", "b", "c", "before", "d"})
        EXPECT_FALSE(store->HasKey(key)) << key;
    EXPECT_EQ(store->GetInt("e"), 6);
}

TEST_F(SqliteStoreTest, OpeningCreatesTheFolderAndAWalFile) {
    // Neither "a" nor "b" exists yet, so opening has to create both folders.
    std::filesystem::path nested = dir.path() / "a" / "b" / "prefs.sqlite3";
    {
        auto store = OpenSqlitePreferenceStore(nested);
        ASSERT_NE(store, nullptr);
        EXPECT_TRUE(std::filesystem::is_regular_file(nested));
    }
    // WAL mode is recorded in the database file itself, so a separate connection can ask for it
    // after the store has closed.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(nested.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &statement, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "wal");
    // The text compared above belongs to the statement and is valid only until this call. The
    // statement must also go before sqlite3_close, which refuses to close a connection that still
    // has one.
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

TEST_F(SqliteStoreTest, FilesThatAreNoStoreAreReportedByName) {
    struct Case {
        const char* name;
        std::function<std::filesystem::path()> prepare;
    };
    const std::vector<Case> cases = {
        {"text file",
         [&] {
             std::filesystem::path path = dir.path() / "text.sqlite3";
             // The temporary stream is closed at the end of the statement, so the text is on disk
             // before the path is returned.
             std::ofstream(path) << std::string(4096, 'z') << "not a database";
             return path;
         }},
        {"damaged after the header",
         [&] {
             std::filesystem::path path = dir.path() / "damaged.sqlite3";
             {
                 // The inner scope closes the store before the file is overwritten, so the damage
                 // is not done under an open connection.
                 auto store = OpenSqlitePreferenceStore(path);
                 // 200 values of 100 characters make at least 20,000 bytes of data, so the junk
                 // written to bytes 100 to 8099 lands on real content.
                 for (int i = 0; i < 200; ++i)
                     store->SetString(Numbered("k", i), std::string(100, 'v'));
                 store->Save();
             }
             std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
             // The SQLite header takes up the first 100 bytes. Leaving it whole means the file
             // still looks like a database at first sight, unlike the text file above.
             out.seekp(100);
             out << std::string(8000, '\xa5');
             return path;
         }},
        {"other program's table",
         [&] {
             std::filesystem::path path = dir.path() / "foreign.sqlite3";
             // The table has the name prefs but other columns, so finding a table of that name is
             // not enough to accept a file.
             RawExecute(path, "CREATE TABLE prefs(name TEXT, setting BLOB)");
             return path;
         }},
        {"newer schema",
         [&] {
             std::filesystem::path path = dir.path() / "newer.sqlite3";
             // SQLite leaves user_version to the application and does not act on it, so refusing
             // this otherwise empty database is up to the store.
             RawExecute(path, "PRAGMA user_version=7");
             return path;
         }},
        {"a folder",
         [&] {
             std::filesystem::path path = dir.path() / "folder.sqlite3";
             std::filesystem::create_directory(path);
             return path;
         }},
        {"folder is a file",
         [&] {
             // A regular file stands where the parent folder should be, so that folder cannot be
             // created.
             std::ofstream(dir.path() / "plain-file") << "x";
             return dir.path() / "plain-file" / "prefs.sqlite3";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs before the log capture starts, so messages from preparing the file cannot satisfy
        // the check below.
        std::filesystem::path path = c.prepare();
        LogCapture log;
        EXPECT_EQ(OpenSqlitePreferenceStore(path), nullptr);
        EXPECT_TRUE(log.Contains(LogLevel::Error, path.string()));
    }
}

TEST_F(SqliteStoreTest, FailedSaveKeepsTheChangesForTheNextSave) {
    auto store = Open();
    ASSERT_NE(store, nullptr);
    store->SetInt("kept", 1);

    // Another connection holds the write lock past the store's busy timeout.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, without having to write anything.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        LogCapture log;
        EXPECT_FALSE(store->Save());
        EXPECT_TRUE(log.Contains(LogLevel::Error, file.string()));
    }
    // The failed save must leave the pending value readable, not just queued for the next attempt.
    EXPECT_EQ(store->GetInt("kept"), 1);
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    EXPECT_TRUE(store->Save());
    // Needed before the assignment: Open() on the right-hand side runs while the old store is
    // still alive, and the file would be refused as in use.
    store.reset();
    store = Open();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetInt("kept"), 1);
}

// What a store that cannot be opened reports, as seen by a user who may not write there (a
// child process without root's rights when the tests run as root).
PreferenceStoreProblem ProblemOpening(const std::filesystem::path& file) {
    // The rights are dropped in a child because a process that has given up root this way cannot
    // take it back, and the tests that follow still need theirs.
    pid_t child = fork();
    if (child == 0) {
        // The group has to change first, since after setuid the process may no longer change its
        // group.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
        PreferenceStoreFailure failure;
        auto store = OpenSqlitePreferenceStore(file, PreferenceStoreAccess::ReadWrite, &failure);
        // The exit status carries the problem back to the parent. Codes 100, 101 and 102 stand for
        // rights not dropped, a store that opened, and a child that did not exit normally, so the
        // enum's values must stay clear of them and fit in 8 bits. _exit also runs no destructors
        // or exit handlers, so the child does not tear down the parent's test objects.
        _exit(store ? 101 : static_cast<int>(failure.problem));
    }
    int status = 0;
    waitpid(child, &status, 0);
    return static_cast<PreferenceStoreProblem>(WIFEXITED(status) ? WEXITSTATUS(status) : 102);
}

TEST_F(SqliteStoreTest, AStoreThatCannotBeWrittenIsReportedAsReadOnly) {
    namespace fs = std::filesystem;
    fs::permissions(dir.path(), fs::perms::all);  // others may pass and write
    {
        auto store = Open();
        ASSERT_NE(store, nullptr);
        store->SetInt("kept", 1);
        ASSERT_TRUE(store->Save());
    }
    // The folder may be written, the file may not.
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(ProblemOpening(file), PreferenceStoreProblem::ReadOnly);
    // Neither the folder nor the file may be written.
    const fs::path folder = dir.path() / "locked";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    // No file exists in this folder yet, so opening would have to create one, which the folder's
    // permissions deny to the child.
    EXPECT_EQ(ProblemOpening(PreferenceFileIn(folder)), PreferenceStoreProblem::ReadOnly);
    // A store in use by another writer, and a damaged one, are told apart from those.
    auto running = Open();
    ASSERT_NE(running, nullptr);
    // Lifts the earlier restriction, so that the running store is the only obstacle left and the
    // answer is InUse, not ReadOnly.
    fs::permissions(file, fs::perms::all);
    PreferenceStoreFailure failure;
    EXPECT_EQ(OpenSqlitePreferenceStore(file, PreferenceStoreAccess::ReadWrite, &failure), nullptr);
    EXPECT_EQ(failure.problem, PreferenceStoreProblem::InUse);
    EXPECT_NE(failure.message.find("in use by another running game"), std::string::npos);
    running.reset();
    std::ofstream(dir.path() / "junk.sqlite3") << std::string(4096, 'j');
    EXPECT_EQ(OpenSqlitePreferenceStore(dir.path() / "junk.sqlite3",
                                        PreferenceStoreAccess::ReadWrite, &failure),
              nullptr);
    EXPECT_EQ(failure.problem, PreferenceStoreProblem::Damaged);
}

// ---- where the file lives -------------------------------------------------------------------

class DataDirectoryTest : public testing::Test {
protected:
    // Environment variables belong to the whole process, so both are recorded before a test
    // changes them and restored in TearDown, even when a check has failed.
    void SetUp() override {
        Remember("XDG_DATA_HOME");
        Remember("HOME");
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            // An empty optional means the variable was not set, which is kept apart from one set
            // to an empty string.
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }
    static void Set(const char* name, const char* value) {
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }

private:
    void Remember(const char* name) {
        const char* value = std::getenv(name);
        // The value is copied because a later setenv or unsetenv may invalidate the pointer that
        // getenv returned.
        saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(DataDirectoryTest, PrefersAnAbsoluteXdgDataHome) {
    struct Case {
        const char* xdgDataHome;
        const char* expected;
    };
    // Only an absolute path is taken from XDG_DATA_HOME. Unset, empty and relative values all fall
    // back to .local/share under HOME, and "arena" is appended in either case.
    for (Case c :
         {Case{"/data/home", "/data/home/arena"}, Case{nullptr, "/home/tester/.local/share/arena"},
          Case{"", "/home/tester/.local/share/arena"},
          Case{"relative/dir", "/home/tester/.local/share/arena"}}) {
        SCOPED_TRACE(c.xdgDataHome ? c.xdgDataHome : "(unset)");
        // HOME is fixed so that the expected paths do not depend on who runs the tests.
        Set("HOME", "/home/tester");
        Set("XDG_DATA_HOME", c.xdgDataHome);
        EXPECT_EQ(DefaultDataDirectory(), std::filesystem::path(c.expected));
    }
    EXPECT_EQ(PreferenceFileIn("/data/home/arena"),
              std::filesystem::path("/data/home/arena/prefs.sqlite3"));
}

}  // namespace
}  // namespace arena
