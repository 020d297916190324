// The base of every match rule: an authored asset that configures a match, keeps the live
// match state in room properties (with local copies as fallbacks), fills the room with bots,
// runs the match clock and decides when the match is over. Only the master client writes.
#pragma once

#include <string>
#include <vector>

#include "character/team.h"
#include "data/map_selection.h"
#include "network/room_value.h"
#include "platform/engine/ref.h"

namespace arena {

class BaseNetworkGameManager;
class BaseNetworkGameCharacter;

class BaseNetworkGameRule : public NetworkGameRuleAsset {
public:
    static constexpr const char* MatchTimeCountdownKey = "rCD";
    static constexpr const char* BotAddedKey = "rBA";
    static constexpr const char* IsMatchEndedKey = "rMN";
    static constexpr const char* BotCountKey = "rBC";
    static constexpr const char* MatchTimeKey = "rMT";
    static constexpr const char* MatchKillKey = "rMK";
    static constexpr const char* MatchScoreKey = "rMS";
    static constexpr const char* TeamScoreAKey = "tSA";
    static constexpr const char* TeamScoreBKey = "tSB";
    static constexpr const char* TeamKillAKey = "tKA";
    static constexpr const char* TeamKillBKey = "tKB";

    // Authored.
    std::string title;
    std::string description;
    int defaultBotCount = 0;
    int botCount = 0;
    int defaultMatchTime = 0;
    int matchTime = 0;
    int defaultMatchKill = 0;
    int matchKill = 0;
    int defaultMatchScore = 0;
    int matchScore = 0;

    // Run time (the asset lives as long as its world).
    Ref<BaseNetworkGameManager> networkManager;
    std::vector<Ref<BaseNetworkGameCharacter>> Bots;

    const std::string& Title() const { return title; }
    const std::string& Description() const { return description; }
    int DefaultBotCount() const { return defaultBotCount; }
    int DefaultMatchTime() const { return defaultMatchTime; }
    int DefaultMatchKill() const { return defaultMatchKill; }
    int DefaultMatchScore() const { return defaultMatchScore; }

    // Room-backed state (network/room_value.h): reads fall back when the room lacks the key;
    // writes are master-only.
    float MatchTimeCountdown() const { return matchTimeCountdown_.Get(); }
    void SetMatchTimeCountdown(float value) { matchTimeCountdown_.Set(value); }
    bool IsBotAdded() const { return isBotAdded_.Get(); }
    void SetIsBotAdded(bool value) { isBotAdded_.Set(value); }
    bool IsMatchEnded() const { return isMatchEnded_.Get(); }
    void SetIsMatchEnded(bool value);
    int BotCount() const { return botCount_.Get(); }
    void SetBotCount(int value) { botCount_.Set(value); }
    int MatchTime() const { return matchTime_.Get(); }
    void SetMatchTime(int value) { matchTime_.Set(value); }
    int MatchKill() const { return matchKill_.Get(); }
    void SetMatchKill(int value) { matchKill_.Set(value); }
    int MatchScore() const { return matchScore_.Get(); }
    void SetMatchScore(int value) { matchScore_.Set(value); }
    int TeamScoreA() const { return teamScoreA_.Get(); }
    void SetTeamScoreA(int value) { teamScoreA_.Set(value); }
    int TeamScoreB() const { return teamScoreB_.Get(); }
    void SetTeamScoreB(int value) { teamScoreB_.Set(value); }
    int TeamKillA() const { return teamKillA_.Get(); }
    void SetTeamKillA(int value) { teamKillA_.Set(value); }
    int TeamKillB() const { return teamKillB_.Get(); }
    void SetTeamKillB(int value) { teamKillB_.Set(value); }
    float RemainsMatchTime() const;

    // Hooks, in the order the match calls them.
    virtual BaseNetworkGameCharacter* NewBot() = 0;
    virtual void EndMatch() = 0;
    virtual bool HasOptionBotCount() const { return false; }
    virtual bool HasOptionMatchTime() const { return false; }
    virtual bool HasOptionMatchKill() const { return false; }
    virtual bool HasOptionMatchScore() const { return false; }
    virtual bool IsTeamGameplay() const { return false; }
    virtual bool ShowZeroScoreWhenDead() const { return false; }
    virtual bool ShowZeroKillCountWhenDead() const { return false; }
    virtual bool ShowZeroAssistCountWhenDead() const { return false; }
    virtual bool ShowZeroDieCountWhenDead() const { return false; }
    virtual bool CanCharacterRespawn(BaseNetworkGameCharacter& character,
                                     const std::vector<bool>& extraParams) = 0;
    virtual bool RespawnCharacter(BaseNetworkGameCharacter& character,
                                  const std::vector<bool>& extraParams) = 0;
    virtual void AddBots();
    virtual void AdjustBots();
    virtual void OnStartServer(BaseNetworkGameManager& manager);
    virtual void OnStopConnection(BaseNetworkGameManager& manager);
    virtual void OnMasterChange(BaseNetworkGameManager& manager);
    virtual void OnUpdate();
    virtual void OnScoreIncrease(BaseNetworkGameCharacter& character, int amount);
    virtual void OnKillIncrease(BaseNetworkGameCharacter& character, int amount);
    virtual void OnUpdateCharacter(BaseNetworkGameCharacter& character);
    virtual void InitialClientObjects() = 0;

protected:
    // The clock, the bot and end flags and the bot count keep a local copy.
    RoomValue<float> matchTimeCountdown_{MatchTimeCountdownKey, 0, RoomValue<float>::kLocalCopy};
    RoomValue<bool> isBotAdded_{BotAddedKey, false, RoomValue<bool>::kLocalCopy};
    RoomValue<bool> isMatchEnded_{IsMatchEndedKey, false, RoomValue<bool>::kLocalCopy};
    RoomValue<int32_t> botCount_{BotCountKey, 0, RoomValue<int32_t>::kLocalCopy};
    RoomValue<int32_t> matchTime_{MatchTimeKey};
    RoomValue<int32_t> matchKill_{MatchKillKey};
    RoomValue<int32_t> matchScore_{MatchScoreKey};
    RoomValue<int32_t> teamScoreA_{TeamScoreAKey};
    RoomValue<int32_t> teamScoreB_{TeamScoreBKey};
    RoomValue<int32_t> teamKillA_{TeamKillAKey};
    RoomValue<int32_t> teamKillB_{TeamKillBKey};
    float matchTimeReduceTimer = 0;
    uint8_t tempTeam = 0;  // Team of the last bot

private:
    int RoomCapacity() const;
    int CurrentPlayers() const;
    void CreateBots(int count);
    // The smaller side, counting players and bots; on even sides the one after the last bot's.
    Team TeamForNextBot() const;
};

void ReadFields(FieldReader& r, BaseNetworkGameRule& rule);

}  // namespace arena
