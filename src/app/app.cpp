#include "app/app.h"

#include <cstdio>

#include "app/match_setup.h"
#include "battle_royale/br_gameplay_manager.h"
#include "data/data_types.h"
#include "economy/economy_types.h"
#include "input/input_setting_manager.h"
#include "network/match_types.h"
#include "platform/ads/advertising.h"
#include "platform/engine/log.h"
#include "platform/net/network_client.h"
#include "platform/physics/physics.h"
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
    cl.Option(
        "ads-result", "RESULT",
        "finished, skipped or failed: what a headless advertisement reports (default: finished)",
        &o.adsResult);
}

void RegisterGameTypes(ComponentRegistry& registry) {
    RegisterPhysicsComponents(registry);
    RegisterNetworkComponents(registry);
    RegisterDataTypes(registry);
    RegisterEconomyTypes(registry);
    RegisterInputTypes(registry);
    RegisterMatchTypes(registry);
    RegisterBattleRoyaleTypes(registry);
}

std::optional<int> CheckPlatformOptions(const CommandLine& cl, const PlatformOptions& o) {
    if (o.logLevel != "info" && o.logLevel != "warning" && o.logLevel != "error") {
        std::fprintf(stderr, "bad value '%s' for option '--log-level'\n%s", o.logLevel.c_str(),
                     cl.Usage().c_str());
        return 2;
    }
    if (!ParseAdShowResult(o.adsResult)) {
        std::fprintf(stderr, "bad value '%s' for option '--ads-result'\n%s", o.adsResult.c_str(),
                     cl.Usage().c_str());
        return 2;
    }
    return std::nullopt;
}

std::unique_ptr<World> MakeWorld(const PlatformOptions& o, const std::string& name) {
    if (o.logLevel == "warning") Debug::SetConsoleLevel(LogLevel::Warning);
    if (o.logLevel == "error") Debug::SetConsoleLevel(LogLevel::Error);
    ParticipantOptions participant;
    participant.name = name;
    participant.contentDir = o.contentDir.empty() ? std::filesystem::path(ARENA_CONTENT_DIR)
                                                  : std::filesystem::path(o.contentDir);
    participant.seed = o.seed == 0 ? 5489u : static_cast<uint64_t>(o.seed);
    participant.loadMenu = false;
    auto adsResult = ParseAdShowResult(o.adsResult);
    if (!adsResult) {
        Debug::LogError("Unknown advertisement result \"" + o.adsResult +
                        "\" (finished, skipped or failed)");
        return nullptr;
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(participant.contentDir, ec)) {
        Debug::LogError("Content folder " + participant.contentDir.string() + " does not exist");
        return nullptr;
    }
    std::filesystem::path dataDir =
        o.dataDir.empty() ? DefaultDataDirectory() : std::filesystem::path(o.dataDir);
    participant.store = OpenSqlitePreferenceStore(PreferenceFileIn(dataDir));
    if (!participant.store) return nullptr;
    auto world = MakeParticipant(participant);
    if (!world) return nullptr;
    if (auto* ads = dynamic_cast<TestModeAdvertisingService*>(&AdvertisingService::Of(*world))) {
        ads->SetHeadlessResult(*adsResult);
    }
    return world;
}

}  // namespace arena::app
