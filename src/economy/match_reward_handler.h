// Hands the reward for the local player's final rank from the match to the scene after it:
// the rule sets it once at the end of the match, and the handler in the next scene shows and
// grants it.
#pragma once

#include <vector>

#include "economy/ads_reward.h"
#include "platform/engine/game_object.h"

namespace arena {

// The panel that shows the last match's rank and reward (UILastMatchResult implements it);
// Show runs before the reward is granted and reads the pending rank and reward.
class LastMatchResultView {
public:
    virtual ~LastMatchResultView() = default;
    virtual void Show() = 0;
};

class MatchRewardHandler : public Behaviour {
public:
    // Optional: the object whose LastMatchResultView component shows the result.
    Ref<GameObject> uiLastMatchResult;

    struct State {
        int lastMatchRank = 0;  // 0 or less: nothing pending
        AdsReward lastMatchReward;
    };
    static State& StateOf(World& world);
    // The current world's pending reward.
    static int lastMatchRank();
    static const AdsReward& lastMatchReward();

    // Draws the reward for rank (1-based) from the table. Ignored without a table, for a rank
    // outside it, or while a reward is pending.
    static void SetRewards(int rank, const std::vector<MatchReward>* rewards);
    static void SetRewards(int rank, const std::vector<MatchReward>& rewards) {
        SetRewards(rank, &rewards);
    }

    // Grants a pending reward to the world's store and clears it; false when none was pending
    // or there is no store (it then stays pending). Programs call it before they exit, since a
    // match may end in the frame they stop in, before the next scene's handler starts.
    static bool GrantPending(World& world);

    // Shows and grants a pending reward, then clears it. Without a store the reward stays
    // pending for a later scene.
    void Start() override;
};

}  // namespace arena
