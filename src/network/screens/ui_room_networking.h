// The lobby screen: connect buttons (self-hosted server, best region, a chosen region, offline
// play), the region drop-down, the panels shown while disconnected and while connected, and the
// room list with one UIRoomNetworkingEntry row per room. It calls only the room network manager
// and follows its events.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "network/simple_room_network_manager.h"
#include "platform/engine/assets.h"
#include "ui/ui_base.h"

namespace arena {

class Button;
class Dropdown;
class Text;
class UIEnterNetworkAddress;

// One room of the lobby list: its texts and the join button.
class UIRoomNetworkingEntry : public Behaviour {
public:
    Ref<Text> textRoomName;
    Ref<Text> textPlayerName;
    Ref<Text> textSceneName;
    Ref<Text> textPlayerCount;
    Ref<Text> textRoomState;
    Ref<Text> textGameRule;
    Ref<Text> textBotCount;
    Ref<Text> textMatchTime;
    Ref<Text> textMatchKill;
    Ref<Text> textMatchScore;
    std::string roomStateWaiting = "Waiting";
    std::string roomStatePlaying = "Playing";
    Ref<Button> buttonJoin;  // wired to OnClickJoinButton

    const NetworkDiscoveryData& Data() const { return data_; }
    void SetData(const NetworkDiscoveryData& data);
    void OnClickJoinButton();
    void Awake() override;

private:
    NetworkDiscoveryData data_;
};

class UIRoomNetworking : public UIBase {
public:
    struct SelectableRegionEntry {
        std::string title;       // shown in the drop-down
        std::string regionCode;  // passed to the service
    };

    std::vector<SelectableRegionEntry> selectableRegions;
    // Also offer the regions the network client knows that selectableRegions does not list,
    // titled by their names (the program's --regions).
    bool addServiceRegions = false;
    Ref<Dropdown> dropdownRegion;
    Ref<UIBase> uiDisconnected;
    Ref<UIBase> uiConnected;
    Ref<UIEnterNetworkAddress> uiEnterNetworkAddress;
    Ref<UIBase> uiWaitingRoom;  // the waiting room, shown while in a room
    TemplateName entryPrefab;   // root carries a UIRoomNetworkingEntry
    Ref<Transform> gameListContainer;
    // Shown while the list has no row (optional).
    Ref<GameObject> emptyListObject;
    // The buttons, wired to the OnClick operations when the screen is created (each optional).
    Ref<Button> buttonConnectToMaster;
    Ref<Button> buttonConnectToBestCloudServer;
    Ref<Button> buttonConnectToRegion;
    Ref<Button> buttonPlayOffline;
    Ref<Button> buttonJoinRandomRoom;
    Ref<Button> buttonDisconnect;
    Ref<Button> buttonCreateWaitingRoom;
    // A menu loaded while the service is connected (back from an online match) opens on this
    // screen, hiding these.
    bool openWhenConnected = false;
    std::vector<Ref<UIBase>> hideWhenOpened;
    // Leaving the lobby (Back) ends a connection that is not in a room, so the menu's offline
    // play starts from a disconnected service.
    bool disconnectOnHide = false;

    // Run time: service room name -> row, drop-down index -> region code.
    std::map<std::string, Ref<UIRoomNetworkingEntry>> entries;
    std::map<int, std::string> regions;

    void OnClickConnectToMaster();
    void OnClickConnectToBestCloudServer();
    void OnClickConnectToRegion();
    void OnClickPlayOffline();
    void OnClickJoinRandomRoom();
    void OnClickDisconnect();
    void OnClickCreateWaitingRoom();

    // The rows, rebuilt from a list in its order; a second record with a name already listed
    // is skipped.
    void OnReceivedRoomListUpdate(const std::vector<NetworkDiscoveryData>& list);

    void Hide() override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void OnJoinedLobby();
    void OnDisconnected();
    void OnJoinedRoom();
    void OnLeftRoom();
    void Unsubscribe();

    std::vector<int> listeners_;
};

void ReadFields(FieldReader& r, UIRoomNetworking::SelectableRegionEntry& e);

}  // namespace arena
