/*
 * Sets up the game's shared lookup tables for a world and answers lookups by item identifier or by
 * position among the unlocked items. The tables belong to the world, and the static accessors
 * reach those of the current one. Awake claims the singleton slots, and Start, which needs that
 * claim, indexes the authored lists, collects the unlocked items and then repairs the player's
 * saved choices against them. Saved choices are positions in the unlocked lists rather than
 * identifiers, so the order of those lists matters to the save. A second instance gets destroyed
 * and leaves the item tables alone.
 */
#include "data/game_instance.h"

#include <algorithm>

#include "data/player_save.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/physics/physics_world.h"

namespace arena {

namespace {

template <class T>
T* Lookup(const OrderedMap<int, T*>& map, int key) {
    if (map.empty()) return nullptr;
    T* const* found = map.Find(key);
    return found ? *found : nullptr;
}

template <class T>
T* AvailableAt(const std::vector<T*>& list, int index) {
    if (list.empty()) return nullptr;
    // A position without an entry falls back to the first item, so null means the list is empty:
    // with 3 items, -1 and 3 both give item 0.
    if (index < 1 || index >= static_cast<int>(list.size())) return list[0];
    return list[static_cast<size_t>(index)];
}

template <class T>
void FillAvailable(const std::vector<T*>& authored, std::vector<T*>& available) {
    available.clear();
    // Locked items are skipped, so positions here can differ from those in the authored list: if
    // item 1 of items 0 to 2 is locked, authored item 2 sits at position 1.
    for (T* item : authored) {
        if (item && item->IsUnlock()) available.push_back(item);
    }
}

// Heads, bodies and weapons must have unique identifiers: a duplicate is reported naming both
// assets and the first record stays. Content loading refuses such lists already, so this only
// catches lists filled by code.
template <class T>
void IndexUnique(const char* category, const std::vector<T*>& items, OrderedMap<int, T*>& map,
                 void (*prepare)(T&) = nullptr) {
    map.clear();
    for (T* item : items) {
        if (!item) continue;
        int id = item->GetHashId();
        if (T* const* other = map.Find(id)) {
            Debug::LogError("[GameInstance] content error: " + std::string(category) + " \"" +
                            (*other)->name() + "\" and \"" + item->name() +
                            "\" have the same item identifier " + std::to_string(id) + "; \"" +
                            item->name() + "\" is left out");
            continue;
        }
        // Runs after the duplicate check, so a record that is left out is not prepared.
        if (prepare) prepare(*item);
        map.Set(id, item);
    }
}

}  // namespace

// ---- BaseNetworkGameInstance -------------------------------------------------------------------

BaseNetworkGameInstance::Tables& BaseNetworkGameInstance::TablesOf(World& world) {
    return world.Global<Tables>();
}

BaseNetworkGameInstance* BaseNetworkGameInstance::Singleton() {
    return TablesOf(World::Current()).singleton.get();
}

OrderedMap<std::string, NetworkGameRuleAsset*>& BaseNetworkGameInstance::GameRules() {
    return TablesOf(World::Current()).gameRules;
}

OrderedMap<std::string, MapSelection>& BaseNetworkGameInstance::MapListBySceneNames() {
    return TablesOf(World::Current()).mapListBySceneNames;
}

std::string BaseNetworkGameInstance::GetMapNameByScene(const std::string& sceneName) {
    const MapSelection* map = MapListBySceneNames().Find(sceneName);
    return map ? map->mapName : sceneName;
}

void BaseNetworkGameInstance::SetupMaps() {
    Tables& tables = TablesOf(world());
    // Cleared first so that a rebuild does not keep maps or rules that have left the list.
    tables.mapListBySceneNames.clear();
    tables.gameRules.clear();
    for (const MapSelection& map : maps) {
        for (NetworkGameRuleAsset* rule : map.availableGameRules) {
            // Maps may share rules; TryAdd keeps the first rule under a name, whereas Set below
            // lets a later map with the same scene replace the earlier one.
            if (rule) tables.gameRules.TryAdd(rule->name(), rule);
        }
        tables.mapListBySceneNames.Set(map.scene.SceneName(), map);
    }
}

void BaseNetworkGameInstance::Awake() {
    Tables& tables = TablesOf(world());
    if (tables.singleton && tables.singleton.get() != this) {
        // The flag has to outlast this call because destruction is deferred: the derived Awake
        // carries on after it, and Start checks it as well.
        duplicate_ = true;
        world().Destroy(&gameObject());
        return;
    }
    tables.singleton = Ref<BaseNetworkGameInstance>(this);
    world().DontDestroyOnLoad(gameObject());
    SetupMaps();
}

// ---- GameInstance ------------------------------------------------------------------------------

GameInstance::Tables& GameInstance::TablesOf(World& world) {
    return world.Global<Tables>();
}

static GameInstance::Tables& CurrentTables() {
    return GameInstance::TablesOf(World::Current());
}

GameInstance* GameInstance::Singleton() {
    return CurrentTables().singleton.get();
}
OrderedMap<int, HeadData*>& GameInstance::Heads() {
    return CurrentTables().heads;
}
OrderedMap<int, CharacterData*>& GameInstance::Characters() {
    return CurrentTables().characters;
}
OrderedMap<int, WeaponData*>& GameInstance::Weapons() {
    return CurrentTables().weapons;
}
OrderedMap<int, CustomEquipmentData*>& GameInstance::CustomEquipments() {
    return CurrentTables().customEquipments;
}
std::vector<HeadData*>& GameInstance::AvailableHeads() {
    return CurrentTables().availableHeads;
}
std::vector<CharacterData*>& GameInstance::AvailableCharacters() {
    return CurrentTables().availableCharacters;
}
std::vector<WeaponData*>& GameInstance::AvailableWeapons() {
    return CurrentTables().availableWeapons;
}
std::vector<CustomEquipmentData*>& GameInstance::AvailableCustomEquipments() {
    return CurrentTables().availableCustomEquipments;
}

HeadData* GameInstance::GetHead(int key) {
    return Lookup(Heads(), key);
}
CharacterData* GameInstance::GetCharacter(int key) {
    return Lookup(Characters(), key);
}
WeaponData* GameInstance::GetWeapon(int key) {
    return Lookup(Weapons(), key);
}
CustomEquipmentData* GameInstance::GetCustomEquipment(int key) {
    return Lookup(CustomEquipments(), key);
}

HeadData* GameInstance::GetAvailableHead(int index) {
    return AvailableAt(AvailableHeads(), index);
}
CharacterData* GameInstance::GetAvailableCharacter(int index) {
    return AvailableAt(AvailableCharacters(), index);
}
WeaponData* GameInstance::GetAvailableWeapon(int index) {
    return AvailableAt(AvailableWeapons(), index);
}
CustomEquipmentData* GameInstance::GetAvailableCustomEquipment(int index) {
    return AvailableAt(AvailableCustomEquipments(), index);
}

void GameInstance::Awake() {
    BaseNetworkGameInstance::Awake();
    // The base Awake has already asked for this object's destruction; going on could claim the
    // second singleton slot for it.
    if (isDuplicate()) return;
    Tables& tables = TablesOf(world());
    // The derived class has its own slot, which the base check does not cover. No flag is set on
    // this path, which is why Start compares the singleton too.
    if (tables.singleton && tables.singleton.get() != this) {
        world().Destroy(&gameObject());
        return;
    }
    tables.singleton = Ref<GameInstance>(this);
    world().DontDestroyOnLoad(gameObject());
    // Characters pass through each other; they still collide with everything else.
    EnsurePhysics(world()).IgnoreLayerCollision(characterLayer, characterLayer, true);
}

void GameInstance::Start() {
    Tables& tables = TablesOf(world());
    // A duplicate is destroyed only at the end of a frame: it must not touch the tables.
    if (isDuplicate() || tables.singleton.get() != this) return;
    IndexUnique("heads", heads, tables.heads);
    IndexUnique("characters", characters, tables.characters);
    IndexUnique<WeaponData>("weapons", weapons, tables.weapons,
                            [](WeaponData& weapon) { weapon.SetupAnimations(); });
    // Custom equipment: a later record with the same identifier replaces the earlier one.
    tables.customEquipments.clear();
    for (CustomEquipmentData* item : customEquipments) {
        if (item) tables.customEquipments.Set(item->GetHashId(), item);
    }
    // The save is checked against the available lists, so these must be rebuilt first; the other
    // way round, valid positions could be reset to 0.
    UpdateAvailableItems();
    ValidatePlayerSave();
}

// The lists hold the result of IsUnlock at the moment of this call, so a later change of an item's
// unlock state shows up after another call.
void GameInstance::UpdateAvailableItems() {
    Tables& tables = TablesOf(world());
    FillAvailable(heads, tables.availableHeads);
    FillAvailable(characters, tables.availableCharacters);
    FillAvailable(weapons, tables.availableWeapons);
    FillAvailable(customEquipments, tables.availableCustomEquipments);
}

void GameInstance::ValidatePlayerSave() {
    Tables& tables = TablesOf(world());
    const int headCount = static_cast<int>(tables.availableHeads.size());
    const int head = PlayerSave::GetHead();
    // With 4 unlocked heads, 0 to 3 are kept and 4 becomes 0. An empty list also ends at 0, which
    // AvailableAt then answers with null.
    if (head < 0 || head >= headCount) PlayerSave::SetHead(0);

    const int characterCount = static_cast<int>(tables.availableCharacters.size());
    const int character = PlayerSave::GetCharacter();
    if (character < 0 || character >= characterCount) PlayerSave::SetCharacter(0);

    const auto& available = tables.availableWeapons;
    const int weaponCount = static_cast<int>(available.size());
    PlayerSave::IndexMap saved = PlayerSave::GetWeapons();
    PlayerSave::IndexMap repaired;
    if (saved.empty()) {
        // The default loadout: the first available weapon of every slot.
        for (int i = 0; i < weaponCount; ++i)
            repaired.TryAdd(available[static_cast<size_t>(i)]->equipPosition, i);
    } else {
        // Entries are re-keyed by the weapon's real slot; the first entry for a slot wins.
        for (const auto& [slot, index] : saved) {
            (void)slot;
            // Drops positions past the end of the unlocked list, which also keeps the lookup on
            // the next line within bounds.
            if (index < 0 || index >= weaponCount) continue;
            // If a saved entry under slot 0 points to a weapon whose equipPosition is 1, it moves
            // to key 1, unless key 1 is already filled.
            repaired.TryAdd(available[static_cast<size_t>(index)]->equipPosition, index);
        }
    }
    PlayerSave::SetWeapons(repaired);
}

// Walks the authored lists instead of the tables, so locked items and records that indexing left
// out are included, in the order bodies, heads, weapons, custom equipment.
std::vector<ItemData*> GameInstance::GetAllItems() const {
    std::vector<ItemData*> items;
    for (auto* item : characters)
        if (item) items.push_back(item);
    for (auto* item : heads)
        if (item) items.push_back(item);
    for (auto* item : weapons)
        if (item) items.push_back(item);
    for (auto* item : customEquipments)
        if (item) items.push_back(item);
    return items;
}

}  // namespace arena
