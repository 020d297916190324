// The room network manager extended with what a running match needs on the network: the
// characters taking part, the active rule and its room properties, the master client's
// once-a-second score table and match status, kill notices, teams, and the hand-over when the
// master client changes.
#pragma once

#include <string>
#include <vector>

#include "character/team.h"
#include "network/simple_room_network_manager.h"

namespace arena {

class BaseNetworkGameCharacter;
class BaseNetworkGameRule;

// One row of the score table.
struct NetworkGameScore {
    int viewId = 0;
    std::string playerName;
    Team team = Team::None;
    int score = 0;
    int killCount = 0;
    int assistCount = 0;
    int dieCount = 0;
    static const NetworkGameScore Empty;
    friend bool operator==(const NetworkGameScore&, const NetworkGameScore&) = default;
};

namespace manager_calls {
// Master to all or a late joiner: the sorted score table (length, rows) and the match status
// (remaining time, ended).
ARENA_REMOTE_CALL(RpcUpdateScores, int, net::NetArray);
ARENA_REMOTE_CALL(RpcMatchStatus, float, bool);
// Master to all: killer, victim, weapon id.
ARENA_REMOTE_CALL(RpcKillNotify, std::string, std::string, std::string);
// A player to the master: move me to the other team (my user id).
ARENA_REMOTE_CALL(RpcChangePlayerTeam, std::string);
}  // namespace manager_calls

class BaseNetworkGameManager : public SimpleRoomNetworkManager {
public:
    static constexpr const char* CUSTOM_ROOM_GAME_RULE = "G";
    static constexpr const char* CUSTOM_ROOM_GAME_RULE_BOT_COUNT = "Gbc";
    static constexpr const char* CUSTOM_ROOM_GAME_RULE_MATCH_TIME = "Gmt";
    static constexpr const char* CUSTOM_ROOM_GAME_RULE_MATCH_KILL = "Gmk";
    static constexpr const char* CUSTOM_ROOM_GAME_RULE_MATCH_SCORE = "Gms";
    static constexpr const char* CUSTOM_PLAYER_TEAM = "team";

    BaseNetworkGameRule* gameRule = nullptr;
    std::vector<Ref<BaseNetworkGameCharacter>> Characters;
    float updateScoreTime = 0;
    float updateMatchTime = 0;
    bool startUpdateGameRule = false;
    float RemainsMatchTime() const { return remainsMatchTime_; }
    bool IsMatchEnded() const { return isMatchEnded_; }

    static BaseNetworkGameManager* Singleton();

    void RegisterCharacter(BaseNetworkGameCharacter* character);
    int CountAliveCharacters() const;
    int CountDeadCharacters() const;
    bool CanCharacterRespawn(BaseNetworkGameCharacter& character,
                             const std::vector<bool>& extraParams);
    bool RespawnCharacter(BaseNetworkGameCharacter& character,
                          const std::vector<bool>& extraParams);
    virtual void OnScoreIncrease(BaseNetworkGameCharacter& character, int amount);
    virtual void OnKillIncrease(BaseNetworkGameCharacter& character, int amount);
    virtual void OnUpdateCharacter(BaseNetworkGameCharacter& character);
    void SetGameRule(BaseNetworkGameRule* rule);
    std::vector<NetworkGameScore> GetSortedScores();
    // Master client: the score table, applied here at once and sent to the others.
    void SendScores();
    void GetSortedScoresAsObjects(int& length, net::NetArray& objects);
    void SendKillNotify(const std::string& killerName, const std::string& victimName,
                        const std::string& weaponId);
    void ChangePlayerTeam();
    void ResetGame();
    // Players of the room on that side (by their "team" property).
    int CountPlayersInTeam(Team team) const;
    // Master client: puts a player on a side.
    void SetPlayerTeam(const net::NetworkPlayer& player);

    void LeaveRoom() override;
    void Disconnect() override;
    std::vector<std::string> GetCustomRoomPropertiesForLobby() const override;
    void OnOnlineSceneChanged() override;

    virtual void UpdateScores(const std::vector<NetworkGameScore>& scores) = 0;
    virtual void KillNotify(const std::string& killerName, const std::string& victimName,
                            const std::string& weaponId) = 0;

    // Remote calls on view 999.
    void RpcUpdateScores(int length, const net::NetArray& objects);
    void RpcMatchStatus(float remainsMatchTime, bool isMatchEnded);
    void RpcChangePlayerTeam(const std::string& userId, const RpcInfo& info);

    void OnMasterClientSwitched(const net::NetworkPlayer& newMaster) override;
    void OnCreatedRoom() override;
    void OnRoomListUpdate(const std::vector<net::RoomInfo>& rooms) override;
    void OnJoinedRoom() override;
    void OnPlayerEnteredRoom(const net::NetworkPlayer& player) override;
    void OnPlayerLeftRoom(const net::NetworkPlayer& player) override;
    void OnPlayerRejoinedRoom(const net::NetworkPlayer& player) override;
    void OnRejoinedRoom() override;

    void Awake() override;
    void Update() override;

protected:
    virtual void ServerUpdate();
    virtual void ClientUpdate() {}
    NetworkDiscoveryData MakeDiscoveryData(const net::RoomInfo& room) const override;

private:
    void PublishRule();
    // The map and the rule with its options from the room's keys (a new master of a waiting
    // room).
    void AdoptRoomSettings();
    // Every character of the scene (players' and bots) into Characters.
    void AdoptSceneCharacters();
    Routine AdoptCharactersAfterRejoin();
    // The score table and the match status to one player (a newcomer, or one who is back).
    void SendMatchStateTo(int32_t actor);
    void SetTeamProperty(const net::NetworkPlayer& player, Team team);

    float remainsMatchTime_ = 0;
    bool isMatchEnded_ = false;
};

}  // namespace arena
