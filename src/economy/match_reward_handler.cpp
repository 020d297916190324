/*
 * Carries a drawn match reward from one scene to the next in state kept per World. SetRewards
 * stores the reward with its rank; Start shows it and then calls GrantPending, which credits the
 * store and sets the rank back to 0. The rank doubles as the pending flag: while it is above 0, no
 * new reward is taken.
 */
#include "economy/match_reward_handler.h"

#include "economy/monetization_manager.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"

namespace arena {

MatchRewardHandler::State& MatchRewardHandler::StateOf(World& world) {
    return world.Global<State>();
}

int MatchRewardHandler::lastMatchRank() {
    return StateOf(World::Current()).lastMatchRank;
}

const AdsReward& MatchRewardHandler::lastMatchReward() {
    return StateOf(World::Current()).lastMatchReward;
}

void MatchRewardHandler::SetRewards(int rank, const std::vector<MatchReward>* rewards) {
    State& state = StateOf(World::Current());
    if (!rewards || rank < 1 || rank > static_cast<int>(rewards->size()) || state.lastMatchRank > 0)
        return;
    // Rank 1 reads index 0, rank 3 reads index 2. The draw comes after the checks, so a refused
    // call leaves a pending reward as it was.
    state.lastMatchReward = (*rewards)[static_cast<size_t>(rank - 1)].RandomReward();
    state.lastMatchRank = rank;
}

bool MatchRewardHandler::GrantPending(World& world) {
    // MonetizationManager::Save looks in the current world, so this world has to be made current
    // first.
    World::Scope scope(world);
    State& state = StateOf(world);
    if (state.lastMatchRank <= 0) return false;
    BaseMonetizationSave* store = MonetizationManager::Save();
    if (!store) {
        Debug::LogWarning("[MatchRewardHandler] no store: the match reward stays pending");
        return false;
    }
    for (const auto& currency : state.lastMatchReward.currencies)
        store->AddCurrency(currency.id, currency.amount);
    // Products are recorded by id: a package given this way grants none of its contents.
    for (const InGameProductData* item : state.lastMatchReward.items) {
        if (item) store->AddPurchasedItem(item->name());
    }
    state.lastMatchRank = 0;
    return true;
}

void MatchRewardHandler::Start() {
    World::Scope scope(world());
    State& state = StateOf(world());
    if (state.lastMatchRank <= 0) return;
    // Checked before Show, so that the panel does not announce a reward that cannot be granted yet
    // and would be shown again in a later scene.
    if (!MonetizationManager::Save()) {
        Debug::LogWarning("[MatchRewardHandler] no store: the match reward stays pending");
        return;
    }
    if (GameObject* view = uiLastMatchResult.get()) {
        for (const auto& component : view->components()) {
            if (auto* panel = dynamic_cast<LastMatchResultView*>(component.get())) {
                panel->Show();
                break;
            }
        }
    }
    GrantPending(world());
}

}  // namespace arena
