/*
 * Tells content loading how to fill a CharacterEntity from a template: the registry entry hands
 * its reader to ReadFields, which binds the configured names to the members, and registration then
 * goes on to the character model types.
 */
#include "character/character_types.h"

#include "character/character_entity.h"
#include "character/character_model.h"
#include "world/bot_entity.h"

namespace arena {

void ReadFields(FieldReader& r, CharacterEntity& c) {
    // Each call returns the reader, so the pairs form one chain. The quoted names are the keys
    // templates use; changing one cuts existing content off from its member.
    r("noTeamObjects", c.noTeamObjects)("teamAObjects", c.teamAObjects)(
        "teamBObjects", c.teamBObjects)("damageLaunchTransform", c.damageLaunchTransform)(
        "effectTransform", c.effectTransform)("characterModelTransform", c.characterModelTransform)(
        "localPlayerObjects", c.localPlayerObjects)("jumpHeight", c.jumpHeight)(
        "dashDuration", c.dashDuration)("dashMoveSpeedMultiplier", c.dashMoveSpeedMultiplier)(
        "attackSignalObject", c.attackSignalObject)("attackSignalObjectForTeamA",
                                                    c.attackSignalObjectForTeamA)(
        "attackSignalObjectForTeamB", c.attackSignalObjectForTeamB)("invincibleEffect",
                                                                    c.invincibleEffect);
}

void RegisterCharacterTypes(ComponentRegistry& registry) {
    registry.Register<CharacterEntity>(
        "CharacterEntity", [](FieldReader& r, CharacterEntity& c) { ReadFields(r, c); });
    RegisterCharacterModelTypes(registry);
}

}  // namespace arena
