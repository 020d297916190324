/*
 * Tells the engine how to fill the game's data component and its assets from content records.
 * RegisterDataTypes binds each type name to a reader; the asset readers forward to a ReadFields
 * overload, and the component reader also validates what it has read. Repeated item identifiers
 * and a layer out of range are reported through Fail, while a bot index past the end of its table
 * just logs a warning.
 */
#include "data/data_types.h"

#include "data/character_attributes.h"
#include "data/game_instance.h"
#include "platform/engine/assets.h"
#include "platform/engine/log.h"

namespace arena {

namespace {

template <class T>
void ReadUniqueItems(FieldReader& r, const char* key, std::vector<T*>& items) {
    // The list has to be read before it can be searched; FindDuplicateIdentifier answers with an
    // empty string when it has nothing to report.
    r(key, items);
    std::string problem = FindDuplicateIdentifier(items);
    if (!problem.empty()) r.Fail(key, "content error: " + problem);
}

// A preset's index past the end of its table picks an item at random: allowed, but a slip
// (an item removed from the catalogue) more often than meant.
void WarnAboutBotIndexes(const FieldReader& r, const GameInstance& g) {
    // With 5 heads, index 4 passes and index 5 is reported; the position in the path, such as
    // /bots/2/headDataIndex, lets an author find the preset.
    auto check = [&](const std::string& path, int index, size_t size, const char* table) {
        // A negative index is how a preset asks for a random item.
        if (index < 0 || static_cast<size_t>(index) < size) return;
        Debug::LogWarning(r.context().file + ": " + path + ": " + std::to_string(index) +
                          " is outside the catalogue's " + std::to_string(size) + " " + table +
                          "; the bot takes one at random (-1 asks for that)");
    };
    for (size_t b = 0; b < g.bots.size(); ++b) {
        const BotData& bot = g.bots[b];
        const std::string path = r.path() + "/bots/" + std::to_string(b);
        check(path + "/headDataIndex", bot.headDataIndex, g.heads.size(), "heads");
        check(path + "/characterDataIndex", bot.characterDataIndex, g.characters.size(), "bodies");
        for (size_t w = 0; w < bot.weaponDataIndexes.size(); ++w) {
            check(path + "/weaponDataIndexes/" + std::to_string(w), bot.weaponDataIndexes[w],
                  g.weapons.size(), "weapons");
        }
    }
}

void ReadGameInstance(FieldReader& r, GameInstance& g) {
    r("maps", g.maps);
    r("characterPrefab", g.characterPrefab)("botPrefab", g.botPrefab);
    ReadUniqueItems(r, "characters", g.characters);
    ReadUniqueItems(r, "heads", g.heads);
    ReadUniqueItems(r, "weapons", g.weapons);
    r("customEquipments", g.customEquipments)("bots", g.bots);
    // Comes after the three item lists and the bots are filled, since it compares the indexes with
    // the list sizes; with the item lists still empty it would warn about valid indexes such as 0.
    WarnAboutBotIndexes(r, g);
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
    // The asset wraps a setting record, so the reader fills d.setting, and the registered name
    // differs from the class name.
    registry.RegisterAsset<InGameCurrencySettingData>(
        "InGameCurrencySetting",
        [](FieldReader& r, InGameCurrencySettingData& d) { ReadFields(r, d.setting); });
}

}  // namespace arena
