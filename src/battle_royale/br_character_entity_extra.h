// The battle royale companion of every character (player or bot) on a battle royale map: keeps
// the character hidden and frozen on the spawner until it drops, performs the drop, notices the
// landing, applies the zone damage once a second, steers bots into the safe zone, removes dead
// bots and tells a dying player his rank.
#pragma once

#include <string>
#include <vector>

#include "network/match_behaviour.h"
#include "network/remote_call.h"

namespace arena {

namespace br_calls {
// Master to the others when it changes, and to a joining player: the character has dropped.
ARENA_REMOTE_CALL(RpcUpdateIsSpawned, bool);
// Owner to master: drop now.
ARENA_REMOTE_CALL(RpcServerCharacterSpawn);
// Master to all: where the dropped character starts falling.
ARENA_REMOTE_CALL(RpcCharacterSpawned, Vector3);
// Master to the character's owner: the player's final rank.
ARENA_REMOTE_CALL(RpcRankResult, int);
}  // namespace br_calls

class CharacterEntity;

class BRCharacterEntityExtra : public MatchBehaviour {
public:
    // Seconds between a death or victory and the rank screen.
    static constexpr float RankResultDelay = 3;
    static constexpr float DeadBotRemoveDelay = 5;

    float botRandomSpawn = 0;
    bool botSpawnCalled = false;
    bool botDeadRemoveCalled = false;
    float lastCircleCheckTime = 0;

    bool isSpawned() const { return _isSpawned; }
    // Master only; tells the others when the value changes.
    void set_isSpawned(bool value);
    bool isGroundOnce() const { return isGroundOnce_; }
    // This device's own player character (owned here and not a bot).
    bool IsMine() const;
    CharacterEntity* character() const;

    // Master: drop from the spawner now (nothing when already dropped or off a battle royale map).
    void ServerCharacterSpawn();
    // Owner: asks the master to drop now.
    void CmdCharacterSpawn();
    // Master: the character died; its owner learns its rank.
    void OnDead();
    // Master: the character is the last one standing; its owner learns rank 1 (once).
    void SendWinnerRank();

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;
    void Update() override;
    void OnCollisionEnter(const Collision& collision) override;
    void OnCollisionStay(const Collision& collision) override;
    void OnPlayerEnteredRoom(const net::NetworkPlayer& newPlayer) override;

private:
    void ApplyZone();
    void SpawnerStep();
    void RandomPlacementStep();
    void Land(const Collision& collision);
    // Frozen and hidden on the spawner, or free and shown.
    void SetRiding(bool riding);
    void OnRankResult(int rank);
    Routine BotSpawnRoutine();
    Routine BotRemoveRoutine();
    Routine ShowRankRoutine(int rank);

    bool _isSpawned = false;
    bool isGroundOnce_ = false;
    bool rankSent_ = false;
    bool diedInZone_ = false;
    bool subscribed_ = false;
    mutable Ref<CharacterEntity> tempCharacterEntity;
};

// What this world saw of a battle royale match: every rank given, how many died in the zone, and
// the rank this device's player was told (and whether the rank screen is due).
struct BRRankEntry {
    int viewId = 0;
    std::string playerName;
    bool isBot = false;
    int rank = 0;
    bool zoneDeath = false;
};

class BRMatchRecord {
public:
    static BRMatchRecord& Current();
    void Clear() { *this = BRMatchRecord{}; }

    std::vector<BRRankEntry> ranks;  // in the order given (the first to die first)
    int zoneDeaths = 0;
    int localRank = 0;           // the player's rank from "RpcRankResult"
    bool showLocalRank = false;  // the rank screen is due (3 s after the rank arrived)
    const BRRankEntry* Find(int viewId) const;
    void Record(const BRRankEntry& entry);
};

}  // namespace arena
