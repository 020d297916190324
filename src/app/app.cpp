#include "app/app.h"

#include "platform/engine/log.h"
#include "platform/prefs/preference_store.h"

namespace arena::app {

void AddPlatformOptions(CommandLine& cl, PlatformOptions& o) {
    cl.Option("data-dir", "DIR", "folder of the preference store (default: the user's data folder)",
              &o.dataDir);
    cl.Option("content-dir", "DIR",
              "folder of the authored content (default: the built-in content)", &o.contentDir);
    cl.Option("seed", "N", "seed of the random generator (default: fixed)", &o.seed);
    cl.Option("log-level", "LEVEL",
              "info, warning or error: the least level printed (default: info)", &o.logLevel);
}

void RegisterGameTypes(ComponentRegistry& registry) {
    (void)registry;  // each gameplay module adds its registration here as it lands
}

std::unique_ptr<World> MakeWorld(const PlatformOptions& o, const std::string& name) {
    if (o.logLevel == "warning") Debug::SetConsoleLevel(LogLevel::Warning);
    if (o.logLevel == "error") Debug::SetConsoleLevel(LogLevel::Error);
    WorldOptions wo;
    wo.name = name;
    wo.contentDir = o.contentDir.empty() ? std::filesystem::path(ARENA_CONTENT_DIR)
                                         : std::filesystem::path(o.contentDir);
    wo.seed = o.seed == 0 ? 5489u : static_cast<uint64_t>(o.seed);
    std::error_code ec;
    if (!std::filesystem::is_directory(wo.contentDir, ec)) {
        Debug::LogError("Content folder " + wo.contentDir.string() + " does not exist");
        return nullptr;
    }
    auto world = std::make_unique<World>(wo);
    RegisterGameTypes(world->components());
    std::filesystem::path dataDir =
        o.dataDir.empty() ? DefaultDataDirectory() : std::filesystem::path(o.dataDir);
    std::shared_ptr<PreferenceStore> store = OpenSqlitePreferenceStore(PreferenceFileIn(dataDir));
    if (!store) return nullptr;
    PlayerPrefs::Use(*world, store);
    return world;
}

}  // namespace arena::app
