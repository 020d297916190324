/*
 * Gives a bot its name, team, starting stats and first timers. The master client holds the
 * authority: its setters store a value and send it out, and the handlers registered in Awake store
 * it on the receiving side. SyncData and OnPlayerEnteredRoom send the present values again, after
 * the base class has sent its own.
 */
#include "world/bot_entity.h"

#include "character/character_types.h"
#include "network/room_access.h"

namespace arena {

void BotEntity::Awake() {
    OnRpcFrom(bot_calls::RpcUpdateBotName, [this](const RpcInfo& info, std::string name) {
        if (FromMasterClient(info)) botPlayerName = name;
    });
    OnRpcFrom(bot_calls::RpcUpdateBotTeam, [this](const RpcInfo& info, uint8_t team) {
        // The range is checked before the cast, so a byte above TeamB is dropped and the old team
        // stays.
        if (FromMasterClient(info) && team <= static_cast<uint8_t>(Team::TeamB))
            botPlayerTeam = static_cast<Team>(team);
    });
    CharacterEntity::Awake();
    if (IsMasterClient()) {
        ServerSpawn(false);
        float now = Time::unscaledTime();
        // Back-dates both timers so that the first UpdateMovements need not wait. With a duration
        // of 2 at time 100 the stored time is 98, and 100 - 98 >= 2 already holds.
        lastUpdateMovementTime = now - updateMovementDuration;
        lastAttackTime = now - attackDuration;
    }
}

void BotEntity::SetPlayerName(const std::string& value) {
    if (!IsMasterClient()) return;
    botPlayerName = value;
    RpcAll(bot_calls::RpcUpdateBotName, value);
}

void BotEntity::SetPlayerTeam(Team value) {
    if (!IsMasterClient()) return;
    botPlayerTeam = value;
    // The sender is left out of this call, so its own copy has to be set directly above.
    RpcOthers(bot_calls::RpcUpdateBotTeam, static_cast<uint8_t>(value));
}

void BotEntity::SyncData() {
    if (!IsMasterClient()) return;
    CharacterEntity::SyncData();
    RpcOthers(bot_calls::RpcUpdateBotName, botPlayerName);
    RpcOthers(bot_calls::RpcUpdateBotTeam, static_cast<uint8_t>(botPlayerTeam));
}

void BotEntity::OnPlayerEnteredRoom(const net::NetworkPlayer& newPlayer) {
    if (!IsMasterClient()) return;
    CharacterEntity::OnPlayerEnteredRoom(newPlayer);
    // Addressed to the newcomer's actor number alone; the others are not sent the values again.
    RpcTo(newPlayer.actorNumber, bot_calls::RpcUpdateBotName, botPlayerName);
    RpcTo(newPlayer.actorNumber, bot_calls::RpcUpdateBotTeam, static_cast<uint8_t>(botPlayerTeam));
}

void BotEntity::OnSpawn() {
    // The starting stats go in before TotalHp is read, so any health they add is part of the hit
    // points set next.
    set_addStats(addStats() + startAddStats);
    SetHp(TotalHp());
}

void RegisterBotTypes(ComponentRegistry& registry) {
    registry.Register<BotEntity>("BotEntity", [](FieldReader& r, BotEntity& b) {
        ReadFields(r, static_cast<CharacterEntity&>(b));
        r("updateMovementDuration", b.updateMovementDuration)("attackDuration", b.attackDuration)(
            "randomMoveDistance", b.randomMoveDistance)(
            "detectEnemyDistance", b.detectEnemyDistance)("turnSpeed", b.turnSpeed)(
            "characteristic", b.characteristic)("startAddStats", b.startAddStats)(
            "isFixRandomMoveAroundPoint", b.isFixRandomMoveAroundPoint)(
            "fixRandomMoveAroundPoint", b.fixRandomMoveAroundPoint)("fixRandomMoveAroundDistance",
                                                                    b.fixRandomMoveAroundDistance);
    });
}

}  // namespace arena
