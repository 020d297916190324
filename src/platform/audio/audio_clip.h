// A sound as an asset: a WAV or Ogg Vorbis file under the content folder, named by its stem.
// Loading reads only the header (rate, channels, length); the device decodes the samples the
// first time the clip plays.
#pragma once

#include <filesystem>

#include "platform/engine/assets.h"

namespace arena {

class AudioClip : public Asset {
public:
    const std::filesystem::path& path() const { return path_; }
    int frequency() const { return frequency_; }
    int channels() const { return channels_; }
    long samples() const { return samples_; }  // frames per channel
    // Seconds at pitch 1.
    float length() const {
        return frequency_ > 0 ? static_cast<float>(samples_) / static_cast<float>(frequency_) : 0;
    }

    // Reads the header of a .wav (PCM) or .ogg (Vorbis) file; LoadError when it is neither.
    static void ReadFile(const std::filesystem::path& file, AudioClip& clip);

private:
    std::filesystem::path path_;
    int frequency_ = 0;
    int channels_ = 0;
    long samples_ = 0;
};

}  // namespace arena
