// A hazard volume of the map: it takes hit points from every character standing in it, at most
// once per character every triggerableDuration seconds, and may patrol back and forth along
// waypoints. Only the master client moves it and hurts; its network view carries the position.
#pragma once

#include <map>
#include <vector>

#include "network/match_behaviour.h"

namespace arena {

class TrapEntity : public MatchBehaviour {
public:
    static constexpr float ReachedTargetDistance = 0.1f;

    float triggerableDuration = 2;
    int triggeredDamage = 5;
    TemplateName hitEffectPrefab;
    float moveSpeed = 10;
    float turnSpeed = 5;
    std::vector<Ref<Transform>> moveWaypoints;

    std::vector<Ref<Transform>> MoveWaypoints;
    std::map<int, float> TriggerredTime;
    Vector3 targetPosition{0};
    int currentWaypoint = 0;
    bool isReversing = false;

    bool IsReachedTargetPosition() const;

    void Awake() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerStay(Collider& other) override;

private:
    void Hit(Collider& other);
};

void RegisterWorldItemTypes(ComponentRegistry& registry);

}  // namespace arena
