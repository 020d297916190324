// The catalogue: the persistent root component of the game. BaseNetworkGameInstance indexes the
// maps and match rules; GameInstance adds the item records, the lists of items the player may
// use now, and the repair of the saved loadout. Its "process-wide" tables live per World.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "data/bot_data.h"
#include "data/item_data.h"
#include "data/map_selection.h"
#include "data/ordered_map.h"
#include "data/weapon_data.h"
#include "platform/engine/game_object.h"

namespace arena {

class World;

class BaseNetworkGameInstance : public Behaviour {
public:
    std::vector<MapSelection> maps;  // in display order

    struct Tables {
        Ref<BaseNetworkGameInstance> singleton;
        // Rule asset name -> rule; the first map that lists a rule wins.
        OrderedMap<std::string, NetworkGameRuleAsset*> gameRules;
        // Scene name -> map; a later map with the same scene wins.
        OrderedMap<std::string, MapSelection> mapListBySceneNames;
    };
    static Tables& TablesOf(World& world);

    // The current world's values.
    static BaseNetworkGameInstance* Singleton();
    static OrderedMap<std::string, NetworkGameRuleAsset*>& GameRules();
    static OrderedMap<std::string, MapSelection>& MapListBySceneNames();
    // The rule stored under that asset name, as the rules layer's type, or null.
    template <class Rule>
    static Rule* FindGameRule(const std::string& name) {
        auto* const* rule = GameRules().Find(name);
        return rule ? dynamic_cast<Rule*>(*rule) : nullptr;
    }
    // The display name of the map on that scene; the scene name itself when no map has it.
    static std::string GetMapNameByScene(const std::string& sceneName);

    void SetupMaps();

    // Becomes the singleton and persistent, or destroys its object when one exists already.
    void Awake() override;

protected:
    BaseNetworkGameInstance() = default;
    // True when Awake found another instance and this one is going away.
    bool isDuplicate() const { return duplicate_; }

private:
    bool duplicate_ = false;
};

class GameInstance : public BaseNetworkGameInstance {
public:
    TemplateName characterPrefab;
    TemplateName botPrefab;
    std::vector<CharacterData*> characters;
    std::vector<HeadData*> heads;
    std::vector<WeaponData*> weapons;
    std::vector<CustomEquipmentData*> customEquipments;
    std::vector<BotData> bots;
    int characterLayer = 8;
    bool showJoystickInEditor = true;
    std::string watchAdsRespawnPlacement = "respawnPlacement";

    struct Tables {
        Ref<GameInstance> singleton;
        // Every authored record by item identifier, in authored order.
        OrderedMap<int, HeadData*> heads;
        OrderedMap<int, CharacterData*> characters;
        OrderedMap<int, WeaponData*> weapons;
        OrderedMap<int, CustomEquipmentData*> customEquipments;
        // What the player may use now (unlocked, or bought); saved selections index these.
        std::vector<HeadData*> availableHeads;
        std::vector<CharacterData*> availableCharacters;
        std::vector<WeaponData*> availableWeapons;
        std::vector<CustomEquipmentData*> availableCustomEquipments;
    };
    static Tables& TablesOf(World& world);

    // The current world's values.
    static GameInstance* Singleton();
    static OrderedMap<int, HeadData*>& Heads();
    static OrderedMap<int, CharacterData*>& Characters();
    static OrderedMap<int, WeaponData*>& Weapons();
    static OrderedMap<int, CustomEquipmentData*>& CustomEquipments();
    static std::vector<HeadData*>& AvailableHeads();
    static std::vector<CharacterData*>& AvailableCharacters();
    static std::vector<WeaponData*>& AvailableWeapons();
    static std::vector<CustomEquipmentData*>& AvailableCustomEquipments();

    // The record with that identifier, or null.
    static HeadData* GetHead(int key);
    static CharacterData* GetCharacter(int key);
    static WeaponData* GetWeapon(int key);
    static CustomEquipmentData* GetCustomEquipment(int key);
    // An element of the available list; an index outside it gives the first element, and an
    // empty list gives null.
    static HeadData* GetAvailableHead(int index);
    static CharacterData* GetAvailableCharacter(int index);
    static WeaponData* GetAvailableWeapon(int index);
    static CustomEquipmentData* GetAvailableCustomEquipment(int index);

    void UpdateAvailableItems();
    // Rewrites saved head and body indexes outside the available lists to 0 and rebuilds the
    // weapon map keyed by each weapon's real slot (see the .cpp for the rules).
    void ValidatePlayerSave();
    // Bodies, heads, weapons, then custom equipment, in authored order, locked or not.
    std::vector<ItemData*> GetAllItems() const;

    void Awake() override;
    // Indexes the records, builds the available lists and repairs the saved loadout.
    void Start() override;
};

// The message for the first two records of a list that share an item identifier (naming both
// assets), or "" when every identifier is unique.
template <class T>
std::string FindDuplicateIdentifier(const std::vector<T*>& items) {
    OrderedMap<int, const T*> seen;
    for (const T* item : items) {
        if (!item) continue;
        int id = item->GetHashId();
        if (const T* const* other = seen.Find(id)) {
            if (*other == item) return "\"" + item->name() + "\" is listed twice";
            return "\"" + (*other)->name() + "\" and \"" + item->name() +
                   "\" have the same item identifier " + std::to_string(id);
        }
        seen.Set(id, item);
    }
    return "";
}

}  // namespace arena
