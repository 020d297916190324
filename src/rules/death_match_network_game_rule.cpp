/*
 * Ends a death match once, resets characters on respawn and loads the rule's settings. EndMatch
 * hands the local player's rank to the reward handler and starts a countdown routine, which leaves
 * the room at zero. Two flags steer this: endMatchCalled blocks a second ending until a new start
 * clears it, and isLeavingRoom must still be set when the countdown finishes.
 */
#include "rules/death_match_network_game_rule.h"

#include "character/character_entity.h"
#include "economy/match_reward_handler.h"
#include "network/base_network_game_manager.h"

namespace arena {

void DeathMatchNetworkGameRule::EndMatch() {
    if (endMatchCalled) return;
    // Set before the routine starts, because a countdown of 0 reaches the test of this flag
    // without any wait.
    isLeavingRoom = true;
    // With no local character there is no rank to reward.
    if (auto* local = dynamic_cast<CharacterEntity*>(BaseNetworkGameCharacter::Local()))
        SetRewards(local->rank);
    if (networkManager) networkManager->StartRoutine(EndMatchCountDownRoutine());
    endMatchCalled = true;
}

// With endMatchCountDown at 10 this waits ten times one second, then leaves; at 0 it leaves
// without waiting. The flag is read only at the end, so OnStopConnection can call off the
// departure during the count.
Routine DeathMatchNetworkGameRule::EndMatchCountDownRoutine() {
    endMatchCountingDown_ = endMatchCountDown;
    for (;;) {
        if (endMatchCountingDown_ <= 0) {
            if (isLeavingRoom && networkManager) networkManager->LeaveRoom();
            co_return;
        }
        co_await WaitForSeconds(1);
        endMatchCountingDown_ -= 1;
    }
}

void DeathMatchNetworkGameRule::SetRewards(int rank) {
    MatchRewardHandler::SetRewards(rank, rewards);
}

// Replaces the base version without calling it: score, kills and assists survive a respawn here,
// and the watched-ad flag is ignored.
bool DeathMatchNetworkGameRule::RespawnCharacter(BaseNetworkGameCharacter& character,
                                                 const std::vector<bool>&) {
    auto* c = dynamic_cast<CharacterEntity*>(&character);
    if (!c) return true;
    c->SetExp(0);
    c->set_level(1);
    c->set_statPoint(0);
    c->set_watchAdsCount(0);
    c->set_addStats(CharacterStats{});
    if (ResetArmorOnRespawn()) c->SetArmor(0);
    return true;
}

void DeathMatchNetworkGameRule::OnStartServer(BaseNetworkGameManager& manager) {
    IONetworkGameRule::OnStartServer(manager);
    endMatchCalled = false;
}

void DeathMatchNetworkGameRule::InitialClientObjects() {
    IONetworkGameRule::InitialClientObjects();
    endMatchCalled = false;
    isLeavingRoom = false;
}

void DeathMatchNetworkGameRule::OnStopConnection(BaseNetworkGameManager&) {
    isLeavingRoom = false;
}

void ReadFields(FieldReader& r, DeathMatchNetworkGameRule& rule) {
    // The limits tested below are not read here, so the base fields have to be loaded first.
    ReadFields(r, static_cast<IONetworkGameRule&>(rule));
    r.Range("endMatchCountDown", rule.endMatchCountDown, 0, 3600);
    // Without a time, kill or score limit nothing ever ends a death match.
    if (rule.matchTime <= 0 && rule.matchKill <= 0 && rule.matchScore <= 0)
        r.Fail("matchTime", "the match never ends: give matchTime, matchKill or matchScore");
    ReadMatchRewards(r, rule.rewards);
}

void ReadMatchRewards(FieldReader& r, std::vector<MatchReward>& rewards) {
    // The reward table is written inline, or shared as a MatchRewardTable asset named here.
    if (r.Has("rewards") && r.json()["rewards"].is_string()) {
        MatchRewardTable* table = nullptr;
        r("rewards", table);
        // The table's entries are copied; a null table leaves rewards as it was.
        if (table) rewards = table->rewards;
    } else {
        r("rewards", rewards);
    }
}

void RegisterRuleTypes(ComponentRegistry& registry) {
    registry.RegisterAsset<DeathMatchNetworkGameRule>(
        "DeathMatchNetworkGameRule",
        [](FieldReader& r, DeathMatchNetworkGameRule& rule) { ReadFields(r, rule); });
    // The team rule has no reader of its own: it converts to its base and gets the same fields and
    // checks.
    registry.RegisterAsset<TeamDeathMatchNetworkGameRule>(
        "TeamDeathMatchNetworkGameRule",
        [](FieldReader& r, TeamDeathMatchNetworkGameRule& rule) { ReadFields(r, rule); });
}

}  // namespace arena
