/*
 * Tries out a world's whole content by loading its assets, making one object from each template
 * and loading its scenes, and sorts what goes wrong into errors and warnings. Problems come from
 * three sources: the asset store's own error list, the log captured while things load, and a few
 * checks on the catalogue. They all end in the same two lists, where repeats and mere consequences
 * are weeded out before the report is returned. Turning the report into text is a separate step
 * that needs no world.
 */
#include "app/content_check.h"

#include <algorithm>

#include "data/game_instance.h"
#include "data/item_data.h"
#include "platform/engine/assets.h"
#include "platform/engine/log.h"

namespace arena::app {

namespace {

// The game starts in this scene; without it nothing runs.
constexpr const char* kFirstScene = "menu";

// The asset errors and the captured log feed the same list, so an exact repeat is dropped and the
// first one keeps its place.
void AddOnce(std::vector<std::string>& list, const std::string& message) {
    if (std::find(list.begin(), list.end(), message) == list.end()) list.push_back(message);
}

std::string Counted(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Items that no catalogue lists cannot be chosen, bought or equipped.
void CheckItemsAreListed(World& world, ContentReport& report) {
    BaseNetworkGameInstance* catalogue = BaseNetworkGameInstance::Singleton();
    // With no catalogue loaded the cast yields null as well, so both cases end the check without a
    // warning.
    auto* game = dynamic_cast<GameInstance*>(catalogue);
    if (!game) return;
    auto listed = [&](const ItemData* item) {
        auto in = [item](const auto& list) {
            return std::find(list.begin(), list.end(), item) != list.end();
        };
        return in(game->characters) || in(game->heads) || in(game->weapons) ||
               in(game->customEquipments);
    };
    for (ItemData* item : world.assets().LoadAll<ItemData>()) {
        if (!listed(item)) {
            AddOnce(report.warnings, item->file() + ": no catalogue lists " + item->typeName() +
                                         " \"" + item->name() + "\": nothing can use it");
        }
    }
}

// "X failed to load (<cause>)" says nothing new once the cause itself is listed.
void DropConsequences(std::vector<std::string>& errors) {
    // With "a.json: bad" and "b failed to load (a.json: bad)" in the list, the second contains the
    // first in parentheses and goes. Each entry is compared with the full list, not with what was
    // kept so far, so in a chain a cause that is itself dropped still removes what follows from
    // it.
    std::vector<std::string> kept;
    for (const auto& e : errors) {
        const bool consequence = std::any_of(errors.begin(), errors.end(), [&](const auto& cause) {
            return &cause != &e && e.find("(" + cause + ")") != std::string::npos;
        });
        if (!consequence) kept.push_back(e);
    }
    errors = std::move(kept);
}

}  // namespace

ContentReport CheckContent(World& world) {
    World::Scope scope(world);
    ContentReport report;
    for (const auto& e : world.assets().Errors())
        AddOnce(report.errors, e);
    // The capture has to exist before the loading below, since what that loading logs is read back
    // from it at the end.
    LogCapture log;
    for (Asset* a : world.assets().LoadAll<Asset>())
        (void)a;
    for (const auto& name : world.assets().TemplateNames()) {
        // A null result adds nothing by itself; only what was logged on the way reaches the
        // report.
        if (GameObject* o = world.Instantiate(name)) world.Destroy(o);
    }
    // The first scene last: the catalogue it holds is the one the checks below read.
    for (const auto& name : world.assets().SceneNames()) {
        if (name != kFirstScene) world.LoadSceneNow(name);
    }
    const std::string root = world.assets().root().string();
    if (!world.assets().HasScene(kFirstScene)) {
        AddOnce(report.errors, root + ": no scene \"" + kFirstScene + "\" (scenes/" + kFirstScene +
                                   ".json): the game starts there");
    } else if (world.LoadSceneNow(kFirstScene)) {
        if (!BaseNetworkGameInstance::Singleton()) {
            AddOnce(report.errors, world.assets().ScenePath(kFirstScene).string() +
                                       ": no GameInstance: the game has no catalogue");
        } else if (BaseNetworkGameInstance::GameRules().empty()) {
            AddOnce(report.errors, world.assets().ScenePath(kFirstScene).string() +
                                       ": no map offers a match rule: no match can start");
        }
        // Reached even when the catalogue is missing, where the check returns at once.
        CheckItemsAreListed(world, report);
    }
    for (const auto& e : log.Entries()) {
        if (e.level == LogLevel::Error) AddOnce(report.errors, e.message);
        if (e.level == LogLevel::Warning) AddOnce(report.warnings, e.message);
    }
    // Has to wait until the log is merged in, because a cause and its consequence may come from
    // different sources.
    DropConsequences(report.errors);
    return report;
}

std::string FormatContentReport(const ContentReport& report) {
    std::string text;
    for (const auto& e : report.errors)
        text += "error: " + e + "\n";
    for (const auto& w : report.warnings)
        text += "warning: " + w + "\n";
    // Two errors and one warning give "content: 3 problems (2 errors, 1 warning)".
    const size_t problems = report.errors.size() + report.warnings.size();
    if (problems == 0) return text + "content: ok\n";
    return text + "content: " + Counted(problems, "problem", "problems") + " (" +
           Counted(report.errors.size(), "error", "errors") + ", " +
           Counted(report.warnings.size(), "warning", "warnings") + ")\n";
}

}  // namespace arena::app
