// The key-value preference store (int, float and string values by key) and the static
// PlayerPrefs view of the current world's store. Writes are kept in memory until Save, which
// writes them in one transaction.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace arena {

class World;

class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;
    // A key holding a value of another kind reads as the default.
    virtual int GetInt(std::string_view key, int defaultValue = 0) const = 0;
    virtual float GetFloat(std::string_view key, float defaultValue = 0) const = 0;
    virtual std::string GetString(std::string_view key,
                                  std::string_view defaultValue = "") const = 0;
    virtual void SetInt(std::string_view key, int value) = 0;
    virtual void SetFloat(std::string_view key, float value) = 0;
    virtual void SetString(std::string_view key, std::string_view value) = 0;
    virtual bool HasKey(std::string_view key) const = 0;
    virtual void DeleteKey(std::string_view key) = 0;
    virtual void DeleteAll() = 0;
    // Makes every change since the last save durable (one transaction). False on failure (logged).
    virtual bool Save() = 0;
};

// Keeps everything in memory; Save does nothing. For tests.
std::unique_ptr<PreferenceStore> MakeMemoryPreferenceStore();

// Why a store file could not be opened.
enum class PreferenceStoreProblem {
    None,
    InUse,     // another running program has it open for writing
    ReadOnly,  // the file or its folder cannot be written
    Damaged,   // the file is no intact store: corrupt, truncated or no database at all
    Unusable,  // anything else (a newer version's store, a folder in its place, ...)
};

enum class PreferenceStoreAccess {
    ReadWrite,  // one writer at a time: a second program on the same file is refused (InUse)
    // A snapshot of the file taken at open: changes stay in memory and Save writes nothing.
    // Needs no lock, so it opens while a game runs.
    ReadOnly,
};

struct PreferenceStoreFailure {
    PreferenceStoreProblem problem = PreferenceStoreProblem::None;
    std::string message;  // names the file and what is wrong
};

// The store in an SQLite file (created when missing, unless read-only). Null when it cannot be
// opened: the reason is logged as an error, or handed back in failure when one is given.
std::unique_ptr<PreferenceStore> OpenSqlitePreferenceStore(
    const std::filesystem::path& file,
    PreferenceStoreAccess access = PreferenceStoreAccess::ReadWrite,
    PreferenceStoreFailure* failure = nullptr);

// Opens the store of a data folder for writing. A damaged store file is moved aside (renamed
// with ".damaged-" and a time, the new path printed in one warning) and a fresh store with
// defaults takes its place. Null, with an error logged, when the store is in use, read-only or
// otherwise unusable.
std::unique_ptr<PreferenceStore> OpenPreferenceStoreIn(const std::filesystem::path& dataDirectory);

// $XDG_DATA_HOME/arena when XDG_DATA_HOME is an absolute path, else ~/.local/share/arena.
std::filesystem::path DefaultDataDirectory();
// The store file inside a data directory.
std::filesystem::path PreferenceFileIn(const std::filesystem::path& dataDirectory);

// Static view of the current world's store. A world that was given none uses an in-memory one.
struct PlayerPrefs {
    static void Use(World& world, std::shared_ptr<PreferenceStore> store);
    static PreferenceStore& Store();
    static int GetInt(std::string_view key, int defaultValue = 0);
    static float GetFloat(std::string_view key, float defaultValue = 0);
    static std::string GetString(std::string_view key, std::string_view defaultValue = "");
    static void SetInt(std::string_view key, int value);
    static void SetFloat(std::string_view key, float value);
    static void SetString(std::string_view key, std::string_view value);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    static bool Save();
};

}  // namespace arena
