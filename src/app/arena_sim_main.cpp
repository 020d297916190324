// arena-sim: headless tools for content authors and benchmarks.
#include <cstdio>
#include <iostream>

#include "app/app.h"
#include "app/content_check.h"
#include "app/simulation.h"
#include "economy/catalogue_json.h"
#include "platform/engine/log.h"

using namespace arena;

namespace {

// The exit code tells a script what happened: 0 for a finished match, 2 for an unknown rule, 1
// when the store cannot be opened or the match does not start or finish, or whatever
// CheckMatchOptions returns. The options come in by value, so the platform's settings are merged
// into a local copy.
int RunMatchCommand(const CommandLine& cl, const app::PlatformOptions& platform,
                    app::SimulationOptions match) {
    // Checked before the store is opened for writing, so a bad number ends the run without
    // touching it.
    if (auto exit = app::CheckMatchOptions(cl, match.bots, match.matchTime, match.matchKill))
        return *exit;
    match.seed = platform.seed;
    // An empty directory leaves the default of SimulationOptions in place.
    if (!platform.contentDir.empty()) match.contentDir = platform.contentDir;
    // Without --data-dir a simulated match keeps nothing: the player's own store stays as it is.
    if (!platform.dataDir.empty()) {
        match.store = app::OpenStore(platform, app::StoreUse::Write);
        if (!match.store) return 1;
    }
    // The table goes to stdout alone; the match's own log lines would only be noise there.
    if (platform.logLevel == "info") Debug::SetConsoleLevel(LogLevel::Warning);
    if (platform.logLevel == "debug") Debug::SetConsoleLevel(LogLevel::Debug);
    app::SimulationResult result = app::RunMatch(match);
    // Tested before started, so that a wrong rule name gives 2 and not the general 1. Neither case
    // prints a table.
    if (result.unknownRule) return 2;
    if (!result.started) return 1;
    // An unfinished match still prints its table; just the exit code tells it apart.
    std::cout << app::ToJson(result).dump(2) << "\n";
    return result.finished ? 0 : 1;
}

// Every problem is printed once, in the report on stdout: the log stays quiet meanwhile.
int CheckContentCommand(const app::PlatformOptions& platform) {
    // Kept so that the level chosen on the command line can be put back after the check.
    const LogLevel console = Debug::ConsoleLevel();
    Debug::SetConsoleLevel(LogLevel::Off);
    app::ContentReport report;
    {
        // Declared before the world, so it is destroyed after it and still captures while the
        // world is torn down.
        LogCapture log;
        // The content check touches no store.
        auto world = app::MakeWorld(platform, "arena-sim", app::StoreUse::None);
        if (world) {
            report = app::CheckContent(*world);
        } else {
            // Without a world CheckContent has nothing to examine, so the errors logged while
            // making it become the report. Lower levels are dropped.
            for (const auto& e : log.Entries()) {
                if (e.level == LogLevel::Error) report.errors.push_back(e.message);
            }
        }
    }
    Debug::SetConsoleLevel(console);
    std::cout << app::FormatContentReport(report);
    return report.errors.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    app::PlatformOptions platform;
    std::string command;
    bool checkContent = false;
    app::SimulationOptions match;
    // Set before parsing, so that afterwards a number the user typed can be told from one left to
    // the rule.
    match.bots = match.matchTime = match.matchKill = app::kMatchOptionNotGiven;
    CommandLine cl("arena-sim",
                   "Headless tools. Commands: match (the default: one offline match at full speed, "
                   "its table and frame costs as JSON), check-content (load every asset, template "
                   "and scene), catalogue.");
    cl.Positional("command", "match, check-content or catalogue", &command);
    cl.Flag("check-content", "same as the check-content command", &checkContent);
    cl.Option("rule", "NAME", "match rule (default: death_match)", &match.rule);
    cl.Option("bots", "N", "bots in the match (default: the rule's)", &match.bots);
    cl.Option("time", "SECONDS", "match time (default: the rule's)", &match.matchTime);
    cl.Option("kill-limit", "N", "kills that end the match (default: the rule's)",
              &match.matchKill);
    bool noAutopilot = false;
    cl.Flag("no-autopilot", "leave the player's character idle: only the bots fight", &noAutopilot);
    app::AddPlatformOptions(cl, platform);
    if (auto exit = cl.Parse(argc, argv)) return *exit;
    if (auto exit = app::CheckPlatformOptions(cl, platform)) return *exit;
    // The flag wins over the positional: "match --check-content" runs the check.
    if (checkContent) command = "check-content";
    match.autopilot = !noAutopilot;
    if (command.empty() || command == "match") return RunMatchCommand(cl, platform, match);

    if (command == "check-content") return CheckContentCommand(platform);
    if (command == "catalogue") {
        // A listing: it reads the store and writes nothing.
        auto world = app::MakeWorld(platform, "arena-sim", app::StoreUse::ReadOnly);
        // The world is tested first, so a failed creation never reaches the scene load; either
        // failure exits with 1.
        if (!world || !world->LoadSceneNow("menu")) return 1;
        World::Scope scope(*world);
        PrintCatalogueJson(*world, std::cout);
        std::cout << "\n";
        return 0;
    }
    // Goes to stderr, which keeps stdout free for output that other programs read.
    std::fprintf(stderr, "arena-sim: unknown command '%s'\n%s", command.c_str(),
                 cl.Usage().c_str());
    return 2;
}
