// A sound on a scene object: its clip, volume, pitch and looping, and how it fades with the
// distance from the listener; and the listener itself, which goes on the camera.
#pragma once

#include <vector>

#include "platform/audio/audio_system.h"
#include "platform/engine/game_object.h"

namespace arena {

class AudioClip;

class AudioSource : public Behaviour {
public:
    AudioClip* clip = nullptr;
    float volume = 1;  // 0..1
    float pitch = 1;   // playback speed; taken when a sound starts
    bool loop = false;
    bool playOnAwake = true;  // plays the clip whenever the component is enabled
    bool mute = false;
    float spatialBlend = 1;  // 0: heard the same everywhere, 1: fades and pans with distance
    AudioFalloff falloff;

    // Starts the clip from its beginning (stopping what this source played with Play).
    void Play();
    void Stop();
    bool isPlaying() const;
    // Plays another clip once from this source, over whatever it plays.
    void PlayOneShot(const AudioClip* oneShot, float volumeScale = 1);

    void OnEnable() override;
    void OnDisable() override;

private:
    int voice_ = 0;
    std::vector<int> oneShots_;
};

// Where sounds are heard from; the first active one in the world counts.
class AudioListener : public Behaviour {};

}  // namespace arena
