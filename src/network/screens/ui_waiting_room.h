// The waiting room: the room's settings, one row per player (one list, or one per team for team
// rules), the ready toggle, the team change, and for the host the start button (with the ready
// thresholds for starting by hand and automatically). It listens to the manager only while shown.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/engine/assets.h"
#include "platform/engine/fields.h"
#include "platform/net/room_types.h"
#include "ui/ui_base.h"

namespace arena {

class BaseNetworkGameRule;
class Button;
class Text;
class UIWaitingPlayer;

class UIWaitingRoom : public UIBase {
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
    TemplateName waitingPlayerPrefab;  // root carries a UIWaitingPlayer
    Ref<GameObject> waitingPlayerListRoot;
    Ref<Transform> waitingPlayerListContainer;
    Ref<GameObject> waitingPlayerTeamAListRoot;
    Ref<Transform> waitingPlayerTeamAListContainer;
    Ref<GameObject> waitingPlayerTeamBListRoot;
    Ref<Transform> waitingPlayerTeamBListContainer;
    std::vector<Ref<GameObject>> hostObjects;
    std::vector<Ref<GameObject>> nonHostObjects;
    bool hostAlwaysReady = true;
    int autoStartWhenPlayersReadyAtLeast = 0;  // 0 or less: no automatic start
    int canStartWhenPlayersReadyAtLeast = 0;
    // The buttons, wired to their handlers when the screen is created.
    Ref<Button> buttonLeaveRoom;
    Ref<Button> buttonStartGame;
    Ref<Button> buttonReady;
    Ref<Button> buttonChangeTeam;

    // The room's "Id": the master client's user id.
    const std::string& HostPlayerID() const { return hostPlayerId_; }
    // User id -> player, and user id -> row of each list.
    std::map<std::string, net::NetworkPlayer> players;
    std::map<std::string, Ref<UIWaitingPlayer>> waitingPlayers;
    std::map<std::string, Ref<UIWaitingPlayer>> waitingTeamAPlayers;
    std::map<std::string, Ref<UIWaitingPlayer>> waitingTeamBPlayers;

    void Show() override;
    void Hide() override;

    void OnClickLeaveRoom();
    void OnClickStartGame();
    void OnClickReady();
    void OnClickChangeTeam();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Subscribe();
    void Unsubscribe();
    void FullRefresh();
    void UpdateRoomData();
    void CreatePlayerUI(const net::NetworkPlayer& player);
    void DestroyPlayerUI(const std::string& userId);
    void UpdatePlayerUI(const net::NetworkPlayer& player);
    void OnPlayerPropertiesChanged(const net::NetworkPlayer& player);
    void OnRoomPropertiesChanged();
    void OnMasterClientSwitched(const net::NetworkPlayer& newMaster);
    // The room's rule by its "G", or null.
    BaseNetworkGameRule* RoomRule() const;
    // Rows go in two team lists: the room's rule plays in teams (or, when the rule is unknown
    // here, some player has a team, so that no row lands in a hidden list).
    bool ShowsTeams() const;

    std::string hostPlayerId_;
    // Listener ids on the manager's events while shown (0: none).
    int joinedRoomId_ = 0, playerConnectedId_ = 0, playerDisconnectedId_ = 0,
        playerPropertiesId_ = 0, roomPropertiesId_ = 0, masterSwitchedId_ = 0;
    // The room goes with the connection: the screen closes then.
    int disconnectedId_ = 0, connectionErrorId_ = 0;
};

// The waiting room and its row.
void RegisterWaitingRoomTypes(ComponentRegistry& registry);

}  // namespace arena
