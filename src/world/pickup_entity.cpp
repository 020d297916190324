/*
 * Gives a weapon or ammunition to a character on the master, and tracks on each participant who
 * touches the item and who may choose it. Trigger events fill touching_ and, for a local
 * character, its PickableEntities; on the master they can also call Pickup at once. ServerPickup
 * is the other way into Pickup, after checking the sender and the contact. A successful Pickup
 * sets isDead, which blocks later takes, and OnDestroy finally removes the item from the
 * characters' lists.
 */
#include "world/pickup_entity.h"

#include <algorithm>

#include "character/character_entity.h"
#include "data/weapon_data.h"
#include "network/room_access.h"
#include "platform/engine/log.h"
#include "platform/physics/collider.h"
#include "world/bot_entity.h"
#include "world/match_stats.h"

namespace arena {

namespace {
CharacterEntity* CharacterOf(Collider& collider) {
    return collider.GetComponentInParent<CharacterEntity>();
}

bool AutoPickup() {
    GameplayManager* gameplay = GameplayManager::Singleton();
    return gameplay && gameplay->autoPickup;
}

void Erase(std::vector<Ref<CharacterEntity>>& list, const CharacterEntity* character) {
    // References whose character no longer exists are swept out in the same pass, so they do not
    // pile up.
    std::erase_if(list, [&](const Ref<CharacterEntity>& r) { return !r || r.get() == character; });
}
}  // namespace

void PickupEntity::Awake() {
    OnRpcFrom(world_calls::RpcUpdatePrefabName, [this](const RpcInfo& info, std::string name) {
        if (FromMasterClient(info)) _prefabName = name;
    });
    // Trigger colliders report overlaps instead of blocking movement, and the touch handlers
    // depend on those reports.
    for (Collider* c : gameObject().GetComponents<Collider>())
        c->SetIsTrigger(true);
}

void PickupEntity::SetPrefabName(const std::string& value) {
    // An unchanged name stops here, so setting it again sends no network call.
    if (!IsMasterClient() || value == _prefabName) return;
    _prefabName = value;
    RpcOthers(world_calls::RpcUpdatePrefabName, value);
}

std::string PickupEntity::IconTexture() const {
    return weaponData ? weaponData->iconTexture : "";
}
std::string PickupEntity::PreviewTexture() const {
    return weaponData ? weaponData->previewTexture : "";
}
std::string PickupEntity::Title() const {
    return weaponData ? weaponData->GetTitle() : "";
}
std::string PickupEntity::Description() const {
    return weaponData ? weaponData->GetDescription() : "";
}

bool PickupEntity::IsTouching(const CharacterEntity& character) const {
    return std::any_of(touching_.begin(), touching_.end(),
                       [&](const Ref<CharacterEntity>& r) { return r.get() == &character; });
}

void PickupEntity::OnTriggerEnter(Collider& other) {
    if (isDead) return;
    CharacterEntity* character = CharacterOf(other);
    if (!character || character->hp() <= 0) return;
    // Contact is noted before any attempt to take the item, since a refused item stays on the
    // ground and its owner may ask for it later. Repeated enter events add no second entry.
    if (!IsTouching(*character)) touching_.emplace_back(character);
    const bool autoPickup = AutoPickup();
    if (IsMasterClient()) {
        if (type == PickupType::Ammo) {
            Pickup(*character);
        } else if (type == PickupType::Weapon &&
                   (autoPickup || dynamic_cast<BotEntity*>(character))) {
            Pickup(*character);
        }
    }
    // A pickup just taken is on its way out: listing it would leave the panel a dead entry.
    if (isDead) return;
    // Where the map does not pick up automatically, the owner chooses, so only the participant
    // that owns the character lists the item. Ammunition is left out because contact alone decides
    // it.
    if (!autoPickup && character->IsMine() && type != PickupType::Ammo) {
        character->PickableEntities.insert(this);
        if (std::none_of(listedBy_.begin(), listedBy_.end(),
                         [&](const Ref<CharacterEntity>& r) { return r.get() == character; }))
            listedBy_.emplace_back(character);
    }
}

void PickupEntity::OnTriggerExit(Collider& other) {
    CharacterEntity* character = CharacterOf(other);
    if (!character) return;
    Erase(touching_, character);
    if (!isDead && character->hp() > 0 && !AutoPickup() && character->IsMine()) Unlist(*character);
}

void PickupEntity::Unlist(CharacterEntity& character) {
    // PickableEntities and listedBy_ describe the same link from both ends, so they are changed
    // together.
    character.PickableEntities.erase(this);
    Erase(listedBy_, &character);
}

void PickupEntity::OnDestroy() {
    // Every character that listed it forgets it (usually only the local one, but a bot on the
    // master may have listed a weapon it could not take).
    for (auto& r : listedBy_) {
        // A character that was destroyed before the pickup leaves an empty reference, which is
        // skipped.
        if (CharacterEntity* c = r.get()) c->PickableEntities.erase(this);
    }
    listedBy_.clear();
    // The local character is cleared even if listedBy_ does not name it; erasing an item that is
    // not in the list changes nothing.
    if (auto* local = dynamic_cast<CharacterEntity*>(BaseNetworkGameCharacter::Local()))
        local->PickableEntities.erase(this);
}

bool PickupEntity::Pickup(CharacterEntity& character) {
    if (!IsMasterClient() || isDead) return false;
    bool used = false;
    switch (type) {
        case PickupType::Ammo:
            used = character.ServerFillWeaponAmmo(weaponData, ammoAmount);
            break;
        case PickupType::Weapon:
            used = character.ServerChangeSelectWeapon(weaponData, ammoAmount);
            break;
    }
    // The character's own method decides whether it gained anything. On a refusal isDead stays
    // false, so the item can still be taken by someone else.
    if (!used) return false;
    // Set before the destroy call, so that a touch or request handled while the object still
    // exists cannot take it twice or count it twice.
    isDead = true;
    MatchStats::CountPickup(character);
    Network::Destroy(&gameObject());
    GameplayManager* gameplay = GameplayManager::Singleton();
    if (gameplay && gameplay->respawnPickedupItems) gameplay->SpawnPickup(_prefabName);
    return true;
}

// The owner asks the master to take a pickup it touches. The dispatcher has already checked that
// the call comes from the character's owner; the master also checks that the pickup exists here
// and that this character touches it, so a forged or stale id takes nothing from afar.
void CharacterEntity::ServerPickup(int pickupViewId, int32_t senderActor) {
    if (!IsMasterClient()) return;
    const net::NetworkPlayer* master = Network::MasterClient();
    // An owner number of 0 means the master acts for the character. With master actor 3, a request
    // from actor 3 passes and one from actor 2 is refused; with no master known, the comparison
    // uses -1.
    const int32_t owner = ownerActor() != 0 ? ownerActor() : (master ? master->actorNumber : -1);
    if (senderActor != owner) {
        Debug::LogWarning("Pickup request from actor " + std::to_string(senderActor) +
                          " ignored: not the character's owner");
        return;
    }
    NetworkView* view = Network::FindView(pickupViewId);
    // A view that exists but carries no PickupEntity is treated like an unknown id.
    PickupEntity* pickup = view ? view->GetComponent<PickupEntity>() : nullptr;
    if (!pickup) {
        Debug::LogWarning("Pickup request for view " + std::to_string(pickupViewId) +
                          " ignored: no such pickup");
        return;
    }
    // Either record of contact is enough. OnTriggerEnter fills PickableEntities only where the
    // character is local, so for a remote player's character the master relies on touching_.
    if (!PickableEntities.contains(pickup) && !pickup->IsTouching(*this)) {
        Debug::LogWarning("Pickup request for view " + std::to_string(pickupViewId) +
                          " ignored: the character does not touch it");
        return;
    }
    pickup->Pickup(*this);
}

// ---- PickupList ----

bool PickupList::contains(const PickupEntity* pickup) const {
    // The null check matters: an expired reference also yields null, so a null argument would
    // otherwise match it.
    return pickup && std::any_of(items_.begin(), items_.end(),
                                 [&](const Ref<PickupEntity>& r) { return r.get() == pickup; });
}

void PickupList::insert(PickupEntity* pickup) {
    if (pickup && !contains(pickup)) items_.emplace_back(pickup);
}

void PickupList::erase(const PickupEntity* pickup) {
    std::erase_if(items_, [&](const Ref<PickupEntity>& r) { return !r || r.get() == pickup; });
}

size_t PickupList::size() const {
    // Expired references stay stored until the next erase, so they are left out of the count:
    // three entries with one expired give 2.
    return static_cast<size_t>(std::count_if(items_.begin(), items_.end(),
                                             [](const Ref<PickupEntity>& r) { return bool(r); }));
}

// Returns a snapshot in insertion order. It does not own the pickups, so the pointers should not
// be kept beyond their lifetime.
std::vector<PickupEntity*> PickupList::live() const {
    std::vector<PickupEntity*> out;
    for (const auto& r : items_)
        if (PickupEntity* p = r.get()) out.push_back(p);
    return out;
}

}  // namespace arena
