/*
 * Fills a room dialog, checks what the player typed and hands the result to the network managers.
 * Changes flow downwards: SetUp fills the map list, OnMapListChange rebuilds gameRules and the
 * rule list from the chosen map, and OnRuleListChange puts that rule's defaults into the option
 * fields. Values are set without notifying, so the code calls the next handler itself.
 * ShowForUpdate runs the same chain and then overwrites the defaults with the current room's
 * properties, with dontApplyUpdates holding back writes meanwhile. The click handlers check
 * isForUpdate, then call ApplySettings before they create a room or close.
 */
#include "network/screens/ui_room_game_create.h"

#include <algorithm>
#include <charconv>

#include "data/game_instance.h"
#include "network/base_network_game_manager.h"
#include "network/room_access.h"
#include "platform/engine/log.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/graphic.h"
#include "platform/ui/input_field.h"
#include "platform/ui/selectable.h"
#include "rules/base_network_game_rule.h"
#include "ui/widget_values.h"

namespace arena {

namespace {

// The whole text as a number of type T, or nothing.
template <class T>
std::optional<T> Parse(const std::string& text) {
    T value{};
    const char* end = text.data() + text.size();
    // from_chars skips no spaces, takes no plus sign and reports overflow as an error. Leftover
    // text also fails, so "12a" gives nothing, as does "300" for a uint8_t.
    auto [at, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || at != end) return std::nullopt;
    return value;
}

std::string Caption(const Ref<Dropdown>& list) {
    if (!list) return {};
    int v = list->value();
    // A value outside the options, as with an empty list, gives an empty caption instead of a read
    // past the end.
    if (v < 0 || v >= static_cast<int>(list->options.size())) return {};
    return list->options[static_cast<size_t>(v)];
}

void SetFieldText(const Ref<InputField>& field, const std::string& text) {
    if (field) field->SetTextWithoutNotify(text);
}

}  // namespace

void UIRoomGameCreate::Awake() {
    UIBase::Awake();
    Ref<UIRoomGameCreate> self(this);
    auto wire = [&](const Ref<Button>& button, void (UIRoomGameCreate::*handler)()) {
        if (button)
            button->onClick.AddListener([self, handler] {
                // self is tested on every call, as the widget holding the listener may outlive
                // this dialog.
                if (self) (self.get()->*handler)();
            });
    };
    wire(buttonCreateGame, &UIRoomGameCreate::OnClickCreateGame);
    wire(buttonCreateWaitingRoom, &UIRoomGameCreate::OnClickCreateWaitingRoom);
    wire(buttonUpdateWaitingRoom, &UIRoomGameCreate::OnClickUpdateWaitingRoom);
    wire(buttonClose, &UIRoomGameCreate::Hide);
    if (mapList)
        mapList->onValueChanged.AddListener([self](int) {
            if (self) self->OnMapListChange();
        });
    if (gameRuleList)
        gameRuleList->onValueChanged.AddListener([self](int) {
            if (self) self->OnRuleListChange();
        });
    if (inputMaxPlayer)
        inputMaxPlayer->onEndEdit.AddListener([self](const std::string&) {
            if (self) self->OnMaxPlayerEndEdit();
        });
    for (const Ref<InputField>* field :
         {&inputBotCount, &inputMatchTime, &inputMatchKill, &inputMatchScore}) {
        if (!*field) continue;
        // The lambda keeps its own copy of the Ref, as the loop variable is gone by the time
        // editing ends. Text such as "" or "2147483648", one above the int32_t maximum, becomes
        // "0", while "-5" parses and stays.
        Ref<InputField> f = *field;
        f->onEndEdit.AddListener([f](const std::string& text) {
            if (f && !Parse<int32_t>(text)) f->SetTextWithoutNotify("0");
        });
    }
}

void UIRoomGameCreate::Start() {
    BaseNetworkGameInstance* catalogue = BaseNetworkGameInstance::Singleton();
    // The dialog's maps are a fallback: a catalogue that already has maps is left alone. SetupMaps
    // runs after the assignment so that it works on the new list.
    if (!maps.empty() && catalogue && catalogue->maps.empty()) {
        catalogue->maps = maps;
        catalogue->SetupMaps();
    }
}

void UIRoomGameCreate::Show() {
    UIBase::Show();
    SetUp();
    // Clears the mark an earlier ShowForUpdate left, otherwise the create buttons would refuse to
    // work.
    isForUpdate = false;
}

void UIRoomGameCreate::SetUp() {
    if (mapList) {
        mapList->options.clear();
        if (BaseNetworkGameInstance* catalogue = BaseNetworkGameInstance::Singleton()) {
            for (const MapSelection& map : catalogue->maps)
                mapList->options.push_back(map.mapName);
        }
        // Index 0 is set even when the list is empty; Caption then returns an empty string and
        // OnMapListChange logs the error.
        mapList->SetValueWithoutNotify(0);
    }
    SetFieldText(inputRoomName, defaultRoomName);
    if (inputMaxPlayer) {
        inputMaxPlayer->contentType = ContentType::IntegerNumber;
        inputMaxPlayer->SetTextWithoutNotify(std::to_string(maxPlayerCustomizable));
        // Setting the text raised no onEndEdit, so the limit and the even rule are applied by
        // hand; for a limit of 33 with even sizes required the field ends at 32. During
        // ShowForUpdate the call does nothing.
        OnMaxPlayerEndEdit();
    }
    OnMapListChange();
    SetActive(createUiObjects, true);
    SetActive(updateUiObjects, false);
}

void UIRoomGameCreate::OnMapListChange() {
    if (gameRuleList) {
        gameRuleList->options.clear();
        gameRuleList->SetValueWithoutNotify(0);
    }
    // The previous map's rules are dropped before the lookup, so a failed lookup leaves no rules
    // and SelectedRule returns null to ApplySettings.
    gameRules.clear();
    BaseNetworkGameInstance* catalogue = BaseNetworkGameInstance::Singleton();
    const MapSelection* selected = nullptr;
    const std::string caption = Caption(mapList);
    if (catalogue) {
        // Matching is by name and the first hit wins, so map names need to be unique.
        for (const MapSelection& map : catalogue->maps) {
            if (map.mapName == caption) {
                selected = &map;
                break;
            }
        }
    }
    if (!selected) {
        Debug::LogError("Invalid map selection");
        return;
    }
    // While the dialog fills itself from the room, the room's own scene stays published.
    SimpleRoomNetworkManager* manager = SimpleRoomNetworkManager::Singleton();
    if (manager && !dontApplyUpdates) manager->SetRoomOnlineScene(selected->scene);
    if (previewImage) previewImage->sprite = selected->previewImage;
    for (NetworkGameRuleAsset* asset : selected->availableGameRules) {
        // Assets of another rule type and null entries are left out. The rule list is filled from
        // gameRules in the same order, which ShowForUpdate relies on when it uses an index of one
        // for the other.
        if (auto* rule = dynamic_cast<BaseNetworkGameRule*>(asset)) gameRules.push_back(rule);
    }
    if (gameRuleList) {
        for (BaseNetworkGameRule* rule : gameRules)
            gameRuleList->options.push_back(rule->Title());
        gameRuleList->SetValueWithoutNotify(0);
    }
    OnRuleListChange();
}

BaseNetworkGameRule* UIRoomGameCreate::SelectedRule() const {
    const std::string caption = Caption(gameRuleList);
    for (BaseNetworkGameRule* rule : gameRules) {
        // The title decides, not the index, so titles need to be unique within a map.
        if (rule->Title() == caption) return rule;
    }
    return nullptr;
}

void UIRoomGameCreate::OnRuleListChange() {
    BaseNetworkGameRule* rule = SelectedRule();
    if (!rule) {
        Debug::LogError("Invalid game rule selection");
        return;
    }
    struct Option {
        const Ref<GameObject>& container;
        const Ref<InputField>& field;
        bool has;
        int value;
    };
    for (const Option& o : {Option{containerBotCount, inputBotCount, rule->HasOptionBotCount(),
                                   rule->DefaultBotCount()},
                            Option{containerMatchTime, inputMatchTime, rule->HasOptionMatchTime(),
                                   rule->DefaultMatchTime()},
                            Option{containerMatchKill, inputMatchKill, rule->HasOptionMatchKill(),
                                   rule->DefaultMatchKill()},
                            Option{containerMatchScore, inputMatchScore,
                                   rule->HasOptionMatchScore(), rule->DefaultMatchScore()}}) {
        // A rule without the option hides the container, yet the field still takes the default,
        // since ApplySettings reads all four fields whatever is visible.
        SetActive(o.container, o.has);
        if (!o.field) continue;
        o.field->contentType = ContentType::IntegerNumber;
        o.field->SetTextWithoutNotify(std::to_string(o.value));
    }
}

uint8_t UIRoomGameCreate::CheckedMaxPlayer(const std::string& text) const {
    // With a limit of 32, "40" and "300" both give 32, the second because it does not fit a byte,
    // and "0" is raised to 1. The even step comes last, so it also corrects an odd limit: 33
    // becomes 32.
    std::optional<uint8_t> parsed = Parse<uint8_t>(text);
    uint8_t size = parsed ? std::min(*parsed, maxPlayerCustomizable) : maxPlayerCustomizable;
    if (size == 0) size = 1;
    if (maxPlayerMustBeEvenNumber && size % 2 == 1) size = static_cast<uint8_t>(size - 1);
    return size;
}

void UIRoomGameCreate::OnMaxPlayerEndEdit() {
    if (dontApplyUpdates || !inputMaxPlayer) return;
    inputMaxPlayer->SetTextWithoutNotify(std::to_string(CheckedMaxPlayer(inputMaxPlayer->text())));
}

int UIRoomGameCreate::OptionValue(const Ref<InputField>& field, int fallback) {
    // A missing field means the option cannot be edited in this dialog, so the caller's default
    // stands. A field with unreadable text gets 0 instead of that default.
    if (!field) return fallback;
    if (std::optional<int32_t> value = Parse<int32_t>(field->text())) return *value;
    // Text that is no integer reads as the end of its editing leaves it: 0.
    field->SetTextWithoutNotify("0");
    return 0;
}

bool UIRoomGameCreate::ApplySettings() {
    // This exit and the one for a missing manager log nothing; in both cases no setting has been
    // written yet.
    if (dontApplyUpdates) return false;
    BaseNetworkGameRule* rule = SelectedRule();
    if (!rule) {
        Debug::LogWarning("No game rule selected, the room settings are not applied");
        return false;
    }
    BaseNetworkGameManager* manager = BaseNetworkGameManager::Singleton();
    if (!manager) return false;
    manager->SetRoomName(inputRoomName ? inputRoomName->text() : defaultRoomName);
    manager->SetMaxConnections(CheckedMaxPlayer(inputMaxPlayer ? inputMaxPlayer->text() : "0"));
    // The options are stored on the rule object itself, which the map's catalogue entry also
    // points to, so they stay there after the dialog closes. They are set before SetGameRule so
    // that the manager receives a rule already filled in.
    rule->botCount = OptionValue(inputBotCount, rule->DefaultBotCount());
    rule->matchTime = OptionValue(inputMatchTime, rule->DefaultMatchTime());
    rule->matchKill = OptionValue(inputMatchKill, rule->DefaultMatchKill());
    rule->matchScore = OptionValue(inputMatchScore, rule->DefaultMatchScore());
    manager->SetGameRule(rule);
    return true;
}

void UIRoomGameCreate::OnClickCreateGame() {
    if (isForUpdate) {
        Debug::LogWarning("The dialog showed for update, cannot use for create game or room");
        return;
    }
    // The settings go in before the room is created; on failure the dialog stays open for another
    // try.
    if (!ApplySettings()) return;
    if (SimpleRoomNetworkManager* manager = SimpleRoomNetworkManager::Singleton())
        manager->CreateRoom();
    Hide();
}

void UIRoomGameCreate::OnClickCreateWaitingRoom() {
    if (isForUpdate) {
        Debug::LogWarning("The dialog showed for update, cannot use for create game or room");
        return;
    }
    if (!ApplySettings()) return;
    if (SimpleRoomNetworkManager* manager = SimpleRoomNetworkManager::Singleton())
        manager->CreateWaitingRoom();
    Hide();
}

void UIRoomGameCreate::OnClickUpdateWaitingRoom() {
    if (!isForUpdate) {
        Debug::LogWarning("The dialog not showed for update, cannot use for update waiting room");
        return;
    }
    if (!ApplySettings()) return;
    Hide();
}

void UIRoomGameCreate::ShowForUpdate() {
    // InRoom() has to hold before the code below dereferences Rooms()->CurrentRoom() without a
    // null check.
    if (!InRoom() || !IsMasterClient()) {
        Hide();
        return;
    }
    UIBase::Show();
    // SetUp selects the first map on its way; the flag keeps that from reaching SetRoomOnlineScene
    // and makes ApplySettings refuse. No path may return before it is cleared below, or later
    // clicks would apply nothing.
    dontApplyUpdates = true;
    SetUp();
    SetFieldText(inputRoomName,
                 GetRoomProperty<std::string>(SimpleRoomNetworkManager::CUSTOM_ROOM_ROOM_NAME, ""));
    // The room's size is shown as it is; CheckedMaxPlayer sees it only when editing ends or the
    // settings are applied.
    SetFieldText(inputMaxPlayer, std::to_string(Rooms()->CurrentRoom()->maxPlayers));
    const std::string scene =
        GetRoomProperty<std::string>(SimpleRoomNetworkManager::CUSTOM_ROOM_SCENE_NAME, "");
    BaseNetworkGameInstance* catalogue = BaseNetworkGameInstance::Singleton();
    if (!scene.empty() && catalogue && mapList) {
        for (size_t i = 0; i < catalogue->maps.size(); ++i) {
            if (catalogue->maps[i].scene.sceneName != scene) continue;
            // The list holds the catalogue's maps in order.
            mapList->SetValueWithoutNotify(static_cast<int>(i));
            // The silent change above calls no handler, so the rule list is rebuilt here for the
            // room's map; the rule lookup below needs it. A scene that matches no map leaves the
            // first map selected.
            OnMapListChange();
            break;
        }
    }
    const std::string ruleName =
        GetRoomProperty<std::string>(BaseNetworkGameManager::CUSTOM_ROOM_GAME_RULE, "");
    if (!ruleName.empty() && gameRuleList) {
        for (size_t i = 0; i < gameRules.size(); ++i) {
            // The room property is compared with name(), while the list shows Title().
            if (gameRules[i]->name() != ruleName) continue;
            gameRuleList->SetValueWithoutNotify(static_cast<int>(i));
            OnRuleListChange();
            break;
        }
    }
    // These come after the rule is selected, because OnRuleListChange fills the same fields with
    // defaults and would overwrite them. A property the room lacks leaves the default in place.
    const std::pair<const char*, const Ref<InputField>*> options[] = {
        {BaseNetworkGameManager::CUSTOM_ROOM_GAME_RULE_BOT_COUNT, &inputBotCount},
        {BaseNetworkGameManager::CUSTOM_ROOM_GAME_RULE_MATCH_TIME, &inputMatchTime},
        {BaseNetworkGameManager::CUSTOM_ROOM_GAME_RULE_MATCH_KILL, &inputMatchKill},
        {BaseNetworkGameManager::CUSTOM_ROOM_GAME_RULE_MATCH_SCORE, &inputMatchScore}};
    const net::Properties& room = Rooms()->CurrentRoom()->customProperties;
    for (const auto& [key, field] : options) {
        auto it = room.find(key);
        const int32_t* value = it == room.end() ? nullptr : it->second.Get<int32_t>();
        if (value && *field) (*field)->SetTextWithoutNotify(std::to_string(*value));
    }
    dontApplyUpdates = false;
    // SetUp has just shown the create objects, so the two groups are swapped afterwards.
    SetActive(createUiObjects, false);
    SetActive(updateUiObjects, true);
    isForUpdate = true;
}

void UIRoomGameUpdateButton::Awake() {
    auto* button = GetComponent<Button>();
    if (!button) return;
    Ref<UIRoomGameUpdateButton> self(this);
    button->onClick.AddListener([self] {
        // The dialog is looked up at click time, so one assigned after Awake still opens.
        if (self && self->dialog) self->dialog->ShowForUpdate();
    });
}

}  // namespace arena

namespace arena {

// Ties each listed field to the key it is read under. Run-time state such as gameRules,
// isForUpdate and dontApplyUpdates is left out and keeps its initial value.
void RegisterRoomGameCreateTypes(ComponentRegistry& registry) {
    registry.Register<UIRoomGameCreate>(
        "UIRoomGameCreate", [](FieldReader& r, UIRoomGameCreate& d) {
            r("root", d.root)("hideOnAwake", d.hideOnAwake)("moveToLastSiblingOnShow",
                                                            d.moveToLastSiblingOnShow);
            r("defaultRoomName", d.defaultRoomName);
            // A limit of 0 lies outside the range; 255 is the largest value a uint8_t holds.
            r.Range("maxPlayerCustomizable", d.maxPlayerCustomizable, uint8_t{1}, uint8_t{255});
            r("maxPlayerMustBeEvenNumber", d.maxPlayerMustBeEvenNumber);
            r("inputRoomName", d.inputRoomName)("inputMaxPlayer", d.inputMaxPlayer);
            r("containerBotCount", d.containerBotCount)("inputBotCount", d.inputBotCount);
            r("containerMatchTime", d.containerMatchTime)("inputMatchTime", d.inputMatchTime);
            r("containerMatchKill", d.containerMatchKill)("inputMatchKill", d.inputMatchKill);
            r("containerMatchScore", d.containerMatchScore)("inputMatchScore", d.inputMatchScore);
            r("previewImage", d.previewImage)("maps", d.maps);
            r("mapList", d.mapList)("gameRuleList", d.gameRuleList);
            r("createUiObjects", d.createUiObjects)("updateUiObjects", d.updateUiObjects);
            r("buttonCreateGame", d.buttonCreateGame)("buttonCreateWaitingRoom",
                                                      d.buttonCreateWaitingRoom);
            r("buttonUpdateWaitingRoom", d.buttonUpdateWaitingRoom)("buttonClose", d.buttonClose);
        });
    registry.Register<UIRoomGameUpdateButton>(
        "UIRoomGameUpdateButton",
        [](FieldReader& r, UIRoomGameUpdateButton& b) { r("dialog", b.dialog); });
}

}  // namespace arena
