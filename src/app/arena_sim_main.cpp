// arena-sim: headless tools for content authors and benchmarks.
#include <cstdio>
#include <iostream>

#include "app/app.h"
#include "app/content_check.h"
#include "economy/catalogue_json.h"
#include "platform/engine/log.h"

using namespace arena;

int main(int argc, char** argv) {
    app::PlatformOptions platform;
    std::string command;
    bool checkContent = false;
    CommandLine cl(
        "arena-sim",
        "Headless tools. Commands: check-content (load every asset, template and scene).");
    cl.Positional("command", "check-content", &command);
    cl.Flag("check-content", "same as the check-content command", &checkContent);
    app::AddPlatformOptions(cl, platform);
    if (auto exit = cl.Parse(argc, argv)) return *exit;
    if (auto exit = app::CheckPlatformOptions(cl, platform)) return *exit;
    if (checkContent) command = "check-content";

    auto world = app::MakeWorld(platform, "arena-sim");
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
    if (command.empty()) {
        std::fprintf(stderr, "arena-sim: no command given\n%s", cl.Usage().c_str());
        return 2;
    }
    std::fprintf(stderr, "arena-sim: unknown command '%s'\n%s", command.c_str(),
                 cl.Usage().c_str());
    return 2;
}
