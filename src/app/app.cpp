/*
 * Turns the platform options of a command line into a ready World. The calls build on one another:
 * AddPlatformOptions gives the parser pointers into a PlatformOptions, CheckPlatformOptions
 * validates the parsed text and settles the seed, and MakeWorld uses the result, opening the
 * preference store through OpenStore on the way. Bad option values give exit code 2 with the
 * usage, while failures in MakeWorld give null. RegisterGameTypes and CheckMatchOptions stand
 * apart from that path.
 */
#include "app/app.h"

#include <charconv>
#include <cstdio>
#include <random>

#include "app/match_setup.h"
#include "audio/audio_manager.h"
#include "battle_royale/br_gameplay_manager.h"
#include "camera/follow_camera.h"
#include "data/data_types.h"
#include "economy/economy_types.h"
#include "input/input_setting_manager.h"
#include "input/mobile_controls.h"
#include "network/match_types.h"
#include "network/screens/network_screen_types.h"
#include "platform/ads/advertising.h"
#include "platform/engine/log.h"
#include "platform/net/network_client.h"
#include "platform/physics/physics.h"
#include "platform/ui/ui_system.h"
#include "ui/ui_types.h"

namespace arena::app {

void AddPlatformOptions(CommandLine& cl, PlatformOptions& o) {
    cl.Option("data-dir", "DIR", "folder of the preference store (default: the user's data folder)",
              &o.dataDir);
    cl.Option("content-dir", "DIR",
              "folder of the authored content (default: the built-in content)", &o.contentDir);
    // Kept as text, so that a seed left out can be told from --seed 0.
    cl.Option("seed", "N",
              "seed of the random generator, for a reproducible run (default: a random seed)",
              &o.seedText);
    cl.Option("log-level", "LEVEL",
              "debug, info, warning or error: the least level printed (default: info, what a "
              "player needs; debug adds the detail for developers)",
              &o.logLevel);
    cl.Option(
        "ads-result", "RESULT",
        "finished, skipped or failed: what a headless advertisement reports (default: finished)",
        &o.adsResult);
}

// The array holds references, so the loop changes the caller's variables. Bots not given go from
// -1000000 to -1, --bots 0 stays 0, and --bots -1 is refused.
std::optional<int> CheckMatchOptions(const CommandLine& cl, int& bots, int& matchTime,
                                     int& matchKill) {
    const struct {
        const char* option;
        int& value;
    } values[] = {{"bots", bots}, {"time", matchTime}, {"kill-limit", matchKill}};
    for (const auto& v : values) {
        // Tested first, because the marker is itself negative and would be refused below.
        if (v.value == kMatchOptionNotGiven) {
            v.value = -1;
        } else if (v.value < 0) {
            std::fprintf(stderr, "--%s must not be negative (it is %d)\n%s", v.option, v.value,
                         cl.Usage().c_str());
            return 2;
        }
    }
    return std::nullopt;
}

void RegisterGameTypes(ComponentRegistry& registry) {
    RegisterPhysicsComponents(registry);
    RegisterNetworkComponents(registry);
    RegisterDataTypes(registry);
    RegisterEconomyTypes(registry);
    RegisterInputTypes(registry);
    RegisterMatchTypes(registry);
    RegisterBattleRoyaleTypes(registry);
    RegisterAudioSettingTypes(registry);
    RegisterWidgetTypes(registry);
    RegisterMobileControlTypes(registry);
    RegisterCameraTypes(registry);
    RegisterUITypes(registry);
    RegisterNetworkScreenTypes(registry);
    registry.Register<QuickPlayButton>("QuickPlayButton");  // match_setup.h
}

std::optional<int> CheckPlatformOptions(const CommandLine& cl, PlatformOptions& o) {
    if (o.seedText.empty()) {
        std::random_device device;
        // random_device gives 32 bits at a time, so two draws fill the 64-bit seed.
        o.seed = (static_cast<uint64_t>(device()) << 32) | device();
    } else {
        auto [end, ec] =
            std::from_chars(o.seedText.data(), o.seedText.data() + o.seedText.size(), o.seed);
        // from_chars stops at the first character that does not fit, so the end is checked too:
        // 12x would otherwise pass as 12. A minus sign or a number too large for 64 bits is
        // refused through ec.
        if (ec != std::errc() || end != o.seedText.data() + o.seedText.size()) {
            std::fprintf(stderr, "bad value '%s' for option '--seed'\n%s", o.seedText.c_str(),
                         cl.Usage().c_str());
            return 2;
        }
    }
    if (o.logLevel != "debug" && o.logLevel != "info" && o.logLevel != "warning" &&
        o.logLevel != "error") {
        std::fprintf(stderr, "bad value '%s' for option '--log-level'\n%s", o.logLevel.c_str(),
                     cl.Usage().c_str());
        return 2;
    }
    // Only checked here; MakeWorld parses the text again for its value.
    if (!ParseAdShowResult(o.adsResult)) {
        std::fprintf(stderr, "bad value '%s' for option '--ads-result'\n%s", o.adsResult.c_str(),
                     cl.Usage().c_str());
        return 2;
    }
    return std::nullopt;
}

std::shared_ptr<PreferenceStore> OpenStore(const PlatformOptions& o, StoreUse use) {
    if (use == StoreUse::None) return MakeMemoryPreferenceStore();
    const std::filesystem::path dataDir =
        o.dataDir.empty() ? DefaultDataDirectory() : std::filesystem::path(o.dataDir);
    if (use == StoreUse::ReadOnly) {
        const std::filesystem::path file = PreferenceFileIn(dataDir);
        std::error_code ec;
        // Without a file the reader gets a store in memory, so that looking creates nothing in the
        // data folder. An error while looking counts as no file, as the error_code form does not
        // throw.
        if (!std::filesystem::exists(file, ec)) return MakeMemoryPreferenceStore();
        return OpenSqlitePreferenceStore(file, PreferenceStoreAccess::ReadOnly);
    }
    std::shared_ptr<PreferenceStore> store = OpenPreferenceStoreIn(dataDir);
    if (!store)
        Debug::LogError("The game cannot keep its settings in " + dataDir.string() +
                        "; choose another folder with --data-dir");
    return store;
}

std::unique_ptr<World> MakeWorld(const PlatformOptions& o, const std::string& name, StoreUse use) {
    // Set before anything else, so that the messages below already follow it; info changes
    // nothing.
    if (o.logLevel == "debug") Debug::SetConsoleLevel(LogLevel::Debug);
    if (o.logLevel == "warning") Debug::SetConsoleLevel(LogLevel::Warning);
    if (o.logLevel == "error") Debug::SetConsoleLevel(LogLevel::Error);
    ParticipantOptions participant;
    participant.name = name;
    participant.contentDir = o.contentDir.empty() ? std::filesystem::path(ARENA_CONTENT_DIR)
                                                  : std::filesystem::path(o.contentDir);
    participant.seed = o.seed;
    participant.regions = o.regions;
    // The caller loads its own first scene once the rest of its setup is done.
    participant.loadMenu = false;
    auto adsResult = ParseAdShowResult(o.adsResult);
    if (!adsResult) {
        Debug::LogError("Unknown advertisement result \"" + o.adsResult +
                        "\" (finished, skipped or failed)");
        return nullptr;
    }
    std::error_code ec;
    // Comes before the store is opened, so a wrong --content-dir leaves the data folder untouched.
    if (!std::filesystem::is_directory(participant.contentDir, ec)) {
        Debug::LogError("Content folder " + participant.contentDir.string() + " does not exist");
        return nullptr;
    }
    participant.store = OpenStore(o, use);
    if (!participant.store) return nullptr;
    auto world = MakeParticipant(participant);
    if (!world) return nullptr;
    // Another advertising service fails the cast and keeps its own behaviour.
    if (auto* ads = dynamic_cast<TestModeAdvertisingService*>(&AdvertisingService::Of(*world))) {
        ads->SetHeadlessResult(*adsResult);
    }
    return world;
}

}  // namespace arena::app
