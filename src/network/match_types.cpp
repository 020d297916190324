/*
 * Gives the content loader the component types of a match. Each registration ties a type name to a
 * component class and, where there are fields to fill, to a function that reads them by key. The
 * manager, the start point and the online/offline activator are bound here; characters, chatter,
 * combat, rules and world go through their own registration functions, on the same registry.
 */
#include "network/match_types.h"

#include "character/character_types.h"
#include "character/combat_types.h"
#include "network/chatter_entity.h"
#include "network/game_network_manager.h"
#include "rules/death_match_network_game_rule.h"
#include "world/gameplay_manager.h"

namespace arena {

void RegisterMatchTypes(ComponentRegistry& registry) {
    registry.Register<GameNetworkManager>("GameNetworkManager", [](FieldReader& r,
                                                                   GameNetworkManager& m) {
        // The quoted keys are what the reader looks up, so a member can be renamed freely, but a
        // changed key no longer matches existing content.
        r("isLog", m.isLog)("playerPrefab", m.playerPrefab)("masterAddress", m.masterAddress)(
            "masterPort", m.masterPort)("region", m.region)("sendRate", m.sendRate)(
            "maxConnections", m.maxConnections)("matchMakingConnections", m.matchMakingConnections)(
            "maxMatchMakingTime", m.maxMatchMakingTime)("roomName", m.roomName)("reconnectGrace",
                                                                                m.reconnectGrace);
        // The rule of a room made without the room dialog (matchmaking, a quick room).
        r("gameRule", m.gameRule);
        ReadSceneNameField(r, "offlineScene", m.offlineScene);
        ReadSceneNameField(r, "onlineScene", m.onlineScene);
    });
    registry.Register<SimpleRoomStartPoint>("SimpleRoomStartPoint");
    registry.Register<OnlineObjectActivator>(
        "OnlineObjectActivator", [](FieldReader& r, OnlineObjectActivator& a) {
            r("onlineObjects", a.onlineObjects)("offlineObjects", a.offlineObjects);
        });
    RegisterCharacterTypes(registry);
    RegisterChatterTypes(registry);
    RegisterCombatTypes(registry);
    RegisterRuleTypes(registry);
    RegisterWorldTypes(registry);
}

}  // namespace arena
