/*
 * Hands the audio system the wanted clip and the current level each frame, so scene and volume
 * changes need no event of their own.
 */
#include "audio/background_music.h"

#include "platform/audio/audio_system.h"
#include "platform/engine/world.h"

namespace arena {

void BackgroundMusic::Update() {
    AudioSystem& audio = AudioSystem::Ensure(world());
    AudioClip* wanted = world().activeSceneName() == menuScene ? menuMusic : matchMusic;
    audio.PlayMusic(wanted, fadeSeconds);  // the same clip again keeps playing
    audio.SetMusicVolume(VolumeLevel());
}

}  // namespace arena
