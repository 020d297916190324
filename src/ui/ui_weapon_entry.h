// A weapon shown as a list entry (title, description, price, icon and a select button), and its
// in-match variant: one weapon slot of the local character with its ammunition.
#pragma once

#include <string>

#include "character/equipped_weapon.h"
#include "platform/engine/assets.h"
#include "platform/engine/fields.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ref.h"

namespace arena {

class Button;
class Image;
class Text;
class UIWeaponSelectList;
class WeaponData;

class UIWeaponSelectEntry : public Behaviour {
public:
    Ref<Text> textTitle;
    Ref<Text> textDescription;
    Ref<Text> textPrice;
    Ref<Image> iconImage;
    Ref<Image> previewImage;
    Ref<Button> selectWeaponButton;
    Ref<Text> textSelectWeaponButton;
    std::string messageWeaponSelected = "Selected";
    std::string messageWeaponSelectable = "Select";
    WeaponData* weaponData = nullptr;
    int indexInAvailableList = 0;
    Ref<UIWeaponSelectList> list;  // the menu's list that made it (none in the match)

    void Awake() override;
    void Update() override;
    // Writes the weapon's texts and pictures into the widgets that exist.
    void UpdateData();
    // The menu's select button and its action (ui_main_menu.cpp): a weapon already in the
    // saved loadout reads messageWeaponSelected and cannot be pressed; a press saves it for
    // its slot.
    void UpdateSelectButtonInteractable();
    virtual void OnClickSelectWeapon();

protected:
    WeaponData* dirtyWeaponData = nullptr;
};

class UIEquippedWeapon : public UIWeaponSelectEntry {
public:
    Ref<GameObject> ammoAmountContainer;
    Ref<Text> currentAmmo;
    Ref<Text> currentReserveAmmo;
    // Marks the slot the character holds (shown only for it).
    Ref<GameObject> selectedSign;
    // Filled in by the gameplay screen every frame.
    EquippedWeapon equippedWeapon;

    void Update() override;
    // Asks the local character to change to this slot.
    void OnClickSelectWeapon() override;

private:
    int dirtyWeaponId = 0;
};

void ReadFields(FieldReader& r, UIWeaponSelectEntry& entry);
void RegisterWeaponEntryTypes(ComponentRegistry& registry);

}  // namespace arena
