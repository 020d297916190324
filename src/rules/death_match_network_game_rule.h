// The rules of the ordinary arenas: free-for-all death match and two-team death match. Both end
// on a time limit or a kill limit, record the local player's reward for its rank, count down and
// leave the room.
#pragma once

#include <vector>

#include "economy/ads_reward.h"
#include "rules/io_network_game_rule.h"

namespace arena {

class DeathMatchNetworkGameRule : public IONetworkGameRule {
public:
    int endMatchCountDown = 10;
    std::vector<MatchReward> rewards;
    bool endMatchCalled = false;
    bool isLeavingRoom = false;
    int EndMatchCountingDown() const { return endMatchCountingDown_; }

    void EndMatch() override;
    // Every participant, not only the master, starts the match with its end step still to run.
    void InitialClientObjects() override;
    bool HasOptionBotCount() const override { return true; }
    bool HasOptionMatchTime() const override { return true; }
    bool HasOptionMatchKill() const override { return true; }
    bool HasOptionMatchScore() const override { return false; }
    bool ShowZeroScoreWhenDead() const override { return false; }
    bool ShowZeroKillCountWhenDead() const override { return false; }
    bool ShowZeroAssistCountWhenDead() const override { return false; }
    bool ShowZeroDieCountWhenDead() const override { return false; }
    bool RespawnCharacter(BaseNetworkGameCharacter& character,
                          const std::vector<bool>& extraParams) override;
    void OnStartServer(BaseNetworkGameManager& manager) override;
    void OnStopConnection(BaseNetworkGameManager& manager) override;
    void SetRewards(int rank);

protected:
    // Team death match keeps the armour on respawn.
    virtual bool ResetArmorOnRespawn() const { return true; }

private:
    Routine EndMatchCountDownRoutine();
    int endMatchCountingDown_ = 0;
};

class TeamDeathMatchNetworkGameRule : public DeathMatchNetworkGameRule {
public:
    bool IsTeamGameplay() const override { return true; }

protected:
    bool ResetArmorOnRespawn() const override { return false; }
};

void ReadFields(FieldReader& r, DeathMatchNetworkGameRule& rule);
// A rule's "rewards": a rank table written inline or the name of a MatchRewardTable asset.
void ReadMatchRewards(FieldReader& r, std::vector<MatchReward>& rewards);
void RegisterRuleTypes(ComponentRegistry& registry);

}  // namespace arena
