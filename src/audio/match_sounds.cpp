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
    for (Item& item : pickups_) {
        if (item.pickup) {
            item.position = item.pickup->transform().position();
        } else if (touched(item.position)) {
            audio.PlayClipAtPoint(pickupClip, item.position, level);
        }
    }
    std::erase_if(pickups_, [](const Item& i) { return !i.pickup; });
    // Every object, those going at the end of this frame too: a pickup may be taken in the frame
    // it appears.
    for (GameObject* o : w.AllObjects()) {
        auto* p = o->activeInHierarchy() ? o->GetComponent<PickupEntity>() : nullptr;
        if (!p) continue;
        if (std::none_of(pickups_.begin(), pickups_.end(),
                         [p](const Item& i) { return i.pickup.get() == p; }))
            pickups_.push_back({Ref<PickupEntity>(p), p->transform().position()});
    }

    std::erase_if(characters_, [](const Watched& c) { return !c.character; });
    for (CharacterEntity* c : characters) {
        auto it = std::find_if(characters_.begin(), characters_.end(),
                               [c](const Watched& x) { return x.character.get() == c; });
        bool dead = c->IsDead();
        if (it == characters_.end()) {
            characters_.push_back({Ref<CharacterEntity>(c), dead});  // first seen: no sound
            continue;
        }
        if (dead && !it->dead) audio.PlayClipAtPoint(deathClip, c->transform().position(), level);
        it->dead = dead;
    }
}

}  // namespace arena
