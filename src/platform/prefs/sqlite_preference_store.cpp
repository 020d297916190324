// The preference store in an SQLite file. Reads come from the in-memory view loaded at open;
// changes since the last save are kept as a list of pending writes that Save applies in one
// transaction. The file is in WAL mode with full sync, so a save that returned true survives a
// crash and a killed process never leaves a half-written store behind.
#include <sqlite3.h>

#include <climits>
#include <cmath>
#include <limits>
#include <system_error>

#include "platform/engine/log.h"
#include "platform/prefs/cached_preference_store.h"
#include "platform/prefs/preference_store.h"

namespace arena {

namespace {

using prefs_detail::PreferenceValue;

// Stored kinds. Kept as numbers in the file, so never renumber them.
enum class StoredKind : int { Int = 0, Float = 1, String = 2 };

constexpr int kSchemaVersion = 1;
// How long a save waits for another connection that holds the file's write lock.
constexpr int kBusyTimeoutMs = 1000;

struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

struct DatabaseDeleter {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Database = std::unique_ptr<sqlite3, DatabaseDeleter>;

class SqlitePreferenceStore final : public prefs_detail::CachedPreferenceStore {
public:
    static std::unique_ptr<PreferenceStore> Open(const std::filesystem::path& file);

    bool Save() override;

protected:
    void Changed(std::string_view key, const std::optional<PreferenceValue>& value) override {
        auto it = pending_.find(key);
        if (it == pending_.end()) {
            pending_.emplace(std::string(key), value);
        } else {
            it->second = value;
        }
    }
    void Cleared() override {
        pending_.clear();
        clearPending_ = true;
    }

private:
    explicit SqlitePreferenceStore(std::filesystem::path file) : file_(std::move(file)) {}

    bool Initialise();
    bool Load();
    bool Prepare(Statement& statement, const char* sql);
    bool Execute(const char* sql);
    bool Step(sqlite3_stmt* statement);
    bool WritePending();
    // Logs an error naming the file; with SQLite's own message unless it has none to add.
    void Fail(std::string_view what, bool withDatabaseMessage = true) const;

    std::filesystem::path file_;
    // Declared before the statements so that they are finalised first.
    Database db_;
    Statement upsert_;
    Statement deleteOne_;
    Statement deleteAll_;
    std::map<std::string, std::optional<PreferenceValue>, std::less<>> pending_;
    bool clearPending_ = false;
};

void SqlitePreferenceStore::Fail(std::string_view what, bool withDatabaseMessage) const {
    std::string message = "Preference store " + file_.string() + ": " + std::string(what);
    if (db_ && withDatabaseMessage) message += std::string(": ") + sqlite3_errmsg(db_.get());
    Debug::LogError(message);
}

bool SqlitePreferenceStore::Execute(const char* sql) {
    return sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool SqlitePreferenceStore::Prepare(Statement& statement, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v3(db_.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
    statement.reset(raw);
    return rc == SQLITE_OK;
}

bool SqlitePreferenceStore::Step(sqlite3_stmt* statement) {
    int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return rc == SQLITE_DONE;
}

std::unique_ptr<PreferenceStore> SqlitePreferenceStore::Open(const std::filesystem::path& file) {
    std::unique_ptr<SqlitePreferenceStore> store(new SqlitePreferenceStore(file));
    if (!store->Initialise() || !store->Load()) return nullptr;
    return store;
}

bool SqlitePreferenceStore::Initialise() {
    if (file_.has_parent_path()) {
        std::error_code error;
        std::filesystem::create_directories(file_.parent_path(), error);
        if (error) {
            Fail("cannot create its folder: " + error.message(), false);
            return false;
        }
    }
    sqlite3* raw = nullptr;
    int rc =
        sqlite3_open_v2(file_.c_str(), &raw,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    db_.reset(raw);
    if (rc != SQLITE_OK) {
        Fail("cannot open");
        return false;
    }
    sqlite3_busy_timeout(db_.get(), kBusyTimeoutMs);

    // The first statement that reads the file is where a file that is no database shows.
    sqlite3_stmt* rawMode = nullptr;
    if (sqlite3_prepare_v2(db_.get(), "PRAGMA journal_mode=WAL", -1, &rawMode, nullptr) !=
        SQLITE_OK) {
        Fail("not a valid preference store");
        return false;
    }
    Statement mode(rawMode);
    if (sqlite3_step(mode.get()) != SQLITE_ROW) {
        Fail("not a valid preference store");
        return false;
    }
    auto* modeText = reinterpret_cast<const char*>(sqlite3_column_text(mode.get(), 0));
    if (modeText == nullptr || std::string_view(modeText) != "wal") {
        Debug::LogWarning("Preference store " + file_.string() +
                          ": write-ahead logging is not available; using journal mode " +
                          (modeText ? modeText : "unknown"));
    }
    mode.reset();

    if (!Execute("PRAGMA synchronous=FULL")) {
        Fail("cannot set synchronous mode");
        return false;
    }

    if (!Execute("BEGIN IMMEDIATE")) {
        Fail("cannot open for writing");
        return false;
    }
    Statement version;
    int schemaVersion = -1;
    if (Prepare(version, "PRAGMA user_version") && sqlite3_step(version.get()) == SQLITE_ROW) {
        schemaVersion = sqlite3_column_int(version.get(), 0);
    }
    version.reset();
    bool ok = true;
    if (schemaVersion < 0) {
        Fail("not a valid preference store");
        ok = false;
    } else if (schemaVersion > kSchemaVersion) {
        Fail("written by a newer version (schema " + std::to_string(schemaVersion) + ")", false);
        ok = false;
    } else if (schemaVersion < kSchemaVersion) {
        ok = Execute(
                 "CREATE TABLE IF NOT EXISTS prefs ("
                 "key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)") &&
             Execute("PRAGMA user_version=1");
        if (!ok) Fail("cannot create the preference table");
    }
    if (!ok || !Execute("COMMIT")) {
        if (ok) Fail("cannot create the preference table");
        Execute("ROLLBACK");
        return false;
    }

    if (!Prepare(upsert_,
                 "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
                 "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value") ||
        !Prepare(deleteOne_, "DELETE FROM prefs WHERE key = ?1") ||
        !Prepare(deleteAll_, "DELETE FROM prefs")) {
        Fail("not a valid preference store");
        return false;
    }
    return true;
}

bool SqlitePreferenceStore::Load() {
    Statement select;
    if (!Prepare(select, "SELECT key, kind, value FROM prefs")) {
        Fail("not a valid preference store");
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        sqlite3_stmt* row = select.get();
        auto* keyText = reinterpret_cast<const char*>(sqlite3_column_text(row, 0));
        std::string key(keyText ? keyText : "", static_cast<size_t>(sqlite3_column_bytes(row, 0)));
        int kind = sqlite3_column_int(row, 1);
        switch (static_cast<StoredKind>(kind)) {
            case StoredKind::Int: {
                sqlite3_int64 value = sqlite3_column_int64(row, 2);
                if (value < INT_MIN || value > INT_MAX) {
                    Debug::LogWarning("Preference store " + file_.string() + ": key \"" + key +
                                      "\" holds an integer out of range; ignored");
                    continue;
                }
                values_[key] = static_cast<int>(value);
                break;
            }
            case StoredKind::Float:
                // SQLite keeps a NaN as NULL.
                values_[key] = sqlite3_column_type(row, 2) == SQLITE_NULL
                                   ? std::numeric_limits<float>::quiet_NaN()
                                   : static_cast<float>(sqlite3_column_double(row, 2));
                break;
            case StoredKind::String: {
                auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 2));
                values_[key] = std::string(text ? text : "",
                                           static_cast<size_t>(sqlite3_column_bytes(row, 2)));
                break;
            }
            default:
                Debug::LogWarning("Preference store " + file_.string() + ": key \"" + key +
                                  "\" has unknown kind " + std::to_string(kind) + "; ignored");
                break;
        }
    }
    if (rc != SQLITE_DONE) {
        Fail("cannot read");
        return false;
    }
    return true;
}

bool SqlitePreferenceStore::WritePending() {
    if (clearPending_ && !Step(deleteAll_.get())) return false;
    for (const auto& [key, value] : pending_) {
        sqlite3_stmt* statement = value ? upsert_.get() : deleteOne_.get();
        if (sqlite3_bind_text64(statement, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8) !=
            SQLITE_OK) {
            return false;
        }
        if (value) {
            int rc = SQLITE_OK;
            if (const int* i = std::get_if<int>(&*value)) {
                sqlite3_bind_int(statement, 2, static_cast<int>(StoredKind::Int));
                rc = sqlite3_bind_int(statement, 3, *i);
            } else if (const float* f = std::get_if<float>(&*value)) {
                sqlite3_bind_int(statement, 2, static_cast<int>(StoredKind::Float));
                rc = sqlite3_bind_double(statement, 3, static_cast<double>(*f));
            } else {
                const auto& s = std::get<std::string>(*value);
                sqlite3_bind_int(statement, 2, static_cast<int>(StoredKind::String));
                rc = sqlite3_bind_text64(statement, 3, s.data(), s.size(), SQLITE_STATIC,
                                         SQLITE_UTF8);
            }
            if (rc != SQLITE_OK) {
                sqlite3_clear_bindings(statement);
                return false;
            }
        }
        if (!Step(statement)) return false;
    }
    return true;
}

bool SqlitePreferenceStore::Save() {
    if (pending_.empty() && !clearPending_) return true;
    if (!Execute("BEGIN IMMEDIATE")) {
        Fail("cannot save");
        return false;
    }
    if (!WritePending() || !Execute("COMMIT")) {
        // Keep the message before the rollback replaces it; the changes stay pending.
        Fail("cannot save");
        if (!sqlite3_get_autocommit(db_.get())) Execute("ROLLBACK");
        return false;
    }
    pending_.clear();
    clearPending_ = false;
    return true;
}

}  // namespace

std::unique_ptr<PreferenceStore> OpenSqlitePreferenceStore(const std::filesystem::path& file) {
    return SqlitePreferenceStore::Open(file);
}

}  // namespace arena
