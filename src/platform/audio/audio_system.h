// Sound for one world: one-shot clips at a point, the scene's audio sources, and music that
// loops and cross-fades; sources and one-shots fade with their distance from the listener (the
// AudioListener, on the camera) and pan to its left or right. Plays through SDL_mixer once
// OpenOutput succeeded, and otherwise through a null device that keeps the same bookkeeping, so
// headless runs and tests see which sounds play at which gain.
#pragma once

#include <memory>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/ref.h"
#include "platform/engine/world.h"

namespace arena {

class AudioClip;
class AudioDevice;
class AudioSource;

// Distances from the listener: full volume within minDistance, silent beyond maxDistance, linear
// in between.
struct AudioFalloff {
    float minDistance = 22;
    float maxDistance = 60;
    // The gain at a distance.
    float GainAt(float distance) const;
};
// {"minDistance": 20, "maxDistance": 60}
void ReadFields(FieldReader& r, AudioFalloff& falloff);

class AudioSystem : public WorldSystem {
public:
    // One sounding voice, as last set on the device.
    struct VoiceInfo {
        int id = 0;
        const AudioClip* clip = nullptr;
        float gain = 0;  // after volume, falloff, fades and the master volume
        float pan = 0;   // -1 left .. 1 right
        bool loop = false;
        bool music = false;
        Vector3 position{0};
    };

    // The world's audio system, made with the null device when it has none.
    static AudioSystem& Ensure(World& world);
    static AudioSystem* Of(const World& world);

    AudioSystem();
    ~AudioSystem() override;

    // Opens the sound output; false, after a one-line notice naming the reason, when none opens
    // (the game then plays on without sound). Playing voices move to the new output.
    bool OpenOutput();
    bool hasOutput() const;

    // A run without a graphics device (set by the program before its first scene loads).
    bool headless() const { return headless_; }
    void SetHeadless(bool value) { headless_ = value; }

    // Pauses every voice (music too); new voices start paused.
    void SetPaused(bool paused);
    bool paused() const { return paused_; }

    // Master gain over everything, 0..1.
    float volume = 1;
    // Falloff of PlayClipAtPoint sounds.
    AudioFalloff oneShotFalloff;

    // Plays a clip once at a world position (nothing for a null clip).
    void PlayClipAtPoint(const AudioClip* clip, Vector3 position, float volume = 1);
    // Plays a clip once, heard the same wherever the listener is (interface sounds).
    void PlayClip(const AudioClip* clip, float volume = 1);

    // Loops clip as the music, cross-fading from what plays over fadeSeconds; the same clip again
    // keeps playing. Null fades the music out.
    void PlayMusic(const AudioClip* clip, float fadeSeconds = 1.5f);
    const AudioClip* music() const;
    // Gain of the music, 0..1 (the music category's level).
    void SetMusicVolume(float value) { musicVolume_ = value; }
    float musicVolume() const { return musicVolume_; }

    // Sounds beyond this many at once (music aside) are dropped.
    static constexpr size_t kMaxVoices = 32;

    // Sounding voices, oldest first.
    std::vector<VoiceInfo> Voices() const;

    // For AudioSource: a voice that follows the source; 0 when it could not start.
    int StartSourceVoice(AudioSource& source, const AudioClip& clip, bool oneShot,
                         float volumeScale);
    void StopVoice(int id);
    bool IsVoicePlaying(int id) const;

    // Once per frame, after LateUpdate: positions, gains, fades, voices that ended.
    void Render(World& world) override;

private:
    struct Voice;
    Voice* Find(int id);
    const Voice* Find(int id) const;
    int Begin(Voice voice);
    void Apply(Voice& voice);
    void Listener(World& world);

    std::unique_ptr<AudioDevice> device_;
    std::vector<Voice> voices_;
    int nextId_ = 1;
    bool headless_ = true;
    bool paused_ = false;
    float musicVolume_ = 1;
    int musicId_ = 0;
    Vector3 listenerPosition_{0};
    Vector3 listenerRight_{1, 0, 0};
    bool hasListener_ = false;
    long listenerFrame_ = -1;  // the frame the listener was last looked up in
    World* world_ = nullptr;
};

// The current world's audio, for gameplay code.
struct Audio {
    // Plays once at a position through the current world's system (nothing without a world).
    static void PlayClipAtPoint(const AudioClip* clip, Vector3 position, float volume = 1);
};

// Registers AudioClip (.wav and .ogg files), AudioSource and AudioListener.
void RegisterAudioTypes(ComponentRegistry& registry);

}  // namespace arena
