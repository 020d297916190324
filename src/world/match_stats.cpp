/*
 * Keeps per-character match counters in a table belonging to the current world. The static Count
 * functions fetch that table through Current and update the character's row through Row, which
 * creates it on first use and refreshes its name. Get only looks up, so asking about an unknown
 * view id adds no row.
 */
#include "world/match_stats.h"

#include "character/character_entity.h"
#include "platform/engine/world.h"

namespace arena {

MatchStats& MatchStats::Current() {
    return World::Current().Global<MatchStats>();
}

MatchStats& MatchStats::Of(World& world) {
    return world.Global<MatchStats>();
}

CharacterMatchStats MatchStats::Get(int viewId) const {
    auto it = rows_.find(viewId);
    return it == rows_.end() ? CharacterMatchStats{} : it->second;
}

CharacterMatchStats& MatchStats::Row(const CharacterEntity& character) {
    CharacterMatchStats& row = rows_[character.viewId()];
    row.playerName = character.playerName();
    return row;
}

void MatchStats::CountDamage(const CharacterEntity* attacker, const CharacterEntity& victim,
                             int hpLost) {
    if (hpLost <= 0) return;
    MatchStats& stats = Current();
    stats.Row(victim).damageTaken += hpLost;
    if (!attacker) return;
    stats.Row(*attacker).damageDealt += hpLost;
    // The victim's remaining hit points are read here, so the hit must be applied before
    // CountDamage is called. Without an attacker the function has already returned, and no kill is
    // recorded.
    if (victim.hp() <= 0)
        stats.kills_.push_back(KillRecord{attacker->viewId(), victim.viewId(),
                                          attacker->playerTeam(), victim.playerTeam()});
}

void MatchStats::CountShot(const CharacterEntity& attacker) {
    ++Current().Row(attacker).shotsFired;
}

void MatchStats::CountPickup(const CharacterEntity& taker) {
    ++Current().Row(taker).pickupsTaken;
}

void MatchStats::CountPowerUp(const CharacterEntity& taker) {
    ++Current().Row(taker).powerUpsTaken;
}

}  // namespace arena
