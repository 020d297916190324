#include "audio/match_sounds.h"

#include <algorithm>

#include "character/character_entity.h"
#include "platform/audio/audio_system.h"
#include "platform/engine/world.h"
#include "world/pickup_entity.h"

namespace arena {

void MatchSounds::LateUpdate() {
    World& w = world();
    if (w.activeSceneName() != scene_) {
        // A new scene: what went with the old one was not taken or killed.
        scene_ = w.activeSceneName();
        characters_.clear();
        pickups_.clear();
    }
    AudioSystem& audio = AudioSystem::Ensure(w);
    const float level = VolumeLevel();

    std::vector<CharacterEntity*> characters = w.FindObjectsOfType<CharacterEntity>();
    auto touched = [&](Vector3 at) {
        return std::any_of(characters.begin(), characters.end(), [&](CharacterEntity* c) {
            return glm::distance(c->transform().position(), at) <= takeDistance;
        });
    };
    for (auto& [key, item] : pickups_) {
        if (item.pickup) {
            item.position = item.pickup->transform().position();
        } else if (touched(item.position)) {
            audio.PlayClipAtPoint(pickupClip, item.position, level);
        }
    }
    std::erase_if(pickups_, [](const auto& entry) { return !entry.second.pickup; });
    // Every object, those going at the end of this frame too: a pickup may be taken in the frame
    // it appears.
    for (PickupEntity* p : w.FirstComponentOfTypePerObject<PickupEntity>()) {
        if (!pickups_.contains(p))
            pickups_[p] = Item{Ref<PickupEntity>(p), p->transform().position()};
    }

    std::erase_if(characters_, [](const auto& entry) { return !entry.second.character; });
    for (CharacterEntity* c : characters) {
        bool dead = c->IsDead();
        auto [it, first] = characters_.try_emplace(c, Watched{Ref<CharacterEntity>(c), dead});
        if (first) continue;  // first seen: no sound
        if (dead && !it->second.dead)
            audio.PlayClipAtPoint(deathClip, c->transform().position(), level);
        it->second.dead = dead;
    }
}

}  // namespace arena
