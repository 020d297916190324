// The create/update dialog of a room: map and match rule drop-downs, the room's name and size,
// the selected rule's options and the map's preview. In create mode its buttons make a room
// (played at once, or a waiting room); opened for update on the current room by its master, the
// update button writes the settings into the live room.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/map_selection.h"
#include "platform/engine/assets.h"
#include "platform/engine/fields.h"
#include "ui/ui_base.h"

namespace arena {

class BaseNetworkGameRule;
class Button;
class Dropdown;
class Image;
class InputField;

class UIRoomGameCreate : public UIBase {
public:
    std::string defaultRoomName = "Let's play together !!";
    uint8_t maxPlayerCustomizable = 32;
    bool maxPlayerMustBeEvenNumber = false;
    Ref<InputField> inputRoomName;
    Ref<InputField> inputMaxPlayer;
    Ref<GameObject> containerBotCount;
    Ref<InputField> inputBotCount;
    Ref<GameObject> containerMatchTime;
    Ref<InputField> inputMatchTime;
    Ref<GameObject> containerMatchKill;
    Ref<InputField> inputMatchKill;
    Ref<GameObject> containerMatchScore;
    Ref<InputField> inputMatchScore;
    Ref<Image> previewImage;
    // Given to the catalogue when it has no maps of its own.
    std::vector<MapSelection> maps;
    Ref<Dropdown> mapList;
    Ref<Dropdown> gameRuleList;
    std::vector<Ref<GameObject>> createUiObjects;
    std::vector<Ref<GameObject>> updateUiObjects;
    // The buttons, wired to their handlers when the dialog is created.
    Ref<Button> buttonCreateGame;
    Ref<Button> buttonCreateWaitingRoom;
    Ref<Button> buttonUpdateWaitingRoom;
    Ref<Button> buttonClose;

    // Run time: the selected map's rules, in order.
    std::vector<BaseNetworkGameRule*> gameRules;
    bool dontApplyUpdates = false;
    bool isForUpdate = false;

    void Show() override;
    // Opens the dialog on the current room; hides it unless this participant is the room's
    // master client.
    void ShowForUpdate();

    void OnClickCreateGame();
    void OnClickCreateWaitingRoom();
    void OnClickUpdateWaitingRoom();

    // The selected rule, or null when the rule list names none of the map's rules.
    BaseNetworkGameRule* SelectedRule() const;
    // The size the text stands for: at most maxPlayerCustomizable (also for text that is no
    // byte), at least 1, and even when maxPlayerMustBeEvenNumber asks (an odd size goes one
    // down, so 1 gives 0).
    uint8_t CheckedMaxPlayer(const std::string& text) const;

    void Awake() override;
    void Start() override;

private:
    void SetUp();
    void OnMapListChange();
    void OnRuleListChange();
    void OnMaxPlayerEndEdit();
    // Writes the dialog's settings to the manager and the selected rule; false (nothing
    // written, a warning logged) when no rule is selected.
    bool ApplySettings();
    // An option field's value: the integer it holds, or 0 (and the field then reads "0").
    static int OptionValue(const Ref<InputField>& field, int fallback);
};

// Opens a room dialog for update when its button is clicked (the waiting room's host control).
class UIRoomGameUpdateButton : public Behaviour {
public:
    Ref<UIRoomGameCreate> dialog;
    void Awake() override;
};

void RegisterRoomGameCreateTypes(ComponentRegistry& registry);

}  // namespace arena
