/*
 * Runs the lobby screen and the rows of its room list. On enable the screen fills the region
 * dropdown, picks the connected or disconnected panel from the service's present state, and
 * subscribes to the manager's events, which then switch panels and rebuild the rows. Each row is a
 * prefab instance that SetData fills from one NetworkDiscoveryData and that joins that room when
 * clicked. The button handlers pass requests to the manager and leave the panels to the events.
 * Subscriptions last from OnEnable to OnDisable or OnDestroy, with listeners_ holding their ids in
 * a fixed order.
 */
#include "network/screens/ui_room_networking.h"

#include <algorithm>
#include <functional>

#include "data/formats.h"
#include "data/game_instance.h"
#include "network/room_access.h"
#include "network/screens/ui_enter_network_address.h"
#include "platform/engine/world.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "rules/base_network_game_rule.h"
#include "ui/widget_values.h"

namespace arena {

namespace {
SimpleRoomNetworkManager* Manager() {
    return SimpleRoomNetworkManager::Singleton();
}

void OnClick(const Ref<Button>& button, std::function<void()> action) {
    if (button) button->onClick.AddListener(std::move(action));
}

// A number of the row: shown with thousands separators while the rule offers that option.
void SetOption(const Ref<Text>& text, bool shown, int value) {
    if (!text) return;
    // The whole object is switched off, so a number left from earlier data is not seen.
    SetActive(text->gameObject(), shown);
    if (shown) SetText(text, Format::N0(static_cast<int64_t>(value)));
}
}  // namespace

void ReadFields(FieldReader& r, UIRoomNetworking::SelectableRegionEntry& e) {
    r("title", e.title)("regionCode", e.regionCode);
}

// ---- one row -----------------------------------------------------------------------------------

void UIRoomNetworkingEntry::Awake() {
    OnClick(buttonJoin, [this] { OnClickJoinButton(); });
}

void UIRoomNetworkingEntry::SetData(const NetworkDiscoveryData& data) {
    // Kept for the join click, which needs data.name; roomName is for display and may be empty.
    data_ = data;
    SetPlainText(textRoomName, data.roomName.empty() ? "Untitled" : data.roomName);
    SetPlainText(textPlayerName, data.playerName);
    if (textSceneName) SetText(textSceneName, GameInstance::GetMapNameByScene(data.sceneName));
    SetText(textPlayerCount,
            std::to_string(data.numPlayers) + "/" + std::to_string(data.maxPlayers));
    // A state that is neither Playing nor Waiting leaves the text as it was.
    if (data.state == static_cast<uint8_t>(SimpleRoomNetworkManager::RoomState::Playing))
        SetText(textRoomState, roomStatePlaying);
    else if (data.state == static_cast<uint8_t>(SimpleRoomNetworkManager::RoomState::Waiting))
        SetText(textRoomState, roomStateWaiting);
    // An unknown rule gives null: the title stays unchanged and all four option texts are hidden,
    // since each flag below tests the rule first.
    auto* rule = GameInstance::FindGameRule<BaseNetworkGameRule>(data.gameRule);
    if (rule) SetText(textGameRule, rule->Title());
    SetOption(textBotCount, rule && rule->HasOptionBotCount(), data.botCount);
    SetOption(textMatchTime, rule && rule->HasOptionMatchTime(), data.matchTime);
    SetOption(textMatchKill, rule && rule->HasOptionMatchKill(), data.matchKill);
    SetOption(textMatchScore, rule && rule->HasOptionMatchScore(), data.matchScore);
}

void UIRoomNetworkingEntry::OnClickJoinButton() {
    if (auto* m = Manager()) m->JoinRoom(data_.name);
}

// ---- the lobby screen --------------------------------------------------------------------------

void UIRoomNetworking::Awake() {
    UIBase::Awake();
    OnClick(buttonConnectToMaster, [this] { OnClickConnectToMaster(); });
    OnClick(buttonConnectToBestCloudServer, [this] { OnClickConnectToBestCloudServer(); });
    OnClick(buttonConnectToRegion, [this] { OnClickConnectToRegion(); });
    OnClick(buttonPlayOffline, [this] { OnClickPlayOffline(); });
    OnClick(buttonJoinRandomRoom, [this] { OnClickJoinRandomRoom(); });
    OnClick(buttonDisconnect, [this] { OnClickDisconnect(); });
    OnClick(buttonCreateWaitingRoom, [this] { OnClickCreateWaitingRoom(); });
    RoomService* rooms = Rooms();
    // Opens the screen at once when a connection is already up at creation; offline mode does not
    // count.
    if (openWhenConnected && rooms && rooms->IsConnected() && !rooms->OfflineMode()) {
        for (const auto& screen : hideWhenOpened) {
            // The list may name this screen too. It is skipped, as its own Hide with
            // disconnectOnHide set could drop the connection just found.
            if (screen && screen.get() != this) screen->Hide();
        }
        Show();
    }
}

void UIRoomNetworking::Hide() {
    UIBase::Hide();
    RoomService* rooms = Rooms();
    // Inside a room the connection is kept, or hiding the lobby would also throw the player out of
    // that room.
    if (disconnectOnHide && rooms && rooms->IsConnected() && !rooms->InRoom()) OnClickDisconnect();
}

void UIRoomNetworking::OnEnable() {
    if (Dropdown* dropdown = dropdownRegion.get()) {
        dropdown->options.clear();
        regions.clear();
        // A copy, so the configured list is not extended with the service's regions. If it holds
        // codes a and b and the service reports b and c, the dropdown offers a, b and c, under
        // keys 0, 1 and 2 in regions.
        std::vector<SelectableRegionEntry> offered = selectableRegions;
        if (RoomService* rooms = Rooms(); rooms && addServiceRegions) {
            for (const std::string& name : rooms->RegionNames()) {
                if (std::none_of(offered.begin(), offered.end(),
                                 [&](const auto& e) { return e.regionCode == name; }))
                    offered.push_back({name, name});
            }
        }
        for (const auto& entry : offered) {
            regions[static_cast<int>(dropdown->options.size())] = entry.regionCode;
            dropdown->options.push_back(entry.title);
        }
        dropdown->SetValueWithoutNotify(dropdown->value());
    }
    RoomService* rooms = Rooms();
    // Events raised while the screen was disabled were missed, so the panels are set from the
    // current state before listening starts.
    if (rooms && rooms->IsConnectedAndReady())
        OnJoinedLobby();
    else
        OnDisconnected();
    auto& events = SimpleRoomNetworkManager::events();
    // Prevents a second set of listeners if OnEnable runs while old ids are still held.
    Unsubscribe();
    // Unsubscribe removes these by index, 0 to 5, so both lists must change together.
    listeners_ = {
        events.onReceivedRoomListUpdate.AddListener(
            [this](const std::vector<NetworkDiscoveryData>& list) {
                OnReceivedRoomListUpdate(list);
            }),
        events.onJoinedLobby.AddListener([this] { OnJoinedLobby(); }),
        events.onJoinedRoom.AddListener([this] { OnJoinedRoom(); }),
        events.onLeftRoom.AddListener([this] { OnLeftRoom(); }),
        events.onDisconnected.AddListener([this] { OnDisconnected(); }),
        // A lost or failed connection leaves the player disconnected as well: the connect
        // buttons come back, not a list that no longer answers.
        events.onConnectionError.AddListener([this](net::DisconnectCause) { OnDisconnected(); }),
    };
    // A list delivered while the screen was closed is shown at once.
    if (auto* m = Manager(); m && rooms && rooms->InLobby())
        OnReceivedRoomListUpdate(m->CurrentRoomList());
}

void UIRoomNetworking::OnDisable() {
    Unsubscribe();
}

void UIRoomNetworking::OnDestroy() {
    Unsubscribe();
}

void UIRoomNetworking::Unsubscribe() {
    // The ids are cleared at the end, so a second call returns here, as when OnDestroy follows
    // OnDisable.
    if (listeners_.empty()) return;
    auto& events = SimpleRoomNetworkManager::events();
    events.onReceivedRoomListUpdate.RemoveListener(listeners_[0]);
    events.onJoinedLobby.RemoveListener(listeners_[1]);
    events.onJoinedRoom.RemoveListener(listeners_[2]);
    events.onLeftRoom.RemoveListener(listeners_[3]);
    events.onDisconnected.RemoveListener(listeners_[4]);
    events.onConnectionError.RemoveListener(listeners_[5]);
    listeners_.clear();
}

void UIRoomNetworking::OnJoinedLobby() {
    if (uiDisconnected) uiDisconnected->Hide();
    if (uiConnected) uiConnected->Show();
}

void UIRoomNetworking::OnDisconnected() {
    if (uiDisconnected) uiDisconnected->Show();
    if (uiConnected) uiConnected->Hide();
}

void UIRoomNetworking::OnJoinedRoom() {
    if (uiWaitingRoom) uiWaitingRoom->Show();
}

void UIRoomNetworking::OnLeftRoom() {
    if (uiWaitingRoom) uiWaitingRoom->Hide();
}

void UIRoomNetworking::OnReceivedRoomListUpdate(const std::vector<NetworkDiscoveryData>& list) {
    // Without a prefab or a container no rows can be made, and the old ones and emptyListObject
    // stay as they are.
    if (entryPrefab.empty() || !gameListContainer) return;
    // Every child of the container is destroyed, not just the rows made here, so nothing permanent
    // may be placed in it.
    const auto& children = gameListContainer->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        world().Destroy(&(*it)->gameObject());
    entries.clear();
    for (const NetworkDiscoveryData& data : list) {
        // The first room of a name wins; a second would replace the pointer in entries and leave a
        // row the map does not track.
        if (entries.contains(data.name)) continue;
        GameObject* o = world().Instantiate(entryPrefab.name, Vector3(0), Quaternion(1, 0, 0, 0),
                                            gameListContainer.get());
        if (!o) continue;
        o->transform().SetLocalScale(Vector3(1));
        auto* entry = o->GetComponent<UIRoomNetworkingEntry>();
        // An instance lacking the row component is removed again, so no blank row stays and
        // entries holds no null.
        if (!entry) {
            world().Destroy(o);
            continue;
        }
        // The data goes in before the row is switched on, so an inactive prefab does not show its
        // placeholder text first.
        entry->SetData(data);
        o->SetActive(true);
        entries[data.name] = entry;
    }
    // Also shown when rooms were listed but no row could be made, as entries counts rows.
    SetActive(emptyListObject, entries.empty());
}

// ---- buttons -----------------------------------------------------------------------------------

void UIRoomNetworking::OnClickConnectToMaster() {
    // With an address dialog assigned, that dialog is shown and the manager is not called here.
    if (uiEnterNetworkAddress) {
        uiEnterNetworkAddress->Show();
        return;
    }
    if (auto* m = Manager()) m->ConnectToMaster();
}

void UIRoomNetworking::OnClickConnectToBestCloudServer() {
    if (auto* m = Manager()) m->ConnectToBestCloudServer();
}

void UIRoomNetworking::OnClickConnectToRegion() {
    SimpleRoomNetworkManager* m = Manager();
    if (!m) return;
    if (Dropdown* dropdown = dropdownRegion.get()) {
        // The dropdown's value is the key OnEnable stored the region code under. A value with no
        // entry, such as one from an empty list, or a missing dropdown falls through to the best
        // cloud server.
        auto it = regions.find(dropdown->value());
        if (it != regions.end()) {
            m->region = it->second;
            m->ConnectToRegion();
            return;
        }
    }
    m->ConnectToBestCloudServer();
}

void UIRoomNetworking::OnClickPlayOffline() {
    if (auto* m = Manager()) m->PlayOffline();
}

void UIRoomNetworking::OnClickJoinRandomRoom() {
    if (auto* m = Manager()) m->JoinRandomRoom();
}

void UIRoomNetworking::OnClickDisconnect() {
    if (auto* m = Manager()) m->Disconnect();
}

void UIRoomNetworking::OnClickCreateWaitingRoom() {
    if (auto* m = Manager()) m->CreateWaitingRoom();
}

}  // namespace arena
