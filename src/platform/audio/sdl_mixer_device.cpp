// The SDL_mixer output: clips decode to the output's format on first use and stay decoded;
// a pitch other than 1 plays a resampled copy, kept per clip for the few pitches in use.
#include <SDL.h>
#include <SDL_mixer.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_device.h"
#include "platform/engine/log.h"

namespace arena {

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 32;
constexpr size_t kPitchesPerClip = 8;
// Every voice at half its gain, so a few loud sounds at once still fit in the output's range.
constexpr float kHeadroom = 0.5f;

// SDL_mixer keeps one output per process.
bool g_outputOpen = false;

// While SDL probes the outputs, the sound libraries under it (alsa-lib) print their own lines
// for every device that is not there; the one notice the caller logs says what failed instead.
class QuietStderr {
public:
    QuietStderr() {
        // Flushing first sends text already buffered to the real stderr rather than to /dev/null.
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        // Redirects only when the original descriptor was saved, since it could not be restored
        // otherwise. dup2 makes its own copy, so null can be closed right after.
        if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) close(null);
    }
    ~QuietStderr() {
        // Flushed before the restore, so anything buffered during the probe is discarded too.
        std::fflush(stderr);
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

class MixerAudioDevice : public AudioDevice {
public:
    MixerAudioDevice() : voiceOnChannel_(kChannels, 0), panOnChannel_(kChannels, 0) {}

    ~MixerAudioDevice() override {
        // Playback stops before the chunks go, because the mixer reads their memory while a
        // channel plays. The resampled buffers belong to chunks_ and are released after this body,
        // when the audio is already closed.
        Mix_HaltChannel(-1);
        for (auto& [clip, decoded] : chunks_) {
            if (decoded.base) Mix_FreeChunk(decoded.base);
            for (auto& [key, pitched] : decoded.pitched)
                Mix_FreeChunk(pitched.chunk);
        }
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_outputOpen = false;
    }

    bool IsReal() const override { return true; }

    int Start(const AudioClip& clip, float pitch, bool loop, float gain, float pan) override {
        Mix_Chunk* chunk = ChunkFor(clip, pitch);
        if (!chunk) return 0;
        int channel = -1;
        for (int c = 0; c < kChannels && channel < 0; ++c) {
            if (!Mix_Playing(c)) channel = c;
        }
        if (channel < 0) return 0;  // every channel busy: this sound is dropped
        int id = nextVoice_++;
        // Replaces the id of whichever voice finished on this channel, so a late Stop or Update
        // for that older voice finds no channel and cannot touch the new sound.
        voiceOnChannel_[static_cast<size_t>(channel)] = id;
        // Set before playback starts, so the first samples mixed already have the right gain.
        SetChannel(channel, gain, pan);
        if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) < 0) {
            voiceOnChannel_[static_cast<size_t>(channel)] = 0;
            return 0;
        }
        return id;
    }

    void Update(int voice, float gain, float pan) override {
        int c = ChannelOf(voice);
        if (c >= 0) SetChannel(c, gain, pan);
    }

    void Stop(int voice) override {
        int c = ChannelOf(voice);
        if (c < 0) return;
        Mix_HaltChannel(c);
        voiceOnChannel_[static_cast<size_t>(c)] = 0;
    }

    bool IsPlaying(int voice) const override {
        int c = ChannelOf(voice);
        // Mix_Playing also counts paused channels, so pausing does not make AudioSystem::Render
        // treat the voices as ended.
        return c >= 0 && Mix_Playing(c);
    }

    void SetPaused(bool paused) override {
        if (paused)
            Mix_Pause(-1);
        else
            Mix_Resume(-1);
    }

private:
    struct Pitched {
        std::vector<Sint16> samples;
        Mix_Chunk* chunk = nullptr;
    };
    struct Decoded {
        Mix_Chunk* base = nullptr;
        bool failed = false;
        std::map<int, Pitched> pitched;  // by pitch in hundredths
    };

    int ChannelOf(int voice) const {
        if (voice == 0) return -1;
        for (int c = 0; c < kChannels; ++c) {
            if (voiceOnChannel_[static_cast<size_t>(c)] == voice) return c;
        }
        return -1;
    }

    void SetChannel(int c, float gain, float pan) {
        // Full gain maps to half of MIX_MAX_VOLUME (128), so gain 1 gives 64 and gain 0.5 gives
        // 32.
        Mix_Volume(c, static_cast<int>(
                          std::lround(std::clamp(gain, 0.0f, 1.0f) * kHeadroom * MIX_MAX_VOLUME)));
        // Panning only turns down the far side: pan 0 gives 255 and 255, pan 0.5 gives 128 left
        // and 255 right, pan 1 gives 0 and 255. AudioSystem clamps pan to -1..1, which keeps both
        // values in a Uint8.
        auto left = static_cast<Uint8>(std::lround(255 * std::min(1.0f, 1 - pan)));
        auto right = static_cast<Uint8>(std::lround(255 * std::min(1.0f, 1 + pan)));
        int packed = left << 8 | right;
        int& last = panOnChannel_[static_cast<size_t>(c)];
        if (packed != last) {
            Mix_SetPanning(c, left, right);
            last = packed;
        }
    }

    // Finds or makes the samples for a clip at a pitch, falling back to the unpitched chunk when
    // no copy can be made. The cache is keyed by the clip's address, so a clip must stay alive at
    // that address while the device exists. A failed decode is remembered, so the error is logged
    // once per clip and not at each play.
    Mix_Chunk* ChunkFor(const AudioClip& clip, float pitch) {
        Decoded& d = chunks_[&clip];
        if (d.failed) return nullptr;
        if (!d.base) {
            d.base = Mix_LoadWAV(clip.path().string().c_str());
            if (!d.base) {
                d.failed = true;
                Debug::LogError("Cannot decode the sound " + clip.path().string() + ": " +
                                Mix_GetError());
                return nullptr;
            }
        }
        // Rounding to hundredths lets close pitches share a copy: 1.234 and 1.23 both use key 123.
        // Values from about 0.995 to 1.005 become 100 and need no copy.
        int key = static_cast<int>(std::lround(std::clamp(pitch, 0.1f, 4.0f) * 100));
        if (key == 100) return d.base;
        auto it = d.pitched.find(key);
        if (it != d.pitched.end()) return it->second.chunk;
        // Bounds the memory a clip with constantly varying pitch can take: once 8 copies exist, a
        // new pitch plays at normal speed.
        if (d.pitched.size() >= kPitchesPerClip) return d.base;
        Pitched& p = d.pitched[key];
        Resample(*d.base, key / 100.0, p.samples);
        // The chunk points into p.samples without copying, so that vector must not be resized or
        // freed while the chunk exists. Map nodes do not move, so adding other pitches leaves it
        // in place.
        p.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(p.samples.data()),
                                    static_cast<Uint32>(p.samples.size() * sizeof(Sint16)));
        if (!p.chunk) {
            d.pitched.erase(key);
            return d.base;
        }
        return p.chunk;
    }

    // Linear interpolation over the interleaved stereo frames of the output format.
    static void Resample(const Mix_Chunk& base, double pitch, std::vector<Sint16>& out) {
        const auto* in = reinterpret_cast<const Sint16*>(base.abuf);
        size_t frames = base.alen / (2 * sizeof(Sint16));
        // A higher pitch gives fewer frames: 1000 frames at 1.25 become 800. Output frame 3 then
        // reads position 3.75, which is a quarter of frame 3 plus three quarters of frame 4.
        auto outFrames = static_cast<size_t>(static_cast<double>(frames) / pitch);
        out.assign(outFrames * 2, 0);
        for (size_t i = 0; i < outFrames; ++i) {
            double at = static_cast<double>(i) * pitch;
            auto a = static_cast<size_t>(at);
            // The last frame has no successor, so it is blended with itself instead of reading
            // past the buffer.
            size_t b = std::min(a + 1, frames - 1);
            double t = at - static_cast<double>(a);
            for (size_t ch = 0; ch < 2; ++ch) {
                double v = in[a * 2 + ch] * (1 - t) + in[b * 2 + ch] * t;
                out[i * 2 + ch] = static_cast<Sint16>(std::lround(v));
            }
        }
    }

    std::unordered_map<const AudioClip*, Decoded> chunks_;
    std::vector<int> voiceOnChannel_;
    std::vector<int> panOnChannel_;  // last panning set, packed left << 8 | right
    int nextVoice_ = 1;
};

}  // namespace

std::unique_ptr<AudioDevice> OpenMixerAudioDevice(std::string& error) {
    if (g_outputOpen) {
        error = "another world of this process holds the output";
        return nullptr;
    }
    // Lives until the function returns, so stderr comes back on success and on failure alike,
    // before the caller logs the error.
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    Mix_Init(MIX_INIT_OGG);
    // The final 0 forbids any change of format, so SDL converts if the hardware differs. Resample
    // depends on this, as it reads every chunk as interleaved 16-bit stereo.
    if (Mix_OpenAudioDevice(kRate, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
        error = Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    Mix_AllocateChannels(kChannels);
    // Set only once everything has opened, since the failure paths above make no device whose
    // destructor would clear it.
    g_outputOpen = true;
    return std::make_unique<MixerAudioDevice>();
}

}  // namespace arena
