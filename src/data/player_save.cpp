/*
 * Stores the player's name and loadout as preferences: the body and head choices as integers, the
 * weapon and equipment maps as text. Setters go through two helpers that write and then save. Map
 * getters parse the stored text on each call and drop damaged pieces, so one bad entry does not
 * cost the rest of the loadout.
 */
#include "data/player_save.h"

#include <charconv>
#include <vector>

#include "data/formats.h"
#include "platform/engine/random.h"
#include "platform/prefs/preference_store.h"

namespace arena {

namespace {

// The parts are views into text, which must outlive them. There is always at least one part: an
// empty text gives one empty piece, which ParseIndexMap then skips.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// Decimal integer with an optional sign, nothing else.
bool ParseInt(std::string_view text, int& out) {
    bool plus = !text.empty() && text[0] == '+';
    if (plus) text.remove_prefix(1);
    // from_chars takes a minus but no plus, so the plus was stripped above; this check keeps "+-5"
    // from reading as -5.
    if (text.empty() || (plus && text[0] == '-')) return false;
    auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    // The whole text must be consumed, so "12a" fails, and a number outside int fails through ec.
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

void SetString(const char* key, std::string_view value) {
    PlayerPrefs::SetString(key, value);
    PlayerPrefs::Save();
}

void SetInt(const char* key, int value) {
    PlayerPrefs::SetInt(key, value);
    PlayerPrefs::Save();
}

}  // namespace

std::string PlayerSave::FormatIndexMap(const IndexMap& values) {
    std::string text;
    for (const auto& [key, value] : values) {
        if (!text.empty()) text += '|';
        text += std::to_string(key) + ":" + std::to_string(value);
    }
    return text;
}

PlayerSave::IndexMap PlayerSave::ParseIndexMap(std::string_view text) {
    IndexMap result;
    for (std::string_view piece : Split(text, '|')) {
        auto parts = Split(piece, ':');
        if (parts.size() != 2) continue;
        int key = 0, value = 0;
        if (!ParseInt(parts[0], key) || !ParseInt(parts[1], value)) continue;
        // The first entry for a key wins: "0:3|1:x|0:5" gives just 0 -> 3.
        result.TryAdd(key, value);
    }
    return result;
}

std::string PlayerSave::GetPlayerName() {
    // Tests for the key, not for an empty value, so a name stored as "" is kept and not replaced
    // by a guest name.
    if (!PlayerPrefs::HasKey(KeyPlayerName)) {
        int n = Random::Range(1, 9999);
        SetPlayerName("Guest-" + Format::ZeroPadded(int64_t{n}, 4));
    }
    return PlayerPrefs::GetString(KeyPlayerName, "");
}

void PlayerSave::SetPlayerName(std::string_view value) {
    SetString(KeyPlayerName, value);
}

int PlayerSave::GetCharacter() {
    // The default 0 is the first entry of the available list, so a player who has never chosen
    // gets that one.
    return PlayerPrefs::GetInt(KeyCharacter, 0);
}

void PlayerSave::SetCharacter(int value) {
    SetInt(KeyCharacter, value);
}

int PlayerSave::GetHead() {
    return PlayerPrefs::GetInt(KeyHead, 0);
}

void PlayerSave::SetHead(int value) {
    SetInt(KeyHead, value);
}

PlayerSave::IndexMap PlayerSave::GetWeapons() {
    return ParseIndexMap(PlayerPrefs::GetString(KeyWeapons, ""));
}

void PlayerSave::SetWeapons(const IndexMap& values) {
    // Replaces the whole stored map; a slot missing from values is gone afterwards.
    SetString(KeyWeapons, FormatIndexMap(values));
}

PlayerSave::IndexMap PlayerSave::GetCustomEquipments() {
    return ParseIndexMap(PlayerPrefs::GetString(KeyCustomEquipments, ""));
}

void PlayerSave::SetCustomEquipments(const IndexMap& values) {
    SetString(KeyCustomEquipments, FormatIndexMap(values));
}

}  // namespace arena
