// What the three programs share: the platform options every program takes, and making a
// participant's World with every type registered and its preference store opened.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/command_line.h"
#include "platform/engine/world.h"
#include "platform/net/room_types.h"
#include "platform/prefs/preference_store.h"

namespace arena::app {

struct PlatformOptions {
    std::string dataDir;     // where the preference store lives; empty: the user's data folder
    std::string contentDir;  // authored content; empty: the built-in content folder
    std::string seedText;    // --seed as given; empty: none
    uint64_t seed = 0;       // set by CheckPlatformOptions: --seed, else from a real random source
    std::string logLevel = "info";
    std::string adsResult = "finished";        // what a headless advertisement reports
    std::vector<net::RegionEndpoint> regions;  // the room service's regions; empty: the default
};

// Adds --data-dir, --content-dir, --seed and --log-level.
void AddPlatformOptions(CommandLine& cl, PlatformOptions& options);

// Checks the values of those options: the usage and exit code 2 for a bad one. Settles the seed:
// the one given, else one drawn from a real random source, so that no two installs or runs
// share their draws (names, rewards) unless asked to.
std::optional<int> CheckPlatformOptions(const CommandLine& cl, PlatformOptions& options);

// What --bots, --time and --kill-limit hold until given: the rule's own values are used then.
inline constexpr int kMatchOptionNotGiven = -1000000;

// Refuses a negative --bots, --time or --kill-limit (usage, exit code 2) and turns the ones not
// given into -1, the rule's own value.
std::optional<int> CheckMatchOptions(const CommandLine& cl, int& bots, int& matchTime,
                                     int& matchKill);

// Registers every component and asset type the game knows.
void RegisterGameTypes(ComponentRegistry& registry);

// How a program uses the data folder's preference store.
enum class StoreUse {
    Write,     // the game: the store of --data-dir, this program its only writer
    ReadOnly,  // a listing: reads the store as it is and writes nothing (none yet: defaults)
    None,      // a store in memory; the data folder is not touched
};

// The store of the data folder as the program uses it; null (reason logged) when it cannot be
// opened.
std::shared_ptr<PreferenceStore> OpenStore(const PlatformOptions& options, StoreUse use);

// A world ready to load scenes: types registered, store opened. Null (reason logged) when the
// store cannot be opened or the content folder is missing.
std::unique_ptr<World> MakeWorld(const PlatformOptions& options, const std::string& name,
                                 StoreUse use = StoreUse::Write);

}  // namespace arena::app
