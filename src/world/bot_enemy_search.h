// The bots' enemy search, shared by all bots of a world: the first collider around a point whose
// character is an enemy the bot may hurt, in the order a physics sphere query returns colliders
// (the order they were enabled), found without a physics query per bot. It keeps the enabled
// colliders that belong to characters in that order, made again only when colliders are enabled
// or disabled, characters come or go or objects change parent, and tests their shapes itself;
// where a shape lies too near the sphere's surface to be sure, it asks the physics world.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/math.h"

namespace arena {

class CharacterEntity;
class Collider;
class World;

class EnemySearch {
public:
    // The enemy of `bot` within `radius` of `center`: the character of the first collider,
    // in the sphere query's order, that touches the sphere and belongs to another living
    // character the gameplay manager lets the bot damage. Null when there is none.
    static CharacterEntity* FirstEnemy(World& world, const CharacterEntity& bot, Vector3 center,
                                       float radius);

private:
    struct Entry {
        Collider* collider = nullptr;
        CharacterEntity* owner = nullptr;
    };
    enum class Touch { No, Yes, Unsure };

    bool Stale(World& world) const;
    void Rebuild(World& world);
    static Touch Touches(const Collider& collider, Vector3 center, float radius);

    std::vector<Entry> entries_;  // enabled colliders of characters, in the order enabled
    bool built_ = false;
    // What entries_ was made from: versions of the enabled colliders, of the characters, and
    // the world's count of parent changes.
    uint64_t colliders_ = 0, characters_ = 0, parents_ = 0;
};

}  // namespace arena
