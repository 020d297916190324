/*
 * Keeps the ammunition rules of one weapon slot: rounds move from reserve to magazine in Reload
 * and leave through DecreaseAmmo, with the limits taken from the weapon record. That record is
 * looked up on first use and cached. Without one, the ammunition checks answer false and the
 * changes do nothing.
 */
#include "character/equipped_weapon.h"

#include "data/game_instance.h"

namespace arena {

const EquippedWeapon EquippedWeapon::Empty{};

WeaponData* EquippedWeapon::GetWeaponData() const {
    if (!weaponData) weaponData = GameInstance::GetWeapon(weaponId);
    return weaponData;
}

bool EquippedWeapon::CanShoot() const {
    WeaponData* w = GetWeaponData();
    return w && (currentAmmo > 0 || w->unlimitAmmo);
}

bool EquippedWeapon::CanReload() const {
    WeaponData* w = GetWeaponData();
    return w && currentAmmo < w->maxAmmo && currentReserveAmmo > 0 && !w->unlimitAmmo;
}

void EquippedWeapon::DecreaseAmmo(int amount) {
    WeaponData* w = GetWeaponData();
    if (!w || w->unlimitAmmo) return;
    // Takes the whole amount or nothing, so a shot can't push the magazine below zero.
    if (currentAmmo >= amount) currentAmmo -= amount;
}

void EquippedWeapon::SetMaxAmmo() {
    if (WeaponData* w = GetWeaponData()) {
        currentAmmo = w->maxAmmo;
        currentReserveAmmo = w->maxReserveAmmo;
    }
}

bool EquippedWeapon::AddReserveAmmo(int amount) {
    WeaponData* w = GetWeaponData();
    if (!w || currentReserveAmmo == w->maxReserveAmmo) return false;
    currentReserveAmmo += amount;
    if (currentReserveAmmo > w->maxReserveAmmo) currentReserveAmmo = w->maxReserveAmmo;
    return true;
}

void EquippedWeapon::Reload() {
    WeaponData* w = GetWeaponData();
    if (!w) return;
    // This path checks no limits: call it only while CanReload() holds, or the reserve can go
    // below zero.
    if (w->reloadOneAmmoAtATime) {
        currentAmmo += 1;
        currentReserveAmmo -= 1;
        return;
    }
    const int m = w->maxAmmo;
    const int c = currentAmmo, r = currentReserveAmmo;
    if (c + r <= m) {
        currentAmmo = c + r;
        currentReserveAmmo = 0;
        AddReserveAmmo(0);
    } else if (r < m) {
        currentAmmo = m;
        currentReserveAmmo = 0;
        AddReserveAmmo(c + r - m);
    } else {
        // With 10 rounds loaded, 100 in reserve and a magazine of 30, the reserve drops to 70,
        // then the 10 old rounds go back to it, making 80 unless the weapon's maximum is lower.
        currentReserveAmmo = r - m;
        currentAmmo = m;
        AddReserveAmmo(c);
    }
}

bool EquippedWeapon::ChangeWeaponId(int id, int ammoAmount) {
    WeaponData* w = GameInstance::GetWeapon(id);
    if (!w) return false;
    const int m = w->maxAmmo, R = w->maxReserveAmmo;
    int a, r;
    if (id == weaponId) {
        currentReserveAmmo += ammoAmount;
        if (currentReserveAmmo == R) return false;
        a = currentAmmo;
        r = currentReserveAmmo;
    } else {
        currentAmmo = ammoAmount;
        currentReserveAmmo = 0;
        a = ammoAmount;
        r = 0;
    }
    // The cache and the id must change before AddReserveAmmo below, which takes its limit from the
    // record they lead to.
    weaponData = nullptr;
    weaponId = id;
    if (a > m) {
        // Rounds over the magazine size spill into the reserve: a new weapon with 50 rounds and a
        // magazine of 30 starts with 30 loaded and 20 in reserve, the maximum permitting.
        AddReserveAmmo(a - m);
        r = currentReserveAmmo;
        currentAmmo = m;
    }
    if (r > R) currentReserveAmmo = R;
    return true;
}

bool EquippedWeapon::IsEmpty() const {
    return *this == Empty;
}

}  // namespace arena
