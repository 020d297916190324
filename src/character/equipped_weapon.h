// One weapon slot of a character: the weapon it got from the selection, the weapon now in it,
// and the ammunition in the magazine and in reserve. A value type: change a copy, store it back.
#pragma once

namespace arena {

class WeaponData;

struct EquippedWeapon {
    int defaultId = 0;
    int weaponId = 0;
    int currentAmmo = 0;
    int currentReserveAmmo = 0;
    // Cache of the record for weaponId; not part of the slot on the wire.
    mutable WeaponData* weaponData = nullptr;

    static const EquippedWeapon Empty;

    // The cached record, or the catalogue's weapon for weaponId (then cached).
    WeaponData* GetWeaponData() const;
    bool CanShoot() const;
    bool CanReload() const;
    void DecreaseAmmo(int amount);
    void SetMaxAmmo();
    bool AddReserveAmmo(int amount);
    void Reload();
    // Puts weapon id in the slot, or adds ammunition when it is the same weapon.
    bool ChangeWeaponId(int id, int ammoAmount);
    bool IsEmpty() const;

    friend bool operator==(const EquippedWeapon&, const EquippedWeapon&) = default;
};

}  // namespace arena
