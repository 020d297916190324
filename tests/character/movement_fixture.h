// An offline match on one participant (or an online one on the in-process hub) for movement and
// model tests: one physics step per frame, no items lying about, the local character moved to a
// quiet corner and driven through the input manager's simulated controls.
#pragma once

#include <string>

#include "../network/offline_match_fixture.h"
#include "character/character_animator.h"
#include "character/character_model.h"
#include "data/monetization_utils.h"
#include "input/input_manager.h"
#include "platform/input/input_devices.h"
#include "platform/physics/physics.h"
#include "world/gameplay_manager.h"
#include "world/pickup_entity.h"
#include "world/power_up_entity.h"

namespace arena::testing {

class MovementFixture : public OfflineMatchFixture {
protected:
    // Open floor with no spawn area, trap or item near; walls at x = 29.5 and z = -29.5.
    static inline const Vector3 kCorner{20, 0, -22};

    World& StartOffline() { return OfflineMatchFixture::StartOffline("death_match", true); }

    // The local character standing at rest at the position, on the ground, not invincible.
    CharacterEntity* Ready(World& w, Vector3 position = kCorner) {
        CharacterEntity* c = LocalCharacter(w);
        Place(w, c, position);
        Frames(15);
        EXPECT_TRUE(c->isGround) << "the character stands on the floor";
        return c;
    }

    // This participant's character reads the simulated controls from now on.
    void UseSimulatedControls(World& w) {
        In(w, [&] { w.GetSystem<InputDevices>()->SetMobilePlatform(true); });
    }
    void Axes(World& w, Vector2 move, Vector2 aim = Vector2(0)) {
        In(w, [&] {
            InputManager::SetAxis("Horizontal", move.x);
            InputManager::SetAxis("Vertical", move.y);
            InputManager::SetAxis("Mouse X", aim.x);
            InputManager::SetAxis("Mouse Y", aim.y);
        });
    }
    void Press(World& w, const std::string& button) {
        In(w, [&] { InputManager::SetButtonDown(button); });
    }
    void Release(World& w, const std::string& button) {
        In(w, [&] { InputManager::SetButtonUp(button); });
    }

    Vector3 Velocity(World& w, CharacterEntity* c) {
        return In(w, [&] { return c->TempRigidbody()->velocity(); });
    }
    float Speed(World& w, CharacterEntity* c) {
        return In(w, [&] { return c->GetMoveSpeed(); });
    }
    static float Horizontal(Vector3 v) { return std::sqrt(v.x * v.x + v.z * v.z); }

    GameplayManager& Gameplay(World& w) {
        return *In(w, [] { return GameplayManager::Singleton(); });
    }
    static int ItemId(const std::string& assetName) {
        return MonetizationUtils::MakeHashId(assetName);
    }
};

}  // namespace arena::testing
