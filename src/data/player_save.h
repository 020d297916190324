// The player's display name and loadout in the current world's preference store. Loadout
// entries are indexes into the catalogue's available-item lists; every setter saves at once.
#pragma once

#include <string>
#include <string_view>

#include "data/ordered_map.h"

namespace arena {

struct PlayerSave {
    static constexpr const char* KeyPlayerName = "SavePlayerName";
    static constexpr const char* KeyCharacter = "SaveSelectCharacter";
    static constexpr const char* KeyHead = "SaveSelectHead";
    static constexpr const char* KeyWeapons = "SaveSelectWeapons";
    static constexpr const char* KeyCustomEquipments = "SaveCustomEquipments";

    // Weapon slot -> available-weapon index, or container -> available-equipment index, in
    // stored order.
    using IndexMap = OrderedMap<int, int>;

    // Creates and stores "Guest-" and four digits (0001 to 9998) the first time.
    static std::string GetPlayerName();
    static void SetPlayerName(std::string_view value);
    static int GetCharacter();
    static void SetCharacter(int value);
    static int GetHead();
    static void SetHead(int value);
    static IndexMap GetWeapons();
    static void SetWeapons(const IndexMap& values);
    static IndexMap GetCustomEquipments();
    static void SetCustomEquipments(const IndexMap& values);

    // The stored text form: "key:value" entries joined by "|" ("" for an empty map). Reading
    // skips pieces that are not two decimal integers and pieces that repeat a key.
    static std::string FormatIndexMap(const IndexMap& values);
    static IndexMap ParseIndexMap(std::string_view text);
};

}  // namespace arena
