/*
 * Mirrors the current network room on the waiting screen while it is shown, and turns the buttons
 * into calls on the network manager. Show subscribes to the manager's events and rebuilds
 * everything; later events patch one player's row, refresh the room's texts or rebuild the lot.
 * The custom properties of the room and its players are the source: a button asks the manager for
 * a change, and the screen follows when the property event comes back. Rows sit in three maps
 * keyed by user id, one for players without a team and one per team.
 */
#include "network/screens/ui_waiting_room.h"

#include "character/team.h"
#include "data/formats.h"
#include "data/game_instance.h"
#include "network/game_network_manager.h"
#include "network/room_access.h"
#include "network/screens/ui_waiting_player.h"
#include "platform/engine/transform.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "rules/base_network_game_rule.h"
#include "ui/widget_values.h"

namespace arena {

namespace {

using Manager = SimpleRoomNetworkManager;
using PlayerState = SimpleRoomNetworkManager::PlayerState;

// The team travels as a byte in the player's custom properties; a player who has not been given
// one reads as 0.
Team TeamOf(const net::NetworkPlayer& player) {
    return static_cast<Team>(
        GetPlayerProperty<uint8_t>(&player, BaseNetworkGameManager::CUSTOM_PLAYER_TEAM, 0));
}

std::string LocalUserId() {
    RoomService* rooms = Rooms();
    return rooms ? rooms->UserId() : std::string();
}

// An unknown user id is a no-op, which lets DestroyPlayerUI try each map without knowing which one
// holds the player.
void DestroyRow(World& world, std::map<std::string, Ref<UIWaitingPlayer>>& rows,
                const std::string& userId) {
    auto it = rows.find(userId);
    if (it == rows.end()) return;
    // The object may already be gone while its map entry remains; the entry is dropped either way.
    if (it->second) world.Destroy(&it->second->gameObject());
    rows.erase(it);
}

}  // namespace

// ---- the row ------------------------------------------------------------------------------------

void UIWaitingPlayer::SetData(UIWaitingRoom& room, const net::NetworkPlayer& player) {
    room_ = Ref<UIWaitingRoom>(&room);
    data_ = player;
    // A missing state counts as not ready. A byte that matches neither state leaves the text as it
    // was.
    const auto state = static_cast<PlayerState>(GetPlayerProperty<uint8_t>(
        &player, Manager::CUSTOM_PLAYER_STATE, static_cast<uint8_t>(PlayerState::NotReady)));
    SetPlainText(textPlayerName, player.nickname);
    if (state == PlayerState::NotReady) SetText(textPlayerState, playerStateNotReady);
    if (state == PlayerState::Ready) SetText(textPlayerState, playerStateReady);
    // The host mark depends on the id UpdateRoomData last stored, so that must have run before a
    // row is filled.
    SetActive(hostObjects, player.userId == room.HostPlayerID());
    SetActive(owningObjects, player.userId == LocalUserId());
}

// ---- the room -----------------------------------------------------------------------------------

void UIWaitingRoom::Awake() {
    UIBase::Awake();
    // The click listeners hold a Ref rather than a bare this, so a click that arrives after the
    // screen is destroyed finds an empty handle and does nothing.
    Ref<UIWaitingRoom> self(this);
    auto wire = [&](const Ref<Button>& button, void (UIWaitingRoom::*handler)()) {
        if (button)
            button->onClick.AddListener([self, handler] {
                if (self) (self.get()->*handler)();
            });
    };
    wire(buttonLeaveRoom, &UIWaitingRoom::OnClickLeaveRoom);
    wire(buttonStartGame, &UIWaitingRoom::OnClickStartGame);
    wire(buttonReady, &UIWaitingRoom::OnClickReady);
    wire(buttonChangeTeam, &UIWaitingRoom::OnClickChangeTeam);
}

// The screen can be destroyed while shown, without a Hide. The events belong to the world and not
// to this screen, so the listeners have to be taken off here as well.
void UIWaitingRoom::OnDestroy() {
    Unsubscribe();
}

void UIWaitingRoom::Show() {
    // A matchmaking room starts by itself once it is full: the matchmaking panel stays instead
    // of a waiting room whose start and ready buttons would mean nothing.
    Manager* manager = Manager::Singleton();
    if (manager && manager->isMatchMaking()) return;
    UIBase::Show();
    // Showing a screen that is already shown adds no second set of listeners, because Subscribe
    // returns early; the rows are still rebuilt.
    Subscribe();
    FullRefresh();
}

void UIWaitingRoom::Hide() {
    UIBase::Hide();
    Unsubscribe();
}

void UIWaitingRoom::Subscribe() {
    // The first id stands for the whole set: all ids are obtained together here and cleared
    // together in Unsubscribe. A new listener must be added in both places.
    if (joinedRoomId_) return;
    auto& events = Manager::events();
    Ref<UIWaitingRoom> self(this);
    joinedRoomId_ = events.onJoinedRoom.AddListener([self] {
        if (self) self->FullRefresh();
    });
    playerConnectedId_ = events.onPlayerConnected.AddListener([self](const net::NetworkPlayer& p) {
        if (!self) return;
        // The count and the choice of visible lists are brought up to date before the row goes in.
        self->UpdateRoomData();
        self->CreatePlayerUI(p);
    });
    playerDisconnectedId_ =
        events.onPlayerDisconnected.AddListener([self](const net::NetworkPlayer& p) {
            if (!self) return;
            self->UpdateRoomData();
            self->DestroyPlayerUI(p.userId);
        });
    playerPropertiesId_ = events.onPlayerPropertiesChanged.AddListener(
        [self](const net::NetworkPlayer& p, const net::Properties&) {
            if (self) self->OnPlayerPropertiesChanged(p);
        });
    roomPropertiesId_ =
        events.onCustomRoomPropertiesChanged.AddListener([self](const net::Properties&) {
            if (self) self->OnRoomPropertiesChanged();
        });
    masterSwitchedId_ =
        events.onMasterClientSwitched.AddListener([self](const net::NetworkPlayer& p) {
            if (self) self->OnMasterClientSwitched(p);
        });
    // Hide removes this very listener while its event is being raised, so the event has to
    // tolerate removal during Invoke.
    disconnectedId_ = events.onDisconnected.AddListener([self] {
        if (self) self->Hide();
    });
    connectionErrorId_ = events.onConnectionError.AddListener([self](net::DisconnectCause) {
        if (self) self->Hide();
    });
}

void UIWaitingRoom::Unsubscribe() {
    if (!joinedRoomId_) return;
    auto& events = Manager::events();
    events.onJoinedRoom.RemoveListener(joinedRoomId_);
    events.onPlayerConnected.RemoveListener(playerConnectedId_);
    events.onPlayerDisconnected.RemoveListener(playerDisconnectedId_);
    events.onPlayerPropertiesChanged.RemoveListener(playerPropertiesId_);
    events.onCustomRoomPropertiesChanged.RemoveListener(roomPropertiesId_);
    events.onMasterClientSwitched.RemoveListener(masterSwitchedId_);
    events.onDisconnected.RemoveListener(disconnectedId_);
    events.onConnectionError.RemoveListener(connectionErrorId_);
    // Back to 0, so that a second call, such as OnDestroy after Hide, returns at once and a later
    // Show can subscribe again.
    joinedRoomId_ = playerConnectedId_ = playerDisconnectedId_ = playerPropertiesId_ =
        roomPropertiesId_ = masterSwitchedId_ = disconnectedId_ = connectionErrorId_ = 0;
}

// Null when the room names no rule or the lookup does not find it; callers have to handle both
// cases the same way.
BaseNetworkGameRule* UIWaitingRoom::RoomRule() const {
    const std::string name =
        GetRoomProperty<std::string>(BaseNetworkGameManager::CUSTOM_ROOM_GAME_RULE, "");
    return name.empty() ? nullptr
                        : BaseNetworkGameInstance::FindGameRule<BaseNetworkGameRule>(name);
}

bool UIWaitingRoom::ShowsTeams() const {
    if (BaseNetworkGameRule* rule = RoomRule()) return rule->IsTeamGameplay();
    RoomService* rooms = Rooms();
    const net::NetworkRoom* room = rooms ? rooms->CurrentRoom() : nullptr;
    if (!room) return false;
    // One player in a team is enough: with None, None and TeamB, the loop returns true at the
    // third player.
    for (const net::NetworkPlayer& p : room->players) {
        if (TeamOf(p) != Team::None) return true;
    }
    return false;
}

// Rewrites the texts, the list visibility and the stored host id from the room, but touches no
// rows. Outside a room it returns early and leaves what was shown before.
void UIWaitingRoom::UpdateRoomData() {
    RoomService* rooms = Rooms();
    const net::NetworkRoom* room = rooms ? rooms->CurrentRoom() : nullptr;
    if (!room) return;
    const std::string name = GetRoomProperty<std::string>(Manager::CUSTOM_ROOM_ROOM_NAME, "");
    SetPlainText(textRoomName, name.empty() ? "Untitled" : name);
    SetPlainText(textPlayerName,
                 GetRoomProperty<std::string>(Manager::CUSTOM_ROOM_PLAYER_NAME, ""));
    SetText(textSceneName, BaseNetworkGameInstance::GetMapNameByScene(
                               GetRoomProperty<std::string>(Manager::CUSTOM_ROOM_SCENE_NAME, "")));
    SetText(textPlayerCount,
            std::to_string(room->PlayerCount()) + "/" + std::to_string(room->maxPlayers));
    // A room without a state property reads as waiting.
    const auto state = static_cast<Manager::RoomState>(GetRoomProperty<uint8_t>(
        Manager::CUSTOM_ROOM_STATE, static_cast<uint8_t>(Manager::RoomState::Waiting)));
    if (state == Manager::RoomState::Playing) SetText(textRoomState, roomStatePlaying);
    if (state == Manager::RoomState::Waiting) SetText(textRoomState, roomStateWaiting);

    BaseNetworkGameRule* rule = RoomRule();
    if (textGameRule && rule) SetText(textGameRule, rule->Title());
    if (textGameRule && !rule) {
        // A rule this game does not know: its name as the room has it.
        SetText(textGameRule,
                GetRoomProperty<std::string>(BaseNetworkGameManager::CUSTOM_ROOM_GAME_RULE, ""));
    }
    const bool teams = ShowsTeams();
    SetActive(waitingPlayerListRoot, !teams);
    SetActive(waitingPlayerTeamAListRoot, teams);
    SetActive(waitingPlayerTeamBListRoot, teams);

    // Pairs a room property with the text that shows it and with whether the rule uses it. The
    // text is held by reference, which is fine for members that outlive the loop.
    struct Option {
        const char* key;
        const Ref<Text>& text;
        bool has;
    };
    for (const Option& o : {Option{BaseNetworkGameManager::CUSTOM_ROOM_GAME_RULE_BOT_COUNT,
                                   textBotCount, rule && rule->HasOptionBotCount()},
                            Option{BaseNetworkGameManager::CUSTOM_ROOM_GAME_RULE_MATCH_TIME,
                                   textMatchTime, rule && rule->HasOptionMatchTime()},
                            Option{BaseNetworkGameManager::CUSTOM_ROOM_GAME_RULE_MATCH_KILL,
                                   textMatchKill, rule && rule->HasOptionMatchKill()},
                            Option{BaseNetworkGameManager::CUSTOM_ROOM_GAME_RULE_MATCH_SCORE,
                                   textMatchScore, rule && rule->HasOptionMatchScore()}}) {
        if (!o.text) continue;
        auto it = room->customProperties.find(o.key);
        const int32_t* value =
            it == room->customProperties.end() ? nullptr : it->second.Get<int32_t>();
        // A property that is missing, or that does not hold an int32_t, skips the option: its text
        // keeps both its content and its visibility.
        if (!value) continue;
        SetText(o.text, Format::N0(static_cast<int64_t>(*value)));
        // The number is written even when the rule has no such option, and the text object is then
        // hidden. For a rule without a bot count, a stored 4 is set but not seen.
        SetActive(o.text->gameObject(), o.has);
    }
    // Remembered so that OnRoomPropertiesChanged can tell a change of host from other changes.
    hostPlayerId_ = GetRoomProperty<std::string>(Manager::CUSTOM_ROOM_PLAYER_ID, "");
}

void UIWaitingRoom::FullRefresh() {
    // Has to come first: the rows compare their player with the host id it stores, and so does the
    // host test further down.
    UpdateRoomData();
    for (const Ref<Transform>* container :
         {&waitingPlayerListContainer, &waitingPlayerTeamAListContainer,
          &waitingPlayerTeamBListContainer}) {
        if (!*container) continue;
        // Loops over a copy, since destroying a child may alter the container's own list. This
        // removes everything under the container, including objects that no map knows, such as
        // sample rows placed there in the scene.
        for (Transform* child : std::vector<Transform*>((*container)->children()))
            world().Destroy(&child->gameObject());
    }
    // The row objects were destroyed above, so the maps are emptied directly instead of through
    // DestroyPlayerUI.
    players.clear();
    waitingPlayers.clear();
    waitingTeamAPlayers.clear();
    waitingTeamBPlayers.clear();
    RoomService* rooms = Rooms();
    const net::NetworkRoom* room = rooms ? rooms->CurrentRoom() : nullptr;
    if (room) {
        // A copy: making rows may run code that changes the room's records.
        const std::vector<net::NetworkPlayer> list = room->players;
        for (const net::NetworkPlayer& p : list)
            CreatePlayerUI(p);
    }
    // The host id is checked for emptiness first, because without a room service the local id is
    // empty too and the two would compare equal.
    const bool isHost = !hostPlayerId_.empty() && hostPlayerId_ == LocalUserId();
    SetActive(hostObjects, isHost);
    SetActive(nonHostObjects, !isHost);
    // The master counts as ready as soon as it shows the room. When that change is reported back,
    // OnPlayerPropertiesChanged counts it towards an automatic start.
    if (IsMasterClient() && hostAlwaysReady) {
        if (Manager* manager = Manager::Singleton()) manager->SetPlayerState(PlayerState::Ready);
    }
}

void UIWaitingRoom::CreatePlayerUI(const net::NetworkPlayer& player) {
    // Dropping the old row first prevents duplicates and makes this the way to move a player
    // between lists: for a row in team A whose player is now in TeamB, the A row goes and a new
    // one is made under B.
    DestroyPlayerUI(player.userId);
    const Team team = TeamOf(player);
    // Starts with the plain list, which therefore takes any team value other than TeamA and TeamB.
    Ref<Transform> container = waitingPlayerListContainer;
    auto* rows = &waitingPlayers;
    if (team == Team::TeamB) {
        container = waitingPlayerTeamBListContainer;
        rows = &waitingTeamBPlayers;
    } else if (team == Team::TeamA) {
        container = waitingPlayerTeamAListContainer;
        rows = &waitingTeamAPlayers;
    }
    // Recorded before the checks below, so players also holds those for whom no row can be made.
    players[player.userId] = player;
    if (waitingPlayerPrefab.empty() || !container) return;
    GameObject* object = world().Instantiate(waitingPlayerPrefab.name, Vector3(0),
                                             Quaternion(1, 0, 0, 0), container.get());
    if (!object) return;
    auto* row = object->GetComponent<UIWaitingPlayer>();
    // A template without the row component is of no use here, so its instance is removed rather
    // than left blank in the list.
    if (!row) {
        world().Destroy(object);
        return;
    }
    // Filled before activation, so a template kept inactive does not appear with its sample texts.
    row->SetData(*this, player);
    object->SetActive(true);
    (*rows)[player.userId] = Ref<UIWaitingPlayer>(row);
}

// Tries all three lists, since the player's team property may have changed after the row was made
// and no longer tells where the row is.
void UIWaitingRoom::DestroyPlayerUI(const std::string& userId) {
    DestroyRow(world(), waitingPlayers, userId);
    DestroyRow(world(), waitingTeamAPlayers, userId);
    DestroyRow(world(), waitingTeamBPlayers, userId);
    players.erase(userId);
}

// Chooses between refilling a row and making a new one, judged by the map that holds the row and
// not by the team the player had before.
void UIWaitingRoom::UpdatePlayerUI(const net::NetworkPlayer& player) {
    const Team team = TeamOf(player);
    const bool inPlain = waitingPlayers.contains(player.userId);
    const bool inA = waitingTeamAPlayers.contains(player.userId);
    const bool inB = waitingTeamBPlayers.contains(player.userId);
    if (!inPlain && !inA && !inB) {
        CreatePlayerUI(player);
        return;
    }
    // The row sits in a list that no longer fits the team. With inA true and team now TeamB, the
    // second test holds and CreatePlayerUI moves the player.
    if ((inPlain && team != Team::None) || (inA && team != Team::TeamA) ||
        (inB && team != Team::TeamB)) {
        CreatePlayerUI(player);
        return;
    }
    players[player.userId] = player;
    auto& rows = inA ? waitingTeamAPlayers : inB ? waitingTeamBPlayers : waitingPlayers;
    // The id is known to be in the chosen map, so the index operator adds no entry. The handle can
    // still be empty if the object was destroyed elsewhere.
    if (Ref<UIWaitingPlayer>& row = rows[player.userId]) row->SetData(*this, player);
}

void UIWaitingRoom::OnPlayerPropertiesChanged(const net::NetworkPlayer& player) {
    UpdatePlayerUI(player);
    Manager* manager = Manager::Singleton();
    // Runs on the master alone, after a change to any player property. OnClickStartGame applies
    // its own threshold too: with 2 here and 4 there, two ready players get past this test but are
    // turned back there until four are ready.
    if (manager && IsMasterClient() && autoStartWhenPlayersReadyAtLeast > 0 &&
        manager->CountPlayerWithState(PlayerState::Ready) >= autoStartWhenPlayersReadyAtLeast) {
        OnClickStartGame();
    }
}

void UIWaitingRoom::OnRoomPropertiesChanged() {
    // The comparison has to come before UpdateRoomData, which overwrites hostPlayerId_. A new host
    // needs the full rebuild because the marks on the existing rows and the host objects depend on
    // it.
    if (GetRoomProperty<std::string>(Manager::CUSTOM_ROOM_PLAYER_ID, "") != hostPlayerId_) {
        FullRefresh();
    } else {
        UpdateRoomData();
    }
}

void UIWaitingRoom::OnMasterClientSwitched(const net::NetworkPlayer& newMaster) {
    // Other clients do nothing, as the new master sets its own state. The host marks follow
    // separately, when the room's host id changes.
    if (!hostAlwaysReady || !newMaster.isLocal) return;
    if (Manager* manager = Manager::Singleton()) manager->SetPlayerState(PlayerState::Ready);
}

void UIWaitingRoom::OnClickLeaveRoom() {
    if (Manager* manager = Manager::Singleton()) manager->LeaveRoom();
}

void UIWaitingRoom::OnClickStartGame() {
    Manager* manager = Manager::Singleton();
    if (!manager) return;
    // With a threshold of 0 the count is never below it, so the host can start with nobody ready.
    if (manager->CountPlayerWithState(PlayerState::Ready) < canStartWhenPlayersReadyAtLeast) return;
    // Once the match is on its way, further presses (or ready changes) start nothing more.
    if (world().IsLoadingScene() || Manager::GetRoomState() == Manager::RoomState::Playing) return;
    manager->StartGame();
}

void UIWaitingRoom::OnClickReady() {
    if (Manager* manager = Manager::Singleton()) manager->TogglePlayerState();
}

void UIWaitingRoom::OnClickChangeTeam() {
    if (auto* manager = BaseNetworkGameManager::Singleton()) manager->ChangePlayerTeam();
}

void UIWaitingRoom::Update() {
    // The start button tells the host whether enough players are ready.
    Manager* manager = Manager::Singleton();
    if (buttonStartGame && manager) {
        // The same threshold test as in OnClickStartGame; the two have to stay in step, or the
        // button would be enabled and do nothing.
        buttonStartGame->interactable =
            manager->CountPlayerWithState(PlayerState::Ready) >= canStartWhenPlayersReadyAtLeast;
    }
}

}  // namespace arena

namespace arena {

// The quoted names are the keys under which field data is read, so renaming one breaks data that
// uses it, while the C++ members can be renamed freely.
void RegisterWaitingRoomTypes(ComponentRegistry& registry) {
    registry.Register<UIWaitingRoom>("UIWaitingRoom", [](FieldReader& r, UIWaitingRoom& w) {
        // These members are inherited from UIBase and are listed here so that they can be set for
        // this screen as well.
        r("root", w.root)("hideOnAwake", w.hideOnAwake)("moveToLastSiblingOnShow",
                                                        w.moveToLastSiblingOnShow);
        r("textRoomName", w.textRoomName)("textPlayerName", w.textPlayerName);
        r("textSceneName", w.textSceneName)("textPlayerCount", w.textPlayerCount);
        r("textRoomState", w.textRoomState)("textGameRule", w.textGameRule);
        r("textBotCount", w.textBotCount)("textMatchTime", w.textMatchTime);
        r("textMatchKill", w.textMatchKill)("textMatchScore", w.textMatchScore);
        r("roomStateWaiting", w.roomStateWaiting)("roomStatePlaying", w.roomStatePlaying);
        r("waitingPlayerPrefab", w.waitingPlayerPrefab);
        r("waitingPlayerListRoot", w.waitingPlayerListRoot);
        r("waitingPlayerListContainer", w.waitingPlayerListContainer);
        r("waitingPlayerTeamAListRoot", w.waitingPlayerTeamAListRoot);
        r("waitingPlayerTeamAListContainer", w.waitingPlayerTeamAListContainer);
        r("waitingPlayerTeamBListRoot", w.waitingPlayerTeamBListRoot);
        r("waitingPlayerTeamBListContainer", w.waitingPlayerTeamBListContainer);
        r("hostObjects", w.hostObjects)("nonHostObjects", w.nonHostObjects);
        r("hostAlwaysReady", w.hostAlwaysReady);
        r("autoStartWhenPlayersReadyAtLeast", w.autoStartWhenPlayersReadyAtLeast);
        r("canStartWhenPlayersReadyAtLeast", w.canStartWhenPlayersReadyAtLeast);
        r("buttonLeaveRoom", w.buttonLeaveRoom)("buttonStartGame", w.buttonStartGame);
        r("buttonReady", w.buttonReady)("buttonChangeTeam", w.buttonChangeTeam);
    });
    registry.Register<UIWaitingPlayer>("UIWaitingPlayer", [](FieldReader& r, UIWaitingPlayer& p) {
        r("textPlayerName", p.textPlayerName)("textPlayerState", p.textPlayerState);
        r("playerStateReady", p.playerStateReady)("playerStateNotReady", p.playerStateNotReady);
        r("hostObjects", p.hostObjects)("owningObjects", p.owningObjects);
    });
}

}  // namespace arena
