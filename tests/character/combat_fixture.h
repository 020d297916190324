// Offline matches on one participant (and online ones on the in-process hub) set up for combat:
// the local player's character as the attacker, still bots as targets, weapons by name, a body
// model with an animator where a copy has none, and the sounds a world would play.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "../network/offline_match_fixture.h"
#include "character/character_animator.h"
#include "character/character_model.h"
#include "character/combat_audio.h"
#include "character/damage_entity.h"
#include "data/monetization_utils.h"
#include "input/input_manager.h"
#include "platform/input/input_devices.h"
#include "platform/physics/physics.h"
#include "rules/base_network_game_rule.h"
#include "world/bot_entity.h"
#include "world/gameplay_manager.h"
#include "world/pickup_entity.h"
#include "world/power_up_entity.h"

namespace arena::testing {

class CombatFixture : public OfflineMatchFixture {
protected:
    // A corner of the arena with no spawn area, trap or item near; walls at x = 29.5, z = -29.5.
    static inline const Vector3 kCorner{20, 0, -22};

    World& StartOffline() {
        World& w = OfflineMatchFixture::StartOffline("death_match", true);
        Gameplay(w).autoReload = false;
        Frames(1);
        return w;
    }

    // Replaces a weapon's attack animations (this world's record only).
    void SetAnimations(World& w, const std::string& weapon, std::vector<AttackAnimation> list) {
        WeaponData* data = Weapon(w, weapon);
        data->attackAnimations = std::move(list);
        data->AttackAnimations.clear();
        data->SetupAnimations();
    }

    // Gives a copy a body model with an animator when its body has none.
    void GiveModel(World& w, CharacterEntity* c) {
        In(w, [&] {
            if (c->GetCharacterModel() && c->GetCharacterModel()->TempAnimator()) return;
            GameObject& model = w.CreateGameObject("TestModel", &c->transform());
            model.AddComponent<CharacterModel>();
            model.AddComponent<CharacterAnimator>();
            c->characterModel = &model;
        });
    }
    CharacterAnimator* AnimatorOf(World& w, CharacterEntity* c) {
        return In(w, [&] { return c->GetCharacterModel()->TempAnimator(); });
    }

    // On the master: the character holds that weapon in its slot, with full ammunition.
    void Arm(World& w, CharacterEntity* c, const std::string& weapon) {
        In(w, [&] { c->set_selectWeapons(MakeItemIdList({WeaponId(weapon)})); });
        Frames(1);
    }

    // A bot that never attacks, cannot move and can be hurt at once, standing at the position.
    BotEntity* AddTarget(World& w, Vector3 position, const std::string& name = "target") {
        BotEntity* bot = In(w, [&] {
            auto* rule = dynamic_cast<BaseNetworkGameRule*>(Manager(w).gameRule);
            auto* b = dynamic_cast<BotEntity*>(rule->NewBot());
            b->characteristic = BotEntity::Characteristic::NoneAttack;
            b->SetPlayerName(name);
            // Its walks all end where it stands.
            b->isFixRandomMoveAroundPoint = true;
            b->fixRandomMoveAroundPoint = position;
            b->fixRandomMoveAroundDistance = 0;
            if (auto* body = b->GetComponent<Rigidbody>()) body->SetIsKinematic(true);
            return b;
        });
        Frames(2);
        In(w, [&] {
            bot->set_isInvincible(false);
            bot->SetArmor(0);
        });
        Place(w, bot, position);
        return bot;
    }

    // Holds (or lets go of) attack on this participant's own character, as on-screen controls
    // do: aiming along the screen direction attacks.
    void HoldAttack(World& w, Vector2 aim) {
        In(w, [&] {
            w.GetSystem<InputDevices>()->SetMobilePlatform(true);
            InputManager::SetAxis("Mouse X", aim.x);
            InputManager::SetAxis("Mouse Y", aim.y);
        });
    }

    size_t Projectiles(World& w) {
        return In(w, [&] { return w.FindObjectsOfType<DamageEntity>().size(); });
    }
    std::vector<DamageEntity*> ProjectileList(World& w) {
        return In(w, [&] { return w.FindObjectsOfType<DamageEntity>(); });
    }
    size_t ObjectsNamed(World& w, const std::string& prefix) {
        return In(w, [&] {
            size_t n = 0;
            for (GameObject* o : w.AllObjects()) {
                if (!o->IsDestroying() && o->name().rfind(prefix, 0) == 0) ++n;
            }
            return n;
        });
    }

    // Records the sounds the world plays.
    std::vector<std::string>& RecordSounds(World& w) {
        auto sounds = std::make_shared<std::vector<std::string>>();
        recorded_.push_back(sounds);
        In(w, [&] {
            CombatAudio::Current().playOneShot = [sounds](const std::string& clip, Vector3) {
                sounds->push_back(clip);
            };
        });
        return *sounds;
    }

    // A projectile of the template from the attacker's launch point along the direction.
    DamageEntity* Fire(World& w, CharacterEntity* attacker, const std::string& prefab,
                       Vector3 direction, int weaponDamage) {
        return In(w, [&] {
            DamageEntity* e = DamageEntity::InstantiateNewEntity(
                TemplateName{prefab}, false, Vector3(0), direction, attacker->viewId(), 0, 0);
            if (e) e->weaponDamage = weaponDamage;
            return e;
        });
    }

private:
    std::vector<std::shared_ptr<std::vector<std::string>>> recorded_;
};

}  // namespace arena::testing
