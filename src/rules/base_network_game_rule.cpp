/*
 * Runs a match from start to end on top of state held in the room. OnStartServer copies the
 * authored limits there and resets the countdown and flags; OnUpdate then adds the bots once and
 * ticks the clock. The score and kill hooks add to team totals, which OnUpdateCharacter compares
 * with the limits. Reaching a limit or running out of time sets the end flag before EndMatch is
 * called. When the master changes, OnMasterChange rebuilds Bots from the world and corrects their
 * number.
 */
#include "rules/base_network_game_rule.h"

#include <algorithm>
#include <climits>

#include "character/base_network_game_character.h"
#include "network/base_network_game_manager.h"
#include "network/room_access.h"
#include "platform/engine/time.h"
#include "world/bot_entity.h"

namespace arena {

void BaseNetworkGameRule::SetIsMatchEnded(bool value) {
    // The final table leaves before the end flag and the end step, so that the table shown and
    // the rewards ranked from it hold the last kills.
    if (value && !IsMatchEnded() && IsMasterClient() && networkManager)
        networkManager->SendScores();
    isMatchEnded_.Set(value);
}

// Gives 0 when the rule has no time limit, when time has run out and when the match is over, so
// callers never see the negative values the raw countdown can reach.
float BaseNetworkGameRule::RemainsMatchTime() const {
    float countdown = MatchTimeCountdown();
    if (HasOptionMatchTime() && MatchTime() >= 1 && countdown > 0 && !IsMatchEnded())
        return countdown;
    return 0;
}

void BaseNetworkGameRule::OnStartServer(BaseNetworkGameManager& manager) {
    networkManager = &manager;
    SetBotCount(botCount);
    SetMatchTime(matchTime);
    SetMatchKill(matchKill);
    SetMatchScore(matchScore);
    // The countdown is taken from MatchTime(), so the match time has to be written before it.
    SetMatchTimeCountdown(static_cast<float>(MatchTime()));
    SetIsBotAdded(false);
    SetIsMatchEnded(false);
}

// Leaves Bots and networkManager as they are; OnStartServer and OnMasterChange set networkManager
// again.
void BaseNetworkGameRule::OnStopConnection(BaseNetworkGameManager&) {}

void BaseNetworkGameRule::OnMasterChange(BaseNetworkGameManager& manager) {
    networkManager = &manager;
    // Room-owned bots outlive the master that made them: the new master takes over the room's
    // and makes only what the count misses, and none once the match is over.
    Bots.clear();
    for (BotEntity* bot : World::Current().FindObjectsOfType<BotEntity>())
        Bots.emplace_back(bot);
    // If no bots were added yet, OnUpdate still does that through AddBots.
    if (!IsBotAdded()) return;
    // Written again for the sake of the local copy, which is what OnUpdate tests. Without it the
    // new master could run AddBots on top of the bots it has just taken over.
    SetIsBotAdded(true);
    if (!IsMatchEnded()) AdjustBots();
}

void BaseNetworkGameRule::OnUpdate() {
    if (!isBotAdded_.local() && !IsMatchEnded()) {
        AddBots();
        SetIsBotAdded(true);
    }
    // Unscaled time keeps the match clock independent of the game's time scale. The countdown
    // falls even in a match without a time limit; only the check below decides whether that ends
    // anything.
    matchTimeReduceTimer += Time::unscaledDeltaTime();
    if (matchTimeReduceTimer >= 1) {
        matchTimeReduceTimer = 0;
        SetMatchTimeCountdown(MatchTimeCountdown() - 1);
    }
    if (HasOptionMatchTime() && MatchTime() >= 1 && MatchTimeCountdown() <= 0 && !IsMatchEnded()) {
        SetIsMatchEnded(true);
        EndMatch();
    }
}

void BaseNetworkGameRule::OnUpdateCharacter(BaseNetworkGameCharacter& character) {
    int score = character.Score();
    int kills = character.KillCount();
    // In team play the team's totals replace the character's own. A character on neither side is
    // still measured by its own score and kills.
    if (IsTeamGameplay()) {
        Team team = character.playerTeam();
        if (team == Team::TeamB) {
            score = TeamScoreB();
            kills = TeamKillB();
        } else if (team == Team::TeamA) {
            score = TeamScoreA();
            kills = TeamKillA();
        }
    }
    // A limit of 0 means none, hence the test for at least 1. With a limit of 50, a score of 49
    // plays on and 50 ends the match.
    if (HasOptionMatchScore() && MatchScore() >= 1 && score >= MatchScore()) {
        SetIsMatchEnded(true);
        EndMatch();
    }
    if (HasOptionMatchKill() && MatchKill() >= 1 && kills >= MatchKill()) {
        SetIsMatchEnded(true);
        EndMatch();
    }
}

void BaseNetworkGameRule::OnScoreIncrease(BaseNetworkGameCharacter& character, int amount) {
    // Only team totals are kept here, so there is nothing to add outside team play.
    if (!IsTeamGameplay()) return;
    Team team = character.playerTeam();
    if (team == Team::TeamB) SetTeamScoreB(TeamScoreB() + amount);
    if (team == Team::TeamA) SetTeamScoreA(TeamScoreA() + amount);
}

void BaseNetworkGameRule::OnKillIncrease(BaseNetworkGameCharacter& character, int amount) {
    if (!IsTeamGameplay()) return;
    Team team = character.playerTeam();
    if (team == Team::TeamB) SetTeamKillB(TeamKillB() + amount);
    if (team == Team::TeamA) SetTeamKillA(TeamKillA() + amount);
}

// Without a room the capacity is 0, so AddBots creates none and AdjustBots removes those there
// are. Offline, the manager's connection limit stands in for the room size.
int BaseNetworkGameRule::RoomCapacity() const {
    if (IsOfflineMode() && networkManager) return networkManager->maxConnections;
    RoomService* client = Rooms();
    const net::NetworkRoom* room = client ? client->CurrentRoom() : nullptr;
    return room ? room->maxPlayers : 0;
}

int BaseNetworkGameRule::CurrentPlayers() const {
    RoomService* client = Rooms();
    const net::NetworkRoom* room = client ? client->CurrentRoom() : nullptr;
    return room ? room->PlayerCount() : 0;
}

Team BaseNetworkGameRule::TeamForNextBot() const {
    // Players and the bots made so far, by side.
    int a = networkManager ? networkManager->CountPlayersInTeam(Team::TeamA) : 0;
    int b = networkManager ? networkManager->CountPlayersInTeam(Team::TeamB) : 0;
    for (const auto& bot : Bots) {
        if (!bot) continue;
        if (bot->playerTeam() == Team::TeamA) ++a;
        if (bot->playerTeam() == Team::TeamB) ++b;
    }
    // Two on TeamA against one on TeamB gives TeamB.
    if (a != b) return a < b ? Team::TeamA : Team::TeamB;
    // Even sides: the side after the last bot's, as the bots alternate.
    return tempTeam == static_cast<uint8_t>(Team::TeamA) ? Team::TeamB : Team::TeamA;
}

void BaseNetworkGameRule::CreateBots(int count) {
    for (int i = 0; i < count; ++i) {
        BaseNetworkGameCharacter* bot = NewBot();
        // A bot that could not be made is skipped without another try, so fewer than count may be
        // added.
        if (!bot) continue;
        if (IsTeamGameplay()) {
            // The side is chosen before the bot joins Bots, so it is not counted itself, and it is
            // set before the bot is registered. tempTeam remembers it for the next tie.
            tempTeam = static_cast<uint8_t>(TeamForNextBot());
            bot->SetPlayerTeam(static_cast<Team>(tempTeam));
        }
        if (networkManager) networkManager->RegisterCharacter(bot);
        Bots.emplace_back(bot);
    }
}

void BaseNetworkGameRule::AddBots() {
    if (!HasOptionBotCount()) return;
    int n = BotCount();
    Bots.clear();
    int capacity = RoomCapacity();
    int players = CurrentPlayers();
    // Players take precedence over bots: with 8 places, 5 players and 6 bots wanted, n becomes 3.
    // In an overfull room n turns negative and CreateBots does nothing.
    if (n + players > capacity) n = capacity - players;
    CreateBots(n);
}

void BaseNetworkGameRule::AdjustBots() {
    if (!HasOptionBotCount()) return;
    int capacity = RoomCapacity();
    int players = CurrentPlayers();
    int bots = static_cast<int>(Bots.size());
    // Both conditions together make the number passed on at least 1. With 5 bots wanted, 8 places,
    // 4 players and 2 bots, it is min(5, 4) - 2 = 2.
    if (bots < BotCount() && bots + players < capacity)
        CreateBots(std::min(BotCount(), capacity - players) - bots);
    // Removes bots from the back until everyone fits: 6 players and 4 bots in 8 places lose two
    // bots. An entry whose bot is already gone is dropped without a Destroy call.
    while (!Bots.empty() && players + static_cast<int>(Bots.size()) > capacity) {
        if (Bots.back()) Network::Destroy(&Bots.back()->gameObject());
        Bots.pop_back();
    }
}

// The default values and the ones in use are read separately; OnStartServer puts only the latter
// into the room.
void ReadFields(FieldReader& r, BaseNetworkGameRule& rule) {
    r("title", rule.title)("description", rule.description);
    // A room holds at most 255 players, one of them the player.
    r.Range("defaultBotCount", rule.defaultBotCount, 0, 254)
        .Range("botCount", rule.botCount, 0, 254);
    // 0 means no limit; a day, a million kills and any score are the most that make sense.
    r.Range("defaultMatchTime", rule.defaultMatchTime, 0, 86400);
    r.Range("matchTime", rule.matchTime, 0, 86400);
    r.Range("defaultMatchKill", rule.defaultMatchKill, 0, 1000000);
    r.Range("matchKill", rule.matchKill, 0, 1000000);
    r.Range("defaultMatchScore", rule.defaultMatchScore, 0, INT_MAX);
    r.Range("matchScore", rule.matchScore, 0, INT_MAX);
}

}  // namespace arena
