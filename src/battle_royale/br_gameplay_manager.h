// The battle royale map's manager: the waiting phase, the spawner's flight over the map and the
// safe zone that shrinks in stages toward a final circle. It is the map's gameplay manager too
// (spawn areas, power-ups, pickups). Its shared state lives in room properties that only the
// master client writes; every participant reads them to draw the zone and the spawner and to
// decide drops and zone damage.
#pragma once

#include <cstdint>
#include <vector>

#include "network/remote_call.h"
#include "network/room_value.h"
#include "world/gameplay_manager.h"
#include "world/spawn_area.h"

namespace arena {

namespace br_calls {
// Master to all: the phase countdown and the spawner's flight countdown, once a second.
ARENA_REMOTE_CALL(RpcOnCurrentCountdownChanged, float);
ARENA_REMOTE_CALL(RpcOnSpawnerMoveCountdownChanged, float);
}  // namespace br_calls

class BRCharacterEntityExtra;

enum class BRState : uint8_t {
    WaitingForPlayers = 0,
    WaitingForFirstCircle = 1,
    ShrinkDelaying = 2,
    Shrinking = 3,
    LastCircle = 4,
};

enum class BRSpawnType : uint8_t {
    BattleRoyale = 0,  // drop from the spawner
    Random = 1,        // placed at a random spawn area
};

struct BRCircle {
    Ref<SimpleSphereData> circleData;  // centre (its position) and radius
    float shrinkDelay = 0;             // s this circle stays before shrinking
    float shrinkDuration = 0;          // s the shrink to the next circle takes
    float hpRateDps = 0;               // share of maximum hit points lost per second outside
};

struct BRPattern {
    std::vector<BRCircle> circles;  // first to last
    Ref<SimpleLineData> spawnerMovement;
    float spawnerMoveDuration = 0;
};

class BRGameplayManager : public GameplayManager {
public:
    static constexpr const char* CUSTOM_ROOM_CURRENT_PATTERN = "iCP";
    static constexpr const char* CUSTOM_ROOM_CURRENT_CIRCLE = "iCC";
    static constexpr const char* CUSTOM_ROOM_CURRENT_RADIUS = "fCR";
    static constexpr const char* CUSTOM_ROOM_CURRENT_CENTER_POSITION = "v3CCP";
    static constexpr const char* CUSTOM_ROOM_NEXT_RADIUS = "fNR";
    static constexpr const char* CUSTOM_ROOM_NEXT_CENTER_POSITION = "v3NCP";
    static constexpr const char* CUSTOM_ROOM_CURRENT_STATE = "spCS";
    static constexpr const char* CUSTOM_ROOM_CURRENT_DURATION = "fCD";
    static constexpr const char* CUSTOM_ROOM_CURRENT_COUNTDOWN = "fCCD";
    static constexpr const char* CUSTOM_ROOM_SPAWNER_MOVE_FROM = "v3SMF";
    static constexpr const char* CUSTOM_ROOM_SPAWNER_MOVE_TO = "v3SMT";
    // A float, although the key starts like the vector keys.
    static constexpr const char* CUSTOM_ROOM_SPAWNER_MOVE_DURATION = "v3SMD";
    static constexpr const char* CUSTOM_ROOM_SPAWNER_MOVE_COUNTDOWN = "v3SMCD";
    static constexpr const char* CUSTOM_ROOM_COUNT_ALIVE_CHARACTERS = "iALI";
    static constexpr const char* CUSTOM_ROOM_COUNT_ALL_CHARACTERS = "iALL";

    // ---- configured per scene ----
    BRSpawnType spawnType = BRSpawnType::BattleRoyale;
    float waitForPlayersDuration = 0;
    float waitForFirstCircleDuration = 0;
    Ref<SimpleCubeData> spawnableArea;
    std::vector<BRPattern> patterns;
    Ref<GameObject> circleObject;

    // Characters taking part in the drop, filled when the waiting phase ends.
    std::vector<Ref<BRCharacterEntityExtra>> SpawningCharacters;

    // The live battle royale manager of the current world's scene, or null.
    static BRGameplayManager* Singleton();

    float CurrentCircleHpRateDps() const { return currentCircleHpRateDps_; }
    float CurrentCountdown() const { return currentCountdown_; }
    float SpawnerMoveCountdown() const { return spawnerMoveCountdown_; }

    // ---- room-backed state (reads fall back to 0; setters act on the master, on change) ----
    int currentPattern() const;
    void set_currentPattern(int value);
    int currentCircle() const;
    void set_currentCircle(int value);
    float currentRadius() const;
    void set_currentRadius(float value);
    Vector3 currentCenterPosition() const;
    void set_currentCenterPosition(Vector3 value);
    float nextRadius() const;
    void set_nextRadius(float value);
    Vector3 nextCenterPosition() const;
    void set_nextCenterPosition(Vector3 value);
    BRState currentState() const;
    void set_currentState(BRState value);
    float currentDuration() const;
    void set_currentDuration(float value);
    float currentCountdown() const;
    // Also tells every participant ("RpcOnCurrentCountdownChanged").
    void set_currentCountdown(float value);
    Vector3 spawnerMoveFrom() const;
    void set_spawnerMoveFrom(Vector3 value);
    Vector3 spawnerMoveTo() const;
    void set_spawnerMoveTo(Vector3 value);
    float spawnerMoveDuration() const;
    void set_spawnerMoveDuration(float value);
    float spawnerMoveCountdown() const;
    // Also tells every participant ("RpcOnSpawnerMoveCountdownChanged").
    void set_spawnerMoveCountdown(float value);
    int countAliveCharacters() const;
    void set_countAliveCharacters(int value);
    int countAllCharacters() const;
    void set_countAllCharacters(int value);

    bool TryGetCircle(BRCircle& circle) const;
    bool TryGetCircle(int currentCircle, BRCircle& circle) const;
    Vector3 GetSpawnerPosition() const;
    Quaternion GetSpawnerRotation() const;
    bool IsSpawnerInsideSpawnableArea() const;
    bool CanSpawnCharacter(const CharacterEntity& character) const;
    Vector3 SpawnCharacter(CharacterEntity& character);

    void OnStartServer() override;
    bool CanRespawn(const CharacterEntity& character) const override;
    bool CanReceiveDamage(const CharacterEntity& damageReceiver,
                          const CharacterEntity* attacker) const override;
    bool CanAttack(const CharacterEntity& character) const override;

    void Awake() override;
    void Update() override;
    void OnMasterClientSwitched(const net::NetworkPlayer& newMaster) override;

private:
    void GameStateStep();
    void CircleStep();
    void SpawnerStep();
    void GoToLastCircle();
    const BRPattern* CurrentPatternData() const;
    // The running shrink, from circle c's values.
    void StartShrinkFrom(const BRCircle& circle);

    // The shared state, in table order.
    RoomValue<int32_t> currentPattern_{CUSTOM_ROOM_CURRENT_PATTERN};
    RoomValue<int32_t> currentCircle_{CUSTOM_ROOM_CURRENT_CIRCLE};
    RoomValue<float> currentRadius_{CUSTOM_ROOM_CURRENT_RADIUS};
    RoomValue<Vector3> currentCenterPosition_{CUSTOM_ROOM_CURRENT_CENTER_POSITION};
    RoomValue<float> nextRadius_{CUSTOM_ROOM_NEXT_RADIUS};
    RoomValue<Vector3> nextCenterPosition_{CUSTOM_ROOM_NEXT_CENTER_POSITION};
    RoomValue<uint8_t> currentState_{CUSTOM_ROOM_CURRENT_STATE};
    RoomValue<float> currentDuration_{CUSTOM_ROOM_CURRENT_DURATION};
    RoomValue<float> currentCountdownValue_{CUSTOM_ROOM_CURRENT_COUNTDOWN};
    RoomValue<Vector3> spawnerMoveFrom_{CUSTOM_ROOM_SPAWNER_MOVE_FROM};
    RoomValue<Vector3> spawnerMoveTo_{CUSTOM_ROOM_SPAWNER_MOVE_TO};
    RoomValue<float> spawnerMoveDuration_{CUSTOM_ROOM_SPAWNER_MOVE_DURATION};
    RoomValue<float> spawnerMoveCountdownValue_{CUSTOM_ROOM_SPAWNER_MOVE_COUNTDOWN};
    RoomValue<int32_t> countAliveCharacters_{CUSTOM_ROOM_COUNT_ALIVE_CHARACTERS};
    RoomValue<int32_t> countAllCharacters_{CUSTOM_ROOM_COUNT_ALL_CHARACTERS};

    float currentCircleHpRateDps_ = 0;
    float currentCountdown_ = 0;
    float spawnerMoveCountdown_ = 0;
    float currentShrinkDuration = 0;
    float startShrinkRadius = 0;
    Vector3 startShrinkCenterPosition{0};
    bool isInSpawnableArea = false;
    float secondCollector = 0;
};

void ReadFields(FieldReader& r, BRCircle& circle);
void ReadFields(FieldReader& r, BRPattern& pattern);
void RegisterBattleRoyaleTypes(ComponentRegistry& registry);

}  // namespace arena
