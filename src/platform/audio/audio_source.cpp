/*
 * Turns a component's play and stop requests into voices of the world's AudioSystem, and registers
 * the audio types for loading. A source keeps only voice ids: one for Play and a list for
 * one-shots. The system hands out ids from a rising counter, so stopping or querying an id whose
 * voice has ended does nothing.
 */
#include "platform/audio/audio_source.h"

#include <algorithm>

#include "platform/audio/audio_clip.h"
#include "platform/engine/world.h"

namespace arena {

void AudioSource::Play() {
    AudioSystem& audio = AudioSystem::Ensure(world());
    // The old voice is stopped before the checks, so Play with no clip or on a disabled source
    // still silences it.
    if (voice_) audio.StopVoice(voice_);
    voice_ = 0;
    if (!clip || !isActiveAndEnabled()) return;
    voice_ = audio.StartSourceVoice(*this, *clip, false, 1);
}

void AudioSource::Stop() {
    // Of, unlike Ensure, does not create a system, so stopping a source in a world without sound
    // adds nothing to it.
    AudioSystem* audio = AudioSystem::Of(world());
    if (!audio) return;
    if (voice_) audio->StopVoice(voice_);
    voice_ = 0;
    for (int id : oneShots_)
        audio->StopVoice(id);
    oneShots_.clear();
}

bool AudioSource::isPlaying() const {
    AudioSystem* audio = AudioSystem::Of(world());
    return audio && voice_ && audio->IsVoicePlaying(voice_);
}

void AudioSource::PlayOneShot(const AudioClip* oneShot, float volumeScale) {
    if (!oneShot || !isActiveAndEnabled()) return;
    AudioSystem& audio = AudioSystem::Ensure(world());
    // Drops the ids of ended one-shots first, so the list does not grow with each shot a
    // long-lived source fires.
    std::erase_if(oneShots_, [&](int id) { return !audio.IsVoicePlaying(id); });
    if (int id = audio.StartSourceVoice(*this, *oneShot, true, volumeScale))
        oneShots_.push_back(id);
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

void ReadFields(FieldReader& r, AudioFalloff& f) {
    r("minDistance", f.minDistance)("maxDistance", f.maxDistance);
    for (const auto& key : r.UnreadKeys({}))
        r.Fail(key, "unknown field");
}

void RegisterAudioTypes(ComponentRegistry& registry) {
    registry.RegisterFileAsset<AudioClip>("AudioClip", ".wav", &AudioClip::ReadFile);
    registry.RegisterFileAsset<AudioClip>("AudioClip", ".ogg", &AudioClip::ReadFile);
    registry.Register<AudioSource>("AudioSource", [](FieldReader& r, AudioSource& s) {
        r("clip", s.clip)("volume", s.volume)("pitch", s.pitch)("loop", s.loop);
        r("playOnAwake", s.playOnAwake)("mute", s.mute)("spatialBlend", s.spatialBlend);
        r("falloff", s.falloff);
    });
    registry.Register<AudioListener>("AudioListener");
}

}  // namespace arena
