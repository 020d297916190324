/*
 * Decides when the match is over and leaves the room afterwards. Once the waiting phase has
 * passed, OnUpdate watches the number alive, has the survivor ranked, marks the match ended and
 * calls EndMatch, which starts the countdown routine on the network manager. endMatchCalled keeps
 * a second countdown from starting, and isLeavingRoom is what the routine tests before it leaves.
 */
#include "battle_royale/battle_royale_network_game_rule.h"

#include <algorithm>

#include "battle_royale/br_character_entity_extra.h"
#include "battle_royale/br_gameplay_manager.h"
#include "character/character_entity.h"
#include "economy/match_reward_handler.h"
#include "network/base_network_game_manager.h"
#include "rules/death_match_network_game_rule.h"

namespace arena {

void BattleRoyaleNetworkGameRule::OnStartServer(BaseNetworkGameManager& manager) {
    IONetworkGameRule::OnStartServer(manager);
    endMatchCalled = false;
}

void BattleRoyaleNetworkGameRule::InitialClientObjects() {
    IONetworkGameRule::InitialClientObjects();
    endMatchCalled = false;
    isLeavingRoom = false;
}

void BattleRoyaleNetworkGameRule::OnStopConnection(BaseNetworkGameManager&) {
    // A countdown still running when the connection stops then finishes without calling LeaveRoom.
    isLeavingRoom = false;
}

bool BattleRoyaleNetworkGameRule::RespawnCharacter(BaseNetworkGameCharacter&,
                                                   const std::vector<bool>&) {
    // Characters are placed in the waiting area, and only then.
    BRGameplayManager* manager = BRGameplayManager::Singleton();
    return manager && manager->currentState() == BRState::WaitingForPlayers;
}

void BattleRoyaleNetworkGameRule::AddBots() {
    if (fillBots <= 0 || !networkManager) return;
    const int inMatch = static_cast<int>(networkManager->Characters.size());
    // Bots take only free places: with fillBots 10, maxConnections 16 and 9 characters present, n
    // is min(10, 7) = 7. In a full room n is 0 and the loop does not run.
    const int n = std::min(fillBots, static_cast<int>(networkManager->maxConnections) - inMatch);
    for (int i = 0; i < n; ++i) {
        BaseNetworkGameCharacter* bot = NewBot();
        if (!bot) continue;
        networkManager->RegisterCharacter(bot);
        Bots.emplace_back(bot);
    }
}

void BattleRoyaleNetworkGameRule::OnUpdate() {
    BRGameplayManager* manager = BRGameplayManager::Singleton();
    if (!manager || !networkManager || manager->currentState() == BRState::WaitingForPlayers)
        return;
    if (networkManager->CountAliveCharacters() >= 2 || IsMatchEnded()) return;
    // While someone is unspawned this pass repeats on later frames; that is harmless for a
    // survivor already ranked, since SendWinnerRank acts once.
    bool finished = true;
    for (auto& character : networkManager->Characters) {
        if (!character) continue;
        auto* extra = character->GetComponent<BRCharacterEntityExtra>();
        if (!extra) continue;
        if (!extra->isSpawned()) {
            finished = false;  // someone still rides the spawner
        } else if (!character->IsDead()) {
            extra->SendWinnerRank();
        }
    }
    if (!finished) return;
    SetIsMatchEnded(true);
    EndMatch();
}

void BattleRoyaleNetworkGameRule::EndMatch() {
    if (endMatchCalled) return;
    // Set before the routine starts: with a countdown below 1 the routine has no wait and tests
    // the flag straight away.
    isLeavingRoom = true;
    if (networkManager) endMatchRoutine_ = networkManager->StartRoutine(EndMatchRoutine());
    endMatchCalled = true;
}

Routine BattleRoyaleNetworkGameRule::EndMatchRoutine() {
    endMatchCountingDown_ = endMatchCountDown;
    // A countdown of 10 makes ten waits of one second, with EndMatchCountingDown going from 10 to
    // 0.
    while (endMatchCountingDown_ >= 1) {
        co_await WaitForSeconds(1);
        --endMatchCountingDown_;
    }
    if (isLeavingRoom && networkManager) networkManager->LeaveRoom();
}

void BattleRoyaleNetworkGameRule::SetRewards(int rank) {
    MatchRewardHandler::SetRewards(rank, rewards);
}

void ReadFields(FieldReader& r, BattleRoyaleNetworkGameRule& rule) {
    ReadFields(r, static_cast<IONetworkGameRule&>(rule));
    r("fillBots", rule.fillBots)("endMatchCountDown", rule.endMatchCountDown);
    ReadMatchRewards(r, rule.rewards);
}

}  // namespace arena
