/*
 * Picks a clip and starts it at the category's level, either on a cached audio source or at a
 * point. Awake prepares the source and may call Play; Update then keeps the source's volume in
 * step with the setting.
 */
#include "audio/audio_source_setter.h"

#include "platform/audio/audio_source.h"
#include "platform/engine/random.h"
#include "platform/engine/world.h"

namespace arena {

void AudioSourceSetter::Awake() {
    if (playMode == PlayMode::PlayClipAtAudioSource) {
        cacheAudioSource = GetComponent<AudioSource>();
        if (!cacheAudioSource) cacheAudioSource = &gameObject().AddComponent<AudioSource>();
        cacheAudioSource->Stop();
    }
    // Comes after the source is cached, because Play returns early in source mode without one.
    if (playOnAwake) Play();
}

void AudioSourceSetter::Play() {
    AudioClip* clip = nullptr;
    if (!randomClips.empty())
        clip = randomClips[static_cast<size_t>(
            Random::Range(0, static_cast<int>(randomClips.size())))];
    // Used when the list is empty or the entry picked is null.
    if (!clip && cacheAudioSource) clip = cacheAudioSource->clip;
    if (!clip) return;
    float volume = VolumeLevel();
    if (playMode == PlayMode::PlayClipAtAudioSource) {
        if (!cacheAudioSource) return;
        cacheAudioSource->clip = clip;
        cacheAudioSource->volume = volume;
        cacheAudioSource->Play();
    } else {
        Audio::PlayClipAtPoint(clip, transform().position(), volume);
    }
}

void AudioSourceSetter::Update() {
    if (playMode == PlayMode::PlayClipAtAudioSource && cacheAudioSource)
        cacheAudioSource->volume = VolumeLevel();
}

}  // namespace arena
