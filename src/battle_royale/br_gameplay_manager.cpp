/*
 * Runs a battle royale match on the master client as a chain of timed phases and shares the result
 * through room values that every client reads. Each frame the master's Update moves the phase on
 * when its countdown has run out, interpolates the running shrink and checks whether the spawner
 * has left the drop area. The setters write only on the master and only on a change, and the two
 * countdown setters also send a remote call that resets each client's local countdown. Those local
 * copies fall every frame, so movement stays smooth between the once-a-second values.
 * OnStartServer has to store the first phase and its countdown before the chain can run.
 */
#include "battle_royale/br_gameplay_manager.h"

#include <cmath>
#include <type_traits>

#include "battle_royale/battle_royale_network_game_rule.h"
#include "battle_royale/br_character_entity_extra.h"
#include "battle_royale/ui_br_gameplay.h"
#include "battle_royale/ui_br_minimap.h"
#include "character/character_entity.h"
#include "network/base_network_game_manager.h"
#include "network/room_access.h"
#include "platform/engine/log.h"

namespace arena {

namespace {

// The shared state changes only when a write brings another value (true: it was written).
template <class T>
bool SetChanged(RoomValue<T>& value, std::type_identity_t<T> v) {
    // Every setter goes through this test, so a call on another client or outside a room does
    // nothing. The type_identity parameter leaves T to be deduced from the room value alone, and
    // the argument converts to it.
    if (!IsMasterClient() || !InRoom() || value.Get() == v) return false;
    value.Set(v);
    return true;
}

// The room's size; offline rooms hold as many as the manager's maxConnections.
int RoomMaxPlayers(const BaseNetworkGameManager* manager) {
    // An offline game without a manager falls through to the room, and without a room the size is
    // 0.
    if (IsOfflineMode() && manager) return manager->maxConnections;
    RoomService* client = Rooms();
    const net::NetworkRoom* room = client ? client->CurrentRoom() : nullptr;
    return room ? room->maxPlayers : 0;
}

}  // namespace

// Null when the scene has no gameplay manager or has one of another kind, so callers have to check
// it.
BRGameplayManager* BRGameplayManager::Singleton() {
    return dynamic_cast<BRGameplayManager*>(GameplayManager::Singleton());
}

// ---- room-backed state -------------------------------------------------------------------------

int BRGameplayManager::currentPattern() const {
    return currentPattern_.Get();
}
void BRGameplayManager::set_currentPattern(int v) {
    SetChanged(currentPattern_, v);
}
int BRGameplayManager::currentCircle() const {
    return currentCircle_.Get();
}
void BRGameplayManager::set_currentCircle(int v) {
    SetChanged(currentCircle_, v);
}
float BRGameplayManager::currentRadius() const {
    return currentRadius_.Get();
}
void BRGameplayManager::set_currentRadius(float v) {
    SetChanged(currentRadius_, v);
}
Vector3 BRGameplayManager::currentCenterPosition() const {
    return currentCenterPosition_.Get();
}
void BRGameplayManager::set_currentCenterPosition(Vector3 v) {
    SetChanged(currentCenterPosition_, v);
}
float BRGameplayManager::nextRadius() const {
    return nextRadius_.Get();
}
void BRGameplayManager::set_nextRadius(float v) {
    SetChanged(nextRadius_, v);
}
Vector3 BRGameplayManager::nextCenterPosition() const {
    return nextCenterPosition_.Get();
}
void BRGameplayManager::set_nextCenterPosition(Vector3 v) {
    SetChanged(nextCenterPosition_, v);
}
BRState BRGameplayManager::currentState() const {
    uint8_t v = currentState_.Get();
    // A value outside the states reads as the first state.
    return v <= static_cast<uint8_t>(BRState::LastCircle) ? static_cast<BRState>(v)
                                                          : BRState::WaitingForPlayers;
}
// Stored as one byte; currentState() checks the range when it reads the value back.
void BRGameplayManager::set_currentState(BRState v) {
    SetChanged(currentState_, static_cast<uint8_t>(v));
}
float BRGameplayManager::currentDuration() const {
    return currentDuration_.Get();
}
void BRGameplayManager::set_currentDuration(float v) {
    SetChanged(currentDuration_, v);
}
float BRGameplayManager::currentCountdown() const {
    return currentCountdownValue_.Get();
}
// The remote call goes out only when the stored value really changed, so setting the same
// countdown again costs no traffic.
void BRGameplayManager::set_currentCountdown(float v) {
    if (SetChanged(currentCountdownValue_, v)) RpcAll(br_calls::RpcOnCurrentCountdownChanged, v);
}
Vector3 BRGameplayManager::spawnerMoveFrom() const {
    return spawnerMoveFrom_.Get();
}
void BRGameplayManager::set_spawnerMoveFrom(Vector3 v) {
    SetChanged(spawnerMoveFrom_, v);
}
Vector3 BRGameplayManager::spawnerMoveTo() const {
    return spawnerMoveTo_.Get();
}
void BRGameplayManager::set_spawnerMoveTo(Vector3 v) {
    SetChanged(spawnerMoveTo_, v);
}
float BRGameplayManager::spawnerMoveDuration() const {
    return spawnerMoveDuration_.Get();
}
void BRGameplayManager::set_spawnerMoveDuration(float v) {
    SetChanged(spawnerMoveDuration_, v);
}
float BRGameplayManager::spawnerMoveCountdown() const {
    return spawnerMoveCountdownValue_.Get();
}
void BRGameplayManager::set_spawnerMoveCountdown(float v) {
    if (SetChanged(spawnerMoveCountdownValue_, v))
        RpcAll(br_calls::RpcOnSpawnerMoveCountdownChanged, v);
}
int BRGameplayManager::countAliveCharacters() const {
    return countAliveCharacters_.Get();
}
void BRGameplayManager::set_countAliveCharacters(int v) {
    SetChanged(countAliveCharacters_, v);
}
int BRGameplayManager::countAllCharacters() const {
    return countAllCharacters_.Get();
}
void BRGameplayManager::set_countAllCharacters(int v) {
    SetChanged(countAllCharacters_, v);
}

// ---- lifecycle ---------------------------------------------------------------------------------

void BRGameplayManager::Awake() {
    GameplayManager::Awake();
    // A manager that is not the scene's singleton stops here, so it neither clears the match
    // record nor adds a second set of handlers.
    if (Singleton() != this) return;
    BRMatchRecord::Current().Clear();
    OnRpcFrom(br_calls::RpcOnCurrentCountdownChanged, [this](const RpcInfo& info, float v) {
        // Only the master's word counts; a countdown sent by another client is dropped.
        if (!FromMasterClient(info)) return;
        currentCountdown_ = v;
        // This does not echo. On other clients the setter does nothing, and on a master whose room
        // already holds v it neither writes nor sends.
        set_currentCountdown(v);
    });
    OnRpcFrom(br_calls::RpcOnSpawnerMoveCountdownChanged, [this](const RpcInfo& info, float v) {
        if (!FromMasterClient(info)) return;
        spawnerMoveCountdown_ = v;
        set_spawnerMoveCountdown(v);
    });
}

void BRGameplayManager::OnStartServer() {
    // Nothing is placed at scene start: the world items come when the waiting phase ends.
    set_currentPattern(patterns.empty() ? 0 : Random::Range(0, static_cast<int>(patterns.size())));
    set_currentCircle(0);
    set_currentRadius(0);
    set_currentState(BRState::WaitingForPlayers);
    set_currentCountdown(waitForPlayersDuration);
    set_currentDuration(waitForPlayersDuration);
    // The local values start from zero as well. The countdown copies get their running values from
    // the handlers registered in Awake, and the damage rate stays 0 until the first circle starts.
    currentCircleHpRateDps_ = 0;
    currentCountdown_ = 0;
    spawnerMoveCountdown_ = 0;
    isInSpawnableArea = false;
}

void BRGameplayManager::OnMasterClientSwitched(const net::NetworkPlayer& newMaster) {
    GameplayManager::OnMasterClientSwitched(newMaster);
    // While players are still awaited there is no shrink, flight or damage rate to take over.
    if (!IsMasterClient() || currentState() == BRState::WaitingForPlayers) return;
    // The new master has no shrink of its own: it finishes the running one from the room's
    // radius and centre over the seconds left, and takes over the drop of whoever still rides.
    startShrinkRadius = currentRadius();
    // Restarting from the present state keeps the zone from jumping. With 8 s left of a 20 s
    // shrink, the new master starts at t = (8 - 8) / 8 = 0 from the present radius and reaches the
    // next circle in those 8 s.
    startShrinkCenterPosition = currentCenterPosition();
    currentShrinkDuration = std::max(currentCountdown(), 0.0f);
    currentCountdown_ = currentShrinkDuration;
    // The damage rate is the current circle's, or, at the last circle, the one before it.
    const BRState state = currentState();
    const int rateCircle = state == BRState::LastCircle ? currentCircle() - 1 : currentCircle();
    BRCircle circle;
    if (state != BRState::WaitingForFirstCircle && TryGetCircle(rateCircle, circle))
        currentCircleHpRateDps_ = circle.hpRateDps;
    // The new master counts a full second of its own before it lowers the countdowns.
    secondCollector = 0;
    if (SpawningCharacters.empty()) {
        for (BRCharacterEntityExtra* extra : world().FindObjectsOfType<BRCharacterEntityExtra>())
            SpawningCharacters.emplace_back(extra);
    }
}

void BRGameplayManager::Update() {
    BaseNetworkGameManager* manager = BaseNetworkGameManager::Singleton();
    const bool master = IsMasterClient();
    // Clients learn the room's size from the master (a room not yet told keeps its own).
    if (!master && manager && countAllCharacters() > 0)
        manager->maxConnections = static_cast<uint8_t>(std::min(countAllCharacters(), 255));
    // The order matters: the phase is settled first, so CircleStep and SpawnerStep act on this
    // frame's state and not on the one that has just ended.
    if (master) GameStateStep();
    CircleStep();
    if (master) SpawnerStep();

    const BRState state = currentState();
    if (circleObject) {
        circleObject->SetActive(state != BRState::WaitingForPlayers);
        // The scale is a diameter: a radius of 50 gives 100, which fits an object one unit across.
        const float scale = 2 * currentRadius();
        circleObject->transform().SetLocalScale(Vector3(scale));
        circleObject->transform().SetPosition(currentCenterPosition());
    }

    // Unscaled time keeps the match clock running at real speed whatever the time scale is.
    const float dt = Time::unscaledDeltaTime();
    if (currentCountdown_ > 0) currentCountdown_ -= dt;
    if (spawnerMoveCountdown_ > 0) spawnerMoveCountdown_ -= dt;

    if (!master) return;
    secondCollector += dt;
    if (secondCollector > 1) {
        secondCollector = 0;
        // Whole seconds come off, so a countdown of 2.5 runs 1.5, 0.5, -0.5. GameStateStep
        // therefore tests for zero or less, never for exactly zero.
        set_currentCountdown(currentCountdown() - 1);
        // The flight has no length until the waiting phase ends, so its countdown must not fall
        // before then.
        if (currentState() != BRState::WaitingForPlayers)
            set_spawnerMoveCountdown(spawnerMoveCountdown() - 1);
    }
}

// ---- the phases (master) -----------------------------------------------------------------------

const BRPattern* BRGameplayManager::CurrentPatternData() const {
    int index = currentPattern();
    // The index comes from the room and is checked against this client's own patterns. An empty
    // list stores index 0, which is refused here because 0 >= 0.
    if (index < 0 || index >= static_cast<int>(patterns.size())) return nullptr;
    return &patterns[static_cast<size_t>(index)];
}

bool BRGameplayManager::TryGetCircle(BRCircle& circle) const {
    return TryGetCircle(currentCircle(), circle);
}

// On failure the output circle is left untouched, so callers may use it only after a true result.
bool BRGameplayManager::TryGetCircle(int index, BRCircle& circle) const {
    const BRPattern* pattern = CurrentPatternData();
    if (!pattern || index < 0 || index >= static_cast<int>(pattern->circles.size())) return false;
    const BRCircle& c = pattern->circles[static_cast<size_t>(index)];
    // A circle whose sphere is missing from the scene counts as absent.
    if (!c.circleData) return false;
    circle = c;
    return true;
}

// Radius, centre and damage rate stay as they are, so the zone keeps hurting at its final size.
void BRGameplayManager::GoToLastCircle() {
    set_currentState(BRState::LastCircle);
    set_currentCountdown(0);
    set_currentDuration(0);
}

// The circle must come from a successful TryGetCircle, because circleData is used here without a
// check. Taking the radius and centre from the circle itself gives each shrink an exact start,
// wherever the last interpolation step stopped.
void BRGameplayManager::StartShrinkFrom(const BRCircle& c) {
    currentCircleHpRateDps_ = c.hpRateDps;
    startShrinkRadius = c.circleData->radius;
    startShrinkCenterPosition = c.circleData->transform().position();
    set_currentRadius(startShrinkRadius);
    set_currentCenterPosition(startShrinkCenterPosition);
}

// Makes at most one phase change per call. The chain is WaitingForPlayers, WaitingForFirstCircle,
// then ShrinkDelaying and Shrinking in turn until no further circle exists, then LastCircle, which
// is never left here.
void BRGameplayManager::GameStateStep() {
    BaseNetworkGameManager* manager = BaseNetworkGameManager::Singleton();
    set_countAliveCharacters(manager ? manager->CountAliveCharacters() : 0);
    // This is the room's capacity, not the number of characters present; the other clients copy it
    // into their manager's maxConnections in Update.
    set_countAllCharacters(RoomMaxPlayers(manager));
    const BRState state = currentState();
    if (state == BRState::LastCircle) {
        set_currentCountdown(0);
        set_currentDuration(0);
        return;
    }
    // A phase configured with 0 seconds is over at the next call.
    if (currentCountdown() > 0) return;
    const BRPattern* pattern = CurrentPatternData();
    switch (state) {
        case BRState::WaitingForPlayers: {
            // The list is built before AddBots runs below, so this loop does not see the bots
            // added there.
            SpawningCharacters.clear();
            if (manager) {
                for (auto& character : manager->Characters) {
                    if (!character) continue;
                    if (auto* extra = character->GetComponent<BRCharacterEntityExtra>())
                        SpawningCharacters.emplace_back(extra);
                }
            }
            // Without a movement line the two path ends keep their stored values. The path and
            // flight time are stored before AddBots runs and before the state changes, so both
            // already apply when the new phase becomes visible.
            if (pattern && pattern->spawnerMovement) {
                set_spawnerMoveFrom(pattern->spawnerMovement->GetFromPosition());
                set_spawnerMoveTo(pattern->spawnerMovement->GetToPosition());
            }
            const float flight = pattern ? pattern->spawnerMoveDuration : 0;
            set_spawnerMoveDuration(flight);
            set_spawnerMoveCountdown(flight);
            if (manager) {
                if (auto* rule = dynamic_cast<BattleRoyaleNetworkGameRule*>(manager->gameRule))
                    rule->AddBots();
            }
            set_currentState(BRState::WaitingForFirstCircle);
            set_currentCountdown(waitForFirstCircleDuration);
            set_currentDuration(waitForFirstCircleDuration);
            // The world items the base manager would have placed at scene start.
            GameplayManager::OnStartServer();
            break;
        }
        case BRState::WaitingForFirstCircle: {
            set_currentCircle(0);
            BRCircle c0;
            // A missing pattern, an empty circle list or a missing first sphere ends the chain at
            // once, with no zone ever set up.
            if (!TryGetCircle(0, c0)) {
                GoToLastCircle();
                break;
            }
            set_currentState(BRState::ShrinkDelaying);
            set_currentCountdown(c0.shrinkDelay);
            set_currentDuration(c0.shrinkDelay);
            StartShrinkFrom(c0);
            // The next circle equals the current one during the first delay; the real target is
            // stored only when the shrink begins.
            set_nextRadius(c0.circleData->radius);
            set_nextCenterPosition(c0.circleData->transform().position());
            break;
        }
        case BRState::ShrinkDelaying: {
            BRCircle c, n;
            // With a single circle this is where the chain ends, since circle 1 does not exist.
            if (!TryGetCircle(currentCircle(), c) || !TryGetCircle(currentCircle() + 1, n)) {
                GoToLastCircle();
                break;
            }
            set_currentState(BRState::Shrinking);
            // The shrink time belongs to the circle being left, not to the one being reached.
            currentShrinkDuration = c.shrinkDuration;
            set_currentCountdown(c.shrinkDuration);
            set_currentDuration(c.shrinkDuration);
            StartShrinkFrom(c);
            // The target has to be in place before CircleStep runs later in the same frame, as it
            // interpolates towards these values.
            set_nextRadius(n.circleData->radius);
            set_nextCenterPosition(n.circleData->transform().position());
            break;
        }
        case BRState::Shrinking: {
            // The index moves on first, so c is the circle just reached. With circles 0, 1 and 2,
            // the end of the second shrink makes it 2; circle 3 is missing, so LastCircle follows
            // with circle 1's damage rate still in force. The last circle's own delay, shrink time
            // and rate are not used in that case.
            set_currentCircle(currentCircle() + 1);
            BRCircle c, n;
            if (!TryGetCircle(currentCircle(), c) || !TryGetCircle(currentCircle() + 1, n)) {
                GoToLastCircle();
                break;
            }
            set_currentState(BRState::ShrinkDelaying);
            set_currentCountdown(c.shrinkDelay);
            set_currentDuration(c.shrinkDelay);
            // The new rate applies from the moment the delay starts. The next radius and centre
            // already describe this circle and need no change.
            currentCircleHpRateDps_ = c.hpRateDps;
            break;
        }
        case BRState::LastCircle:
            break;
    }
}

void BRGameplayManager::CircleStep() {
    // Only the master's writes count, and only it knows where the running shrink started.
    if (!IsMasterClient() || currentState() != BRState::Shrinking) return;
    // A shrink without a duration jumps straight to its target, which also avoids a division by
    // zero.
    float t = 1;
    if (currentShrinkDuration > 0)
        t = Math::Clamp01((currentShrinkDuration - currentCountdown_) / currentShrinkDuration);
    // Always interpolates from the fixed start, so rounding does not add up. From radius 100 to 40
    // over 20 s with 5 s left, t = (20 - 5) / 20 = 0.75 and the radius is 55.
    set_currentRadius(Math::Lerp(startShrinkRadius, nextRadius(), t));
    set_currentCenterPosition(Math::Lerp(startShrinkCenterPosition, nextCenterPosition(), t));
}

// A two-step latch: the spawner must first be seen inside the area, and only then does leaving it
// force the drop. A flight that starts outside therefore drops nobody early, while a path that
// never enters or never leaves the area triggers nothing here.
void BRGameplayManager::SpawnerStep() {
    if (currentState() == BRState::WaitingForPlayers) return;
    const bool inside = IsSpawnerInsideSpawnableArea();
    if (!isInSpawnableArea) {
        if (!inside) return;
        isInSpawnableArea = true;
    }
    if (inside) return;
    // The spawner has just left the area: whoever still rides it drops now.
    for (auto& extra : SpawningCharacters) {
        // An entry may be null by now, for example when its character has been destroyed since the
        // list was built.
        if (extra) extra->ServerCharacterSpawn();
    }
    // Disarms the latch, so the drop is forced once per crossing and not on every frame after it.
    isInSpawnableArea = false;
}

// ---- the spawner -------------------------------------------------------------------------------

Vector3 BRGameplayManager::GetSpawnerPosition() const {
    const float duration = spawnerMoveDuration();
    // A flight of no length is over at once: the spawner is at the path's end.
    const float t =
        duration > 0 ? Math::Clamp01((duration - spawnerMoveCountdown_) / duration) : 1.0f;
    return Math::Lerp(spawnerMoveFrom(), spawnerMoveTo(), t);
}

Quaternion BRGameplayManager::GetSpawnerRotation() const {
    Vector3 direction = spawnerMoveTo() - spawnerMoveFrom();
    // Height is dropped so the spawner stays level on a climbing or sinking path. A path with no
    // horizontal part has no heading and gets the identity rotation.
    direction.y = 0;
    if (direction.x == 0 && direction.z == 0) return Math::Identity();
    return Math::LookRotation(direction, Vector3(0, 1, 0));
}

bool BRGameplayManager::IsSpawnerInsideSpawnableArea() const {
    if (!spawnableArea) return false;
    const float d = Math::Distance(GetSpawnerPosition(), spawnableArea->transform().position());
    // The distance must fit within half of both sides, so the smaller side decides: an area of 200
    // by 100 accepts a distance of up to 50 from its centre. Without an area the answer is always
    // no.
    return d <= spawnableArea->size.x / 2 && d <= spawnableArea->size.z / 2;
}

bool BRGameplayManager::CanSpawnCharacter(const CharacterEntity& character) const {
    if (!IsMasterClient()) return false;
    auto* extra = character.GetComponent<BRCharacterEntityExtra>();
    // One drop per character; one without the component is judged by the spawner's position alone.
    if (extra && extra->isSpawned()) return false;
    return IsSpawnerInsideSpawnableArea();
}

// Only moves the character and returns the place. It checks nothing and does not mark the
// character as dropped, so both are up to the caller.
Vector3 BRGameplayManager::SpawnCharacter(CharacterEntity& character) {
    Vector3 p = GetSpawnerPosition();
    character.transform().SetPosition(p);
    return p;
}

// ---- rule hooks --------------------------------------------------------------------------------

bool BRGameplayManager::CanRespawn(const CharacterEntity&) const {
    // Death is final: each character has one life per match.
    return false;
}

bool BRGameplayManager::CanReceiveDamage(const CharacterEntity& damageReceiver,
                                         const CharacterEntity* attacker) const {
    // The base rules can refuse first; this adds that the receiver must have dropped. A receiver
    // without the component cannot be hurt.
    if (!GameplayManager::CanReceiveDamage(damageReceiver, attacker)) return false;
    auto* extra = damageReceiver.GetComponent<BRCharacterEntityExtra>();
    return extra && extra->isSpawned();
}

bool BRGameplayManager::CanAttack(const CharacterEntity& character) const {
    BaseNetworkGameManager* manager = BaseNetworkGameManager::Singleton();
    // Tested before the waiting phase, so an ended match blocks attacks in every state.
    if (manager && manager->IsMatchEnded()) return false;
    // Shooting in the waiting area is allowed: nobody can be hurt there.
    if (currentState() == BRState::WaitingForPlayers) return true;
    auto* extra = character.GetComponent<BRCharacterEntityExtra>();
    // Stricter than receiving damage: a character still falling can be hurt but cannot attack
    // until it has touched the ground.
    return extra && extra->isSpawned() && extra->isGroundOnce();
}

// ---- content -----------------------------------------------------------------------------------

void ReadFields(FieldReader& r, BRCircle& c) {
    // The strings are the keys looked up in the content, so renaming one here without the content
    // breaks the link.
    r("circleData", c.circleData)("shrinkDelay", c.shrinkDelay)("shrinkDuration", c.shrinkDuration)(
        "hpRateDps", c.hpRateDps);
}

void ReadFields(FieldReader& r, BRPattern& p) {
    r("circles", p.circles)("spawnerMovement", p.spawnerMovement)("spawnerMoveDuration",
                                                                  p.spawnerMoveDuration);
}

void RegisterBattleRoyaleTypes(ComponentRegistry& registry) {
    registry.Register<BRGameplayManager>(
        "BRGameplayManager", [](FieldReader& r, BRGameplayManager& g) {
            // The cast selects the base class's overload, so the ordinary gameplay manager fields
            // are read along with the battle royale ones.
            ReadFields(r, static_cast<GameplayManager&>(g));
            r("spawnType", g.spawnType)("waitForPlayersDuration", g.waitForPlayersDuration)(
                "waitForFirstCircleDuration", g.waitForFirstCircleDuration)(
                "spawnableArea", g.spawnableArea)("patterns", g.patterns)("circleObject",
                                                                          g.circleObject);
        });
    // Registered without a reader, so none of its public fields can be set from the content here.
    registry.Register<BRCharacterEntityExtra>("BRCharacterEntityExtra");
    registry.Register<UIBRGameplay>("UIBRGameplay", [](FieldReader& r, UIBRGameplay& u) {
        r("uiSpawn", u.uiSpawn)("uiRankResult", u.uiRankResult)("textRank", u.textRank)(
            "textGameState", u.textGameState)("textAlivePlayers", u.textAlivePlayers)(
            "textCurrentTimeCount", u.textCurrentTimeCount)(
            "currentTimeCountGage", u.currentTimeCountGage)("gameStateWarnVisibleDuration",
                                                            u.gameStateWarnVisibleDuration);
    });
    registry.Register<BRMiniMapCamera>("BRMiniMapCamera", [](FieldReader& r, BRMiniMapCamera& c) {
        r("orthographicSize", c.orthographicSize);
    });
    registry.Register<UIBRMinimap>("UIBRMinimap", [](FieldReader& r, UIBRMinimap& m) {
        r("container", m.container)("uiMap", m.uiMap)("uiPlayer", m.uiPlayer)(
            "uiCurrentCircle", m.uiCurrentCircle)("uiNextCircle", m.uiNextCircle)(
            "lockCenterAtPlayer", m.lockCenterAtPlayer)("uiMapSize", m.uiMapSize);
    });
    // The rule is registered as an asset, not as a scene component.
    registry.RegisterAsset<BattleRoyaleNetworkGameRule>(
        "BattleRoyaleNetworkGameRule",
        [](FieldReader& r, BattleRoyaleNetworkGameRule& rule) { ReadFields(r, rule); });
}

}  // namespace arena
