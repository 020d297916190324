// Sounds of what happens to characters and world items that no other component plays: a
// character dying, a weapon or ammunition pickup taken. Watches the scene each frame, on every
// participant (a pickup counts as taken when it goes while a character touches its spot), and
// plays at its category's level (the effects category by default).
#pragma once

#include <string>
#include <unordered_map>

#include "audio/audio_manager.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace arena {

class AudioClip;
class CharacterEntity;
class PickupEntity;

class MatchSounds : public AudioComponent {
public:
    MatchSounds() { type = AudioComponentSettingType::SFX; }

    AudioClip* deathClip = nullptr;
    AudioClip* pickupClip = nullptr;
    float takeDistance = 1.5f;  // a character this close to a pickup that went took it

    void LateUpdate() override;

private:
    struct Watched {
        Ref<CharacterEntity> character;
        bool dead = false;
    };
    struct Item {
        Ref<PickupEntity> pickup;
        Vector3 position{0};
    };
    std::string scene_;
    // By object; an entry whose Ref reads empty is gone (its address may be reused).
    std::unordered_map<const CharacterEntity*, Watched> characters_;
    std::unordered_map<const PickupEntity*, Item> pickups_;
};

}  // namespace arena
