// The base of every fighter in a match, player's character or bot: the four match counters
// (score, kills, assists, deaths) with the master client as their only writer, the owner's name
// and team, the character controlled on this device (Local), and respawn questions passed to
// the match rule through the game network manager.
#pragma once

#include <string>
#include <vector>

#include "character/team.h"
#include "network/match_behaviour.h"
#include "platform/engine/world.h"

namespace arena {

class BaseNetworkGameManager;

namespace character_calls {
// Master to others: the four match counters.
ARENA_REMOTE_CALL(RpcUpdateScore, int);
ARENA_REMOTE_CALL(RpcUpdateKillCount, int);
ARENA_REMOTE_CALL(RpcUpdateAssistCount, int);
ARENA_REMOTE_CALL(RpcUpdateDieCount, int);
}  // namespace character_calls

class BaseNetworkGameCharacter : public MatchBehaviour {
public:
    std::vector<Ref<GameObject>> noTeamObjects;
    std::vector<Ref<GameObject>> teamAObjects;
    std::vector<Ref<GameObject>> teamBObjects;
    Ref<BaseNetworkGameManager> NetworkManager;

    // The character controlled on this device (per world), or null.
    static BaseNetworkGameCharacter* Local();

    virtual int CompareTo(const BaseNetworkGameCharacter& other) const;
    virtual bool IsDead() const = 0;
    virtual std::string playerName() const;
    virtual void SetPlayerName(const std::string& value);
    virtual Team playerTeam() const;
    virtual void SetPlayerTeam(Team value);
    virtual bool CanRespawn(const std::vector<bool>& extraParams);
    virtual bool Respawn(const std::vector<bool>& extraParams);
    virtual void Init();
    virtual void SyncData();
    virtual void OnStartServer();
    virtual void OnStartClient() {}
    virtual void OnStartLocalPlayer() {}
    virtual void SetLocalPlayer();

    // Counters: master-only setters that send their remote call to others.
    int score() const { return _score; }
    void SetScore(int value);
    int killCount() const { return _killCount; }
    void SetKillCount(int value);
    int assistCount() const { return _assistCount; }
    void SetAssistCount(int value);
    int dieCount() const { return _dieCount; }
    void SetDieCount(int value);
    // What scoreboards and rankings show: 0 for a dead character when the rule says so.
    int Score() const;
    int KillCount() const;
    int AssistCount() const;
    int DieCount() const;
    void ResetScore() { SetScore(0); }
    void ResetKillCount() { SetKillCount(0); }
    void ResetAssistCount() { SetAssistCount(0); }
    void ResetDieCount() { SetDieCount(0); }
    void RegisterNetworkGameManager(BaseNetworkGameManager* manager);

    void RpcUpdateScore(int value) { _score = value; }
    void RpcUpdateKillCount(int value) { _killCount = value; }
    void RpcUpdateAssistCount(int value) { _assistCount = value; }
    void RpcUpdateDieCount(int value) { _dieCount = value; }

    void OnPlayerEnteredRoom(const net::NetworkPlayer& newPlayer) override;

    void Awake() override;
    void Start() override;
    void Update() override;

protected:
    // Sends the four counters to others (all actors when target is 0) or to one actor.
    void SendCounters(int32_t targetActor);

private:
    int _score = 0;
    int _killCount = 0;
    int _assistCount = 0;
    int _dieCount = 0;
};

}  // namespace arena
