// The battle royale match rule: bots fill the room when the waiting phase ends, characters spawn
// only during that phase, the match ends when at most one character is left, the survivor gets
// rank 1, every player is rewarded by rank, and the room is left after a countdown.
#pragma once

#include <vector>

#include "economy/ads_reward.h"
#include "rules/io_network_game_rule.h"

namespace arena {

class BattleRoyaleNetworkGameRule : public IONetworkGameRule {
public:
    int fillBots = 10;
    int endMatchCountDown = 10;
    std::vector<MatchReward> rewards;
    bool endMatchCalled = false;
    bool isLeavingRoom = false;
    int EndMatchCountingDown() const { return endMatchCountingDown_; }

    bool HasOptionBotCount() const override { return false; }
    bool HasOptionMatchTime() const override { return false; }
    bool HasOptionMatchKill() const override { return false; }
    bool HasOptionMatchScore() const override { return false; }
    bool ShowZeroScoreWhenDead() const override { return false; }
    bool ShowZeroKillCountWhenDead() const override { return false; }
    bool ShowZeroAssistCountWhenDead() const override { return false; }
    bool ShowZeroDieCountWhenDead() const override { return false; }

    void OnStartServer(BaseNetworkGameManager& manager) override;
    void OnStopConnection(BaseNetworkGameManager& manager) override;
    bool RespawnCharacter(BaseNetworkGameCharacter& character,
                          const std::vector<bool>& extraParams) override;
    void OnUpdate() override;
    void AddBots() override;
    void AdjustBots() override {}
    void EndMatch() override;
    // Every participant, not only the master, starts the match with its end step still to run.
    void InitialClientObjects() override;
    void SetRewards(int rank);

private:
    Routine EndMatchRoutine();
    int endMatchCountingDown_ = 0;
    RoutineHandle endMatchRoutine_;
};

void ReadFields(FieldReader& r, BattleRoyaleNetworkGameRule& rule);

}  // namespace arena
