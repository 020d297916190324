/*
 * Copies the local character's state into the match widgets on every update and turns clicks into
 * character commands. Start wires the buttons and the network manager's callbacks; Update handles
 * what concerns the whole match, then calls UpdateCharacter if a local character exists. A kill
 * notice stores the killer's name and a text, which the respawn panel shows and FollowKiller uses
 * to aim the camera, until the character lives again. The attribute offer waits on
 * canRandomAttributes, which AttributeDelay holds down for a second after the screen is enabled or
 * a point is spent.
 */
#include "ui/ui_gameplay.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "camera/follow_camera.h"
#include "character/character_entity.h"
#include "character/input_focus.h"
#include "data/character_attributes.h"
#include "data/formats.h"
#include "data/game_instance.h"
#include "data/monetization_utils.h"
#include "economy/monetization_manager.h"
#include "economy/weighted_randomizer.h"
#include "input/input_manager.h"
#include "network/game_network_manager.h"
#include "platform/engine/fields.h"
#include "platform/engine/log.h"
#include "platform/engine/routine.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "platform/input/input_devices.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "rules/base_network_game_rule.h"
#include "rules/death_match_network_game_rule.h"
#include "ui/ui_black_fade.h"
#include "ui/ui_scores.h"
#include "ui/widget_values.h"
#include "world/gameplay_manager.h"
#include "world/pickup_entity.h"

namespace arena {

namespace {

// The button the desktop holds to see the whole score table.
constexpr std::string_view kScoresButton = "Scores";

// The clamp keeps odd ratios drawable: 120 of 100 hit points gives 1.2 and is drawn as 1. An unset
// image is skipped.
void SetFill(const Ref<Image>& image, float amount) {
    if (image) image->fillAmount = std::clamp(amount, 0.0f, 1.0f);
}

// The result is null both when there is no local character and when it is of another type, so
// callers test it before use.
CharacterEntity* LocalCharacter() {
    return dynamic_cast<CharacterEntity*>(BaseNetworkGameCharacter::Local());
}

}  // namespace

// ---- UIRandomAttribute / UIRandomAttributes ----

void UIRandomAttribute::SetAttribute(CharacterAttributes* attributes) {
    // Null blanks the texts and the icon; Random passes it for a slot without an offer. The stored
    // pointer also decides what a later click asks for.
    _attributes = attributes;
    SetText(textTitle, attributes ? attributes->title : std::string());
    SetText(textDescription, attributes ? attributes->description : std::string());
    if (icon) icon->sprite = attributes ? attributes->icon : std::string();
}

void UIRandomAttribute::OnClickAddAttribute() {
    if (uiGameplay && _attributes) uiGameplay->AddAttribute(_attributes->name());
}

void UIRandomAttributes::set_uiGameplay(UIGameplay* screen) {
    for (auto& entry : randomAttributes) {
        if (entry) entry->uiGameplay = screen;
    }
}

// Draws without replacement: each pick is erased, so the next slot draws from what is left. With
// weights A 5, B 3, C 2 and A picked first, the second draw is built from B 3 and C 2 alone. A
// fourth slot would find the map empty and get null.
void UIRandomAttributes::Random() {
    GameplayManager* gameplay = GameplayManager::Singleton();
    std::map<CharacterAttributes*, int> weights;
    if (gameplay) {
        for (auto& [name, attributes] : gameplay->attributes) {
            // Keyed by the record, so an attribute listed under two names enters the draw once.
            if (attributes) weights[attributes] = attributes->randomWeight;
        }
    }
    for (auto& entry : randomAttributes) {
        if (!entry) continue;
        // More offer slots than attributes: the extra slots stay empty and hidden.
        CharacterAttributes* picked =
            weights.empty() ? nullptr
                            : WeightedRandomizer<CharacterAttributes*>::From(weights).TakeOne();
        entry->SetAttribute(picked);
        SetActive(entry->gameObject(), picked != nullptr);
        if (picked) weights.erase(picked);
    }
}

// ---- UIPickupWeapon ----

void UIPickupWeapon::Update() {
    // The base update runs before weaponData is refreshed below, so whatever it reads of that
    // field dates from the previous update.
    UIWeaponSelectEntry::Update();
    PickupEntity* pickup = pickupEntity.get();
    weaponData = pickup ? pickup->weaponData : nullptr;
    // A weapon here implies a pickup, so the else branch reads the pickup's ammunition without a
    // null test of its own.
    if (!weaponData || weaponData->unlimitAmmo)
        SetText(ammoAmount, "");
    else
        SetText(ammoAmount, Format::N0(static_cast<int64_t>(pickup->ammoAmount)));
}

// Replaces the base click, which would write the weapon into the saved loadout. The pickup is
// named to the command by its view id.
void UIPickupWeapon::OnClickSelectWeapon() {
    CharacterEntity* character = LocalCharacter();
    if (character && pickupEntity) character->CmdPickup(pickupEntity->viewId());
}

// ---- UIGameplay ----

void UIGameplay::Bind(const std::string& path, void (UIGameplay::*action)()) {
    // A missing node or one without a Button is skipped, so a template may leave buttons out. The
    // listener holds a plain pointer to this screen and must not fire after it is gone.
    Transform* t = transform().Find(path);
    Button* button = t ? t->gameObject().GetComponent<Button>() : nullptr;
    if (button) button->onClick.AddListener([this, action] { (this->*action)(); });
}

void UIGameplay::Start() {
    // The screen's own buttons, by their place in the template.
    Bind("Respawn/Buttons/Respawn", &UIGameplay::Respawn);
    Bind("Respawn/Buttons/WatchAdsRespawn", &UIGameplay::WatchAdsRespawn);
    Bind("Leave", &UIGameplay::ExitGame);
    // Both leave buttons share ExitGame, where isLeaving_ lets the first click through and drops
    // the rest.
    Bind("MatchEnd/Leave", &UIGameplay::ExitGame);
    if (randomAttributes) {
        for (auto& entry : randomAttributes->randomAttributes) {
            if (!entry) continue;
            if (Button* b = entry->gameObject().GetComponent<Button>()) {
                UIRandomAttribute* e = entry.get();
                // The listener holds the entry, not its attribute, so a click adds whatever the
                // entry offers at that moment, even after a new draw.
                b->onClick.AddListener([e] { e->OnClickAddAttribute(); });
            }
        }
    }
    // The match's manager feeds scores and kill notices.
    if (GameNetworkManager* manager = GameNetworkManager::Singleton()) {
        // Assignment replaces any earlier callback. Both callbacks hold this screen's pointer,
        // which is why OnDestroy must clear them.
        manager->onUpdateRankings = [this](const std::vector<NetworkGameScore>& r) {
            UpdateRankings(r);
        };
        manager->onKillNotify = [this](const std::string& k, const std::string& v,
                                       const std::string& w) { KillNotify(k, v, w); };
        // Scores that came in before this screen existed would otherwise stay unseen until the
        // next update of the rankings.
        if (!manager->lastScores.empty()) UpdateRankings(manager->lastScores);
    }
}

void UIGameplay::OnDestroy() {
    GameNetworkManager* manager = GameNetworkManager::Singleton();
    if (!manager) return;
    // Without this the manager, which can outlive the screen, would call into a destroyed object
    // at the next ranking or kill.
    manager->onUpdateRankings = nullptr;
    manager->onKillNotify = nullptr;
}

void UIGameplay::OnEnable() {
    StartRoutine(AttributeDelay());
}

// While the flag is down UpdateCharacter hides the offer and forgets that it was shown, so the
// panel comes back after the second with a fresh draw.
Routine UIGameplay::AttributeDelay() {
    canRandomAttributes = false;
    co_await WaitForSeconds(1);
    canRandomAttributes = true;
}

void UIGameplay::UpdateRankings(const std::vector<NetworkGameScore>& rankings) {
    for (auto& table : uiGameScores) {
        if (table) table->UpdateRankings(rankings);
    }
}

namespace {

// A name in its side's colour for the kill feed of a team match; as it is otherwise. Text on
// the feed's dark plate takes the light blue of the same colour-blind-safe palette for team A.
std::string InTeamColour(const std::string& name) {
    BaseNetworkGameManager* manager = BaseNetworkGameManager::Singleton();
    // The name is escaped before the colour is put around it, so markup typed into a name is not
    // taken for the feed's own. The search below compares the raw name.
    std::string shown = EscapeMarkup(name);
    if (!manager || !manager->gameRule || !manager->gameRule->IsTeamGameplay()) return shown;
    for (CharacterEntity* c : World::Current().FindObjectsOfType<CharacterEntity>()) {
        if (c->playerName() != name) continue;
        if (c->playerTeam() == Team::TeamA) return "<color=#56B4E9>" + shown + "</color>";
        if (c->playerTeam() == Team::TeamB) return "<color=#E69F00>" + shown + "</color>";
        // The first character with this name decides; one in neither team keeps the plain text.
        break;
    }
    return shown;
}

}  // namespace

void UIGameplay::KillNotify(const std::string& killerName, const std::string& victimName,
                            const std::string& weaponId) {
    // The weapon arrives as a text id and is hashed into the key that the lookup takes. An id that
    // finds nothing still gives a notice, with a stand-by title and no icon.
    WeaponData* weapon = GameInstance::GetWeapon(MonetizationUtils::MakeHashId(weaponId));
    std::string weaponName = weapon ? weapon->GetTitle() : "Unknow Weapon";
    std::string icon = weapon ? weapon->iconTexture : std::string();
    CharacterEntity* local = LocalCharacter();
    // Done before the feed is checked, so the respawn panel learns of the killer even on a screen
    // without a feed. killerName_ stays unescaped because FollowKiller compares it with
    // playerName().
    if (local && victimName == local->playerName()) {
        killerName_ = killerName;
        killedByText_ = "Killed by " + EscapeMarkup(killerName) + " (" + weaponName + ")";
    }
    if (!uiKillNotifies) return;
    uiKillNotifies->Notify(InTeamColour(killerName), InTeamColour(victimName), weaponName, icon);
}

void UIGameplay::AddAttribute(const std::string& name) {
    CharacterEntity* character = LocalCharacter();
    if (!character || character->statPoint() <= 0) return;
    character->CmdAddAttribute(name);
    // The delay hides the offer at once after a choice; if points remain, a new one is drawn a
    // second later.
    StartRoutine(AttributeDelay());
}

void UIGameplay::Respawn() {
    // False asks for the ordinary respawn; WatchAdsRespawn passes true after a finished ad.
    if (CharacterEntity* character = LocalCharacter()) character->CmdRespawn(false);
}

void UIGameplay::WatchAdsRespawn() {
    CharacterEntity* character = LocalCharacter();
    if (!character) return;
    GameplayManager* gameplay = GameplayManager::Singleton();
    int available = gameplay ? gameplay->watchAdsRespawnAvailable : 0;
    // Once the allowance is used up the button acts as the ordinary respawn: with 2 allowed and 2
    // watched, no ad is shown. Without a gameplay manager the allowance is 0, so a count of 0
    // already ends here.
    if (character->watchAdsCount() >= available) {
        character->CmdRespawn(false);
        return;
    }
    GameInstance* instance = GameInstance::Singleton();
    std::string placement = instance ? instance->watchAdsRespawnPlacement : "respawnPlacement";
    // The ad ends later, when the character may be gone, so the callback holds a reference and
    // tests it. An ad that was not finished sends no respawn.
    Ref<CharacterEntity> target(character);
    MonetizationManager::ShowAd(placement, [target](MonetizationManager::RemakeShowResult r) {
        if (r == MonetizationManager::RemakeShowResult::Finished && target)
            target->CmdRespawn(true);
    });
}

void UIGameplay::ExitGame() {
    // A second call would add a second listener and leave the room twice.
    if (isLeaving_) return;
    isLeaving_ = true;
    // Without a fade there is nothing to wait for: the screen is destroyed and the room left at
    // once.
    if (!blackFade) {
        BaseNetworkGameManager* manager = BaseNetworkGameManager::Singleton();
        world().Destroy(&gameObject());
        if (manager) manager->LeaveRoom();
        return;
    }
    // The screen goes black first, then the match is left.
    blackFade->onFadeIn.AddListener([] {
        if (BaseNetworkGameManager* manager = BaseNetworkGameManager::Singleton())
            manager->LeaveRoom();
    });
    // Started after the listener is added, so the end of the fade cannot be missed.
    blackFade->FadeIn();
}

void UIGameplay::FadeIn() {
    if (blackFade) blackFade->FadeIn();
}

void UIGameplay::FadeOut() {
    if (blackFade) blackFade->FadeOut();
}

void UIGameplay::Update() {
    bool mobile = Input::isMobilePlatform();
    for (auto& o : mobileOnlyUis)
        SetActive(o, mobile);
    // The whole table while the scores button is held, and for good once the match is over.
    BaseNetworkGameManager* manager = BaseNetworkGameManager::Singleton();
    bool ended = manager && manager->IsMatchEnded();
    SetActive(scoreTableContainer, ended || InputManager::GetButton(kScoresButton));

    // The end countdown leaves the room by itself: the screen is black by then.
    if (auto* rule =
            manager ? dynamic_cast<DeathMatchNetworkGameRule*>(manager->gameRule) : nullptr;
        rule && ended && rule->isLeavingRoom && rule->networkManager &&
        rule->EndMatchCountingDown() <= 1 && !isLeaving_) {
        // The flag starts this fade once and makes the leave buttons do nothing from here on.
        // FadeIn is called without ExitGame's listener, because the rule leaves the room itself.
        isLeaving_ = true;
        FadeIn();
    }

    CharacterEntity* character = LocalCharacter();
    // The match shows once the player's own character is there.
    if (character && !hadLocalCharacter_) FadeOut();
    // Remembers the last state so that FadeOut runs on the change from no character to one, not on
    // every update. Losing the character arms it again.
    hadLocalCharacter_ = character != nullptr;
    if (!character) return;
    UpdateCharacter(*character);
}

// Runs on each update and rewrites the widgets from the character. isRespawnShown and
// isRandomedAttributesShown mark what must happen once per opening, such as drawing the offer.
void UIGameplay::UpdateCharacter(CharacterEntity& c) {
    GameplayManager* gameplay = GameplayManager::Singleton();
    int level = c.level();
    int exp = c.Exp();
    // With 30 of 120 points the text reads 30/120 and the bar fills to 0.25. Without a gameplay
    // manager next is 0, which takes the full-bar case.
    int next = gameplay ? gameplay->GetExp(level) : 0;
    SetText(textLevel, "LV" + Format::N0(static_cast<int64_t>(level)));
    SetText(textExp,
            Format::N0(static_cast<int64_t>(exp)) + "/" + Format::N0(static_cast<int64_t>(next)));
    // A next level that costs nothing shows a full bar.
    SetFill(fillExp, next > 0 ? static_cast<float>(exp) / static_cast<float>(next) : 1.0f);
    SetText(textStatPoint, Format::N0(static_cast<int64_t>(c.statPoint())));
    int totalHp = c.TotalHp(), totalArmor = c.TotalArmor();
    SetText(textHp, Format::N0(static_cast<int64_t>(totalHp)));
    SetText(textArmor, Format::N0(static_cast<int64_t>(totalArmor)));
    SetFill(fillHp, totalHp > 0 ? static_cast<float>(c.Hp()) / static_cast<float>(totalHp) : 0);
    // Hit points below zero are written as 0; the bar gets the same floor from SetFill.
    SetText(textCurrentHp, Format::N0(static_cast<int64_t>(std::max(c.Hp(), 0))) + " / " +
                               Format::N0(static_cast<int64_t>(totalHp)));
    SetFill(fillArmor,
            totalArmor > 0 ? static_cast<float>(c.Armor()) / static_cast<float>(totalArmor) : 0);

    bool dead = c.Hp() < 1;
    BaseNetworkGameManager* manager = c.NetworkManager.get();
    // Once the match is over nobody respawns: the end display and the table take the screen.
    bool ended = manager && manager->IsMatchEnded();
    if (dead && !ended) {
        if (!isRespawnShown) {
            SetActive(respawnUiContainer, true);
            isRespawnShown = true;
        }
        float duration = gameplay ? gameplay->respawnDuration : 0;
        // The death time must come from the same unscaled clock. With a duration of 5, a death at
        // 100 and a clock of 103.2, 1.8 seconds remain; from 105 on the floor gives exactly 0,
        // which the test for the respawn buttons relies on.
        float remain = std::max(duration - (Time::unscaledTime() - c.deathTime), 0.0f);
        SetText(textRespawnCountDown, Format::N0(static_cast<double>(remain)));
        int available = gameplay ? gameplay->watchAdsRespawnAvailable : 0;
        // Counts down what is left: 3 allowed and 1 watched reads 2/3.
        SetText(textWatchedAdsCount,
                std::to_string(available - c.watchAdsCount()) + "/" + std::to_string(available));
        SetActive(respawnButtonContainer, remain == 0);
        SetText(textKilledBy, killedByText_);
        FollowKiller(c);
    } else if (dead) {
        SetActive(respawnUiContainer, false);
    } else {
        // Must come before the names are cleared. On the first update alive the name is still set,
        // so FollowKiller runs once more, finds the player living and gives the camera back;
        // cleared first, the camera would stay on the killer.
        if (!killerName_.empty()) FollowKiller(c);
        SetActive(respawnUiContainer, false);
        isRespawnShown = false;
        killerName_.clear();
        killedByText_.clear();
    }

    if (randomAttributes) {
        GameObject& panel = randomAttributes->gameObject();
        if (dead || ended || c.statPoint() <= 0 || !canRandomAttributes) {
            SetActive(panel, false);
            // Forgetting the showing makes the next opening draw again; while the panel stays open
            // the offer does not change.
            isRandomedAttributesShown = false;
        } else if (!isRandomedAttributesShown) {
            randomAttributes->set_uiGameplay(this);
            panel.SetActive(true);
            randomAttributes->Random();
            isRandomedAttributesShown = true;
        }
    }

    for (size_t k = 0; k < equippedWeapons.size(); ++k) {
        UIEquippedWeapon* view = equippedWeapons[k].get();
        if (!view) continue;
        view->indexInAvailableList = static_cast<int>(k);
        bool filled = k < c.equippedWeapons.size() && !c.equippedWeapons[k].IsEmpty();
        // An unfilled view keeps its last weapon but is hidden below, so the old content is not
        // seen.
        if (filled) view->equippedWeapon = c.equippedWeapons[k];
        if (view->selectedSign) {
            bool selected = filled && c.selectWeaponIndex() == static_cast<int>(k);
            SetActive(view->selectedSign, selected);
        }
        SetActive(view->gameObject(), filled);
    }

    std::vector<PickupEntity*> pickups = c.PickableEntities.live();
    SetActive(pickupWeaponContainer, !pickups.empty());
    size_t n = 0;
    for (auto& v : pickupWeapons) {
        if (!v) continue;
        PickupEntity* pickup = n < pickups.size() ? pickups[n] : nullptr;
        // Counts only the views that are set, so an empty place in the list does not use up a
        // pickup. Views beyond the pickups get a null reference and are hidden.
        ++n;
        v->pickupEntity = Ref<PickupEntity>(pickup);
        SetActive(v->gameObject(), pickup != nullptr);
    }
    // The desktop's pick-up key takes the first weapon within reach (not an F typed in chat).
    bool typing = world().Global<InputFocus>().textFieldFocused;
    // Takes the same pickup that the first view shows.
    if (!pickups.empty() && !dead && !typing && InputManager::GetButtonDown("Pickup"))
        c.CmdPickup(pickups.front()->viewId());

    if (c.reload.isReloading) {
        SetActive(reloadTimeContainer, true);
        float rate = c.FinishReloadTimeRate();
        // A rate of 0.42 fills the bar to 0.42 and reads 42%.
        SetFill(fillReloadTime, rate);
        SetText(textReloadTimePercent, Format::N0(static_cast<double>(rate * 100)) + "%");
    } else {
        SetActive(reloadTimeContainer, false);
    }

    if (textMatchCountDown && manager) {
        float t = manager->RemainsMatchTime();
        // The clock goes blank at zero instead of showing a negative time.
        textMatchCountDown->text = t <= 0 ? std::string() : Format::ClockFromSeconds(t);
    }
    if (matchEndUi && manager) SetActive(matchEndUi, manager->IsMatchEnded());
}

void UIGameplay::FollowKiller(CharacterEntity& local) {
    // While the player is dead the camera watches whoever killed it, then comes back.
    FollowCamera* rig = world().FindObjectOfType<FollowCamera>();
    if (!rig) return;
    // The own character is the default, so the camera also comes back when the killer is dead, has
    // left or is the player itself.
    Transform* watch = &local.transform();
    if (local.Hp() < 1 && !killerName_.empty()) {
        for (CharacterEntity* other : world().FindObjectsOfType<CharacterEntity>()) {
            if (other != &local && other->playerName() == killerName_ && !other->IsDead()) {
                watch = &other->transform();
                break;
            }
        }
    }
    // Written only on a change, so the rig's target is not reassigned on each update.
    if (rig->target.get() != watch) rig->target = Ref<Transform>(watch);
}

// Ties type names and field keys to members. The keys are plain strings, so the compiler does not
// notice one that differs from the data.
void RegisterGameplayScreenTypes(ComponentRegistry& registry) {
    registry.Register<UIRandomAttribute>(
        "UIRandomAttribute", [](FieldReader& r, UIRandomAttribute& a) {
            r("textTitle", a.textTitle)("textDescription", a.textDescription)("icon", a.icon)(
                "uiGameplay", a.uiGameplay);
        });
    registry.Register<UIRandomAttributes>(
        "UIRandomAttributes",
        [](FieldReader& r, UIRandomAttributes& a) { r("randomAttributes", a.randomAttributes); });
    registry.Register<UIPickupWeapon>("UIPickupWeapon", [](FieldReader& r, UIPickupWeapon& p) {
        // The inherited fields go through the base entry's own reader. pickupEntity is not read,
        // since UpdateCharacter assigns it while the match runs.
        ReadFields(r, static_cast<UIWeaponSelectEntry&>(p));
        r("ammoAmount", p.ammoAmount);
    });
    registry.Register<UIGameplay>("UIGameplay", [](FieldReader& r, UIGameplay& g) {
        r("textLevel", g.textLevel)("textExp", g.textExp)("fillExp", g.fillExp)(
            "textStatPoint", g.textStatPoint)("textHp", g.textHp)("textArmor", g.textArmor)(
            "textRespawnCountDown", g.textRespawnCountDown)("textWatchedAdsCount",
                                                            g.textWatchedAdsCount)(
            "textMatchCountDown", g.textMatchCountDown)("blackFade", g.blackFade)(
            "respawnUiContainer", g.respawnUiContainer)("respawnButtonContainer",
                                                        g.respawnButtonContainer)(
            "reloadTimeContainer", g.reloadTimeContainer)("fillReloadTime", g.fillReloadTime)(
            "textReloadTimePercent", g.textReloadTimePercent)("uiGameScores", g.uiGameScores)(
            "uiKillNotifies", g.uiKillNotifies)("randomAttributes", g.randomAttributes)(
            "equippedWeapons", g.equippedWeapons)("pickupWeapons", g.pickupWeapons)(
            "pickupWeaponContainer", g.pickupWeaponContainer)("matchEndUi", g.matchEndUi)(
            "mobileOnlyUis", g.mobileOnlyUis)("fillHp", g.fillHp)("textCurrentHp", g.textCurrentHp)(
            "fillArmor", g.fillArmor)("textKilledBy", g.textKilledBy)("scoreTableContainer",
                                                                      g.scoreTableContainer);
    });
}

}  // namespace arena
