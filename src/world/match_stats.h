// Per-character counters of one match that the score table does not keep: damage dealt and
// taken, shots fired, pickups and power-ups taken. One table per World, filled on the master
// client (where hits, launches and takes are decided); the headless simulator and the tests
// read it. Rows are keyed by view id and remember the character's last known name.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "character/team.h"

namespace arena {

class CharacterEntity;
class World;

struct CharacterMatchStats {
    std::string playerName;
    int damageDealt = 0;
    int damageTaken = 0;
    int shotsFired = 0;
    int pickupsTaken = 0;
    int powerUpsTaken = 0;
};

// A hit that took a character's last hit points, with both sides' teams at that moment.
struct KillRecord {
    int killerViewId = 0;
    int victimViewId = 0;
    Team killerTeam = Team::None;
    Team victimTeam = Team::None;
};

class MatchStats {
public:
    // The current world's table.
    static MatchStats& Current();
    static MatchStats& Of(World& world);

    void Clear() {
        rows_.clear();
        kills_.clear();
    }
    const std::map<int, CharacterMatchStats>& rows() const { return rows_; }
    const std::vector<KillRecord>& kills() const { return kills_; }
    // The row of that view id, or an empty row.
    CharacterMatchStats Get(int viewId) const;

    // Hit points a victim lost to a hit (a kill when none are left); attacker null for traps
    // and the zone.
    static void CountDamage(const CharacterEntity* attacker, const CharacterEntity& victim,
                            int hpLost);
    static void CountShot(const CharacterEntity& attacker);
    static void CountPickup(const CharacterEntity& taker);
    static void CountPowerUp(const CharacterEntity& taker);

private:
    CharacterMatchStats& Row(const CharacterEntity& character);
    std::map<int, CharacterMatchStats> rows_;
    std::vector<KillRecord> kills_;
};

}  // namespace arena
