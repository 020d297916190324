// The one-shot sounds of combat (attack, reload, hit) played at a point. A world plays nothing
// until a player is installed in its CombatAudio: the audio manager installs one that plays at
// the effects level (tests may install one first that records what would be heard).
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/engine/math.h"

namespace arena {

struct CombatAudio {
    // Plays a clip once at a world position at the effects volume.
    std::function<void(const std::string& clip, Vector3 position)> playOneShot;

    // The current world's player slot.
    static CombatAudio& Current();
};

// True when the current world can play sounds.
bool HasCombatAudio();
// Plays the clip (nothing for an empty name or without audio).
void PlayCombatSound(const std::string& clip, Vector3 position);
// One of count clips, each equally likely (current world's generator); -1 when there are none.
int PickClipIndex(size_t count);

}  // namespace arena
