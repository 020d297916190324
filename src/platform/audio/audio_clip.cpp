/*
 * Works out the rate, channel count and length of a sound from its container bytes, without
 * decoding samples. ReadFile loads the whole file into memory, picks ReadOgg or ReadWav by
 * extension, and turns a false result into a LoadError. Both readers write straight into the
 * clip's fields, so after a failure these may hold partial values; path_ is set last and only on
 * success.
 */
#include "platform/audio/audio_clip.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace arena {

namespace {

uint32_t U32(const unsigned char* p) {
    // Each byte is widened before its shift, because p[3] << 24 on a plain int could overflow into
    // the sign bit. Bytewise assembly reads little-endian data whatever the host's byte order.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t U16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Clips are small; a file past this is not one of ours.
constexpr std::streamoff kMaxClipBytes = 64 << 20;

// RIFF/WAVE: the "fmt " chunk gives rate, channels and bits; "data" gives the length.
bool ReadWav(const std::vector<unsigned char>& b, int& rate, int& channels, long& frames) {
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
        std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return false;
    int bits = 0;
    size_t pos = 12;
    bool haveFormat = false;
    while (pos + 8 <= b.size()) {
        uint32_t size = U32(&b[pos + 4]);
        const unsigned char* body = &b[pos + 8];
        size_t available = b.size() - pos - 8;
        if (std::memcmp(&b[pos], "fmt ", 4) == 0 && size >= 16 && available >= 16) {
            channels = U16(body + 2);
            rate = static_cast<int>(U32(body + 4));
            bits = U16(body + 14);
            haveFormat = true;
        } else if (std::memcmp(&b[pos], "data", 4) == 0) {
            if (!haveFormat || channels <= 0 || bits <= 0 || bits % 8 != 0) return false;
            // A declared size beyond the end of the file is cut to the bytes present. For 176400
            // bytes of 16-bit stereo a frame takes 4 bytes, which gives 44100 frames.
            size_t bytes = std::min<size_t>(size, available);
            frames = static_cast<long>(bytes / (static_cast<size_t>(channels) * (bits / 8)));
            return rate > 0;
        }
        // RIFF pads odd-sized chunks to an even length: a size of 5 moves pos by 8 + 5 + 1 = 14.
        // Without the pad the next chunk id would be read one byte early.
        pos += 8 + static_cast<size_t>(size) + (size & 1);
    }
    return false;
}

// Ogg Vorbis: the identification header on the first page gives rate and channels; the
// granule position of the last page is the length in frames.
bool ReadOgg(const std::vector<unsigned char>& b, int& rate, int& channels, long& frames) {
    if (b.size() < 58 || std::memcmp(b.data(), "OggS", 4) != 0) return false;
    size_t segments = b[26];
    size_t packet = 27 + segments;
    if (packet + 16 > b.size() || b[packet] != 1 || std::memcmp(&b[packet + 1], "vorbis", 6) != 0)
        return false;
    channels = b[packet + 11];
    rate = static_cast<int>(U32(&b[packet + 12]));
    // Searches backwards so the first match is the last page. The start leaves room for the marker
    // and the granule in bytes 6 to 13; position 0 is excluded, so a file with just its first page
    // is rejected.
    for (size_t pos = b.size() - 14; pos > 0; --pos) {
        if (std::memcmp(&b[pos], "OggS", 4) != 0) continue;
        uint64_t granule = 0;
        for (int i = 7; i >= 0; --i)
            granule = granule << 8 | b[pos + 6 + static_cast<size_t>(i)];
        frames = static_cast<long>(granule);
        return rate > 0 && channels > 0;
    }
    return false;
}

}  // namespace

void AudioClip::ReadFile(const std::filesystem::path& file, AudioClip& clip) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) throw LoadError(file.string(), "", "cannot be read");
    std::streamoff size = in.tellg();
    if (size > kMaxClipBytes) throw LoadError(file.string(), "", "is too large for a sound");
    in.seekg(0);
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), size);
    bool ok = file.extension() == ".ogg"
                  ? ReadOgg(bytes, clip.frequency_, clip.channels_, clip.samples_)
                  : ReadWav(bytes, clip.frequency_, clip.channels_, clip.samples_);
    if (!ok)
        throw LoadError(
            file.string(), "",
            file.extension() == ".ogg" ? "is not an Ogg Vorbis sound" : "is not a PCM WAV sound");
    clip.path_ = file;
}

}  // namespace arena
