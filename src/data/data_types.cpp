#include "data/data_types.h"

#include "data/character_attributes.h"
#include "data/game_instance.h"
#include "platform/engine/assets.h"

namespace arena {

namespace {

template <class T>
void ReadUniqueItems(FieldReader& r, const char* key, std::vector<T*>& items) {
    r(key, items);
    std::string problem = FindDuplicateIdentifier(items);
    if (!problem.empty()) r.Fail(key, "content error: " + problem);
}

void ReadGameInstance(FieldReader& r, GameInstance& g) {
    r("maps", g.maps);
    r("characterPrefab", g.characterPrefab)("botPrefab", g.botPrefab);
    ReadUniqueItems(r, "characters", g.characters);
    ReadUniqueItems(r, "heads", g.heads);
    ReadUniqueItems(r, "weapons", g.weapons);
    r("customEquipments", g.customEquipments)("bots", g.bots);
    r("characterLayer", g.characterLayer)("showJoystickInEditor", g.showJoystickInEditor);
    r("watchAdsRespawnPlacement", g.watchAdsRespawnPlacement);
    if (g.characterLayer < 0 || g.characterLayer > 31)
        r.Fail("characterLayer", "layer must be 0 to 31");
}

}  // namespace

void ReadFields(FieldReader& r, CharacterAttributes& a) {
    r("title", a.title)("description", a.description)("icon", a.icon);
    r("randomWeight", a.randomWeight)("stats", a.stats);
}

void RegisterDataTypes(ComponentRegistry& registry) {
    registry.Register<GameInstance>("GameInstance", ReadGameInstance);
    registry.RegisterAsset<CharacterData>(
        "CharacterData", [](FieldReader& r, CharacterData& d) { ReadFields(r, d); });
    registry.RegisterAsset<HeadData>("HeadData",
                                     [](FieldReader& r, HeadData& d) { ReadFields(r, d); });
    registry.RegisterAsset<WeaponData>("WeaponData",
                                       [](FieldReader& r, WeaponData& d) { ReadFields(r, d); });
    registry.RegisterAsset<CustomEquipmentData>(
        "CustomEquipmentData", [](FieldReader& r, CustomEquipmentData& d) { ReadFields(r, d); });
    registry.RegisterAsset<CharacterAttributes>(
        "CharacterAttributes", [](FieldReader& r, CharacterAttributes& d) { ReadFields(r, d); });
    registry.RegisterAsset<InGameProductData>(
        "InGameProductData", [](FieldReader& r, InGameProductData& d) { ReadFields(r, d); });
    registry.RegisterAsset<InGameCurrencySettingData>(
        "InGameCurrencySetting",
        [](FieldReader& r, InGameCurrencySettingData& d) { ReadFields(r, d.setting); });
}

}  // namespace arena
