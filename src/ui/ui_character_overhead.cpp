/*
 * Gives characters their overhead plates and refreshes them each frame. UICharacterOverheads scans
 * the scene, creates a plate under each character it has not seen and hands it a reference.
 * UICharacterOverhead then copies that character's state into its widgets, and destroys its own
 * object once the reference is empty. Without a prefab name the scan does nothing.
 */
#include "ui/ui_character_overhead.h"

#include <algorithm>

#include "character/character_entity.h"
#include "data/formats.h"
#include "network/base_network_game_manager.h"
#include "platform/engine/world.h"
#include "platform/ui/graphic.h"
#include "rules/base_network_game_rule.h"
#include "ui/ui_scores.h"
#include "ui/widget_values.h"

namespace arena {

namespace {

bool IsTeamMatch() {
    BaseNetworkGameManager* manager = BaseNetworkGameManager::Singleton();
    return manager && manager->gameRule && manager->gameRule->IsTeamGameplay();
}

}  // namespace

void UICharacterOverhead::Update() {
    CharacterEntity* c = character.get();
    if (!c) {
        world().Destroy(&gameObject());
        return;
    }
    bool visible = !c->IsDead() && !c->IsHidding();
    SetActive(content, visible);
    // Widgets keep their old values while hidden and are refreshed in the same update that shows
    // them again.
    if (!visible) return;
    SetPlainText(textName, c->playerName());
    if (textLevel) textLevel->text = "LV" + Format::N0(static_cast<int64_t>(c->level()));
    int total = c->TotalHp();
    if (fillHp) {
        // A total of 0 gives an empty bar rather than a division by zero; 150 of 120 gives 1.25,
        // clamped to a full bar.
        float rate = total > 0 ? static_cast<float>(c->Hp()) / static_cast<float>(total) : 0;
        fillHp->fillAmount = std::clamp(rate, 0.0f, 1.0f);
    }
    bool local = c == BaseNetworkGameCharacter::Local();
    SetActive(localMarker, local);
    if (teamColorImage) {
        Team team = IsTeamMatch() ? c->playerTeam() : Team::None;
        // Without teams the plate reads dark; in a team match it carries the team's colour.
        teamColorImage->color = team == Team::None ? Color(0.05f, 0.06f, 0.09f, 0.7f)
                                                   : TeamColor(team) * Color(1, 1, 1, 0.85f);
    }
}

void UICharacterOverheads::Update() {
    if (overheadPrefab.empty()) return;
    // Pruning comes before the scan: a new character could get the address of one that is gone,
    // and a stale entry would deny it a plate. The old pointer serves only as a key and is not
    // dereferenced.
    std::erase_if(tracked_, [this](const auto& t) {
        if (t.second) return false;
        trackedSet_.erase(t.first);
        return true;
    });
    for (CharacterEntity* c : world().FindObjectsOfType<CharacterEntity>()) {
        if (!trackedSet_.insert(c).second) continue;
        // Recorded before the plate is made, so a failed instantiation is not tried again every
        // frame.
        tracked_.emplace_back(c, Ref<CharacterEntity>(c));
        GameObject* o = world().Instantiate(overheadPrefab.name, Vector3(0, heightAbove, 0),
                                            Quaternion(1, 0, 0, 0), &c->transform());
        if (!o) continue;
        o->transform().SetLocalPosition(Vector3(0, heightAbove, 0));
        if (auto* overhead = o->GetComponent<UICharacterOverhead>())
            overhead->character = Ref<CharacterEntity>(c);
    }
}

void RegisterOverheadTypes(ComponentRegistry& registry) {
    registry.Register<UICharacterOverhead>("UICharacterOverhead", [](FieldReader& r,
                                                                     UICharacterOverhead& o) {
        r("textName", o.textName)("textLevel", o.textLevel)("fillHp", o.fillHp)(
            "teamColorImage", o.teamColorImage)("localMarker", o.localMarker)("content", o.content);
    });
    registry.Register<UICharacterOverheads>(
        "UICharacterOverheads", [](FieldReader& r, UICharacterOverheads& o) {
            r("overheadPrefab", o.overheadPrefab)("heightAbove", o.heightAbove);
        });
}

}  // namespace arena
