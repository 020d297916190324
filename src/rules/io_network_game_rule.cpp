/*
 * Makes bots, equips joining players, decides when a character may respawn and what it loses, and
 * brings up the gameplay screen. Bots and players share one weapon rule: a non-empty startWeapons
 * replaces whatever the preset or the player chose. CanCharacterRespawn tests whether a respawn is
 * allowed, while RespawnCharacter applies its cost without repeating that test.
 */
#include "rules/io_network_game_rule.h"

#include "character/character_entity.h"
#include "data/game_instance.h"
#include "network/room_access.h"
#include "platform/engine/log.h"
#include "world/bot_entity.h"
#include "world/gameplay_manager.h"

namespace arena {

// An empty slot becomes 0 instead of being dropped, so the ids keep the positions of startWeapons.
std::vector<int> IONetworkGameRule::GetStartWeapons() const {
    std::vector<int> ids;
    for (WeaponData* w : startWeapons)
        ids.push_back(w ? w->GetHashId() : 0);
    return ids;
}

namespace {

// Presets repeat in a full room: the second "Rookie" reads "Rookie 2", so players can tell them
// apart in the table and the kill feed.
std::string UniqueBotName(const std::string& name, const CharacterEntity& self) {
    std::vector<CharacterEntity*> others = World::Current().FindObjectsOfType<CharacterEntity>();
    auto taken = [&](const std::string& candidate) {
        // The bot is already in the scene when it is named, so it must skip itself; characters
        // being destroyed free their names.
        for (CharacterEntity* c : others)
            if (c != &self && !c->gameObject().IsDestroying() && c->playerName() == candidate)
                return true;
        return false;
    };
    if (!taken(name)) return name;
    // Counting starts at 2 because the plain name stands for the first: with "Rookie" and "Rookie
    // 2" taken the result is "Rookie 3".
    for (int n = 2;; ++n) {
        std::string candidate = name + " " + std::to_string(n);
        if (!taken(candidate)) return candidate;
    }
}

}  // namespace

BaseNetworkGameCharacter* IONetworkGameRule::NewBot() {
    GameInstance* catalogue = GameInstance::Singleton();
    if (!catalogue || catalogue->bots.empty()) {
        Debug::LogWarning("No bot presets in the catalogue: no bot made");
        return nullptr;
    }
    const BotData& preset =
        catalogue
            ->bots[static_cast<size_t>(Random::Range(0, static_cast<int>(catalogue->bots.size())))];
    std::string prefab =
        overrideBotPrefab.empty() ? catalogue->botPrefab.name : overrideBotPrefab.name;
    NetworkClient* nc = Network::ClientOrNull();
    // Without a network client no object is made and the caller gets null.
    GameObject* object =
        nc ? nc->InstantiateRoomObject(prefab, Vector3(0), Math::Identity()) : nullptr;
    BotEntity* bot = object ? object->GetComponent<BotEntity>() : nullptr;
    if (!bot) return nullptr;
    bot->SetPlayerName(UniqueBotName(preset.name, *bot));
    bot->set_selectHead(preset.GetSelectHead());
    bot->set_selectCharacter(preset.GetSelectCharacter());
    bot->set_selectWeapons(
        MakeItemIdList(startWeapons.empty() ? preset.GetSelectWeapons() : GetStartWeapons()));
    // The bot spawned when it was made, before its body and head raised its total: its first
    // life starts at that total like every later one.
    bot->SetHp(bot->TotalHp());
    return bot;
}

// Only the weapons can be overruled by the rule; head, character, custom equipment and extra are
// taken as they are passed in.
void IONetworkGameRule::NewPlayer(CharacterEntity& character, int selectHead, int selectCharacter,
                                  const std::vector<int>& selectWeapons,
                                  const std::vector<int>& selectCustomEquipments,
                                  const std::string& extra) {
    character.set_selectHead(selectHead);
    character.set_selectCharacter(selectCharacter);
    character.set_selectWeapons(
        MakeItemIdList(startWeapons.empty() ? selectWeapons : GetStartWeapons()));
    character.set_selectCustomEquipments(MakeItemIdList(selectCustomEquipments));
    character.set_extra(extra);
}

bool IONetworkGameRule::CanCharacterRespawn(BaseNetworkGameCharacter& character,
                                            const std::vector<bool>&) {
    auto* c = dynamic_cast<CharacterEntity*>(&character);
    GameplayManager* gameplay = GameplayManager::Singleton();
    if (!c || !gameplay) return true;
    // Both tests must pass. With respawnDuration 5 and a death at 100, the wait is over from 105,
    // in unscaled time, so slowing the game does not lengthen it.
    return gameplay->CanRespawn(*c) &&
           Time::unscaledTime() - c->deathTime >= gameplay->respawnDuration;
}

bool IONetworkGameRule::RespawnCharacter(BaseNetworkGameCharacter& character,
                                         const std::vector<bool>& extraParams) {
    auto* c = dynamic_cast<CharacterEntity*>(&character);
    if (!c) return true;
    bool isWatchedAds = !extraParams.empty() && extraParams[0];
    GameplayManager* gameplay = GameplayManager::Singleton();
    int allowance = gameplay ? gameplay->watchAdsRespawnAvailable : 0;
    // An ad respawn within the allowance keeps all progress and uses up one count. With an
    // allowance of 2 the third such respawn falls through to the full reset, which also sets the
    // count back to 0. Without a gameplay manager the allowance is 0, so each respawn resets.
    if (isWatchedAds && c->watchAdsCount() < allowance) {
        c->set_watchAdsCount(c->watchAdsCount() + 1);
        return true;
    }
    c->ResetScore();
    c->ResetKillCount();
    c->ResetAssistCount();
    c->SetExp(0);
    c->set_level(1);
    c->set_statPoint(0);
    c->set_watchAdsCount(0);
    c->set_addStats(CharacterStats{});
    c->SetArmor(0);
    return true;
}

void IONetworkGameRule::InitialClientObjects() {
    // The gameplay screen is found by its name until the screens exist as their own type.
    World& w = World::Current();
    GameObject* screen = nullptr;
    for (GameObject* o : w.AllObjects()) {
        // The search goes on after a match, so the last object of this name is used; a new screen
        // is made only if none is found.
        if (o->name() == "UIGameplay") screen = o;
    }
    if (!screen && !uiGameplayPrefab.empty()) screen = w.Instantiate(uiGameplayPrefab.name);
    if (screen) screen->SetActive(true);
}

void ReadFields(FieldReader& r, IONetworkGameRule& rule) {
    ReadFields(r, static_cast<BaseNetworkGameRule&>(rule));
    r("uiGameplayPrefab", rule.uiGameplayPrefab)("overrideCharacterPrefab",
                                                 rule.overrideCharacterPrefab)(
        "overrideBotPrefab", rule.overrideBotPrefab)("startWeapons", rule.startWeapons);
}

}  // namespace arena
