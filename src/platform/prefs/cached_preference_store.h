// Internal to the prefs module: the in-memory view that both stores read from, with a hook so
// the file-backed store can record what changed since its last save.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/prefs/preference_store.h"

namespace arena::prefs_detail {

using PreferenceValue = std::variant<int, float, std::string>;
using PreferenceMap = std::map<std::string, PreferenceValue, std::less<>>;

class CachedPreferenceStore : public PreferenceStore {
public:
    int GetInt(std::string_view key, int defaultValue) const override;
    float GetFloat(std::string_view key, float defaultValue) const override;
    std::string GetString(std::string_view key, std::string_view defaultValue) const override;
    void SetInt(std::string_view key, int value) override;
    void SetFloat(std::string_view key, float value) override;
    void SetString(std::string_view key, std::string_view value) override;
    bool HasKey(std::string_view key) const override;
    void DeleteKey(std::string_view key) override;
    void DeleteAll() override;

protected:
    // Called after the view changed: a value set (or removed when nullopt) for one key.
    virtual void Changed(std::string_view /*key*/,
                         const std::optional<PreferenceValue>& /*value*/) {}
    // Called after every key was removed.
    virtual void Cleared() {}

    PreferenceMap values_;

private:
    void Set(std::string_view key, PreferenceValue value);
    template <class T>
    const T* Find(std::string_view key) const;
};

}  // namespace arena::prefs_detail
