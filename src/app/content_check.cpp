#include "app/content_check.h"

#include "platform/engine/log.h"

namespace arena::app {

std::vector<std::string> CheckContent(World& world) {
    World::Scope scope(world);
    std::vector<std::string> problems = world.assets().Errors();
    LogCapture log;
    for (Asset* a : world.assets().LoadAll<Asset>())
        (void)a;
    // Templates and scenes are built in a scratch world so no hook of the game runs twice here.
    for (const auto& name : world.assets().TemplateNames()) {
        if (GameObject* o = world.Instantiate(name)) world.Destroy(o);
    }
    for (const auto& name : world.assets().SceneNames())
        world.LoadSceneNow(name);
    for (const auto& e : log.Entries()) {
        if (e.level == LogLevel::Error) problems.push_back(e.message);
    }
    return problems;
}

}  // namespace arena::app
