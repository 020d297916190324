// The common rule of the arenas: bots made from the catalogue's presets, a joining player's
// loadout (optionally forced start weapons), who may respawn and what a respawn resets, and the
// gameplay screen created when a match scene is set up.
#pragma once

#include <string>
#include <vector>

#include "rules/base_network_game_rule.h"

namespace arena {

class CharacterEntity;
class WeaponData;

class IONetworkGameRule : public BaseNetworkGameRule {
public:
    TemplateName uiGameplayPrefab;
    TemplateName overrideCharacterPrefab;
    TemplateName overrideBotPrefab;
    std::vector<WeaponData*> startWeapons;

    BaseNetworkGameCharacter* NewBot() override;
    void EndMatch() override {}
    bool HasOptionBotCount() const override { return true; }
    bool ShowZeroScoreWhenDead() const override { return true; }
    bool ShowZeroKillCountWhenDead() const override { return true; }
    bool ShowZeroAssistCountWhenDead() const override { return true; }
    bool ShowZeroDieCountWhenDead() const override { return true; }
    bool CanCharacterRespawn(BaseNetworkGameCharacter& character,
                             const std::vector<bool>& extraParams) override;
    bool RespawnCharacter(BaseNetworkGameCharacter& character,
                          const std::vector<bool>& extraParams) override;
    void InitialClientObjects() override;
    virtual void NewPlayer(CharacterEntity& character, int selectHead, int selectCharacter,
                           const std::vector<int>& selectWeapons,
                           const std::vector<int>& selectCustomEquipments,
                           const std::string& extra);

protected:
    std::vector<int> GetStartWeapons() const;
};

void ReadFields(FieldReader& r, IONetworkGameRule& rule);

}  // namespace arena
