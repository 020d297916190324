// The output under the audio system: voices started from clips, each with a gain and a pan
// that can change while it plays. The SDL_mixer device plays them; the null device plays
// nothing (the system then times voices by their clip's length).
#pragma once

#include <memory>
#include <string>

namespace arena {

class AudioClip;

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    // True when samples reach a real output (or SDL's disk or dummy driver).
    virtual bool IsReal() const = 0;
    // Starts a voice; 0 when it cannot (no free channel, a clip that does not decode).
    virtual int Start(const AudioClip& clip, float pitch, bool loop, float gain, float pan) = 0;
    // gain 0..1; pan -1 (left) .. 1 (right).
    virtual void Update(int voice, float gain, float pan) = 0;
    virtual void Stop(int voice) = 0;
    // Whether the voice still sounds (only asked of a real device).
    virtual bool IsPlaying(int voice) const = 0;
    virtual void SetPaused(bool paused) = 0;
};

// The device that plays nothing.
std::unique_ptr<AudioDevice> MakeNullAudioDevice();

// SDL_mixer on the default output (SDL_AUDIODRIVER chooses the driver). Null, with the reason
// in error, when no output opens or another world of this process holds it.
std::unique_ptr<AudioDevice> OpenMixerAudioDevice(std::string& error);

}  // namespace arena
