/*
 * Keeps the list of sounding voices for a world and drives an AudioDevice from it. The play
 * methods fill in a Voice and pass it to Begin, which computes its first gain and pan with Apply
 * and starts it on a real device. Render then runs each frame: it advances fades and clip time,
 * drops voices that ended, and sends new gains to the device. Voice ids belong to this system and
 * differ from the device's own ids; in both, 0 means no voice.
 */
#include "platform/audio/audio_system.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/log.h"
#include "platform/engine/transform.h"

namespace arena {

struct AudioSystem::Voice {
    int id = 0;
    // Stays 0 under the null device; under a real one a kept voice has a nonzero id, which
    // OpenOutput relies on when it erases voices.
    int deviceId = 0;
    // Null marks a voice that Render is about to erase; Begin and Apply expect voices with a clip.
    const AudioClip* clip = nullptr;
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    bool music = false;
    bool fromSource = false;  // follows source: its position, volume and mute
    Ref<AudioSource> source;
    Vector3 position{0};
    float spatialBlend = 1;
    AudioFalloff falloff;
    double elapsed = 0;                             // seconds of clip played, for the null device
    float fade = 1, fadeTarget = 1, fadeSpeed = 0;  // music cross-fades
    float gain = 0, pan = 0;
};

float AudioFalloff::GainAt(float distance) const {
    if (distance <= minDistance) return 1;
    // With the defaults 22 and 60, a distance of 41 gives 1 - 19 / 38 = 0.5. A maxDistance at or
    // below minDistance turns the fade into a hard cut at minDistance and avoids dividing by zero.
    if (distance >= maxDistance || maxDistance <= minDistance) return 0;
    return 1 - (distance - minDistance) / (maxDistance - minDistance);
}

AudioSystem& AudioSystem::Ensure(World& world) {
    if (auto* a = world.GetSystem<AudioSystem>()) return *a;
    AudioSystem& a = world.AddSystem<AudioSystem>();
    a.world_ = &world;
    return a;
}

AudioSystem* AudioSystem::Of(const World& world) {
    return world.GetSystem<AudioSystem>();
}

AudioSystem::AudioSystem() : device_(MakeNullAudioDevice()) {}
// Defined here because Voice and AudioDevice are incomplete types in the header, and destroying
// the members needs both in full.
AudioSystem::~AudioSystem() = default;

bool AudioSystem::OpenOutput() {
    if (device_->IsReal()) return true;
    std::string error;
    std::unique_ptr<AudioDevice> device = OpenMixerAudioDevice(error);
    if (!device) {
        Debug::LogWarning("No sound output (" + error + "): playing without sound");
        return false;
    }
    device_ = std::move(device);
    device_->SetPaused(paused_);
    // The null device gave out no ids, so looping voices are started again from the beginning of
    // their clip at their current gain and pan. The others keep deviceId 0 and are erased, along
    // with loops that failed to start.
    for (Voice& v : voices_) {
        v.deviceId = 0;
        if (v.loop) v.deviceId = device_->Start(*v.clip, v.pitch, true, v.gain, v.pan);
    }
    std::erase_if(voices_, [](const Voice& v) { return v.deviceId == 0; });
    return true;
}

bool AudioSystem::hasOutput() const {
    return device_->IsReal();
}

void AudioSystem::SetPaused(bool paused) {
    paused_ = paused;
    device_->SetPaused(paused);
}

AudioSystem::Voice* AudioSystem::Find(int id) {
    for (Voice& v : voices_)
        if (v.id == id) return &v;
    return nullptr;
}

const AudioSystem::Voice* AudioSystem::Find(int id) const {
    for (const Voice& v : voices_)
        if (v.id == id) return &v;
    return nullptr;
}

void AudioSystem::Listener(World& world) {
    // The first call in a frame fixes the listener's pose for the rest of it, so starting many
    // sounds costs one search. The initial -1 lets the first lookup through.
    if (listenerFrame_ == world.time().frameCount) return;
    listenerFrame_ = world.time().frameCount;
    AudioListener* listener = nullptr;
    for (AudioListener* l : world.FindObjectsOfType<AudioListener>()) {
        if (l->enabled()) {
            listener = l;
            break;
        }
    }
    hasListener_ = listener != nullptr;
    if (!listener) return;
    listenerPosition_ = listener->transform().position();
    listenerRight_ = listener->transform().rotation() * Vector3(1, 0, 0);
}

void AudioSystem::Apply(Voice& v) {
    if (v.fromSource) {
        // Position, blend and falloff are copied into the voice, so Voices can report the position
        // and the gain below reads the same fields for sources and point sounds.
        AudioSource* s = v.source.get();
        if (s) {
            v.position = s->transform().position();
            v.spatialBlend = std::clamp(s->spatialBlend, 0.0f, 1.0f);
            v.falloff = s->falloff;
        }
    }
    float sourceVolume = 1;
    if (v.fromSource && v.source) sourceVolume = v.source->mute ? 0 : v.source->volume;
    float g = v.volume * sourceVolume * v.fade * volume * (v.music ? musicVolume_ : 1);
    float pan = 0;
    if (!v.music && hasListener_ && v.spatialBlend > 0) {
        Vector3 offset = v.position - listenerPosition_;
        float distance = glm::length(offset);
        // Blends between unattenuated and fully attenuated: with spatialBlend 0.5 and a falloff
        // gain of 0.5 the factor is 0.5 + 0.25 = 0.75. Without a listener this block is skipped
        // and the sound is centred at its plain volume.
        g *= 1 - v.spatialBlend + v.spatialBlend * v.falloff.GainAt(distance);
        // The distance check avoids dividing by zero when the sound sits on the listener; pan then
        // stays 0.
        if (distance > 1e-4f) pan = v.spatialBlend * glm::dot(offset / distance, listenerRight_);
    }
    v.gain = std::clamp(g, 0.0f, 1.0f);
    v.pan = std::clamp(pan, -1.0f, 1.0f);
}

int AudioSystem::Begin(Voice v) {
    if (!v.music && voices_.size() >= kMaxVoices) return 0;  // as many as the output mixes
    // The listener must be current before Apply, so that the voice starts at the right gain and
    // pan instead of correcting itself at the next Render.
    if (world_) Listener(*world_);
    v.id = nextId_++;
    Apply(v);
    if (device_->IsReal()) {
        v.deviceId = device_->Start(*v.clip, v.pitch, v.loop, v.gain, v.pan);
        // A voice the device refuses is never stored, so callers get 0 and have nothing to stop.
        // The null device skips this test, since its Start returns 0 for everything.
        if (v.deviceId == 0) return 0;
    }
    voices_.push_back(v);
    return v.id;
}

void AudioSystem::PlayClipAtPoint(const AudioClip* clip, Vector3 position, float vol) {
    if (!clip) return;
    Voice v;
    v.clip = clip;
    v.volume = vol;
    v.position = position;
    v.falloff = oneShotFalloff;
    Begin(v);
}

void AudioSystem::PlayClip(const AudioClip* clip, float vol) {
    if (!clip) return;
    Voice v;
    v.clip = clip;
    v.volume = vol;
    v.spatialBlend = 0;
    Begin(v);
}

void AudioSystem::PlayMusic(const AudioClip* clip, float fadeSeconds) {
    Voice* current = Find(musicId_);
    if (current && current->clip == clip) return;
    // Fade change per second: 2 seconds gives 0.5. A zero or negative duration uses a huge speed,
    // so the outgoing music drops to silence within one ordinary frame.
    float speed = fadeSeconds > 0 ? 1 / fadeSeconds : 1e6f;
    for (Voice& v : voices_) {
        if (!v.music) continue;
        v.fadeTarget = 0;
        v.fadeSpeed = speed;
    }
    // Outgoing music keeps its voice while it fades but is no longer the current one, so music()
    // returns null or the new clip at once. Find(0) matches nothing because ids start at 1.
    musicId_ = 0;
    if (!clip) return;
    Voice v;
    v.clip = clip;
    v.loop = true;
    v.music = true;
    v.spatialBlend = 0;
    v.fade = fadeSeconds > 0 ? 0 : 1;
    v.fadeTarget = 1;
    v.fadeSpeed = speed;
    musicId_ = Begin(v);
}

const AudioClip* AudioSystem::music() const {
    const Voice* v = Find(musicId_);
    return v ? v->clip : nullptr;
}

std::vector<AudioSystem::VoiceInfo> AudioSystem::Voices() const {
    std::vector<VoiceInfo> out;
    for (const Voice& v : voices_)
        out.push_back({v.id, v.clip, v.gain, v.pan, v.loop, v.music, v.position});
    return out;
}

int AudioSystem::StartSourceVoice(AudioSource& source, const AudioClip& clip, bool oneShot,
                                  float volumeScale) {
    Voice v;
    v.clip = &clip;
    v.volume = volumeScale;
    v.pitch = source.pitch;
    v.loop = !oneShot && source.loop;
    v.fromSource = true;
    v.source = Ref<AudioSource>(source);
    return Begin(v);
}

void AudioSystem::StopVoice(int id) {
    auto it =
        std::find_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.id == id; });
    if (it == voices_.end()) return;
    if (it->deviceId) device_->Stop(it->deviceId);
    voices_.erase(it);
}

// A voice counts as playing until Render or StopVoice removes it, so a clip that has just run out
// still reports true until the next Render.
bool AudioSystem::IsVoicePlaying(int id) const {
    return Find(id) != nullptr;
}

void AudioSystem::Render(World& world) {
    world_ = &world;
    Listener(world);
    const float dt = world.time().unscaledDeltaTime;
    const bool real = device_->IsReal();
    for (Voice& v : voices_) {
        if (v.fromSource && !v.source) {
            v.clip = nullptr;  // its source is gone: the voice ends
            continue;
        }
        // Fades use unscaled time, so slowing the game does not stretch them. The min and max stop
        // the step from overshooting the target.
        if (v.fade != v.fadeTarget) {
            float step = v.fadeSpeed * dt;
            v.fade = v.fade < v.fadeTarget ? std::min(v.fadeTarget, v.fade + step)
                                           : std::max(v.fadeTarget, v.fade - step);
            if (v.fade <= 0 && v.fadeTarget <= 0) {
                v.clip = nullptr;  // faded out
                continue;
            }
        }
        // The null output keeps time even while paused (nothing is heard either way), so the
        // sounds of a headless run end and do not pile up.
        v.elapsed += static_cast<double>(dt) * std::max(0.01f, v.pitch);
        // A real device says when a sound ended; otherwise clip time decides, so a 3 second clip
        // at pitch 1.5 ends after 2 seconds. The 0.01 floor on pitch lets a sound with zero or
        // negative pitch still run out. Loops do not end by time.
        bool ended = real ? !device_->IsPlaying(v.deviceId)
                          : !v.loop && v.elapsed >= static_cast<double>(v.clip->length());
        if (ended) {
            v.clip = nullptr;
            continue;
        }
        Apply(v);
        if (real) device_->Update(v.deviceId, v.gain, v.pan);
    }
    // Marked voices are released on the device before they are erased, because their deviceId is
    // lost with them. Erasing inside the loop above would invalidate its iteration.
    for (Voice& v : voices_) {
        if (!v.clip && v.deviceId) device_->Stop(v.deviceId);
    }
    std::erase_if(voices_, [](const Voice& v) { return v.clip == nullptr; });
    if (!Find(musicId_)) musicId_ = 0;
}

void Audio::PlayClipAtPoint(const AudioClip* clip, Vector3 position, float vol) {
    World* world = World::CurrentOrNull();
    // A null clip is turned away before Ensure, so it does not create an audio system.
    if (!world || !clip) return;
    AudioSystem::Ensure(*world).PlayClipAtPoint(clip, position, vol);
}

// ---- the null device --------------------------------------------------------------------------

namespace {
// Its 0 from Start and false from IsPlaying are not failures: AudioSystem checks IsReal first and
// does its own timing here.
class NullAudioDevice : public AudioDevice {
public:
    bool IsReal() const override { return false; }
    int Start(const AudioClip&, float, bool, float, float) override { return 0; }
    void Update(int, float, float) override {}
    void Stop(int) override {}
    bool IsPlaying(int) const override { return false; }
    void SetPaused(bool) override {}
};
}  // namespace

std::unique_ptr<AudioDevice> MakeNullAudioDevice() {
    return std::make_unique<NullAudioDevice>();
}

}  // namespace arena
