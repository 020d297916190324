/*
 * Shows a weapon in widgets and turns a button press into a selection. Each Update compares the
 * weapon with the one last shown and rewrites texts and pictures only when it differs. The
 * equipped variant looks its weapon up from the slot's weapon id, and refreshes the ammunition on
 * every Update because rounds change while the id stays the same.
 */
#include "ui/ui_weapon_entry.h"

#include "character/character_entity.h"
#include "data/formats.h"
#include "data/weapon_data.h"
#include "platform/engine/fields.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "ui/widget_values.h"

namespace arena {

void UIWeaponSelectEntry::Awake() {
    if (selectWeaponButton) {
        // The call is virtual, so an equipped slot runs its own action through this same listener
        // and needs no Awake of its own.
        selectWeaponButton->onClick.AddListener([this] { OnClickSelectWeapon(); });
    }
}

void UIWeaponSelectEntry::Update() {
    // Only the pointer is compared: values changed inside the same WeaponData are not noticed, and
    // an entry that starts with no weapon leaves its widgets untouched.
    if (weaponData == dirtyWeaponData) return;
    UpdateData();
    dirtyWeaponData = weaponData;
}

void UIWeaponSelectEntry::UpdateData() {
    WeaponData* w = weaponData;
    // A null weapon clears the texts and pictures, so nothing of the previous weapon remains.
    SetText(textTitle, w ? w->GetTitle() : std::string());
    SetText(textDescription, w ? w->GetDescription() : std::string());
    SetText(textPrice, w ? w->GetPriceText() : std::string());
    if (iconImage) iconImage->sprite = w ? w->iconTexture : std::string();
    if (previewImage) previewImage->sprite = w ? w->previewTexture : std::string();
}

void UIEquippedWeapon::Update() {
    UIWeaponSelectEntry::Update();
    // The remembered id starts at 0, so a slot whose id is still 0 does no lookup.
    if (equippedWeapon.weaponId != dirtyWeaponId) {
        weaponData = equippedWeapon.GetWeaponData();
        dirtyWeaponId = equippedWeapon.weaponId;
    }
    // False for an empty slot as well as for a weapon with unlimited ammunition; both blank the
    // two numbers and hide their container.
    bool counted = weaponData && !weaponData->unlimitAmmo;
    SetText(currentAmmo,
            counted ? Format::N0(static_cast<int64_t>(equippedWeapon.currentAmmo)) : std::string());
    SetText(currentReserveAmmo,
            counted ? Format::N0(static_cast<int64_t>(equippedWeapon.currentReserveAmmo))
                    : std::string());
    SetActive(ammoAmountContainer, counted);
}

void UIEquippedWeapon::OnClickSelectWeapon() {
    auto* character = dynamic_cast<CharacterEntity*>(BaseNetworkGameCharacter::Local());
    // Here indexInAvailableList is the slot number sent with the request. With no local character,
    // or one of another class, the press does nothing.
    if (character) character->CmdChangeWeapon(indexInAvailableList);
}

void ReadFields(FieldReader& r, UIWeaponSelectEntry& e) {
    r("textTitle", e.textTitle)("textDescription", e.textDescription)("textPrice", e.textPrice)(
        "iconImage", e.iconImage)("previewImage", e.previewImage)("selectWeaponButton",
                                                                  e.selectWeaponButton)(
        "textSelectWeaponButton", e.textSelectWeaponButton)("messageWeaponSelected",
                                                            e.messageWeaponSelected)(
        "messageWeaponSelectable", e.messageWeaponSelectable)("indexInAvailableList",
                                                              e.indexInAvailableList);
}

void RegisterWeaponEntryTypes(ComponentRegistry& registry) {
    registry.Register<UIWeaponSelectEntry>(
        "UIWeaponSelectEntry", [](FieldReader& r, UIWeaponSelectEntry& e) { ReadFields(r, e); });
    registry.Register<UIEquippedWeapon>(
        "UIEquippedWeapon", [](FieldReader& r, UIEquippedWeapon& e) {
            ReadFields(r, static_cast<UIWeaponSelectEntry&>(e));
            r("ammoAmountContainer", e.ammoAmountContainer)("currentAmmo", e.currentAmmo)(
                "currentReserveAmmo", e.currentReserveAmmo)("selectedSign", e.selectedSign);
        });
}

}  // namespace arena
