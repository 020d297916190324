/*
 * Keeps a fighter's four match counters in step across the room: the setters act only on the
 * master client, which stores a new value and sends it to the others, and the receivers installed
 * in Awake drop a value from any other sender. A player who enters later is sent the full set. The
 * counters meant for display pass through the match rule, which can show a dead character as zero
 * while the stored values stay intact. Name and team are read from the owning network player, not
 * from fields here. Awake installs the receivers before zeroing the counters, and Start then runs
 * the start hooks and looks up the game manager.
 */
#include "character/base_network_game_character.h"

#include "network/base_network_game_manager.h"
#include "network/room_access.h"
#include "platform/engine/log.h"
#include "rules/base_network_game_rule.h"

namespace arena {

namespace {
struct LocalSlot {
    Ref<BaseNetworkGameCharacter> local;
};
// The result is held to -1, 0 or 1, which is what lets CompareTo weight one comparison above
// another; a plain subtraction could outgrow the weight or overflow.
int Compare(int a, int b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}
}  // namespace

std::string TeamTitle(Team team) {
    switch (team) {
        case Team::TeamA:
            return "Team A";
        case Team::TeamB:
            return "Team B";
        default:
            return "";
    }
}

BaseNetworkGameCharacter* BaseNetworkGameCharacter::Local() {
    return World::Current().Global<LocalSlot>().local.get();
}

// The first character to claim the world's slot keeps it: while the slot holds a character, later
// calls change nothing.
void BaseNetworkGameCharacter::SetLocalPlayer() {
    auto& slot = world().Global<LocalSlot>();
    if (!slot.local) slot.local = this;
}

// Ranks higher scores first and breaks ties by lower view id. Scores 5 against 3 give -10 plus or
// minus 1, so the result is negative whatever the ids are; equal scores leave just the id
// comparison. It uses Score(), so a dead character may rank as if it had 0.
int BaseNetworkGameCharacter::CompareTo(const BaseNetworkGameCharacter& other) const {
    return -10 * Compare(Score(), other.Score()) + Compare(viewId(), other.viewId());
}

std::string BaseNetworkGameCharacter::playerName() const {
    const net::NetworkPlayer* owner = Owner();
    return owner ? owner->nickname : "";
}

// The name is the client's nickname, so only the copy controlled here may change it, and an
// unchanged name is not set again.
void BaseNetworkGameCharacter::SetPlayerName(const std::string& value) {
    RoomService* client = Rooms();
    if (!client || !IsMine()) return;
    if (client->Nickname() != value) client->SetNickname(value);
}

// The team is stored as a byte in the owner's player properties, with 0 as the fallback value, so
// a change reaches this method without any field to update.
Team BaseNetworkGameCharacter::playerTeam() const {
    return static_cast<Team>(
        GetPlayerProperty<uint8_t>(Owner(), BaseNetworkGameManager::CUSTOM_PLAYER_TEAM, 0));
}

void BaseNetworkGameCharacter::SetPlayerTeam(Team value) {
    RoomService* client = Rooms();
    if (!client || !IsMine()) return;
    if (!client->IsConnectedAndReady()) {
        Debug::LogWarning("Cannot change team: not connected and ready");
        return;
    }
    // Comparing first avoids sending a property update that changes nothing.
    if (playerTeam() != value) {
        client->SetPlayerProperties(client->LocalActor(),
                                    {{BaseNetworkGameManager::CUSTOM_PLAYER_TEAM,
                                      net::NetValue(static_cast<uint8_t>(value))}});
    }
}

void BaseNetworkGameCharacter::RegisterNetworkGameManager(BaseNetworkGameManager* manager) {
    NetworkManager = manager;
}

// With no manager or no rule set, respawning is allowed.
bool BaseNetworkGameCharacter::CanRespawn(const std::vector<bool>& extraParams) {
    if (NetworkManager && NetworkManager->gameRule)
        return NetworkManager->gameRule->CanCharacterRespawn(*this, extraParams);
    return true;
}

// Without a rule this returns true and does nothing else; the work of respawning belongs to the
// rule.
bool BaseNetworkGameCharacter::Respawn(const std::vector<bool>& extraParams) {
    if (NetworkManager && NetworkManager->gameRule)
        return NetworkManager->gameRule->RespawnCharacter(*this, extraParams);
    return true;
}

// The manager hears of a gain before the field changes, so during that call the character still
// holds the old score. Going from 3 to 5 reports a gain of 2; going from 5 to 0 reports no gain
// but is still sent to the others.
void BaseNetworkGameCharacter::SetScore(int value) {
    if (!IsMasterClient() || value == _score) return;
    if (value > _score && NetworkManager) NetworkManager->OnScoreIncrease(*this, value - _score);
    _score = value;
    RpcOthers(character_calls::RpcUpdateScore, value);
}

void BaseNetworkGameCharacter::SetKillCount(int value) {
    if (!IsMasterClient() || value == _killCount) return;
    if (value > _killCount && NetworkManager)
        NetworkManager->OnKillIncrease(*this, value - _killCount);
    _killCount = value;
    RpcOthers(character_calls::RpcUpdateKillCount, value);
}

// Unlike score and kills, assists and deaths are stored and sent without telling the manager.
void BaseNetworkGameCharacter::SetAssistCount(int value) {
    if (!IsMasterClient() || value == _assistCount) return;
    _assistCount = value;
    RpcOthers(character_calls::RpcUpdateAssistCount, value);
}

void BaseNetworkGameCharacter::SetDieCount(int value) {
    if (!IsMasterClient() || value == _dieCount) return;
    _dieCount = value;
    RpcOthers(character_calls::RpcUpdateDieCount, value);
}

namespace {
// The flag is a pointer to one of the rule's getters, so the four counters share this test. The
// rule is asked only for a dead character; with no manager or rule the real value shows.
bool ShowZero(const BaseNetworkGameCharacter& c, bool (BaseNetworkGameRule::*flag)() const) {
    return c.IsDead() && c.NetworkManager && c.NetworkManager->gameRule &&
           (c.NetworkManager->gameRule->*flag)();
}
}  // namespace

int BaseNetworkGameCharacter::Score() const {
    return ShowZero(*this, &BaseNetworkGameRule::ShowZeroScoreWhenDead) ? 0 : _score;
}
int BaseNetworkGameCharacter::KillCount() const {
    return ShowZero(*this, &BaseNetworkGameRule::ShowZeroKillCountWhenDead) ? 0 : _killCount;
}
int BaseNetworkGameCharacter::AssistCount() const {
    return ShowZero(*this, &BaseNetworkGameRule::ShowZeroAssistCountWhenDead) ? 0 : _assistCount;
}
int BaseNetworkGameCharacter::DieCount() const {
    return ShowZero(*this, &BaseNetworkGameRule::ShowZeroDieCountWhenDead) ? 0 : _dieCount;
}

// Sends the raw fields, not Score() and its siblings; otherwise a zero shown for a dead character
// would overwrite the real counter on the receiving side.
void BaseNetworkGameCharacter::SendCounters(int32_t targetActor) {
    if (targetActor == 0) {
        RpcOthers(character_calls::RpcUpdateScore, _score);
        RpcOthers(character_calls::RpcUpdateKillCount, _killCount);
        RpcOthers(character_calls::RpcUpdateAssistCount, _assistCount);
        RpcOthers(character_calls::RpcUpdateDieCount, _dieCount);
    } else {
        RpcTo(targetActor, character_calls::RpcUpdateScore, _score);
        RpcTo(targetActor, character_calls::RpcUpdateKillCount, _killCount);
        RpcTo(targetActor, character_calls::RpcUpdateAssistCount, _assistCount);
        RpcTo(targetActor, character_calls::RpcUpdateDieCount, _dieCount);
    }
}

void BaseNetworkGameCharacter::SyncData() {
    if (IsMasterClient()) SendCounters(0);
}

void BaseNetworkGameCharacter::OnPlayerEnteredRoom(const net::NetworkPlayer& newPlayer) {
    if (IsMasterClient()) SendCounters(newPlayer.actorNumber);
}

void BaseNetworkGameCharacter::OnStartServer() {
    SyncData();
}

// On a fresh character the counters are already 0, so each setter returns without sending. A later
// call on a character with 7 kills does send the 0.
void BaseNetworkGameCharacter::Init() {
    if (!IsMasterClient()) return;
    SetScore(0);
    SetKillCount(0);
    SetAssistCount(0);
    SetDieCount(0);
}

void BaseNetworkGameCharacter::Awake() {
    // Counter updates come only from the master client.
    auto counter = [this](RemoteCall<int> call, void (BaseNetworkGameCharacter::*receiver)(int)) {
        // The stored handler outlives the local helper lambda, so it captures the receiver pointer
        // by value.
        OnRpcFrom(call, [this, receiver](const RpcInfo& info, int v) {
            if (FromMasterClient(info)) (this->*receiver)(v);
        });
    };
    counter(character_calls::RpcUpdateScore, &BaseNetworkGameCharacter::RpcUpdateScore);
    counter(character_calls::RpcUpdateKillCount, &BaseNetworkGameCharacter::RpcUpdateKillCount);
    counter(character_calls::RpcUpdateAssistCount, &BaseNetworkGameCharacter::RpcUpdateAssistCount);
    counter(character_calls::RpcUpdateDieCount, &BaseNetworkGameCharacter::RpcUpdateDieCount);
    Init();
}

void BaseNetworkGameCharacter::Start() {
    if (IsMasterClient()) OnStartServer();
    if (IsMine()) {
        OnStartLocalPlayer();
        SetLocalPlayer();
    }
    OnStartClient();
    // The lookup comes last, so the start hooks above cannot count on its result, and it replaces
    // any manager registered earlier.
    NetworkManager = world().FindObjectOfType<BaseNetworkGameManager>(true);
}

void BaseNetworkGameCharacter::Update() {
    if (NetworkManager) NetworkManager->OnUpdateCharacter(*this);
    // The team is read again every frame, so a team change switches these objects without an
    // event. Empty entries are skipped.
    for (auto& o : noTeamObjects) {
        if (o) o->SetActive(playerTeam() == Team::None);
    }
    for (auto& o : teamAObjects) {
        if (o) o->SetActive(playerTeam() == Team::TeamA);
    }
    for (auto& o : teamBObjects) {
        if (o) o->SetActive(playerTeam() == Team::TeamB);
    }
}

}  // namespace arena
