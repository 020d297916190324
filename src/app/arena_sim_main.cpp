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

int RunMatchCommand(const CommandLine& cl, const app::PlatformOptions& platform,
                    app::SimulationOptions match) {
    if (auto exit = app::CheckMatchOptions(cl, match.bots, match.matchTime, match.matchKill))
        return *exit;
    match.seed = platform.seed;
    if (!platform.contentDir.empty()) match.contentDir = platform.contentDir;
    // Without --data-dir a simulated match keeps nothing: the player's own store stays as it is.
    if (!platform.dataDir.empty()) {
        match.store = app::OpenStore(platform, app::StoreUse::Write);
        if (!match.store) return 1;
    }
    // The table goes to stdout alone; the match's own log lines would only be noise there.
    if (platform.logLevel == "info") Debug::SetConsoleLevel(LogLevel::Warning);
    app::SimulationResult result = app::RunMatch(match);
    if (result.unknownRule) return 2;
    if (!result.started) return 1;
    std::cout << app::ToJson(result).dump(2) << "\n";
    return result.finished ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    app::PlatformOptions platform;
    std::string command;
    bool checkContent = false;
    app::SimulationOptions match;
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
    if (checkContent) command = "check-content";
    match.autopilot = !noAutopilot;
    if (command.empty() || command == "match") return RunMatchCommand(cl, platform, match);

    // The content check touches no store; the catalogue reads the store and writes nothing.
    auto world =
        app::MakeWorld(platform, "arena-sim",
                       command == "catalogue" ? app::StoreUse::ReadOnly : app::StoreUse::None);
    if (!world) return 1;
    if (command == "check-content") {
        auto problems = app::CheckContent(*world);
        for (auto& p : problems)
            std::cout << p << "\n";
        std::cout << (problems.empty()
                          ? "content: ok\n"
                          : "content: " + std::to_string(problems.size()) + " problems\n");
        return problems.empty() ? 0 : 1;
    }
    if (command == "catalogue") {
        if (!world->LoadSceneNow("menu")) return 1;
        World::Scope scope(*world);
        PrintCatalogueJson(*world, std::cout);
        std::cout << "\n";
        return 0;
    }
    std::fprintf(stderr, "arena-sim: unknown command '%s'\n%s", command.c_str(),
                 cl.Usage().c_str());
    return 2;
}
