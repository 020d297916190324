/*
 * Moves a trap back and forth along its waypoints and damages characters inside it, both on the
 * master only. Awake prepares the usable waypoints and the first target; Update advances the
 * target, steers the rigidbody and turns the trap towards it. Enter and stay events both lead to
 * Hit, which uses a per-character time stamp to space out the damage.
 */
#include "world/trap_entity.h"

#include <cmath>

#include "character/character_entity.h"
#include "network/room_access.h"
#include "platform/physics/physics.h"
#include "world/gameplay_manager.h"
#include "world/match_stats.h"

namespace arena {

void TrapEntity::Awake() {
    for (Collider* c : gameObject().GetComponents<Collider>())
        c->SetIsTrigger(true);
    MoveWaypoints.clear();
    for (auto& w : moveWaypoints) {
        // Unset waypoints are dropped here, so the count and indexes in Update cover only usable
        // entries.
        if (w) MoveWaypoints.push_back(w);
    }
    currentWaypoint = 0;
    if (!MoveWaypoints.empty()) targetPosition = MoveWaypoints[0]->position();
}

bool TrapEntity::IsReachedTargetPosition() const {
    // A tolerance is needed because movement in steps seldom lands exactly on the target.
    return Math::Distance(transform().position(), targetPosition) < ReachedTargetDistance;
}

void TrapEntity::Update() {
    const int count = static_cast<int>(MoveWaypoints.size());
    if (!IsMasterClient() || count < 2) return;
    if (IsReachedTargetPosition()) {
        if (!isReversing) {
            // With three waypoints the index runs 0, 1, 2. Reaching 2 raises it to 3, so it is set
            // back to 2 and the direction flips; the next update still finds the target reached
            // and moves on to 1. The turn at 0 works the same way.
            if (++currentWaypoint == count) {
                currentWaypoint = count - 1;
                isReversing = true;
            }
        } else {
            const int reached = currentWaypoint--;
            if (reached == 0) {
                currentWaypoint = 0;
                isReversing = false;
            }
        }
        // If the waypoint has been destroyed since Awake, the previous target stays in force.
        if (Transform* point = MoveWaypoints[static_cast<size_t>(currentWaypoint)].get())
            targetPosition = point->position();
    }
    const Vector3 d = targetPosition - transform().position();
    const float length = Math::Magnitude(d);
    const float speed = moveSpeed * GameplayManager::REAL_MOVE_SPEED_RATE;
    if (Rigidbody* body = GetComponent<Rigidbody>()) {
        const Vector3 v = body->velocity();
        // Standing exactly on the target gives no direction: the trap waits for the next one.
        if (length > 0) {
            // The body's vertical speed is kept, so gravity and falling still act on it.
            body->SetVelocity(Vector3(d.x / length * speed, v.y, d.z / length * speed));
        } else {
            body->SetVelocity(Vector3(0, v.y, 0));
        }
    }
    if (d.x != 0 || d.z != 0) {
        // Taking x before z makes 0 degrees face along +z and 90 degrees along +x.
        const float heading = std::atan2(d.x, d.z) * Math::Rad2Deg;
        transform().SetRotation(Math::Slerp(transform().rotation(), Math::Euler(0, heading, 0),
                                            Time::deltaTime() * turnSpeed));
    }
}

void TrapEntity::OnTriggerEnter(Collider& other) {
    Hit(other);
}

void TrapEntity::OnTriggerStay(Collider& other) {
    Hit(other);
}

void TrapEntity::Hit(Collider& other) {
    if (!IsMasterClient()) return;
    CharacterEntity* character = other.GetComponentInParent<CharacterEntity>();
    if (!character) return;
    const int key = character->viewId();
    const float now = Time::unscaledTime();
    auto it = TriggerredTime.find(key);
    // With a triggerableDuration of 1, a hit at 10.0 blocks one at 10.5 and allows one at 11.0.
    // Each character has its own entry, so one victim does not shield another.
    if (it != TriggerredTime.end() && now - it->second < triggerableDuration) return;
    TriggerredTime[key] = now;
    const int before = character->hp();
    character->SetHp(before - triggeredDamage);
    // The loss is measured after SetHp, so the statistics hold what was really taken rather than
    // triggeredDamage.
    MatchStats::CountDamage(nullptr, *character, before - character->hp());
    character->RpcAll(character_calls::RpcEffect, viewId(), CharacterEntity::RPC_EFFECT_TRAP_HIT);
}

}  // namespace arena
