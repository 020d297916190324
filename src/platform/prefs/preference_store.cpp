/*
 * Implements the in-memory preference view, the store that has nothing but that view, the default
 * data paths and the static PlayerPrefs calls. Reads look only at the values_ map; writes change
 * the map first and then call the Changed or Cleared hook, through which a derived store learns
 * what to persist. PlayerPrefs forwards each call to the store kept in the current world's slot.
 */
#include "platform/prefs/preference_store.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/engine/world.h"
#include "platform/prefs/cached_preference_store.h"

namespace arena {

namespace prefs_detail {

// Gives null both for a missing key and for a value of another kind, since std::get_if checks the
// kind. That is how the getters fall back to their default in either case.
template <class T>
const T* CachedPreferenceStore::Find(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : std::get_if<T>(&it->second);
}

int CachedPreferenceStore::GetInt(std::string_view key, int defaultValue) const {
    const int* value = Find<int>(key);
    return value ? *value : defaultValue;
}

float CachedPreferenceStore::GetFloat(std::string_view key, float defaultValue) const {
    const float* value = Find<float>(key);
    return value ? *value : defaultValue;
}

std::string CachedPreferenceStore::GetString(std::string_view key,
                                             std::string_view defaultValue) const {
    const std::string* value = Find<std::string>(key);
    return value ? *value : std::string(defaultValue);
}

// Looks the key up as a string_view and builds a std::string only for a new key. An existing entry
// may change its kind here: SetFloat on an int key leaves a float.
void CachedPreferenceStore::Set(std::string_view key, PreferenceValue value) {
    auto it = values_.find(key);
    if (it == values_.end()) {
        it = values_.emplace(std::string(key), std::move(value)).first;
    } else {
        it->second = std::move(value);
    }
    // Passes the stored value, because the parameter has been moved from by now.
    Changed(key, it->second);
}

void CachedPreferenceStore::SetInt(std::string_view key, int value) {
    Set(key, value);
}
void CachedPreferenceStore::SetFloat(std::string_view key, float value) {
    Set(key, value);
}
void CachedPreferenceStore::SetString(std::string_view key, std::string_view value) {
    Set(key, std::string(value));
}

bool CachedPreferenceStore::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

void CachedPreferenceStore::DeleteKey(std::string_view key) {
    auto it = values_.find(key);
    // A missing key reports no change, so a derived store gets no needless delete to write.
    if (it == values_.end()) return;
    values_.erase(it);
    Changed(key, std::nullopt);
}

void CachedPreferenceStore::DeleteAll() {
    values_.clear();
    Cleared();
}

namespace {

class MemoryPreferenceStore final : public CachedPreferenceStore {
public:
    bool Save() override { return true; }
};

}  // namespace

}  // namespace prefs_detail

std::unique_ptr<PreferenceStore> MakeMemoryPreferenceStore() {
    return std::make_unique<prefs_detail::MemoryPreferenceStore>();
}

std::filesystem::path DefaultDataDirectory() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // A relative or empty XDG_DATA_HOME is passed over. With HOME as /home/me the result is then
    // /home/me/.local/share/arena; an unset or empty HOME falls back to the user's passwd entry,
    // and failing that to the working directory.
    if (dataHome != nullptr && std::filesystem::path(dataHome).is_absolute()) {
        return std::filesystem::path(dataHome) / "arena";
    }
    std::filesystem::path home;
    if (const char* homeVariable = std::getenv("HOME"); homeVariable != nullptr && *homeVariable) {
        home = homeVariable;
    } else if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir) {
        home = entry->pw_dir;
    } else {
        home = ".";
    }
    return home / ".local" / "share" / "arena";
}

std::filesystem::path PreferenceFileIn(const std::filesystem::path& dataDirectory) {
    return dataDirectory / "prefs.sqlite3";
}

// ---- PlayerPrefs ----------------------------------------------------------------------------

namespace {

struct PlayerPrefsSlot {
    std::shared_ptr<PreferenceStore> store;
};

}  // namespace

// Replaces the world's store without saving the former one. A null store makes the next Store call
// create an in-memory one.
void PlayerPrefs::Use(World& world, std::shared_ptr<PreferenceStore> store) {
    world.Global<PlayerPrefsSlot>().store = std::move(store);
}

// The reference holds until Use replaces the store, unless another shared_ptr keeps it alive.
PreferenceStore& PlayerPrefs::Store() {
    auto& slot = World::Current().Global<PlayerPrefsSlot>();
    if (!slot.store) slot.store = MakeMemoryPreferenceStore();
    return *slot.store;
}

int PlayerPrefs::GetInt(std::string_view key, int defaultValue) {
    return Store().GetInt(key, defaultValue);
}
float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) {
    return Store().GetFloat(key, defaultValue);
}
std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    return Store().GetString(key, defaultValue);
}
void PlayerPrefs::SetInt(std::string_view key, int value) {
    Store().SetInt(key, value);
}
void PlayerPrefs::SetFloat(std::string_view key, float value) {
    Store().SetFloat(key, value);
}
void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
    Store().SetString(key, value);
}
bool PlayerPrefs::HasKey(std::string_view key) {
    return Store().HasKey(key);
}
void PlayerPrefs::DeleteKey(std::string_view key) {
    Store().DeleteKey(key);
}
void PlayerPrefs::DeleteAll() {
    Store().DeleteAll();
}
bool PlayerPrefs::Save() {
    return Store().Save();
}

}  // namespace arena
