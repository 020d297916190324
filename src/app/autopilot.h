// Plays the local player's character in headless runs the way a person with on-screen controls
// would: it writes the input manager's simulated axes and buttons at the start of every frame
// (roaming, aiming at the nearest enemy in sight, which fires, reloading, switching away from a
// spent weapon, now and then dashing and jumping) and presses respawn after a death, so a
// headless run takes the same input path as a player.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/engine/random.h"
#include "platform/engine/world.h"

namespace arena {
class CharacterEntity;
}

namespace arena::app {

class Autopilot : public WorldSystem {
public:
    // How far an enemy may be to be fired at, and the distances it keeps from it.
    float sightRange = 18;
    float closestRange = 4;
    float preferredRange = 9;
    // How far a roaming leg goes at most.
    float roamDistance = 12;

    explicit Autopilot(uint64_t seed = 1) : random_(seed) {}

    void BeginFrame(World& world) override;

    // What it did last frame (for tests and summaries).
    bool aiming() const { return aiming_; }
    int respawnRequests() const { return respawnRequests_; }

private:
    void Idle();
    void Drive(CharacterEntity& self, World& world);
    CharacterEntity* FindEnemy(CharacterEntity& self, World& world) const;
    bool Blocked(Vector3 from, Vector3 to, const CharacterEntity* target) const;
    void PickWaypoint(CharacterEntity& self);
    void Tap(const char* button);

    RandomGenerator random_;
    const char* tapped_[4] = {};
    std::map<std::string, float> nextTap_;  // when each button may be tapped again
    int tappedCount_ = 0;
    Vector3 waypoint_{0};
    bool hasWaypoint_ = false;
    float waypointUntil_ = 0;
    Vector3 progressFrom_{0};
    float progressCheck_ = 0;
    float nextDash_ = 0;
    float nextJump_ = 0;
    float nextSwitch_ = 0;
    float nextRespawn_ = 0;
    float strafeSign_ = 1;
    float nextStrafeFlip_ = 0;
    bool started_ = false;
    bool aiming_ = false;
    int respawnRequests_ = 0;
};

// Adds an autopilot to the world (once; later calls return the same one) and makes the world's
// input devices report a mobile platform, so the character reads the simulated controls.
Autopilot& InstallAutopilot(World& world, uint64_t seed = 1);

}  // namespace arena::app
