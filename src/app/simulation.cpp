/*
 * Plays an offline match frame by frame at a fixed time step, measures what the frames cost and
 * gathers the outcome. RunMatch shows the whole path: Start builds the world and launches the
 * match, Step advances it until the rule ends it or the frame limit is hit, pending rewards are
 * granted, and Result reads scores and counters from the world, which ToJson then arranges for
 * output. Most calls into the world run inside a World::Scope, because singletons and statistics
 * are looked up through the current world.
 */
#include "app/simulation.h"

#include <algorithm>
#include <chrono>
#include <numeric>

#include "app/autopilot.h"
#include "app/match_setup.h"
#include "character/character_entity.h"
#include "data/game_instance.h"
#include "economy/match_reward_handler.h"
#include "network/game_network_manager.h"
#include "platform/engine/log.h"
#include "rules/base_network_game_rule.h"
#include "world/bot_entity.h"

namespace arena::app {

MatchSimulation::MatchSimulation(SimulationOptions options) : options_(std::move(options)) {}
MatchSimulation::~MatchSimulation() = default;

// On failure the object may have no world at all, so world() must not be called unless Start
// succeeded.
bool MatchSimulation::Start() {
    ParticipantOptions participant;
    participant.name = "arena-sim";
    participant.nickname = "Player";
    participant.contentDir = options_.contentDir;
    participant.seed = options_.seed;
    participant.store = options_.store;
    world_ = MakeParticipant(participant);
    if (!world_) return false;
    if (options_.autopilot) InstallAutopilot(*world_, options_.seed);
    {
        World::Scope scope(*world_);
        // Counters are emptied before the match so that Result reports this run alone.
        MatchStats::Current().Clear();
        GameNetworkManager* manager = GameNetworkManager::Singleton();
        // Offline rooms hold the player and the bots: make room for as many as asked.
        if (manager && options_.bots >= 0) {
            // One place is added for the player, and the sum is capped because maxConnections is
            // stored in 8 bits: 9 bots need 10 places, while 300 bots give 255. The limit is
            // raised when too small but never lowered.
            const int wanted = std::min(options_.bots + 1, 255);
            if (manager->maxConnections < wanted)
                manager->maxConnections = static_cast<uint8_t>(wanted);
        }
    }
    // Tested before starting the match so that a misspelt rule can be told apart from other
    // failures through unknownRule().
    if (!HasRule(*world_, options_.rule)) {
        unknownRule_ = true;
        Debug::LogError(UnknownRuleMessage(*world_, options_.rule));
        return false;
    }
    QuickPlay play;
    play.rule = options_.rule;
    play.bots = options_.bots;
    play.matchTime = options_.matchTime;
    play.matchKill = options_.matchKill;
    if (!StartOfflineMatch(*world_, play)) return false;
    started_ = true;
    maxFrames_ = options_.maxFrames;
    if (maxFrames_ <= 0) {
        World::Scope scope(*world_);
        auto* rule = BaseNetworkGameInstance::FindGameRule<BaseNetworkGameRule>(options_.rule);
        // A rule with a matchTime of 300 gets 360 simulated seconds, roughly 21,600 frames at 60
        // per second. Without a time limit it is 3600 seconds, roughly 216,000 frames. The limit
        // keeps a match that never ends from looping forever.
        const int seconds = rule && rule->matchTime > 0 ? rule->matchTime + 60 : 3600;
        maxFrames_ = static_cast<long>(seconds / options_.frameSeconds);
    }
    return true;
}

bool MatchSimulation::InMatch() const {
    return world_ && world_->activeSceneName() != "menu" && !world_->IsLoadingScene();
}

// True also when nothing was started, so callers that need a real ending must check leftMenu_ as
// Result does. Being in the menu counts as an end only after the match scene has been seen; before
// that the world is still on its way in.
bool MatchSimulation::Ended() const {
    if (!world_ || !started_) return true;
    if (leftMenu_ && world_->activeSceneName() == "menu") return true;
    World::Scope scope(*world_);
    BaseNetworkGameManager* manager = BaseNetworkGameManager::Singleton();
    return InMatch() && manager && manager->gameRule && manager->gameRule->IsMatchEnded();
}

bool MatchSimulation::Step() {
    // Checked before stepping as well as after, so calling again once the match is over does not
    // advance the world.
    if (!started_ || Ended() || frames_ >= maxFrames_) return false;
    using Clock = std::chrono::steady_clock;
    const auto begin = Clock::now();
    world_->Step(options_.frameSeconds);
    const auto end = Clock::now();
    // Loading frames count towards the limit, which also bounds a load that never finishes, but
    // they are left out of frameMs_ and so of the timings.
    ++frames_;
    if (InMatch()) {
        leftMenu_ = true;
        frameMs_.push_back(std::chrono::duration<double, std::milli>(end - begin).count());
    }
    return !Ended() && frames_ < maxFrames_;
}

// May be called at any time: without a world or a game manager it returns just the run's own
// figures, with an empty table.
SimulationResult MatchSimulation::Result() const {
    SimulationResult result;
    result.started = started_;
    // Ended() alone would also be true for a match that never started. A run stopped by the frame
    // limit stays unfinished.
    result.finished = Ended() && leftMenu_;
    result.rule = options_.rule;
    result.seed = options_.seed;
    result.frames = static_cast<long>(frameMs_.size());
    result.simulatedSeconds = static_cast<double>(frameMs_.size()) * options_.frameSeconds;
    if (!frameMs_.empty()) {
        result.meanFrameMs = std::accumulate(frameMs_.begin(), frameMs_.end(), 0.0) /
                             static_cast<double>(frameMs_.size());
        std::vector<double> sorted = frameMs_;
        // With 200 frames the index is 198, the second slowest. nth_element puts the right value
        // at that index without sorting the rest, and works on a copy because frameMs_ must keep
        // its frame order.
        const size_t index = std::min(sorted.size() - 1, (sorted.size() * 99) / 100);
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(index), sorted.end());
        result.p99FrameMs = sorted[index];
    }
    if (!world_) return result;
    World::Scope scope(*world_);
    BaseNetworkGameManager* manager = BaseNetworkGameManager::Singleton();
    if (!manager) return result;
    result.table = manager->GetSortedScores();
    const MatchStats& stats = MatchStats::Current();
    const BRMatchRecord& royale = BRMatchRecord::Current();
    // The ranks are copied before sorting, so the world's record keeps its own order.
    result.ranks = royale.ranks;
    std::sort(result.ranks.begin(), result.ranks.end(),
              [](const BRRankEntry& a, const BRRankEntry& b) { return a.rank < b.rank; });
    result.zoneDeaths = royale.zoneDeaths;
    result.kills = stats.kills();
    for (const NetworkGameScore& row : result.table) {
        SimulatedCharacter c;
        c.viewId = row.viewId;
        c.playerName = row.playerName;
        c.team = row.team;
        c.score = row.score;
        c.killCount = row.killCount;
        c.assistCount = row.assistCount;
        c.dieCount = row.dieCount;
        // Asks the live entity, since the score row is not consulted for this; a row whose
        // character can no longer be found is reported as not a bot.
        c.isBot = dynamic_cast<BotEntity*>(CharacterEntity::FindByViewId(row.viewId)) != nullptr;
        c.stats = stats.Get(row.viewId);
        result.characters.push_back(std::move(c));
    }
    return result;
}

SimulationResult RunMatch(const SimulationOptions& options) {
    MatchSimulation simulation(options);
    // The failure result carries only unknownRule; started stays false and the remaining fields
    // keep their defaults.
    if (!simulation.Start()) {
        SimulationResult result;
        result.unknownRule = simulation.unknownRule();
        return result;
    }
    while (simulation.Step()) {
    }
    // The match is over before the menu's handler would grant its reward: grant it now.
    MatchRewardHandler::GrantPending(simulation.world());
    return simulation.Result();
}

namespace {
std::string TeamName(Team team) {
    switch (team) {
        case Team::TeamA:
            return "A";
        case Team::TeamB:
            return "B";
        default:
            return "";
    }
}
}  // namespace

nlohmann::ordered_json ToJson(const SimulationResult& r) {
    nlohmann::ordered_json table = nlohmann::ordered_json::array();
    // Ranks are positions in the table, counted from 1, so equal scores still get different ranks.
    // The characters must arrive in score order.
    int rank = 1;
    for (const SimulatedCharacter& c : r.characters) {
        table.push_back({{"rank", rank++},
                         {"name", c.playerName},
                         {"team", TeamName(c.team)},
                         {"bot", c.isBot},
                         {"score", c.score},
                         {"kills", c.killCount},
                         {"assists", c.assistCount},
                         {"deaths", c.dieCount},
                         {"damageDealt", c.stats.damageDealt},
                         {"damageTaken", c.stats.damageTaken},
                         {"shotsFired", c.stats.shotsFired},
                         {"pickupsTaken", c.stats.pickupsTaken},
                         {"powerUpsTaken", c.stats.powerUpsTaken}});
    }
    nlohmann::ordered_json out = {
        {"rule", r.rule}, {"seed", r.seed}, {"finished", r.finished}, {"table", table}};
    // The section is left out when no ranks were recorded, so readers must treat it as optional.
    if (!r.ranks.empty()) {
        nlohmann::ordered_json ranking = nlohmann::ordered_json::array();
        for (const BRRankEntry& e : r.ranks) {
            int kills = 0;
            // Kills are counted from the kill log by view id, because a ranked character that died
            // is no longer in the score table.
            for (const KillRecord& k : r.kills)
                kills += k.killerViewId == e.viewId ? 1 : 0;
            ranking.push_back({{"rank", e.rank},
                               {"name", e.playerName},
                               {"bot", e.isBot},
                               {"kills", kills},
                               {"zoneDeath", e.zoneDeath}});
        }
        out["battleRoyale"] = {{"zoneDeaths", r.zoneDeaths}, {"ranking", ranking}};
    }
    out["frames"] = {{"simulated", r.frames},
                     {"simulatedSeconds", r.simulatedSeconds},
                     {"meanMs", r.meanFrameMs},
                     {"p99Ms", r.p99FrameMs}};
    return out;
}

}  // namespace arena::app
