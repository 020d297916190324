// An offline match on one participant (or an online one on the in-process hub) with the world
// items cleared away, and the helpers the character and world tests share: frames of one
// physics step, weapons by name, placing characters.
#pragma once

#include <string>

#include "data/monetization_utils.h"
#include "data/weapon_data.h"
#include "match_fixture.h"
#include "platform/physics/physics.h"
#include "world/gameplay_manager.h"
#include "world/pickup_entity.h"
#include "world/power_up_entity.h"

namespace arena::testing {

class OfflineMatchFixture : public MatchFixture {
protected:
    static constexpr float kStep = 0.02f;  // with Frames: one physics step per frame

    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            hub.Advance(kStep);
            for (auto& w : worlds)
                w->Step(kStep);
        }
    }

    // The local player alone in an offline match of the rule that does not end by itself.
    World& StartOffline(const std::string& rule = "death_match", bool physicsStepFrames = false) {
        World& w = Join("host");
        if (physicsStepFrames) w.time().fixedDeltaTime = kStep;
        In(w, [&] {
            app::QuickPlay play;
            play.rule = rule;
            play.bots = 0;
            play.matchTime = 600;
            play.matchKill = 1000;
            EXPECT_TRUE(app::StartOfflineMatch(w, play));
        });
        EXPECT_TRUE(StepUntil([&] {
            CharacterEntity* c = LocalCharacter(w);
            return w.activeSceneName() == "arena" && c && c->hp() > 0;
        })) << "the offline match starts";
        ClearItems(w);
        return w;
    }

    // Removes the pickups and power-ups the match placed, so tests place their own.
    void ClearItems(World& w) {
        In(w, [&] {
            for (auto* p : w.FindObjectsOfType<PickupEntity>())
                Network::Destroy(&p->gameObject());
            for (auto* p : w.FindObjectsOfType<PowerUpEntity>())
                Network::Destroy(&p->gameObject());
            Gameplay(w).respawnPickedupItems = false;
        });
        Step();
    }

    GameplayManager& Gameplay(World& w) {
        return *In(w, [] { return GameplayManager::Singleton(); });
    }

    static int WeaponId(const std::string& name) { return MonetizationUtils::MakeHashId(name); }
    WeaponData* Weapon(World& w, const std::string& name) {
        return In(w, [&] { return GameInstance::GetWeapon(WeaponId(name)); });
    }

    // Moves a character there at rest, facing the yaw (on the master, or on its owner for a
    // remote player).
    void Place(World& w, CharacterEntity* c, Vector3 position, float yaw = 0) {
        In(w, [&] {
            c->transform().SetPositionAndRotation(position, Math::Euler(0, yaw, 0));
            if (auto* body = c->GetComponent<Rigidbody>()) body->SetVelocity(Vector3(0));
            c->previousPosition.reset();
        });
    }
};

}  // namespace arena::testing
