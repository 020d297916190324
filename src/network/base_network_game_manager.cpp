/*
 * Runs the match side of a network room. The master client updates the active rule every frame and
 * about once a second sends out the score table and the match status; the others apply these calls
 * only when the master sent them. The rule's name and limits travel as room properties, from which
 * each participant finds the rule after the scene change and a new master takes over a waiting
 * room. Teams are player properties that the master alone assigns. The character list supplies the
 * score rows and is rebuilt from the scene after a rejoin or a change of master.
 */
#include "network/base_network_game_manager.h"

#include <algorithm>

#include "character/base_network_game_character.h"
#include "data/game_instance.h"
#include "network/room_access.h"
#include "platform/engine/log.h"
#include "rules/base_network_game_rule.h"

namespace arena {

const NetworkGameScore NetworkGameScore::Empty{};

BaseNetworkGameManager* BaseNetworkGameManager::Singleton() {
    // The cast gives null when there is no manager or when the running one is of another type, so
    // callers must check.
    return dynamic_cast<BaseNetworkGameManager*>(SimpleRoomNetworkManager::Singleton());
}

void BaseNetworkGameManager::Awake() {
    SimpleRoomNetworkManager::Awake();
    // The base class has to run first, as it settles whether this instance is a duplicate. A
    // duplicate registers no handlers.
    if (isDuplicate()) return;
    OnRpcFrom(manager_calls::RpcUpdateScores,
              [this](const RpcInfo& info, int length, net::NetArray objects) {
                  if (!FromMasterClient(info)) return;
                  RpcUpdateScores(length, objects);
              });
    OnRpcFrom(manager_calls::RpcMatchStatus,
              [this](const RpcInfo& info, float remains, bool ended) {
                  if (!FromMasterClient(info)) return;
                  RpcMatchStatus(remains, ended);
              });
    OnRpcFrom(manager_calls::RpcKillNotify, [this](const RpcInfo& info, std::string killer,
                                                   std::string victim, std::string weapon) {
        if (!FromMasterClient(info)) return;
        KillNotify(killer, victim, weapon);
    });
    // There is no master check here, because any participant may ask for a change.
    // RpcChangePlayerTeam compares the sender with the player instead.
    OnRpcFrom(manager_calls::RpcChangePlayerTeam, [this](const RpcInfo& info, std::string userId) {
        RpcChangePlayerTeam(userId, info);
    });
}

void BaseNetworkGameManager::RegisterCharacter(BaseNetworkGameCharacter* character) {
    if (!character) return;
    // A character that registers twice is kept once; otherwise it would have two rows in the score
    // table and be counted twice.
    for (auto& c : Characters) {
        if (c.get() == character) return;
    }
    character->NetworkManager = this;
    Characters.emplace_back(character);
}

int BaseNetworkGameManager::CountAliveCharacters() const {
    int n = 0;
    for (auto& c : Characters) {
        // An entry whose character is gone counts as neither alive nor dead. Such entries stay in
        // the list until GetSortedScores removes them.
        if (c && !c->IsDead()) ++n;
    }
    return n;
}

int BaseNetworkGameManager::CountDeadCharacters() const {
    int n = 0;
    for (auto& c : Characters) {
        if (c && c->IsDead()) ++n;
    }
    return n;
}

bool BaseNetworkGameManager::CanCharacterRespawn(BaseNetworkGameCharacter& character,
                                                 const std::vector<bool>& extraParams) {
    // With no rule set, respawning is allowed.
    return gameRule ? gameRule->CanCharacterRespawn(character, extraParams) : true;
}

bool BaseNetworkGameManager::RespawnCharacter(BaseNetworkGameCharacter& character,
                                              const std::vector<bool>& extraParams) {
    return gameRule ? gameRule->RespawnCharacter(character, extraParams) : true;
}

void BaseNetworkGameManager::OnScoreIncrease(BaseNetworkGameCharacter& character, int amount) {
    if (gameRule) gameRule->OnScoreIncrease(character, amount);
}

void BaseNetworkGameManager::OnKillIncrease(BaseNetworkGameCharacter& character, int amount) {
    if (gameRule) gameRule->OnKillIncrease(character, amount);
}

void BaseNetworkGameManager::OnUpdateCharacter(BaseNetworkGameCharacter& character) {
    if (gameRule) gameRule->OnUpdateCharacter(character);
}

// Without a rule this writes an empty name and zeros, so the values of an earlier rule do not stay
// in the room. The casts matter: readers ask for int32_t, and MakeDiscoveryData falls back to 0
// for a value of another type.
void BaseNetworkGameManager::PublishRule() {
    net::Properties p;
    p[CUSTOM_ROOM_GAME_RULE] = net::NetValue(gameRule ? gameRule->name() : std::string());
    p[CUSTOM_ROOM_GAME_RULE_BOT_COUNT] =
        net::NetValue(static_cast<int32_t>(gameRule ? gameRule->botCount : 0));
    p[CUSTOM_ROOM_GAME_RULE_MATCH_TIME] =
        net::NetValue(static_cast<int32_t>(gameRule ? gameRule->matchTime : 0));
    p[CUSTOM_ROOM_GAME_RULE_MATCH_KILL] =
        net::NetValue(static_cast<int32_t>(gameRule ? gameRule->matchKill : 0));
    p[CUSTOM_ROOM_GAME_RULE_MATCH_SCORE] =
        net::NetValue(static_cast<int32_t>(gameRule ? gameRule->matchScore : 0));
    SetRoomProperties(p);
}

void BaseNetworkGameManager::SetGameRule(BaseNetworkGameRule* rule) {
    gameRule = rule;
    // Outside a room, or when not the master, only the local choice changes. OnCreatedRoom
    // publishes it if this participant then creates a room.
    if (!InRoom() || !IsMasterClient()) return;
    PublishRule();
    // Teams are set again because the new rule may be a team game where the old one was not, or
    // the reverse.
    for (const auto& player : Rooms()->CurrentRoom()->players)
        SetPlayerTeam(player);
}

std::vector<NetworkGameScore> BaseNetworkGameManager::GetSortedScores() {
    // Going backwards keeps the indexes still to be visited valid after an erase. Empty entries
    // must be gone before the sort, whose comparison dereferences both sides.
    for (size_t i = Characters.size(); i-- > 0;) {
        if (!Characters[i]) Characters.erase(Characters.begin() + static_cast<long>(i));
    }
    // This reorders Characters itself. Being stable, the sort leaves tied characters in their
    // previous order, so their rows do not swap places from one update to the next.
    std::stable_sort(Characters.begin(), Characters.end(),
                     [](const Ref<BaseNetworkGameCharacter>& a,
                        const Ref<BaseNetworkGameCharacter>& b) { return a->CompareTo(*b) < 0; });
    std::vector<NetworkGameScore> rows;
    for (auto& c : Characters) {
        rows.push_back(NetworkGameScore{c->viewId(), c->playerName(), c->playerTeam(), c->Score(),
                                        c->KillCount(), c->AssistCount(), c->DieCount()});
    }
    return rows;
}

// Flattens each row into seven values. Their order and exact types are what RpcUpdateScores
// unpacks, so the two methods must change together.
void BaseNetworkGameManager::GetSortedScoresAsObjects(int& length, net::NetArray& objects) {
    auto rows = GetSortedScores();
    length = static_cast<int>(rows.size());
    objects.clear();
    for (auto& r : rows) {
        objects.emplace_back(static_cast<int32_t>(r.viewId));
        objects.emplace_back(r.playerName);
        objects.emplace_back(static_cast<uint8_t>(r.team));
        objects.emplace_back(static_cast<int32_t>(r.score));
        objects.emplace_back(static_cast<int32_t>(r.killCount));
        objects.emplace_back(static_cast<int32_t>(r.assistCount));
        objects.emplace_back(static_cast<int32_t>(r.dieCount));
    }
}

void BaseNetworkGameManager::SendScores() {
    int length = 0;
    net::NetArray objects;
    GetSortedScoresAsObjects(length, objects);
    // The sender applies the table by a direct call, as RpcOthers leaves it out. Offline there is
    // nobody else to send to.
    RpcUpdateScores(length, objects);
    if (!IsOfflineMode()) RpcOthers(manager_calls::RpcUpdateScores, length, objects);
}

void BaseNetworkGameManager::RpcUpdateScores(int length, const net::NetArray& objects) {
    // An empty table is ignored and does not reach UpdateScores.
    if (length <= 0 || objects.empty()) return;
    // A table that does not hold length whole rows of the right types is dropped.
    if (objects.size() != static_cast<size_t>(length) * 7) return;
    std::vector<NetworkGameScore> rows;
    for (int i = 0; i < length; ++i) {
        // Row i starts at index 7 * i: for a length of 2 the table holds 14 values and the second
        // row starts at 7.
        const net::NetValue* v = &objects[static_cast<size_t>(i) * 7];
        auto* viewId = v[0].Get<int32_t>();
        auto* name = v[1].Get<std::string>();
        auto* team = v[2].Get<uint8_t>();
        auto* score = v[3].Get<int32_t>();
        auto* kills = v[4].Get<int32_t>();
        auto* assists = v[5].Get<int32_t>();
        auto* deaths = v[6].Get<int32_t>();
        // One value of the wrong type rejects the whole table. Nothing has been applied by then,
        // since the rows are still local.
        if (!viewId || !name || !team || !score || !kills || !assists || !deaths) return;
        rows.push_back(NetworkGameScore{*viewId, *name, static_cast<Team>(*team), *score, *kills,
                                        *assists, *deaths});
    }
    UpdateScores(rows);
}

void BaseNetworkGameManager::RpcMatchStatus(float remainsMatchTime, bool isMatchEnded) {
    remainsMatchTime_ = remainsMatchTime;
    // The end of a match latches: a later status that says "not ended" does not undo it. ResetGame
    // clears it for the next match.
    if (isMatchEnded) isMatchEnded_ = true;
}

void BaseNetworkGameManager::SendKillNotify(const std::string& killerName,
                                            const std::string& victimName,
                                            const std::string& weaponId) {
    if (!IsMasterClient()) return;
    RpcAll(manager_calls::RpcKillNotify, killerName, victimName, weaponId);
}

void BaseNetworkGameManager::ChangePlayerTeam() {
    // Only the master writes team properties, so this is a request and it may be refused.
    if (RoomService* client = Rooms())
        RpcMaster(manager_calls::RpcChangePlayerTeam, client->UserId());
}

// Clears what belongs to one match but keeps the chosen rule, which OnCreatedRoom publishes right
// after this call. With both timers at zero, the next ServerUpdate of a running match sends at
// once if the unscaled clock is already past one second.
void BaseNetworkGameManager::ResetGame() {
    Characters.clear();
    updateScoreTime = 0;
    updateMatchTime = 0;
    remainsMatchTime_ = 0;
    isMatchEnded_ = false;
    startUpdateGameRule = false;
}

int BaseNetworkGameManager::CountPlayersInTeam(Team team) const {
    RoomService* client = Rooms();
    const net::NetworkRoom* room = client ? client->CurrentRoom() : nullptr;
    if (!room) return 0;
    int n = 0;
    for (const auto& p : room->players) {
        // A player without the property is read as value 0, so it is counted for whichever team
        // has that value.
        if (GetPlayerProperty<uint8_t>(&p, CUSTOM_PLAYER_TEAM, 0) == static_cast<uint8_t>(team))
            ++n;
    }
    return n;
}

void BaseNetworkGameManager::SetTeamProperty(const net::NetworkPlayer& player, Team team) {
    RoomService* client = Rooms();
    if (!client || !client->IsConnectedAndReady() || !client->IsMasterClient()) return;
    // An unchanged team is not sent again. The second test is needed because a missing property
    // also reads as 0; without it, a team with that value would never be written for a new player.
    if (GetPlayerProperty<uint8_t>(&player, CUSTOM_PLAYER_TEAM, 0) == static_cast<uint8_t>(team) &&
        player.customProperties.count(CUSTOM_PLAYER_TEAM)) {
        return;
    }
    client->SetPlayerProperties(player.actorNumber,
                                {{CUSTOM_PLAYER_TEAM, net::NetValue(static_cast<uint8_t>(team))}});
}

void BaseNetworkGameManager::SetPlayerTeam(const net::NetworkPlayer& player) {
    if (!gameRule || !gameRule->IsTeamGameplay()) {
        SetTeamProperty(player, Team::None);
        return;
    }
    // The sides as the other players stand: a player who already has a side (the rule was set
    // again) keeps it when that is still fair, instead of everyone being dealt out afresh.
    int a = CountPlayersInTeam(Team::TeamA);
    int b = CountPlayersInTeam(Team::TeamB);
    const net::NetworkPlayer* current = Rooms() ? Rooms()->FindPlayer(player.actorNumber) : nullptr;
    const auto own = static_cast<Team>(GetPlayerProperty<uint8_t>(current, CUSTOM_PLAYER_TEAM, 0));
    if (own == Team::TeamA) --a;
    if (own == Team::TeamB) --b;
    // A tie goes to TeamA. With two in A and one in B, a newcomer gets B, while a member of A is
    // first taken out of the count, sees one against one and stays in A.
    SetTeamProperty(player, a > b ? Team::TeamB : Team::TeamA);
}

void BaseNetworkGameManager::RpcChangePlayerTeam(const std::string& userId, const RpcInfo& info) {
    if (!IsMasterClient()) return;
    const net::NetworkPlayer* player = GetPlayerById(userId);
    // A participant changes only its own team.
    if (!player || player->actorNumber != info.senderActor) return;
    if (!gameRule || !gameRule->IsTeamGameplay()) {
        SetTeamProperty(*player, Team::None);
        return;
    }
    Team current = static_cast<Team>(GetPlayerProperty<uint8_t>(player, CUSTOM_PLAYER_TEAM, 0));
    // A player with neither side goes to TeamA, like one coming from TeamB.
    Team target = current == Team::TeamA ? Team::TeamB : Team::TeamA;
    // A side holds at most half the room: with 8 places, a change to a side that already has 4 is
    // refused without an answer. The division rounds down, so 5 places allow 2.
    int half = Rooms()->CurrentRoom()->maxPlayers / 2;
    if (CountPlayersInTeam(target) < half) SetTeamProperty(*player, target);
}

void BaseNetworkGameManager::LeaveRoom() {
    // The rule is told first, while the room has not been left yet.
    if (gameRule) gameRule->OnStopConnection(*this);
    SimpleRoomNetworkManager::LeaveRoom();
}

void BaseNetworkGameManager::Disconnect() {
    if (gameRule) gameRule->OnStopConnection(*this);
    SimpleRoomNetworkManager::Disconnect();
}

std::vector<std::string> BaseNetworkGameManager::GetCustomRoomPropertiesForLobby() const {
    auto keys = SimpleRoomNetworkManager::GetCustomRoomPropertiesForLobby();
    // These are the keys that MakeDiscoveryData reads from a listed room. A new rule setting has
    // to be added here, in PublishRule and in MakeDiscoveryData.
    keys.insert(keys.end(), {CUSTOM_ROOM_GAME_RULE, CUSTOM_ROOM_GAME_RULE_BOT_COUNT,
                             CUSTOM_ROOM_GAME_RULE_MATCH_TIME, CUSTOM_ROOM_GAME_RULE_MATCH_KILL,
                             CUSTOM_ROOM_GAME_RULE_MATCH_SCORE});
    return keys;
}

NetworkDiscoveryData BaseNetworkGameManager::MakeDiscoveryData(const net::RoomInfo& room) const {
    NetworkDiscoveryData d = SimpleRoomNetworkManager::MakeDiscoveryData(room);
    // The fallback's type is also the type looked for, hence the explicit int32_t(0). A missing
    // key and a value of another type both give the fallback.
    auto get = [&](const char* key, auto fallback) {
        auto it = room.customProperties.find(key);
        using T = decltype(fallback);
        if (it == room.customProperties.end()) return fallback;
        const T* v = it->second.template Get<T>();
        return v ? *v : fallback;
    };
    d.gameRule = get(CUSTOM_ROOM_GAME_RULE, std::string());
    d.botCount = get(CUSTOM_ROOM_GAME_RULE_BOT_COUNT, int32_t(0));
    d.matchTime = get(CUSTOM_ROOM_GAME_RULE_MATCH_TIME, int32_t(0));
    d.matchKill = get(CUSTOM_ROOM_GAME_RULE_MATCH_KILL, int32_t(0));
    d.matchScore = get(CUSTOM_ROOM_GAME_RULE_MATCH_SCORE, int32_t(0));
    return d;
}

void BaseNetworkGameManager::OnRoomListUpdate(const std::vector<net::RoomInfo>& rooms) {
    SimpleRoomNetworkManager::OnRoomListUpdate(rooms);
}

void BaseNetworkGameManager::OnCreatedRoom() {
    ResetGame();
    // The rule must be among the room's properties before the online scene loads, because
    // OnOnlineSceneChanged finds it by that name.
    PublishRule();
    SimpleRoomNetworkManager::OnCreatedRoom();
}

void BaseNetworkGameManager::OnJoinedRoom() {
    // The master gives itself a team here; players who come later get theirs from the master in
    // OnPlayerEnteredRoom.
    if (IsMasterClient()) SetPlayerTeam(*Rooms()->LocalPlayer());
    SimpleRoomNetworkManager::OnJoinedRoom();
}

void BaseNetworkGameManager::OnOnlineSceneChanged() {
    Log("OnOnlineSceneChanged");
    // Characters and the end flag of the previous match must go before the rule starts, or Update
    // could run the end step at once.
    ResetGame();
    std::string ruleName = GetRoomProperty<std::string>(CUSTOM_ROOM_GAME_RULE, "");
    // Only a rule the catalogue knows is started; any other name changes nothing.
    auto* rule = BaseNetworkGameInstance::FindGameRule<BaseNetworkGameRule>(ruleName);
    if (!rule) return;
    gameRule = rule;
    // Every participant's rule knows its manager: the end step runs its countdown there.
    gameRule->networkManager = this;
    gameRule->InitialClientObjects();
    // Every participant sets up its client objects, but only the master starts the rule. The flag
    // also lets ServerUpdate call the rule's OnUpdate.
    if (IsMasterClient() && !startUpdateGameRule) {
        startUpdateGameRule = true;
        gameRule->OnStartServer(*this);
    }
}

// Brings one participant up to date without waiting for the next round of ServerUpdate. It uses
// gameRule unchecked, so callers test it first.
void BaseNetworkGameManager::SendMatchStateTo(int32_t actor) {
    int length = 0;
    net::NetArray objects;
    GetSortedScoresAsObjects(length, objects);
    RpcTo(actor, manager_calls::RpcUpdateScores, length, objects);
    RpcTo(actor, manager_calls::RpcMatchStatus, gameRule->RemainsMatchTime(),
          gameRule->IsMatchEnded());
}

void BaseNetworkGameManager::OnPlayerEnteredRoom(const net::NetworkPlayer& player) {
    if (IsMasterClient()) {
        // A newcomer needs the scores and status, and the bots adjusted, only while a match is
        // running. A team is given in a waiting room too.
        if (GetRoomState() == RoomState::Playing && gameRule && !gameRule->IsMatchEnded()) {
            SendMatchStateTo(player.actorNumber);
            gameRule->AdjustBots();
        }
        SetPlayerTeam(player);
    }
    SimpleRoomNetworkManager::OnPlayerEnteredRoom(player);
}

void BaseNetworkGameManager::OnPlayerLeftRoom(const net::NetworkPlayer& player) {
    SimpleRoomNetworkManager::OnPlayerLeftRoom(player);
    if (IsMasterClient() && GetRoomState() == RoomState::Playing && gameRule &&
        !gameRule->IsMatchEnded()) {
        gameRule->AdjustBots();
    }
}

void BaseNetworkGameManager::AdoptRoomSettings() {
    const std::string scene = GetRoomProperty<std::string>(CUSTOM_ROOM_SCENE_NAME, "");
    // A scene missing from the map list is not taken over, and the locally chosen one stays.
    if (BaseNetworkGameInstance::MapListBySceneNames().contains(scene))
        onlineScene.sceneName = scene;
    auto* rule = BaseNetworkGameInstance::FindGameRule<BaseNetworkGameRule>(
        GetRoomProperty<std::string>(CUSTOM_ROOM_GAME_RULE, ""));
    if (!rule) return;
    // Each setting falls back to the rule's own value when the room lacks it. The values are
    // written into the rule object that the catalogue returned, so they remain there after this
    // call.
    rule->botCount = GetRoomProperty<int32_t>(CUSTOM_ROOM_GAME_RULE_BOT_COUNT, rule->botCount);
    rule->matchTime = GetRoomProperty<int32_t>(CUSTOM_ROOM_GAME_RULE_MATCH_TIME, rule->matchTime);
    rule->matchKill = GetRoomProperty<int32_t>(CUSTOM_ROOM_GAME_RULE_MATCH_KILL, rule->matchKill);
    rule->matchScore =
        GetRoomProperty<int32_t>(CUSTOM_ROOM_GAME_RULE_MATCH_SCORE, rule->matchScore);
    gameRule = rule;
}

void BaseNetworkGameManager::OnPlayerRejoinedRoom(const net::NetworkPlayer& player) {
    // Its character, team and the room's bots are what they were: it only needs the state.
    if (IsMasterClient() && GetRoomState() == RoomState::Playing && gameRule &&
        !gameRule->IsMatchEnded())
        SendMatchStateTo(player.actorNumber);
    SimpleRoomNetworkManager::OnPlayerRejoinedRoom(player);
}

void BaseNetworkGameManager::OnRejoinedRoom() {
    SimpleRoomNetworkManager::OnRejoinedRoom();
    StartRoutine(AdoptCharactersAfterRejoin());
}

Routine BaseNetworkGameManager::AdoptCharactersAfterRejoin() {
    // The others' characters and bots are made afresh from the room's cache, which comes
    // right after the room's state: they are in the scene by the next frame.
    co_await WaitForNextFrame();
    // The room may have been left or its state changed during the wait, so both are checked again
    // after it.
    if (!InRoom() || GetRoomState() != RoomState::Playing) co_return;
    AdoptSceneCharacters();
    // A master that rejoins its own match has to take up the rule again, just as a new master
    // does.
    if (IsMasterClient() && gameRule) gameRule->OnMasterChange(*this);
}

void BaseNetworkGameManager::AdoptSceneCharacters() {
    // Starting from an empty list means no character is entered twice, although RegisterCharacter
    // and its duplicate check are bypassed.
    Characters.clear();
    for (BaseNetworkGameCharacter* c : world().FindObjectsOfType<BaseNetworkGameCharacter>()) {
        // An object already marked for destruction can still be found in the scene, and it must
        // not get a score row.
        if (c->gameObject().IsDestroying()) continue;
        c->NetworkManager = this;
        Characters.emplace_back(c);
    }
}

void BaseNetworkGameManager::OnMasterClientSwitched(const net::NetworkPlayer& newMaster) {
    // A player who takes over a waiting room starts the game the room shows, not its own
    // menu's map and rule.
    if (newMaster.isLocal && GetRoomState() == RoomState::Waiting) AdoptRoomSettings();
    SimpleRoomNetworkManager::OnMasterClientSwitched(newMaster);
    if (GetRoomState() == RoomState::Playing) {
        // The list is rebuilt before the rule hears of the change, so OnMasterChange finds the
        // current characters in the manager it is given.
        AdoptSceneCharacters();
        if (gameRule) gameRule->OnMasterChange(*this);
    }
    // Set on every participant, not just the new master. It allows the rule's OnUpdate in
    // ServerUpdate, which only the master runs.
    startUpdateGameRule = true;
}

// The master drives the match and the others only follow it. After the end, EndMatch is called on
// every frame while the room stays in the playing state, so a rule must be able to take repeated
// calls.
void BaseNetworkGameManager::Update() {
    SimpleRoomNetworkManager::Update();
    if (IsMasterClient()) {
        ServerUpdate();
    } else if (InRoom()) {
        ClientUpdate();
    }
    // Every participant runs the end step once the match is over, not only the master that
    // ended it (and a player who became master after the end): its countdown takes each one
    // back to the menu with its own reward.
    if (InRoom() && gameRule && GetRoomState() == RoomState::Playing &&
        (isMatchEnded_ || gameRule->IsMatchEnded()))
        gameRule->EndMatch();
}

void BaseNetworkGameManager::ServerUpdate() {
    if (GetRoomState() != RoomState::Playing) return;
    if (gameRule && startUpdateGameRule) gameRule->OnUpdate();
    // Unscaled time keeps the updates coming once a second even when game time is slowed or
    // paused.
    float now = Time::unscaledTime();
    if (now - updateScoreTime >= 1) {
        // Score tables stop when the match ends, whereas the status below is still sent, so the
        // others learn of the end.
        if (gameRule && !gameRule->IsMatchEnded()) SendScores();
        updateScoreTime = now;
    }
    if (!gameRule) return;
    if (now - updateMatchTime >= 1) {
        remainsMatchTime_ = gameRule->RemainsMatchTime();
        if (IsOfflineMode()) {
            if (gameRule->IsMatchEnded()) isMatchEnded_ = true;
        } else {
            RpcAll(manager_calls::RpcMatchStatus, gameRule->RemainsMatchTime(),
                   gameRule->IsMatchEnded());
        }
        // The master latches the end itself, so its own flag does not depend on its call coming
        // back to it.
        if (!isMatchEnded_ && gameRule->IsMatchEnded()) isMatchEnded_ = true;
        updateMatchTime = now;
    }
}

}  // namespace arena
