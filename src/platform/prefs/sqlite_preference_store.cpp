// The preference store in an SQLite file. Reads come from the in-memory view loaded at open;
// changes since the last save are kept as a list of pending writes that Save applies in one
// transaction. The file is in WAL mode with full sync, so a save that returned true survives a
// crash and a killed process never leaves a half-written store behind. A writer holds an
// exclusive lock on a file beside the store for as long as it is open: each writer works from
// the view it loaded, so two at once would overwrite each other's changes.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>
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

// sqlite3_close_v2 puts off the real close while statements are still open, where sqlite3_close
// would refuse.
struct DatabaseDeleter {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Database = std::unique_ptr<sqlite3, DatabaseDeleter>;

// An exclusive advisory lock on a file, released when the holder closes it or exits.
class FileLock {
public:
    FileLock() = default;
    // A copy would close the same descriptor twice and could drop the lock while the other object
    // still counts on it.
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock() {
        if (fd_ >= 0) close(fd_);
    }
    // 0 when taken, else the errno (EWOULDBLOCK: another holder).
    int Take(const std::filesystem::path& path) {
        // O_CLOEXEC keeps a program started with exec from inheriting the descriptor, which would
        // hold the lock after this process has closed it.
        fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0) return errno;
        // LOCK_NB makes a held lock fail at once instead of waiting for the other holder. The
        // descriptor stays in fd_ on failure and is closed by the destructor.
        if (flock(fd_, LOCK_EX | LOCK_NB) != 0) return errno;
        return 0;
    }

private:
    int fd_ = -1;
};

class SqlitePreferenceStore final : public prefs_detail::CachedPreferenceStore {
public:
    static std::unique_ptr<PreferenceStore> Open(const std::filesystem::path& file,
                                                 PreferenceStoreAccess access,
                                                 PreferenceStoreFailure& failure);

    bool Save() override;

protected:
    // Keeps one entry per key, and the latest change wins: setting a key to 1, then to 2, then
    // deleting it leaves a single nullopt, which Save turns into one DELETE.
    void Changed(std::string_view key, const std::optional<PreferenceValue>& value) override {
        auto it = pending_.find(key);
        if (it == pending_.end()) {
            pending_.emplace(std::string(key), value);
        } else {
            it->second = value;
        }
    }
    // Changes made before the clear no longer matter, so they are dropped. What pending_ holds
    // from here on happened after the clear, and WritePending relies on that order.
    void Cleared() override {
        pending_.clear();
        clearPending_ = true;
    }

private:
    SqlitePreferenceStore(std::filesystem::path file, bool readOnly)
        : file_(std::move(file)), readOnly_(readOnly) {}

    bool Lock();
    bool Initialise();
    bool InitialiseReadOnly();
    bool CheckIntegrity();
    bool Load();
    bool Prepare(Statement& statement, const char* sql);
    bool Execute(const char* sql);
    bool Step(sqlite3_stmt* statement);
    bool WritePending();
    // Logs an error naming the file; with SQLite's own message unless it has none to add.
    // Records why opening failed (the first reason counts). A save failure is logged at once.
    // The problem is read from SQLite's last error: a corrupt file or one that is no database
    // counts as damaged, a refused write as read-only.
    void Fail(std::string_view what, bool withDatabaseMessage = true);
    void Fail(PreferenceStoreProblem problem, std::string_view what);

    std::filesystem::path file_;
    bool readOnly_;
    // Set by InitialiseReadOnly when the file has no schema yet; it makes Load skip a table that a
    // read-only connection could not create.
    bool emptyFile_ = false;
    PreferenceStoreFailure failure_;
    // Decides where Fail reports: before it is set, the reason goes into failure_ for Open to hand
    // back; afterwards it is logged.
    bool opened_ = false;
    // Declared before the database so that it is destroyed after it. The connection is thus
    // closed, with any last work on the log files, while the lock is still held.
    FileLock lock_;
    // Declared before the statements so that they are finalised first.
    Database db_;
    Statement upsert_;
    Statement deleteOne_;
    Statement deleteAll_;
    // A value means the key is to be written, nullopt that its row is to be deleted.
    std::map<std::string, std::optional<PreferenceValue>, std::less<>> pending_;
    bool clearPending_ = false;
};

void SqlitePreferenceStore::Fail(std::string_view what, bool withDatabaseMessage) {
    PreferenceStoreProblem problem = PreferenceStoreProblem::Unusable;
    if (db_ && withDatabaseMessage) {
        // Reads the error of the latest SQLite call on this connection, so Fail has to run before
        // any further call replaces it. A failure such as a busy or missing file keeps the problem
        // at Unusable.
        switch (sqlite3_errcode(db_.get())) {
            case SQLITE_CORRUPT:
            case SQLITE_NOTADB:
                problem = PreferenceStoreProblem::Damaged;
                break;
            case SQLITE_READONLY:
                problem = PreferenceStoreProblem::ReadOnly;
                break;
            default:
                break;
        }
    }
    std::string message = "Preference store " + file_.string() + ": ";
    // Here the caller's text becomes the detail in brackets: a refused write in Save reads "is
    // read-only (cannot save)".
    if (problem == PreferenceStoreProblem::ReadOnly) {
        message += "is read-only (" + std::string(what) + ")";
    } else {
        message += what;
        if (db_ && withDatabaseMessage) message += std::string(": ") + sqlite3_errmsg(db_.get());
    }
    if (opened_) {
        Debug::LogError(message);
    } else if (failure_.problem == PreferenceStoreProblem::None) {
        failure_ = {problem, message};
    }
}

// For problems that SQLite's last error does not describe, such as a lock held elsewhere or a
// newer schema; the caller names the kind and gives the whole text.
void SqlitePreferenceStore::Fail(PreferenceStoreProblem problem, std::string_view what) {
    std::string message = "Preference store " + file_.string() + ": " + std::string(what);
    if (opened_) {
        Debug::LogError(message);
    } else if (failure_.problem == PreferenceStoreProblem::None) {
        failure_ = {problem, message};
    }
}

// Locks a separate file, prefs.sqlite3.lock for prefs.sqlite3, so the lock's name stays the same
// when a damaged store is renamed. The lock file is left on disk; its existence alone means
// nothing, only a held lock does.
bool SqlitePreferenceStore::Lock() {
    std::filesystem::path lockFile = file_;
    lockFile += ".lock";
    int error = lock_.Take(lockFile);
    if (error == 0) return true;
    if (error == EWOULDBLOCK) {
        // This kind must stay apart from Damaged, because OpenPreferenceStoreIn moves a damaged
        // file aside and must not do that to a store in use.
        Fail(PreferenceStoreProblem::InUse,
             "is in use by another running game; close it first, or give each game its own "
             "data folder");
    } else if (error == EROFS || error == EACCES || error == EPERM) {
        Fail(PreferenceStoreProblem::ReadOnly,
             "is read-only (cannot write " + lockFile.string() + ": " + std::strerror(error) + ")");
    } else {
        Fail(PreferenceStoreProblem::Unusable,
             "cannot lock " + lockFile.string() + ": " + std::strerror(error));
    }
    return false;
}

// Runs before Load so that no values are taken from a damaged file. Damage shows in two ways: the
// statement itself fails and Fail judges by SQLite's error code, or it runs and returns a
// description in place of "ok". The argument 1 stops the check at the first problem.
bool SqlitePreferenceStore::CheckIntegrity() {
    Statement check;
    if (!Prepare(check, "PRAGMA quick_check(1)")) {
        Fail("not a valid preference store");
        return false;
    }
    int rc = sqlite3_step(check.get());
    if (rc != SQLITE_ROW) {
        Fail("not a valid preference store");
        return false;
    }
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
    if (text == nullptr || std::string_view(text) != "ok") {
        Fail(PreferenceStoreProblem::Damaged,
             "is damaged (" + std::string(text ? text : "no integrity report") + ")");
        return false;
    }
    return true;
}

bool SqlitePreferenceStore::Execute(const char* sql) {
    return sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The statement is stored even on failure, when raw is null, so an earlier one is finalised either
// way. The persistent flag tells SQLite that the statement will be kept and reused.
bool SqlitePreferenceStore::Prepare(Statement& statement, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v3(db_.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
    statement.reset(raw);
    return rc == SQLITE_OK;
}

// Runs a statement that returns no rows. The reset makes it ready for its next use, and clearing
// the bindings drops the pointers into pending_ that were bound without a copy. The result code is
// taken before both.
bool SqlitePreferenceStore::Step(sqlite3_stmt* statement) {
    int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return rc == SQLITE_DONE;
}

// The steps depend on each other: Initialise opens the connection, CheckIntegrity reads through
// it, and Load fills the view. On failure the half-built store is destroyed on return, which
// closes the database and releases the lock, so the reason is copied out first.
std::unique_ptr<PreferenceStore> SqlitePreferenceStore::Open(const std::filesystem::path& file,
                                                             PreferenceStoreAccess access,
                                                             PreferenceStoreFailure& failure) {
    std::unique_ptr<SqlitePreferenceStore> store(
        new SqlitePreferenceStore(file, access == PreferenceStoreAccess::ReadOnly));
    if (!store->Initialise() || !store->CheckIntegrity() || !store->Load()) {
        failure = store->failure_;
        return nullptr;
    }
    store->opened_ = true;
    return store;
}

bool SqlitePreferenceStore::Initialise() {
    // A bare file name has no folder to create, and a read-only open must leave the disk as it is.
    if (file_.has_parent_path() && !readOnly_) {
        std::error_code error;
        std::filesystem::create_directories(file_.parent_path(), error);
        if (error) {
            Fail(error == std::errc::read_only_file_system || error == std::errc::permission_denied
                     ? PreferenceStoreProblem::ReadOnly
                     : PreferenceStoreProblem::Unusable,
                 "cannot create its folder: " + error.message());
            return false;
        }
    }
    std::error_code ignored;
    // A path that does not exist counts as no folder here, so a missing file goes on to the open
    // call, which creates it unless the store is read-only.
    if (std::filesystem::is_directory(file_, ignored)) {
        Fail(PreferenceStoreProblem::Unusable, "is a folder, not a store file");
        return false;
    }
    // Taken before the database is opened, so a second writer is turned away without touching the
    // store. Readers skip it and can open beside a running writer.
    if (!readOnly_ && !Lock()) return false;
    sqlite3* raw = nullptr;
    // SQLITE_OPEN_NOMUTEX turns off SQLite's own locking of the connection, so two threads must
    // not use one store at the same time.
    const int flags = readOnly_ ? SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX
                                : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(file_.c_str(), &raw, flags, nullptr);
    // Stored before the result is checked: SQLite usually hands back a handle even when opening
    // fails. It has to be closed, and Fail reads the error text from it.
    db_.reset(raw);
    if (rc != SQLITE_OK) {
        Fail("cannot open");
        return false;
    }
    sqlite3_busy_timeout(db_.get(), kBusyTimeoutMs);
    // Leaves before the journal mode, the schema or the write statements are touched, all of which
    // need write access.
    if (readOnly_) return InitialiseReadOnly();
    // SQLite opens a file it may not write read-only without a word: say so now rather than
    // at the first save.
    if (sqlite3_db_readonly(db_.get(), "main") == 1) {
        Fail(PreferenceStoreProblem::ReadOnly, "is read-only (the file cannot be written)");
        return false;
    }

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
    // SQLite answers with the mode now in force, which may differ from the one asked for, for
    // instance on a file system without shared memory support. The store still works then, so this
    // is a warning and not a failure.
    if (modeText == nullptr || std::string_view(modeText) != "wal") {
        Debug::LogWarning("Preference store " + file_.string() +
                          ": write-ahead logging is not available; using journal mode " +
                          (modeText ? modeText : "unknown"));
    }
    // Has to follow the last use of modeText, which points into the statement's memory. It also
    // ends the statement before the transaction below begins.
    mode.reset();

    if (!Execute("PRAGMA synchronous=FULL")) {
        Fail("cannot set synchronous mode");
        return false;
    }

    // Takes the write lock up front, so the version that is read cannot change before the table is
    // created. A store whose schema is current goes through this too, which shows at open that it
    // can be written.
    if (!Execute("BEGIN IMMEDIATE")) {
        Fail("cannot open for writing");
        return false;
    }
    Statement version;
    // Stays -1 when the version cannot be read. A fresh database reports 0 and gets the table, 1
    // is left as it is, and 2 is refused as newer.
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
        Fail(PreferenceStoreProblem::Unusable,
             "written by a newer version (schema " + std::to_string(schemaVersion) + ")");
        ok = false;
    } else if (schemaVersion < kSchemaVersion) {
        ok = Execute(
                 "CREATE TABLE IF NOT EXISTS prefs ("
                 "key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)") &&
             Execute("PRAGMA user_version=1");
        if (!ok) Fail("cannot create the preference table");
    }
    // A failed commit is reported before the rollback, which would replace SQLite's message. When
    // an earlier step failed, its reason is already recorded.
    if (!ok || !Execute("COMMIT")) {
        if (ok) Fail("cannot create the preference table");
        Execute("ROLLBACK");
        return false;
    }

    // Prepared only now because SQLite checks table names while preparing, and a new file has no
    // prefs table before the commit above. The upsert replaces kind and value together, so a key
    // that changes from int to string keeps a single row.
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

// Accepts the same versions as the writing path but creates nothing. Preparing or stepping this
// first statement is also where a file that is no database is noticed.
bool SqlitePreferenceStore::InitialiseReadOnly() {
    Statement version;
    if (!Prepare(version, "PRAGMA user_version") || sqlite3_step(version.get()) != SQLITE_ROW) {
        Fail("not a valid preference store");
        return false;
    }
    const int schemaVersion = sqlite3_column_int(version.get(), 0);
    if (schemaVersion > kSchemaVersion) {
        Fail(PreferenceStoreProblem::Unusable,
             "written by a newer version (schema " + std::to_string(schemaVersion) + ")");
        return false;
    }
    // An empty file has no table yet: nothing to read.
    emptyFile_ = schemaVersion == 0;
    return true;
}

// Writes into values_ directly and not through the setters, which would call Changed and mark the
// whole file as waiting to be saved.
bool SqlitePreferenceStore::Load() {
    if (emptyFile_) return true;
    Statement select;
    if (!Prepare(select, "SELECT key, kind, value FROM prefs")) {
        Fail("not a valid preference store");
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        sqlite3_stmt* row = select.get();
        auto* keyText = reinterpret_cast<const char*>(sqlite3_column_text(row, 0));
        // The byte count is asked for after the text, as SQLite requires for the two to agree, and
        // it keeps any zero bytes inside the key.
        std::string key(keyText ? keyText : "", static_cast<size_t>(sqlite3_column_bytes(row, 0)));
        int kind = sqlite3_column_int(row, 1);
        switch (static_cast<StoredKind>(kind)) {
            case StoredKind::Int: {
                sqlite3_int64 value = sqlite3_column_int64(row, 2);
                // Values are read as 64 bits so that one too large is noticed and not cut short:
                // 2147483648 is skipped with a warning. The key then reads as missing, while its
                // row stays in the file until the key is set or everything is deleted.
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
            // A row of an unknown kind is skipped but not deleted, so a save of other keys leaves
            // it in the file.
            default:
                Debug::LogWarning("Preference store " + file_.string() + ": key \"" + key +
                                  "\" has unknown kind " + std::to_string(kind) + "; ignored");
                break;
        }
    }
    // The loop also ends on an error. Rows read up to then are in values_, but Open discards the
    // store, so no caller sees a partial view.
    if (rc != SQLITE_DONE) {
        Fail("cannot read");
        return false;
    }
    return true;
}

// Must run inside the transaction that Save opens. The clear goes first because pending_ holds
// just what came after it: DeleteAll followed by setting one key ends with that one row in the
// table.
bool SqlitePreferenceStore::WritePending() {
    if (clearPending_ && !Step(deleteAll_.get())) return false;
    for (const auto& [key, value] : pending_) {
        sqlite3_stmt* statement = value ? upsert_.get() : deleteOne_.get();
        // SQLITE_STATIC binds without copying. This holds because the key and value live in
        // pending_, which does not change before Step has run the statement and cleared its
        // bindings.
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
                // Widening a float to double is exact, so Load gets the same number back when it
                // narrows it again.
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
    // Changes to a read-only store remain visible in values_; just the list of writes is dropped,
    // so that it does not grow without end.
    if (readOnly_) {
        pending_.clear();
        clearPending_ = false;
        return true;
    }
    if (pending_.empty() && !clearPending_) return true;
    // Asks for the write lock at the start, waiting up to kBusyTimeoutMs for another connection.
    // If that fails no transaction has begun, so there is nothing to roll back.
    if (!Execute("BEGIN IMMEDIATE")) {
        Fail("cannot save");
        return false;
    }
    if (!WritePending() || !Execute("COMMIT")) {
        // Keep the message before the rollback replaces it; the changes stay pending.
        Fail("cannot save");
        // Some errors, such as a full disk, can make SQLite roll back by itself. Autocommit is
        // then on again, and a second ROLLBACK would only fail.
        if (!sqlite3_get_autocommit(db_.get())) Execute("ROLLBACK");
        return false;
    }
    // Cleared only after the commit has succeeded, so a failed save can be tried again with the
    // same changes.
    pending_.clear();
    clearPending_ = false;
    return true;
}

}  // namespace

// The reason goes to one place: into failure when the caller passed one, otherwise to the log. A
// caller that passes failure has to report it itself.
std::unique_ptr<PreferenceStore> OpenSqlitePreferenceStore(const std::filesystem::path& file,
                                                           PreferenceStoreAccess access,
                                                           PreferenceStoreFailure* failure) {
    PreferenceStoreFailure reason;
    auto store = SqlitePreferenceStore::Open(file, access, reason);
    if (!store) {
        if (failure) {
            *failure = reason;
        } else {
            Debug::LogError(reason.message);
        }
    }
    return store;
}

namespace {

std::string DamagedSuffix() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    // The text takes 24 characters, 9 for ".damaged-" and 15 for the time, plus the closing zero,
    // so it fits in 32. UTC keeps the names in order across clock changes for summer time.
    char text[32];
    std::strftime(text, sizeof text, ".damaged-%Y%m%d-%H%M%S", &utc);
    return text;
}

// Renames the store file and its write-ahead log files; false (logged) when that fails.
bool MoveAside(const std::filesystem::path& file, std::filesystem::path& movedTo) {
    std::string suffix = DamagedSuffix();
    movedTo = file;
    movedTo += suffix;
    // A rename replaces an existing target, so a taken name gets a counter: a second copy within
    // the same second ends in "-2", a third in "-3".
    for (int n = 2; std::filesystem::exists(movedTo); ++n) {
        movedTo = file;
        movedTo += suffix + "-" + std::to_string(n);
    }
    std::error_code error;
    std::filesystem::rename(file, movedTo, error);
    if (error) {
        Debug::LogError("Preference store " + file.string() +
                        " is damaged and cannot be moved "
                        "aside: " +
                        error.message());
        return false;
    }
    // The log files go along under the new name, since SQLite finds them by the database's name.
    // Left behind, they could be taken for the fresh store's own. A failure here does not stop the
    // recovery.
    for (const char* extra : {"-wal", "-shm"}) {
        std::filesystem::path from = file, to = movedTo;
        from += extra;
        to += extra;
        if (std::filesystem::exists(from, error)) std::filesystem::rename(from, to, error);
    }
    return true;
}

}  // namespace

std::unique_ptr<PreferenceStore> OpenPreferenceStoreIn(const std::filesystem::path& dataDirectory) {
    const std::filesystem::path file = PreferenceFileIn(dataDirectory);
    PreferenceStoreFailure failure;
    // Passing failure keeps the open call from logging, so that damage can be reported below as
    // one warning that also says where the file went.
    auto store = OpenSqlitePreferenceStore(file, PreferenceStoreAccess::ReadWrite, &failure);
    if (store) return store;
    if (failure.problem != PreferenceStoreProblem::Damaged) {
        Debug::LogError(failure.message);
        return nullptr;
    }
    // The damage is reported once, with what was done about it.
    std::filesystem::path movedTo;
    // The failed store is already destroyed here, so neither its connection nor its lock is open
    // during the rename or in the way of the second open.
    if (!MoveAside(file, movedTo)) return nullptr;
    Debug::LogWarning(failure.message + "; kept the damaged file as " + movedTo.string() +
                      " and started with default settings");
    // Opens a new, empty file under the old name. No failure is passed this time, so an error is
    // logged by the call itself and null is returned, with no second attempt at recovery.
    return OpenSqlitePreferenceStore(file);
}

}  // namespace arena
