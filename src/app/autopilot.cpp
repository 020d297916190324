#include "app/autopilot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "character/character_camera.h"
#include "character/character_entity.h"
#include "input/input_manager.h"
#include "network/base_network_game_manager.h"
#include "platform/input/input_devices.h"
#include "platform/physics/physics.h"
#include "world/gameplay_manager.h"

namespace arena::app {

namespace {
// Chest height: rays between two characters pass over low obstacles and under none.
constexpr float kEyeHeight = 1.2f;
constexpr float kTapInterval = 0.25f;

Vector2 Flat(Vector3 v) {
    return Vector2(v.x, v.z);
}
}  // namespace

Autopilot& InstallAutopilot(World& world, uint64_t seed) {
    if (InputDevices* devices = world.GetSystem<InputDevices>()) devices->SetMobilePlatform(true);
    if (Autopilot* existing = world.GetSystem<Autopilot>()) return *existing;
    return world.AddSystem<Autopilot>(seed);
}

void Autopilot::Tap(const char* button) {
    // A press shows as "down" in the frame after it; pressing again in that frame would move
    // it on by a frame, so a button rests a while between taps, as under a finger.
    float now = Time::unscaledTime();
    auto it = nextTap_.find(button);
    if (it != nextTap_.end() && now < it->second) return;
    nextTap_[button] = now + kTapInterval;
    InputManager::SetButtonDown(button);
    if (tappedCount_ < static_cast<int>(std::size(tapped_))) tapped_[tappedCount_++] = button;
}

void Autopilot::Idle() {
    InputManager::SetAxis("Horizontal", 0);
    InputManager::SetAxis("Vertical", 0);
    InputManager::SetAxis("Mouse X", 0);
    InputManager::SetAxis("Mouse Y", 0);
    aiming_ = false;
}

void Autopilot::BeginFrame(World& world) {
    // A tap lasts one frame: the character saw it as "down" in the frame after the press.
    for (int i = 0; i < tappedCount_; ++i)
        InputManager::SetButtonUp(tapped_[i]);
    tappedCount_ = 0;

    auto* self = dynamic_cast<CharacterEntity*>(BaseNetworkGameCharacter::Local());
    BaseNetworkGameManager* manager = BaseNetworkGameManager::Singleton();
    if (!self || self->gameObject().IsDestroying() || (manager && manager->IsMatchEnded())) {
        Idle();
        hasWaypoint_ = false;
        return;
    }
    float now = Time::unscaledTime();
    if (self->hp() <= 0) {
        Idle();
        hasWaypoint_ = false;
        // The respawn button of the match screen, pressed once the wait is over and again now
        // and then while the rule refuses.
        GameplayManager* gameplay = GameplayManager::Singleton();
        float wait = gameplay ? gameplay->respawnDuration : 0;
        if (now - self->deathTime >= wait && now >= nextRespawn_) {
            self->CmdRespawn(false);
            ++respawnRequests_;
            nextRespawn_ = now + 1;
        }
        return;
    }
    Drive(*self, world);
}

bool Autopilot::Blocked(Vector3 from, Vector3 to, const CharacterEntity* target) const {
    Vector3 a = from + Vector3(0, kEyeHeight, 0);
    Vector3 b = to + Vector3(0, kEyeHeight, 0);
    float distance = Math::Distance(a, b);
    if (distance < 1e-3f) return false;
    for (const RaycastHit& hit :
         Physics::RaycastAll(a, (b - a) / distance, distance, Physics::AllLayers,
                             QueryTriggerInteraction::Ignore)) {
        if (!hit.collider) continue;
        GameObject& object = hit.collider->gameObject();
        if (target && object.GetComponentInParent<CharacterEntity>() == target) continue;
        if (object.CompareTag("Wall")) return true;
    }
    return false;
}

CharacterEntity* Autopilot::FindEnemy(CharacterEntity& self, World& world) const {
    // The nearest enemy in sight range with no wall in between (the first in creation order
    // among equally near ones): nearest first, so that only those up to it need a line of sight.
    Vector3 position = self.transform().position();
    struct Candidate {
        float distance;
        CharacterEntity* character;
    };
    std::vector<Candidate> candidates;
    for (CharacterEntity* other : world.FindObjectsOfType<CharacterEntity>()) {
        if (other == &self || other->hp() <= 0 || other->IsHidding()) continue;
        if (self.playerTeam() != Team::None && other->playerTeam() == self.playerTeam()) continue;
        float distance = Math::Distance(position, other->transform().position());
        if (distance < sightRange) candidates.push_back({distance, other});
    }
    std::stable_sort(
        candidates.begin(), candidates.end(),
        [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
    for (const Candidate& c : candidates) {
        if (!Blocked(position, c.character->transform().position(), c.character))
            return c.character;
    }
    return nullptr;
}

void Autopilot::PickWaypoint(CharacterEntity& self) {
    Vector3 position = self.transform().position();
    for (int attempt = 0; attempt < 8; ++attempt) {
        Vector2 offset = random_.InsideUnitCircle() * roamDistance;
        if (Math::Magnitude(Vector3(offset.x, 0, offset.y)) < 2) continue;
        Vector3 candidate = position + Vector3(offset.x, 0, offset.y);
        if (Blocked(position, candidate, nullptr)) continue;
        waypoint_ = candidate;
        hasWaypoint_ = true;
        return;
    }
    // Boxed in: back towards the middle of the map.
    waypoint_ = Vector3(0, position.y, 0);
    hasWaypoint_ = true;
}

void Autopilot::Drive(CharacterEntity& self, World& world) {
    float now = Time::unscaledTime();
    if (!started_) {
        started_ = true;
        nextDash_ = now + random_.Range(2.0f, 6.0f);
        nextJump_ = now + random_.Range(1.0f, 5.0f);
    }
    Vector3 position = self.transform().position();
    CharacterEntity* enemy = FindEnemy(self, world);
    EquippedWeapon weapon = self.CurrentEquippedWeapon();
    WeaponData* data = weapon.GetWeaponData();

    Vector2 move(0);
    Vector2 aim(0);
    if (enemy) {
        Vector3 toEnemy = enemy->transform().position() - position;
        float distance = Math::Magnitude(Vector3(toEnemy.x, 0, toEnemy.z));
        Vector2 direction = Math::Normalized(Flat(toEnemy));
        if (weapon.CanShoot()) aim = direction;
        // Close in, back off, or circle the enemy at the preferred range.
        if (now >= nextStrafeFlip_) {
            strafeSign_ = random_.Value() < 0.5f ? -1.0f : 1.0f;
            nextStrafeFlip_ = now + random_.Range(1.0f, 2.5f);
        }
        Vector2 side(-direction.y * strafeSign_, direction.x * strafeSign_);
        if (distance > preferredRange) {
            move = direction + side * 0.3f;
        } else if (distance < closestRange) {
            move = -direction + side * 0.3f;
        } else {
            move = side;
        }
        hasWaypoint_ = false;
    } else {
        if (!hasWaypoint_ || now >= waypointUntil_ ||
            Math::Distance(Vector3(position.x, 0, position.z),
                           Vector3(waypoint_.x, 0, waypoint_.z)) < 1.5f) {
            PickWaypoint(self);
            waypointUntil_ = now + 6;
            progressFrom_ = position;
            progressCheck_ = now + 1.5f;
        }
        if (now >= progressCheck_) {
            // Pressed against something: another way.
            if (Math::Distance(position, progressFrom_) < 0.5f) PickWaypoint(self);
            progressFrom_ = position;
            progressCheck_ = now + 1.5f;
        }
        move = Math::Normalized(Flat(waypoint_ - position));
    }
    if (Math::Magnitude(Vector3(move.x, 0, move.y)) > 1) move = Math::Normalized(move);

    // Aim is read relative to the camera's heading; movement is not.
    if (self.targetCamera && (aim.x != 0 || aim.y != 0)) {
        float yaw = self.targetCamera->transform().eulerAngles().y * Math::Deg2Rad;
        float c = std::cos(yaw), s = std::sin(yaw);
        aim = Vector2(aim.x * c - aim.y * s, aim.x * s + aim.y * c);
    }
    InputManager::SetAxis("Horizontal", move.x);
    InputManager::SetAxis("Vertical", move.y);
    InputManager::SetAxis("Mouse X", aim.x);
    InputManager::SetAxis("Mouse Y", aim.y);
    aiming_ = aim.x != 0 || aim.y != 0;

    if (data && !self.reload.isReloading && weapon.CanReload() &&
        (weapon.currentAmmo == 0 || (!enemy && weapon.currentAmmo * 2 < data->maxAmmo))) {
        Tap("Reload");
    } else if (!weapon.CanShoot() && !weapon.CanReload() && now >= nextSwitch_) {
        // Spent (or no weapon): the next filled slot.
        Tap("NextWeapon");
        nextSwitch_ = now + 0.5f;
    }
    if (now >= nextDash_) {
        if (self.isGround && !self.dash.isDashing && (move.x != 0 || move.y != 0)) Tap("Dash");
        nextDash_ = now + random_.Range(4.0f, 9.0f);
    }
    if (now >= nextJump_) {
        if (self.isGround) Tap("Jump");
        nextJump_ = now + random_.Range(3.0f, 8.0f);
    }
}

}  // namespace arena::app
