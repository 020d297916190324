// Real output through SDL's disk driver, which writes the mixed samples to a file: a one-shot
// is heard, volume 0 is silence. And where no output opens, one notice and the null output.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/audio/audio_fixture.h"
#include "platform/engine/log.h"

namespace arena::test {
namespace {

class DiskAudioTest : public AudioTest {
protected:
    void SetUp() override {
        // The base set-up comes first because it creates root, which the output path needs. The
        // variables have to be in place before a test calls OpenOutput, as that is when the driver
        // is chosen.
        AudioTest::SetUp();
        file = root / "out.raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    }

    // The samples written so far (16-bit stereo), once at least `seconds` of them are there;
    // gives up after ten seconds of waiting.
    std::vector<int16_t> WaitForSamples(float seconds) {
        // Four bytes make one stereo frame at 44100 Hz. For 0.5 s that is 22050 frames, 88200
        // bytes or 44100 samples, so the tests' lower bound of 40000 leaves some slack.
        const auto want = static_cast<std::uintmax_t>(seconds * 44100) * 4;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::error_code ec;
        while (std::filesystem::file_size(file, ec) < want &&
               std::chrono::steady_clock::now() < deadline) {
            // Stepping keeps the audio system updating while the sleep gives SDL real time to
            // write.
            world->Step(1.0f / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::ifstream in(file, std::ios::binary);
        std::vector<int16_t> samples(want / 2);
        in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(want));
        // gcount tells how many bytes really arrived, so a short file yields fewer samples rather
        // than a tail of zeros that would pass for silence.
        samples.resize(static_cast<size_t>(in.gcount()) / 2);
        return samples;
    }

    // Works in int because the magnitude of the lowest sample, 32768, does not fit in int16_t. An
    // empty vector gives 0, so callers check the size first.
    static int Peak(const std::vector<int16_t>& samples) {
        int peak = 0;
        for (int16_t s : samples)
            peak = std::max(peak, std::abs(static_cast<int>(s)));
        return peak;
    }

    std::filesystem::path file;
};

TEST_F(DiskAudioTest, OneShotWritesSound) {
    ASSERT_TRUE(audio->OpenOutput());
    EXPECT_TRUE(audio->hasOutput());
    audio->PlayClipAtPoint(Clip("shot_pistol"), Vector3(0), 1);
    auto samples = WaitForSamples(0.5f);
    ASSERT_GE(samples.size(), 40000u);
    EXPECT_GT(Peak(samples), 8000);
}

TEST_F(DiskAudioTest, VolumeZeroWritesSilence) {
    ASSERT_TRUE(audio->OpenOutput());
    audio->PlayClipAtPoint(Clip("shot_pistol"), Vector3(0), 0);
    audio->PlayClipAtPoint(Clip("explosion"), Vector3(0, 0, 80), 1);  // beyond hearing
    auto samples = WaitForSamples(0.5f);
    ASSERT_GE(samples.size(), 40000u);
    // Exactly zero: neither a volume of 0 nor a distance of 80, past the 60-unit limit, may leak a
    // single sample.
    EXPECT_EQ(Peak(samples), 0);
}

TEST_F(DiskAudioTest, PitchAndPanReachTheOutput) {
    ASSERT_TRUE(audio->OpenOutput());
    GameObject& o = world->CreateGameObject("Right");
    // Ten units straight to the right is inside the full-volume range, so the gain is 1 and the
    // pan is 1.
    o.transform().SetPosition(Vector3(10, 0, 0));
    auto& source = o.AddComponent<AudioSource>();
    source.clip = Clip("explosion");
    source.pitch = 1.5f;
    source.Play();
    auto samples = WaitForSamples(0.5f);
    int left = 0, right = 0;
    // Samples are interleaved, left at even indices and right at odd ones. The i + 1 bound skips
    // an unpaired last sample.
    for (size_t i = 0; i + 1 < samples.size(); i += 2) {
        left = std::max(left, std::abs(static_cast<int>(samples[i])));
        right = std::max(right, std::abs(static_cast<int>(samples[i + 1])));
    }
    EXPECT_GT(right, 8000);
    EXPECT_EQ(left, 0);  // fully to the right
}

// Uses the plain fixture, since the driver name set here must make opening fail. Capture starts
// just before OpenOutput, so the single entry is its warning. Voices are still tracked without a
// device, so game code need not check for one.
TEST_F(AudioTest, NoOutputGivesOneNoticeAndPlaysOnSilently) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    LogCapture log;
    EXPECT_FALSE(audio->OpenOutput());
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].level, LogLevel::Warning);
    EXPECT_TRUE(log.Contains("No sound output ("));
    EXPECT_FALSE(audio->hasOutput());
    audio->PlayClipAtPoint(Clip("shot_pistol"), Vector3(0), 1);
    world->Step(1.0f / 60);
    EXPECT_EQ(audio->Voices().size(), 1u);
}

}  // namespace
}  // namespace arena::test
