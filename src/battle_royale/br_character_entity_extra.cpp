/*
 * Takes one character through a battle royale match: riding the spawner, dropping or being placed,
 * suffering the zone, and getting a rank. The master client decides spawning, zone damage and
 * ranks, and tells the others by remote calls whose handlers check the sender. Update drives the
 * phases from the manager's state and _isSpawned; a player asks for the drop through
 * CmdCharacterSpawn, while a bot gets it from a delayed routine. Deaths lead to OnDead, the
 * survivor to SendWinnerRank, and rankSent_ lets one of them act, once.
 */
#include "battle_royale/br_character_entity_extra.h"

#include <cmath>

#include "battle_royale/battle_royale_network_game_rule.h"
#include "battle_royale/br_gameplay_manager.h"
#include "battle_royale/ui_br_gameplay.h"
#include "character/character_entity.h"
#include "network/base_network_game_manager.h"
#include "network/room_access.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "rules/base_network_game_rule.h"
#include "world/bot_entity.h"
#include "world/match_stats.h"

namespace arena {

namespace {
// Half the side of the square around the spawner in which a dropped character lands.
constexpr float kDropScatter = 2.5f;
}  // namespace

BRMatchRecord& BRMatchRecord::Current() {
    return World::Current().Global<BRMatchRecord>();
}

const BRRankEntry* BRMatchRecord::Find(int viewId) const {
    for (const BRRankEntry& e : ranks) {
        if (e.viewId == viewId) return &e;
    }
    return nullptr;
}

void BRMatchRecord::Record(const BRRankEntry& entry) {
    // The first entry for a view id stands; a repeat changes neither the rank nor the count of
    // zone deaths.
    if (Find(entry.viewId)) return;
    ranks.push_back(entry);
    if (entry.zoneDeath) ++zoneDeaths;
}

CharacterEntity* BRCharacterEntityExtra::character() const {
    if (!tempCharacterEntity) tempCharacterEntity = GetComponent<CharacterEntity>();
    return tempCharacterEntity.get();
}

// Narrower than the base check, as it leaves out bots, which have no player to reward or to take
// out of the room. Code that moves the body calls NetworkBehaviour::IsMine instead, so that bots
// are simulated too.
bool BRCharacterEntityExtra::IsMine() const {
    CharacterEntity* c = character();
    return NetworkBehaviour::IsMine() && c && !dynamic_cast<BotEntity*>(c);
}

void BRCharacterEntityExtra::set_isSpawned(bool value) {
    // An unchanged value returns early, so the others are called only on a real change.
    if (!IsMasterClient() || value == _isSpawned) return;
    _isSpawned = value;
    RpcOthers(br_calls::RpcUpdateIsSpawned, value);
}

// ---- lifecycle ---------------------------------------------------------------------------------

void BRCharacterEntityExtra::Awake() {
    OnRpcFrom(br_calls::RpcUpdateIsSpawned, [this](const RpcInfo& info, bool value) {
        if (FromMasterClient(info)) _isSpawned = value;
    });
    OnRpcFrom(br_calls::RpcServerCharacterSpawn, [this](const RpcInfo& info) {
        // Only the character's owner asks, only the master acts, and only over the area.
        if (!IsMasterClient() || !FromOwner(info) || _isSpawned) return;
        BRGameplayManager* manager = BRGameplayManager::Singleton();
        CharacterEntity* c = character();
        if (manager && c && manager->CanSpawnCharacter(*c)) ServerCharacterSpawn();
    });
    OnRpcFrom(br_calls::RpcCharacterSpawned, [this](const RpcInfo& info, Vector3 position) {
        if (!FromMasterClient(info)) return;
        CharacterEntity* c = character();
        if (!c) return;
        c->transform().SetPosition(position);
        c->previousPosition.reset();
        if (Rigidbody* body = c->TempRigidbody()) {
            body->SetUseGravity(true);
            // A copy that follows the transform sync stays kinematic; the one that simulates
            // the character falls.
            if (NetworkBehaviour::IsMine()) {
                // Kinematic is cleared before the velocity is zeroed, so the fall starts from rest
                // as a simulated body.
                body->SetIsKinematic(false);
                body->SetVelocity(Vector3(0));
            }
        }
    });
    OnRpcFrom(br_calls::RpcRankResult, [this](const RpcInfo& info, int rank) {
        if (FromMasterClient(info)) OnRankResult(rank);
    });

    SetRiding(true);
    BRGameplayManager* manager = BRGameplayManager::Singleton();
    // Spreads the bots' drops over the first quarter of the spawner's move: a duration of 60 gives
    // a delay between 0 and 15 seconds. Without a manager the upper bound is 30.
    botRandomSpawn = Random::Range(0.0f, manager ? manager->spawnerMoveDuration() * 0.25f : 30.0f);
    // A player who arrives after the waiting phase cannot take part.
    if (IsMine() && manager && manager->currentState() != BRState::WaitingForPlayers) {
        if (BaseNetworkGameManager* network = BaseNetworkGameManager::Singleton())
            network->LeaveRoom();
    }
}

void BRCharacterEntityExtra::OnEnable() {
    NetworkBehaviour::OnEnable();
    CharacterEntity* c = character();
    // OnEnable can run again after a disable; the flag keeps the death callback from being added
    // twice.
    if (subscribed_ || !c) return;
    subscribed_ = true;
    Ref<BRCharacterEntityExtra> self(this);
    c->onDead.push_back([self] {
        if (self) self->OnDead();
    });
}

void BRCharacterEntityExtra::OnDestroy() {
    // The death callback holds a weak handle: it does nothing once this companion is gone.
    subscribed_ = false;
}

void BRCharacterEntityExtra::SetRiding(bool riding) {
    CharacterEntity* c = character();
    if (!c) return;
    if (Rigidbody* body = c->TempRigidbody()) {
        // Gravity and the enabled state should both be the opposite of riding, so equality means a
        // change is due. Riding with gravity still on, for example, switches it off. Update calls
        // this every frame, and the tests avoid setting what is already right.
        if (body->useGravity() == riding) body->SetUseGravity(!riding);
        if (riding && NetworkBehaviour::IsMine()) body->SetVelocity(Vector3(0));
    }
    if (c->enabled() == riding) c->SetEnabled(!riding);
    c->SetIsHidding(riding);
}

void BRCharacterEntityExtra::Update() {
    BRGameplayManager* manager = BRGameplayManager::Singleton();
    CharacterEntity* c = character();
    if (!manager || !c) return;
    const bool master = IsMasterClient();
    const BRState state = manager->currentState();

    BaseNetworkGameManager* network = BaseNetworkGameManager::Singleton();
    // Once the match is over the zone hurts nobody: the winner stays the winner.
    const bool ended = network && network->gameRule && network->gameRule->IsMatchEnded();
    if (master && !ended && state != BRState::WaitingForPlayers &&
        Time::unscaledTime() - lastCircleCheckTime >= 1) {
        // One call stands for one second of zone damage, hence the interval of at least 1. The
        // clock is unscaled, so time scaling does not alter the pace.
        ApplyZone();
        lastCircleCheckTime = Time::unscaledTime();
    }
    // A death without an attacker (the zone, a trap) calls no death callback: it is noticed
    // here, so every dying player still learns his rank.
    if (master && c->IsDead() && !rankSent_) OnDead();

    // In the waiting phase or after spawning the character acts normally. Otherwise this block is
    // skipped and the placement step below keeps it on the spawner or puts it on the ground.
    if (state == BRState::WaitingForPlayers || _isSpawned) {
        if (master && !botDeadRemoveCalled && c->IsDead() && dynamic_cast<BotEntity*>(c)) {
            // Set at once, because Update keeps seeing the dead bot until the delayed removal and
            // would start a routine each frame.
            botDeadRemoveCalled = true;
            StartRoutine(BotRemoveRoutine());
        }
        SetRiding(false);
    }
    if (manager->spawnType == BRSpawnType::Random) {
        RandomPlacementStep();
    } else {
        SpawnerStep();
    }
}

void BRCharacterEntityExtra::ApplyZone() {
    BRGameplayManager* manager = BRGameplayManager::Singleton();
    CharacterEntity* c = character();
    const Vector3 center = manager->currentCenterPosition();
    const float r = manager->currentRadius();
    const float d = Math::Distance(c->transform().position(), center);
    if (d > r && c->hp() > 0) {
        // Rounded up so that a small rate still hurts: 0.015 of 100 total hp is 1.5 and costs 2,
        // and 0.001 costs 1.
        const int loss =
            static_cast<int>(std::ceil(manager->CurrentCircleHpRateDps() * c->TotalHp()));
        if (loss > 0) {
            const int before = c->hp();
            c->SetHp(before - loss);
            // Counts the hp really lost, read back after SetHp, which need not equal the loss
            // asked for.
            MatchStats::CountDamage(nullptr, *c, before - c->hp());
            if (c->IsDead() && !rankSent_) {
                // Must be set before OnDead, which copies it into the match record.
                diedInZone_ = true;
                OnDead();
            }
        }
    }
    // With radius 50 and distance 80 the flag is set; at radius 0 it is off however far away the
    // bot is.
    if (auto* bot = dynamic_cast<BotEntity*>(c)) {
        // Outside, a bot walks toward points of the square around the zone; inside it roams.
        bot->isFixRandomMoveAroundPoint = 0 < r && r < d;
        bot->fixRandomMoveAroundPoint = Vector3(center.x, 0, center.z);
        bot->fixRandomMoveAroundDistance = r;
    }
}

void BRCharacterEntityExtra::SpawnerStep() {
    BRGameplayManager* manager = BRGameplayManager::Singleton();
    if (manager->currentState() == BRState::WaitingForPlayers || _isSpawned) return;
    CharacterEntity* c = character();
    const bool master = IsMasterClient();
    if (master && !botSpawnCalled && dynamic_cast<BotEntity*>(c) &&
        manager->CanSpawnCharacter(*c)) {
        // The spawn itself comes only after a delay, during which this step runs every frame; the
        // flag keeps it to one routine.
        botSpawnCalled = true;
        StartRoutine(BotSpawnRoutine());
    }
    SetRiding(true);
    // The master and the owner both carry the character along with the spawner; other copies are
    // not moved here.
    if (master || NetworkBehaviour::IsMine()) {
        c->transform().SetPositionAndRotation(manager->GetSpawnerPosition(),
                                              manager->GetSpawnerRotation());
        c->previousPosition.reset();
    }
}

void BRCharacterEntityExtra::RandomPlacementStep() {
    BRGameplayManager* manager = BRGameplayManager::Singleton();
    if (!IsMasterClient() || manager->currentState() == BRState::WaitingForPlayers || _isSpawned)
        return;
    CharacterEntity* c = character();
    const Vector3 p = c->GetSpawnPosition();
    c->transform().SetPosition(p);
    c->previousPosition.reset();
    const int32_t owner = ownerActor();
    // The owner is sent the same point the master chose, instead of picking one itself.
    if (owner != 0) RpcTo(owner, character_calls::RpcTargetSpawn, p.x, p.y, p.z);
    // From the next frame on, the test at the top returns early, so the character is placed once.
    set_isSpawned(true);
    // Placed on the ground: there is no fall to land from.
    isGroundOnce_ = true;
}

void BRCharacterEntityExtra::ServerCharacterSpawn() {
    // Both the owner's request and the bot routine end here, and whichever comes after the
    // character has spawned does nothing.
    if (!IsMasterClient() || _isSpawned) return;
    BRGameplayManager* manager = BRGameplayManager::Singleton();
    CharacterEntity* c = character();
    if (!manager || !c) return;
    set_isSpawned(true);
    const Vector3 p = manager->SpawnCharacter(*c);
    // The scatter is drawn once on the master and sent, so all copies use the same point. From x
    // 10 and z 20 it lands within 7.5 to 12.5 and 17.5 to 22.5, with the height unchanged.
    RpcAll(br_calls::RpcCharacterSpawned, p + Vector3(Random::Range(-kDropScatter, kDropScatter), 0,
                                                      Random::Range(-kDropScatter, kDropScatter)));
}

void BRCharacterEntityExtra::CmdCharacterSpawn() {
    // Only a request: the handler registered in Awake checks the sender and the spawn area before
    // anything happens.
    RpcMaster(br_calls::RpcServerCharacterSpawn);
}

Routine BRCharacterEntityExtra::BotSpawnRoutine() {
    co_await WaitForSeconds(botRandomSpawn);
    ServerCharacterSpawn();
}

Routine BRCharacterEntityExtra::BotRemoveRoutine() {
    co_await WaitForSeconds(DeadBotRemoveDelay);
    Network::Destroy(&gameObject());
}

// ---- landing -----------------------------------------------------------------------------------

void BRCharacterEntityExtra::Land(const Collision& collision) {
    // An upward impulse means something below pushed back, so brushing a wall does not count as
    // landing. Contacts made before the spawn are ignored too, and a contact that persists is
    // tested again through OnCollisionStay.
    if (_isSpawned && !isGroundOnce_ && collision.impulse.y > 0) isGroundOnce_ = true;
}
void BRCharacterEntityExtra::OnCollisionEnter(const Collision& collision) {
    Land(collision);
}
void BRCharacterEntityExtra::OnCollisionStay(const Collision& collision) {
    Land(collision);
}

void BRCharacterEntityExtra::OnPlayerEnteredRoom(const net::NetworkPlayer& newPlayer) {
    // set_isSpawned calls only on a change, so a newcomer would otherwise miss a spawn that
    // happened before he joined.
    if (IsMasterClient()) RpcTo(newPlayer.actorNumber, br_calls::RpcUpdateIsSpawned, _isSpawned);
}

// ---- ranks -------------------------------------------------------------------------------------

void BRCharacterEntityExtra::OnDead() {
    // Reached from the death callback, from Update and from ApplyZone, so the same death may
    // arrive more than once; rankSent_ lets the first one through.
    if (!IsMasterClient() || rankSent_ || !BRGameplayManager::Singleton()) return;
    CharacterEntity* c = character();
    BaseNetworkGameManager* network = BaseNetworkGameManager::Singleton();
    if (!c || !network) return;
    rankSent_ = true;
    // The dead no longer count as alive: the first to die among n gets rank n.
    const int rank = network->CountAliveCharacters() + 1;
    const bool bot = dynamic_cast<BotEntity*>(c) != nullptr;
    // Bots are recorded as well, so the match's ranking includes them; only a player's owner is
    // sent the result. The loser of a final duel leaves one alive and gets rank 2.
    BRMatchRecord::Current().Record({viewId(), c->playerName(), bot, rank, diedInZone_});
    if (!bot) RpcTo(ownerActor(), br_calls::RpcRankResult, rank);
}

void BRCharacterEntityExtra::SendWinnerRank() {
    // A character already ranked by OnDead cannot also become the winner, and repeated calls from
    // the match rule do nothing.
    if (!IsMasterClient() || rankSent_) return;
    CharacterEntity* c = character();
    if (!c) return;
    rankSent_ = true;
    const bool bot = dynamic_cast<BotEntity*>(c) != nullptr;
    BRMatchRecord::Current().Record({viewId(), c->playerName(), bot, 1, false});
    if (!bot) RpcTo(ownerActor(), br_calls::RpcRankResult, 1);
}

void BRCharacterEntityExtra::OnRankResult(int rank) {
    // Only the player's own character; bots have nobody to tell.
    if (!IsMine()) return;
    BaseNetworkGameManager* network = BaseNetworkGameManager::Singleton();
    // The cast gives null without a network manager or under another match rule; rewards are then
    // skipped, but the rank is still stored and shown.
    if (auto* rule =
            dynamic_cast<BattleRoyaleNetworkGameRule*>(network ? network->gameRule : nullptr))
        rule->SetRewards(rank);
    BRMatchRecord::Current().localRank = rank;
    StartRoutine(ShowRankRoutine(rank));
}

Routine BRCharacterEntityExtra::ShowRankRoutine(int rank) {
    // Delays only the display; the rewards and localRank were set before this routine started.
    co_await WaitForSeconds(RankResultDelay);
    BRMatchRecord& record = BRMatchRecord::Current();
    record.localRank = rank;
    // Set even when there is no HUD at this moment, so the record still says that the rank is to
    // be shown.
    record.showLocalRank = true;
    if (UIBRGameplay* hud = UIBRGameplay::Singleton()) hud->ShowRankResult(rank);
}

}  // namespace arena
