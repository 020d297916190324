// The screen laid over a running match: the local character's level, experience, stat points,
// hit points and armour, the respawn countdown and buttons after death, the attribute offer, the
// weapon slots, the weapons within reach, the reload progress, the match clock and the match-end
// display. Every request goes to the master through the character's commands; the screen
// changes nothing itself.
#pragma once

#include <string>
#include <vector>

#include "network/base_network_game_manager.h"
#include "platform/engine/assets.h"
#include "platform/engine/fields.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ref.h"
#include "ui/ui_weapon_entry.h"

namespace arena {

class CharacterAttributes;
class CharacterEntity;
class Image;
class PickupEntity;
class RawImage;
class Text;
class UIGameplay;
class UIBlackFade;
class UIKillNotifies;
class UINetworkGameScores;

// One offered attribute.
class UIRandomAttribute : public Behaviour {
public:
    Ref<Text> textTitle;
    Ref<Text> textDescription;
    Ref<Image> icon;
    Ref<UIGameplay> uiGameplay;

    void SetAttribute(CharacterAttributes* attributes);
    void OnClickAddAttribute();
    CharacterAttributes* attributes() const { return _attributes; }

private:
    CharacterAttributes* _attributes = nullptr;
};

// The attribute offer: a few attributes drawn by weight, none twice at once.
class UIRandomAttributes : public Behaviour {
public:
    std::vector<Ref<UIRandomAttribute>> randomAttributes;

    void set_uiGameplay(UIGameplay* screen);
    void Random();
};

// A weapon lying within reach, with its ammunition and the pick-up action.
class UIPickupWeapon : public UIWeaponSelectEntry {
public:
    Ref<Text> ammoAmount;
    Ref<PickupEntity> pickupEntity;

    void Update() override;
    void OnClickSelectWeapon() override;
};

class UIGameplay : public Behaviour {
public:
    Ref<Text> textLevel;
    Ref<Text> textExp;
    Ref<Image> fillExp;
    Ref<Text> textStatPoint;
    Ref<Text> textHp;
    Ref<Text> textArmor;
    Ref<Text> textRespawnCountDown;
    Ref<Text> textWatchedAdsCount;
    Ref<Text> textMatchCountDown;
    Ref<UIBlackFade> blackFade;
    Ref<GameObject> respawnUiContainer;
    Ref<GameObject> respawnButtonContainer;
    Ref<GameObject> reloadTimeContainer;
    Ref<Image> fillReloadTime;
    Ref<Text> textReloadTimePercent;
    std::vector<Ref<UINetworkGameScores>> uiGameScores;
    Ref<UIKillNotifies> uiKillNotifies;
    Ref<UIRandomAttributes> randomAttributes;
    std::vector<Ref<UIEquippedWeapon>> equippedWeapons;
    std::vector<Ref<UIPickupWeapon>> pickupWeapons;
    Ref<GameObject> pickupWeaponContainer;
    Ref<GameObject> matchEndUi;
    std::vector<Ref<GameObject>> mobileOnlyUis;

    // Beyond the classic screen: the current hit points and armour as bars with their numbers,
    // who killed the local player, and the full score table held open with the "Scores" button.
    Ref<Image> fillHp;
    Ref<Text> textCurrentHp;
    Ref<Image> fillArmor;
    Ref<Text> textKilledBy;
    Ref<GameObject> scoreTableContainer;

    // Name of the character that last killed the local one, while it is dead (the camera
    // follows it until the respawn).
    const std::string& killerName() const { return killerName_; }

    void UpdateRankings(const std::vector<NetworkGameScore>& rankings);
    void KillNotify(const std::string& killerName, const std::string& victimName,
                    const std::string& weaponId);
    void AddAttribute(const std::string& name);
    void Respawn();
    void WatchAdsRespawn();
    void ExitGame();
    // Black over the match, and away again (the latter once the local character has started).
    void FadeIn();
    void FadeOut();

    void Start() override;
    void OnEnable() override;
    void OnDestroy() override;
    void Update() override;

private:
    void Bind(const std::string& path, void (UIGameplay::*action)());
    void UpdateCharacter(CharacterEntity& character);
    void FollowKiller(CharacterEntity& local);
    Routine AttributeDelay();

    bool isRespawnShown = false;
    bool isRandomedAttributesShown = false;
    bool canRandomAttributes = false;
    bool isLeaving_ = false;
    bool hadLocalCharacter_ = false;
    std::string killerName_;
    std::string killedByText_;
};

void RegisterGameplayScreenTypes(ComponentRegistry& registry);

}  // namespace arena
