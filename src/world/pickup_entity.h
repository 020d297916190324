// A weapon, or ammunition for a weapon, lying on the ground. The master client takes it for a
// character on contact (ammunition always; weapons when the map picks up automatically or for
// bots) or on the owner's request ("RpcServerPickup"); a player's own device lists the weapons
// it touches so the pick-up panel can offer them.
#pragma once

#include <string>
#include <vector>

#include "network/match_behaviour.h"
#include "world/gameplay_manager.h"

namespace arena {

class CharacterEntity;
class WeaponData;

class PickupEntity : public MatchBehaviour, public SpawnedByName {
public:
    enum class PickupType : uint8_t { Weapon = 0, Ammo = 1 };

    PickupType type = PickupType::Weapon;
    WeaponData* weaponData = nullptr;
    int ammoAmount = 0;

    // The template this pickup was made from; set on the master, which tells the others.
    const std::string& prefabName() const { return _prefabName; }
    void SetPrefabName(const std::string& value) override;

    // For the pick-up panel: the weapon's pictures and texts ("" without a weapon).
    std::string IconTexture() const;
    std::string PreviewTexture() const;
    std::string Title() const;
    std::string Description() const;

    // Master: gives the weapon or ammunition to the character; false (and the pickup stays)
    // when nothing changed, when this is not the master, or when it was already taken.
    bool Pickup(CharacterEntity& character);
    bool IsTaken() const { return isDead; }
    // The character's collider is inside this pickup's volume, as this participant sees it.
    bool IsTouching(const CharacterEntity& character) const;

    void Awake() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    void OnDestroy() override;

private:
    void Unlist(CharacterEntity& character);

    std::string _prefabName;
    bool isDead = false;
    std::vector<Ref<CharacterEntity>> touching_;
    // Characters whose PickableEntities hold this pickup, so none keeps it once it is gone.
    std::vector<Ref<CharacterEntity>> listedBy_;
};

}  // namespace arena
