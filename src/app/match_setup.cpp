/*
 * Builds worlds that can join a match, and turns a quick play request into a prepared room or a
 * started offline match. The menu scene has to be loaded before a room can be prepared, because
 * the rule catalogue and the network manager are looked up as singletons. The request is written
 * into the rule and the manager, and creating the room comes after that. The menu's play button
 * takes the same path as a direct call, and two further functions open the menu on a chosen
 * screen.
 */
#include "app/match_setup.h"

#include <algorithm>

#include "app/app.h"
#include "battle_royale/battle_royale_network_game_rule.h"
#include "data/game_instance.h"
#include "data/player_save.h"
#include "economy/match_reward_handler.h"
#include "network/game_network_manager.h"
#include "platform/engine/log.h"
#include "platform/input/input_devices.h"
#include "platform/input/input_source.h"
#include "platform/net/network_client.h"
#include "platform/physics/physics.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_system.h"
#include "rules/base_network_game_rule.h"
#include "rules/death_match_network_game_rule.h"
#include "ui/ui_base.h"
#include "ui/ui_types.h"

namespace arena::app {

std::unique_ptr<World> MakeParticipant(const ParticipantOptions& o) {
    WorldOptions wo;
    wo.name = o.name;
    wo.contentDir = o.contentDir.empty() ? std::filesystem::path(ARENA_CONTENT_DIR) : o.contentDir;
    wo.seed = o.seed;
    auto world = std::make_unique<World>(wo);
    // Calls such as PlayerSave::GetPlayerName take no world and rely on the current one. Being
    // declared after the world, the scope also ends before the world is destroyed when the menu
    // fails to load.
    World::Scope scope(*world);
    RegisterGameTypes(world->components());
    PlayerPrefs::Use(
        *world, o.store ? o.store : std::shared_ptr<PreferenceStore>(MakeMemoryPreferenceStore()));
    EnsurePhysics(*world);

    InstallInputDevices(*world, std::make_unique<NullInputSource>());
    // Screens lay out and take pointer events headless too; a window adds drawing. The gate
    // tells the character about pointers over widgets and focused fields.
    InstallGameUI(*world);
    NetworkSettings ns;
    ns.appId = o.appId;
    // The saved name comes from the preferences, so the store has to be installed before this
    // point.
    ns.nickname = o.nickname.empty() ? PlayerSave::GetPlayerName() : o.nickname;
    ns.transport = o.transport;
    if (!o.regions.empty()) ns.regions = o.regions;
    NetworkClient::Install(*world, ns);
    if (o.loadMenu && !world->LoadSceneNow("menu")) return nullptr;
    return world;
}

bool HasRule(World& world, const std::string& rule) {
    World::Scope scope(world);
    return BaseNetworkGameInstance::FindGameRule<BaseNetworkGameRule>(rule) != nullptr;
}

std::string UnknownRuleMessage(World& world, const std::string& rule) {
    World::Scope scope(world);
    std::string names;
    for (const auto& [name, asset] : BaseNetworkGameInstance::GameRules()) {
        // Lists only rules of the type PrepareRoom looks up, so that each name printed is one it
        // would accept.
        if (!dynamic_cast<BaseNetworkGameRule*>(asset)) continue;
        names += (names.empty() ? "" : ", ") + name;
    }
    return "no match rule named \"" + rule +
           "\"; the rules are: " + (names.empty() ? "(none)" : names);
}

bool PrepareRoom(World& world, const QuickPlay& play) {
    World::Scope scope(world);
    auto* rule = BaseNetworkGameInstance::FindGameRule<BaseNetworkGameRule>(play.rule);
    if (!rule) {
        Debug::LogError(UnknownRuleMessage(world, play.rule));
        return false;
    }
    std::string scene = play.scene;
    if (scene.empty()) {
        if (BaseNetworkGameInstance* catalogue = BaseNetworkGameInstance::Singleton()) {
            for (const MapSelection& map : catalogue->maps) {
                for (NetworkGameRuleAsset* r : map.availableGameRules) {
                    // The loops run on to the end, and the test for an empty scene is what makes
                    // the first match win. A matching map without a scene name leaves it empty, so
                    // the next one gets its chance.
                    if (r == rule && scene.empty()) scene = map.scene.sceneName;
                }
            }
        }
    }
    // A scene given by the caller skips the search above and is checked against the catalogue's
    // map list here.
    if (scene.empty() || !BaseNetworkGameInstance::MapListBySceneNames().contains(scene)) {
        Debug::LogError("No map offers the rule \"" + play.rule + "\"");
        return false;
    }
    GameNetworkManager* manager = GameNetworkManager::Singleton();
    if (!manager) {
        Debug::LogError("The menu scene has no GameNetworkManager");
        return false;
    }
    // Every return of false lies above this point, so a failed call leaves the rule and the
    // manager as they were.
    if (play.bots >= 0) {
        // The battle royale rule fills the room by its own count when the waiting ends.
        if (auto* royale = dynamic_cast<BattleRoyaleNetworkGameRule*>(rule)) {
            royale->fillBots = play.bots;
        } else {
            // The player takes one of the room's places.
            const int places = manager->maxConnections - 1;
            if (play.bots > places) {
                Debug::LogWarning("--bots " + std::to_string(play.bots) +
                                  " is more than the room's " +
                                  std::to_string(manager->maxConnections) +
                                  " places allow: " + std::to_string(places) + " bots play");
            }
            // With 8 connections there are 7 places: asking for 10 bots gives 7 and the warning,
            // asking for 3 gives 3.
            rule->botCount = std::min(play.bots, places);
        }
    }
    // Zero is passed on as a real value; only a negative number leaves the rule's own. The rule
    // object itself is changed, so a later call with negative values keeps what this one set for
    // as long as that object lives.
    if (play.matchTime >= 0) rule->matchTime = play.matchTime;
    if (play.matchKill >= 0) rule->matchKill = play.matchKill;
    manager->SetRoomOnlineScene(SceneNameField{scene});
    manager->SetGameRule(rule);
    return true;
}

bool StartOfflineMatch(World& world, const QuickPlay& play) {
    if (!PrepareRoom(world, play)) return false;
    World::Scope scope(world);
    // Needs no null test, since PrepareRoom returns true only when the manager exists. PlayOffline
    // goes before CreateRoom so that the mode is settled when the room is made.
    GameNetworkManager* manager = GameNetworkManager::Singleton();
    manager->PlayOffline();
    manager->CreateRoom();
    return true;
}

void QuickPlayButton::Awake() {
    auto* button = GetComponent<Button>();
    if (!button) {
        Debug::LogWarning("QuickPlayButton on \"" + gameObject().name() + "\" has no Button");
        return;
    }
    Ref<QuickPlayButton> self(this);
    button->onClick.AddListener([self] {
        if (!self || self->started_) return;
        // A failed start leaves this false, so the button can be tried again; after a success
        // further clicks do nothing.
        self->started_ = StartOfflineMatch(self->world(), self->world().Global<QuickPlay>());
    });
}

namespace {
// The menu object of a room screen's name on the command line, or null.
const char* RoomScreenObject(const std::string& screen) {
    if (screen == "create") return "RoomCreate";
    if (screen == "waiting-room") return "WaitingRoom";
    if (screen == "matchmaking") return "MatchMaking";
    return nullptr;
}
}  // namespace

bool PrepareMenuScreen(World& world, const std::string& screen) {
    if (screen != "loadout" && screen != "shop" && screen != "settings" && screen != "result" &&
        screen != "lobby" && !RoomScreenObject(screen))
        return false;
    // The other names are only checked. If the rule fails to load, no reward is set and the answer
    // is still true, because the name itself is known.
    if (screen == "result") {
        World::Scope scope(world);
        auto* rule = world.assets().Load<DeathMatchNetworkGameRule>("death_match");
        if (rule) MatchRewardHandler::SetRewards(1, rule->rewards);
    }
    return true;
}

void OpenMenuScreen(World& world, const std::string& screen) {
    if (screen == "result") return;  // the reward handler shows it
    World::Scope scope(world);
    GameObject* canvas = world.Find("MenuCanvas");
    if (!canvas) return;
    std::string name = screen;
    // "shop" becomes "Shop", the name of its object under the canvas. Names that do not follow
    // this pattern are replaced on the next line, as "create" is by "RoomCreate".
    name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    if (const char* object = RoomScreenObject(screen)) name = object;
    if (screen == "waiting-room") {
        // The waiting room is a room's screen: it opens once the player is in one, over the
        // lobby it is reached from.
        Transform* t = canvas->transform().Find(name);
        Ref<UIBase> room(t ? t->gameObject().GetComponent<UIBase>() : nullptr);
        // The listener can run long after this function has returned, when the menu may be gone,
        // so it tests its reference before showing the screen.
        SimpleRoomNetworkManager::events().onJoinedRoom.AddListener([room] {
            if (room) room->Show();
        });
        name = "Lobby";
    }
    // The pointer into name stays valid because name is not changed after this. An object that is
    // missing or has no UIBase is passed over, and the other is still handled.
    for (const char* path : {"Main", name.c_str()}) {
        Transform* t = canvas->transform().Find(path);
        UIBase* base = t ? t->gameObject().GetComponent<UIBase>() : nullptr;
        if (!base) continue;
        if (std::string(path) == "Main")
            base->Hide();
        else
            base->Show();
    }
}

}  // namespace arena::app
