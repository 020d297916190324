// A bot preset: a display name and the head, body and weapons a bot takes, as positions in the
// catalogue's full tables (an index outside the table picks at random).
#pragma once

#include <string>
#include <vector>

namespace arena {

class FieldReader;
class WeaponData;

struct BotData {
    std::string name;
    int headDataIndex = 0;
    int characterDataIndex = 0;
    std::vector<int> weaponDataIndexes;

    // Item identifiers from the current world's catalogue (0 when its table is empty).
    int GetSelectHead() const;
    int GetSelectCharacter() const;
    // Null only when the catalogue has no weapon.
    WeaponData* GetSelectWeapon(int index) const;
    // One weapon per slot, in the order the slots were first filled; a later weapon for a slot
    // replaces the earlier one.
    std::vector<int> GetSelectWeapons() const;
};

void ReadFields(FieldReader& r, BotData& bot);

}  // namespace arena
