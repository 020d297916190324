// Sides of a team match. Kept in the player property "team" for players and in a replicated
// field for bots.
#pragma once

#include <cstdint>
#include <string>

namespace arena {

enum class Team : uint8_t { None = 0, TeamA = 1, TeamB = 2 };

// "Team A", "Team B", or "" for no team.
std::string TeamTitle(Team team);

}  // namespace arena
