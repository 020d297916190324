// What the three programs share: the platform options every program takes, and making a
// participant's World with every type registered and its preference store opened.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/engine/command_line.h"
#include "platform/engine/world.h"

namespace arena::app {

struct PlatformOptions {
    std::string dataDir;     // where the preference store lives; empty: the user's data folder
    std::string contentDir;  // authored content; empty: the built-in content folder
    int seed = 0;            // 0: a fixed default seed
    std::string logLevel = "info";
    std::string adsResult = "finished";  // what a headless advertisement reports
};

// Adds --data-dir, --content-dir, --seed and --log-level.
void AddPlatformOptions(CommandLine& cl, PlatformOptions& options);

// Checks the values of those options: the usage and exit code 2 for a bad one.
std::optional<int> CheckPlatformOptions(const CommandLine& cl, const PlatformOptions& options);

// Registers every component and asset type the game knows.
void RegisterGameTypes(ComponentRegistry& registry);

// A world ready to load scenes: types registered, store opened. Null (reason logged) when the
// store cannot be opened or the content folder is missing.
std::unique_ptr<World> MakeWorld(const PlatformOptions& options, const std::string& name);

}  // namespace arena::app
