/*
 * Sends combat sounds to the playOneShot function held by the current world; PlayCombatSound stays
 * silent while there is no world or no function.
 */
#include "character/combat_audio.h"

#include "platform/engine/random.h"
#include "platform/engine/world.h"

namespace arena {

CombatAudio& CombatAudio::Current() {
    return World::Current().Global<CombatAudio>();
}

bool HasCombatAudio() {
    World* w = World::CurrentOrNull();
    return w && w->Global<CombatAudio>().playOneShot != nullptr;
}

void PlayCombatSound(const std::string& clip, Vector3 position) {
    if (clip.empty() || !HasCombatAudio()) return;
    CombatAudio::Current().playOneShot(clip, position);
}

int PickClipIndex(size_t count) {
    if (count == 0) return -1;
    // The upper bound is exclusive: a count of 3 gives 0, 1 or 2.
    return Random::Range(0, static_cast<int>(count));
}

}  // namespace arena
