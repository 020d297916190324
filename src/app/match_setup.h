// Setting up participants and matches the way the game does, for the programs, the tests and
// the benchmarks alike: a world with every type registered, its store, physics, input devices
// and network client, the menu scene loaded; and quick play of an offline match.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/world.h"
#include "platform/net/room_types.h"
#include "platform/net/transport.h"
#include "platform/prefs/preference_store.h"

namespace arena::app {

struct ParticipantOptions {
    std::string name = "player";
    std::string nickname;              // empty: the saved player name
    std::filesystem::path contentDir;  // empty: the built-in content
    uint64_t seed = 5489u;
    // Null: an in-memory store.
    std::shared_ptr<PreferenceStore> store;
    // Null: ENet (or offline play, which needs no server).
    std::shared_ptr<net::ClientTransport> transport;
    std::string appId = "arena";
    std::vector<net::RegionEndpoint> regions;  // empty: the network client's default
    bool loadMenu = true;
};

// A participant's world ready to play; null (reason logged) when the menu scene fails to load.
std::unique_ptr<World> MakeParticipant(const ParticipantOptions& options);

struct QuickPlay {
    std::string rule = "death_match";  // rule asset name
    int bots = -1;                     // -1: the rule's own values
    int matchTime = -1;                // seconds
    int matchKill = -1;
    std::string scene;  // empty: the first map that offers the rule
};

// True when the catalogue offers a rule of that asset name.
bool HasRule(World& world, const std::string& rule);
// "No match rule named ...", with the names of the rules the catalogue has.
std::string UnknownRuleMessage(World& world, const std::string& rule);

// From the menu: picks the rule and map of the room this player is about to make, with the
// rule's options. False, with the reason logged, when the rule or a map for it is unknown.
bool PrepareRoom(World& world, const QuickPlay& play);

// From the menu: picks the rule and map, and starts an offline match (the scene loads over the
// next frames). False, with the reason logged, when the rule or a map for it is unknown.
bool StartOfflineMatch(World& world, const QuickPlay& play);

// The menu's "Play" button: starts the offline match of the world's QuickPlay (what the command
// line asked for) when its button is clicked.
class QuickPlayButton : public Behaviour {
public:
    void Awake() override;

private:
    bool started_ = false;  // one match per click, however often it is pressed meanwhile
};

// The menu opened on one of its screens ("loadout", "shop", "settings", "result", "lobby"), for
// looking at a screen without clicking to it. Prepare runs before the menu loads (for "result" it
// draws the death match's reward for rank 1, as a won match does) and is false for an unknown name;
// Open shows the screen once the menu is there.
bool PrepareMenuScreen(World& world, const std::string& screen);
void OpenMenuScreen(World& world, const std::string& screen);

}  // namespace arena::app
