// The main menu and loadout: the player's name, body and head stepped through the available
// lists with a 3-D preview, one weapon per slot and one piece of equipment per container picked
// from lists, and the shop entries' extras (equip, try, lock-state objects, unlocked-first
// order). Every choice goes to the player save at once.
#pragma once

#include <string>
#include <vector>

#include "data/item_data.h"
#include "data/ordered_map.h"
#include "data/weapon_data.h"
#include "platform/engine/assets.h"
#include "platform/engine/fields.h"
#include "platform/engine/game_object.h"
#include "ui/ui_base.h"
#include "ui/ui_weapon_entry.h"

namespace arena {

class Button;
class CharacterModel;
class Image;
class InputField;
class Text;
class UIProductData;
class UIProductList;

class UIMainMenu : public Behaviour {
public:
    enum class PreviewState { Idle = 0, Run = 1, Dead = 2 };

    Ref<Text> textSelectCharacter;
    Ref<Text> textSelectHead;
    Ref<InputField> inputName;
    Ref<Transform> characterModelTransform;
    // The stepping buttons, wired to the OnClick operations when the menu is created.
    Ref<Button> buttonBackCharacter;
    Ref<Button> buttonNextCharacter;
    Ref<Button> buttonBackHead;
    Ref<Button> buttonNextHead;
    PreviewState previewState = PreviewState::Idle;

    // The preview: model instance and the records it shows.
    Ref<CharacterModel> characterModel;
    CharacterData* characterData = nullptr;
    HeadData* headData = nullptr;
    WeaponData* weaponData = nullptr;

    int SelectCharacter() const { return selectCharacter; }
    void SetSelectCharacter(int value);
    int SelectHead() const { return selectHead; }
    void SetSelectHead(int value);
    int MaxCharacter() const;
    int MaxHead() const;
    bool readyToUpdateData() const { return readyToUpdate; }

    void OnClickBackCharacter() { SetSelectCharacter(selectCharacter - 1); }
    void OnClickNextCharacter() { SetSelectCharacter(selectCharacter + 1); }
    void OnClickBackHead() { SetSelectHead(selectHead - 1); }
    void OnClickNextHead() { SetSelectHead(selectHead + 1); }
    void OnInputNameChanged(const std::string& eventInput);
    void OnClickSaveData();
    void OnClickLoadData();
    // The catalogue's available lists again (after something was bought).
    void UpdateAvailableItems();

    // A copy of the body's model under characterModelTransform, with the current head, weapon
    // and equipment on it; null when the body has no model.
    CharacterModel* InstantiateModel(const CharacterData* body);
    // The equipment saved per container, onto the preview.
    void ApplyCustomEquipments();

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void Update() override;

private:
    void UpdateCharacter();
    void UpdateHead();

    int selectCharacter = 0;
    int selectHead = 0;
    bool readyToUpdate = false;
};

class UIWeaponSelectList : public UIBase {
public:
    int equipPosition = 0;
    TemplateName prefab;  // root carries a UIWeaponSelectEntry
    Ref<Transform> container;

    void Show() override;
    // A list that comes into view (its screen shown) is rebuilt as by Show; at its start again,
    // once the catalogue has built its available lists.
    void OnEnable() override { SetupList(); }
    void Start() override { SetupList(); }
    void SetEquipPosition(int position);
    void SetupList();
    void UpdateSelectButtonsInteractable();
    void AddWeapon(int indexInAvailableList, WeaponData* weapon);
    bool RemoveWeapon(const std::string& id);
    void ClearWeapons();
    std::vector<UIWeaponSelectEntry*> Entries() const;

private:
    OrderedMap<std::string, Ref<UIWeaponSelectEntry>> UIs;
};

class UICustomEquipmentList;

class UICustomEquipmentEntry : public Behaviour {
public:
    Ref<Text> textTitle;
    Ref<Text> textDescription;
    Ref<Text> textPrice;
    Ref<Image> iconImage;
    Ref<Image> previewImage;
    Ref<Button> selectButton;
    Ref<Text> textSelectButton;
    std::string messageSelected = "Selected";
    std::string messageSelectable = "Select";
    CustomEquipmentData* customEquipmentData = nullptr;
    int indexInAvailableList = 0;
    Ref<UICustomEquipmentList> list;

    void Awake() override;
    void Update() override;
    void UpdateData();
    void UpdateSelectButtonInteractable();
    void OnClickSelect();

private:
    CustomEquipmentData* dirtyCustomEquipmentData = nullptr;
};

class UICustomEquipmentList : public UIBase {
public:
    int containerIndex = 0;
    TemplateName prefab;  // root carries a UICustomEquipmentEntry
    Ref<Transform> container;

    void Show() override;
    void OnEnable() override { SetupList(); }
    void Start() override { SetupList(); }
    void SetEquipPosition(int position);
    void SetupList();
    void UpdateSelectButtonsInteractable();
    void AddCustomEquipment(int indexInAvailableList, CustomEquipmentData* equipment);
    bool RemoveCustomEquipment(const std::string& id);
    void ClearCustomEquipments();
    std::vector<UICustomEquipmentEntry*> Entries() const;

private:
    OrderedMap<std::string, Ref<UICustomEquipmentEntry>> UIs;
};

// A button next to a weapon or equipment list that shows the list for one slot or container.
class UIEquipPositionButton : public Behaviour {
public:
    Ref<UIWeaponSelectList> weaponList;
    Ref<UICustomEquipmentList> customEquipmentList;
    int position = 0;
    void Awake() override;
};

// A button that shows one screen and hides others (the menu's Loadout, Shop, Settings, Back).
class UIScreenButton : public Behaviour {
public:
    Ref<UIBase> show;
    std::vector<Ref<UIBase>> hide;
    void Awake() override;
};

// The widget side of the watch-advertisement button: the button on its own object can be
// pressed while an advertisement is ready, a press plays it, and textMessage tells what the
// player received (rewardFormat: {0} the amount in "N0", {1} the currency's name) or why
// nothing came.
class UIWatchAdsButtonView : public Behaviour {
public:
    Ref<Text> textMessage;
    std::string rewardFormat = "You received {0} {1}";
    std::string notFinishedMessage = "No reward: the advertisement did not play to the end.";
    void Awake() override;
    void Update() override;

private:
    std::vector<std::pair<std::string, int>> balancesBefore_;
};

// The program's request to end, per world: the menu's Quit button sets it and the program's main
// loop stops when it sees it.
struct QuitRequest {
    bool requested = false;
};

// The button on its own object asks the program to end.
class UIQuitButton : public Behaviour {
public:
    void Awake() override;
};

// Shop-entry extras ------------------------------------------------------------------------------

class UIEquipButton : public Behaviour {
public:
    Ref<UIProductData> uiProductData;
    Ref<Button> buttonEquip;
    Ref<UIMainMenu> uiMainMenu;  // found in the scene when it becomes active

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    bool IsEquipped() const;
    void OnClickEquip();
};

class UITryButton : public Behaviour {
public:
    Ref<UIProductData> uiProductData;
    Ref<Button> buttonTry;  // the button on its own object when unset
    Ref<UIMainMenu> uiMainMenu;

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnClickTry();
};

class UIItemUnlockActivatator : public Behaviour {
public:
    Ref<UIProductData> uiProductData;
    std::vector<Ref<GameObject>> activatingWhileUnlockObjects;
    std::vector<Ref<GameObject>> activatingWhileNotUnlockObjects;
    void Update() override;
};

// Moves the list's unlocked items to the top, keeping their order, when it becomes active.
class UIFilterUnlockItemList : public Behaviour {
public:
    Ref<UIProductList> uiProductList;
    void OnEnable() override;
    void Filter();
};

void RegisterMainMenuTypes(ComponentRegistry& registry);

}  // namespace arena
