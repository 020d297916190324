// Offline matches run headless at full speed, for arena-sim, the whole-match tests and the
// benchmarks: the menu's quick play with a seeded world, stepped with a fixed frame until the
// rule ends the match (the player on autopilot), then the final table and per-character counters
// (MatchStats).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "battle_royale/br_character_entity_extra.h"
#include "character/team.h"
#include "network/base_network_game_manager.h"
#include "platform/engine/world.h"
#include "platform/prefs/preference_store.h"
#include "world/match_stats.h"

namespace arena::app {

struct SimulationOptions {
    std::string rule = "death_match";
    int bots = -1;       // -1: the rule's own values
    int matchTime = -1;  // seconds
    int matchKill = -1;
    uint64_t seed = 5489u;
    // The local player's character is played through the simulated controls (app::Autopilot);
    // off, it stands idle and only the bots fight.
    bool autopilot = true;
    float frameSeconds = 1.0f / 60.0f;
    // Frames after which an unfinished match is given up; 0: the match time plus a minute, or an
    // hour of play without a time limit.
    long maxFrames = 0;
    std::filesystem::path contentDir;  // empty: the built-in content
    // Where balances, rewards and the player's name are kept; null: a store in memory.
    std::shared_ptr<PreferenceStore> store;
};

struct SimulatedCharacter {
    int viewId = 0;
    std::string playerName;
    Team team = Team::None;
    bool isBot = false;
    int score = 0;
    int killCount = 0;
    int assistCount = 0;
    int dieCount = 0;
    CharacterMatchStats stats;
};

struct SimulationResult {
    bool started = false;
    bool finished = false;     // the rule ended the match
    bool unknownRule = false;  // the catalogue has no rule of that name (the rules are logged)
    std::string rule;
    uint64_t seed = 0;
    std::vector<NetworkGameScore> table;         // sorted as the score table is
    std::vector<SimulatedCharacter> characters;  // in table order
    // Battle royale: every rank given (the dead are gone from the table) and the zone's kills.
    std::vector<BRRankEntry> ranks;
    int zoneDeaths = 0;
    std::vector<KillRecord> kills;
    long frames = 0;
    double simulatedSeconds = 0;
    double meanFrameMs = 0;
    double p99FrameMs = 0;
};

// One offline match in its own world. Start it, then step frames until Ended().
class MatchSimulation {
public:
    explicit MatchSimulation(SimulationOptions options);
    ~MatchSimulation();

    // Builds the participant and asks quick play for the match; false (reason logged) when the
    // content or the rule is missing.
    bool Start();
    // One frame, timed; false once the match ended or the frame limit is reached.
    bool Step();
    bool InMatch() const;
    bool Ended() const;
    // Start failed because the catalogue has no rule of the asked name.
    bool unknownRule() const { return unknownRule_; }
    World& world() { return *world_; }
    // Per-frame costs measured so far, in milliseconds.
    const std::vector<double>& frameMs() const { return frameMs_; }
    // The table and counters as they stand.
    SimulationResult Result() const;

private:
    SimulationOptions options_;
    std::unique_ptr<World> world_;
    std::vector<double> frameMs_;
    long frames_ = 0;
    long maxFrames_ = 0;
    bool started_ = false;
    bool leftMenu_ = false;
    bool unknownRule_ = false;
};

// Runs a whole match.
SimulationResult RunMatch(const SimulationOptions& options);

// The result as printed by arena-sim; timings are under "frames", apart from the table.
nlohmann::ordered_json ToJson(const SimulationResult& result);

}  // namespace arena::app
