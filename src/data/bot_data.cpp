/*
 * Turns a bot preset's stored table positions into item identifiers and weapon records from the
 * current game tables. An index outside a table draws a fresh random entry on each call, so two
 * calls for the same preset can disagree.
 */
#include "data/bot_data.h"

#include "data/game_instance.h"
#include "platform/engine/random.h"

namespace arena {

namespace {

template <class Map>
int SelectKey(const Map& table, int index) {
    if (table.empty()) return 0;
    int count = static_cast<int>(table.size());
    if (index < 0 || index >= count) index = Random::Range(0, count);
    return (table.begin() + index)->first;
}

}  // namespace

int BotData::GetSelectHead() const {
    return SelectKey(GameInstance::Heads(), headDataIndex);
}

int BotData::GetSelectCharacter() const {
    return SelectKey(GameInstance::Characters(), characterDataIndex);
}

WeaponData* BotData::GetSelectWeapon(int index) const {
    const auto& weapons = GameInstance::Weapons();
    if (weapons.empty()) return nullptr;
    // The key was just taken from this same table, so Find has an entry to return; the empty check
    // above keeps the placeholder key 0 from being looked up.
    return *weapons.Find(SelectKey(weapons, index));
}

std::vector<int> BotData::GetSelectWeapons() const {
    OrderedMap<int, int> bySlot;
    for (int entry : weaponDataIndexes) {
        if (WeaponData* weapon = GetSelectWeapon(entry))
            bySlot.Set(weapon->equipPosition, weapon->GetHashId());
    }
    return bySlot.Values();
}

void ReadFields(FieldReader& r, BotData& bot) {
    r("name", bot.name)("headDataIndex", bot.headDataIndex);
    r("characterDataIndex", bot.characterDataIndex)("weaponDataIndexes", bot.weaponDataIndexes);
}

}  // namespace arena
