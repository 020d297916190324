// Plays a clip (one of randomClips, or the audio source's own) at its category's volume, on the
// object's audio source or once at the object's position; on the source, a changed setting
// takes effect while the sound plays.
#pragma once

#include <vector>

#include "audio/audio_manager.h"

namespace arena {

class AudioClip;
class AudioSource;

class AudioSourceSetter : public AudioComponent {
public:
    enum class PlayMode { PlayClipAtAudioSource = 0, PlayClipAtPoint = 1 };

    PlayMode playMode = PlayMode::PlayClipAtAudioSource;
    bool playOnAwake = true;
    std::vector<AudioClip*> randomClips;

    void Play();

    void Awake() override;
    void Update() override;

private:
    AudioSource* cacheAudioSource = nullptr;
};

}  // namespace arena
