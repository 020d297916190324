// Clips as assets, and what the audio system does with voices on the null output: their end,
// falloff and pan from the listener, sources, and music cross-fades.
#include <cmath>

#include "platform/audio/audio_fixture.h"
#include "platform/engine/log.h"

namespace arena::test {
namespace {

TEST_F(AudioTest, ClipsAreAssetsReadFromWavAndOggHeaders) {
    AudioClip* shot = Clip("shot_pistol");
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->typeName(), "AudioClip");
    EXPECT_EQ(shot->frequency(), 22050);
    EXPECT_EQ(shot->channels(), 1);
    EXPECT_NEAR(shot->length(), 0.18f, 0.01f);
    AudioClip* music = Clip("music_menu");
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->frequency(), 22050);
    // With four beats to a bar, 32 beats at 60/84 s each come to 22.857 s.
    EXPECT_NEAR(music->length(), 22.857f, 0.01f);  // 8 bars at 84 beats a minute

    // Capture begins after the fixture has built its world, so the errors checked below must come
    // from the load itself, not from the scan of the folder.
    LogCapture log;
    EXPECT_EQ(Clip("broken"), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "broken.wav"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "is not a PCM WAV sound"));
    // Everything but the broken file is listed.
    EXPECT_EQ(world->assets().LoadAll<AudioClip>().size(), 5u);
}

TEST_F(AudioTest, MediaFilesWithoutAReaderAreLeftOutAndNamesStayUnique) {
    // Shares its name, less the extension, with explosion.wav. The clash is reported while the
    // world is being built, even though this world cannot read the .wav, so log has to exist
    // before bare.
    std::ofstream(root / "sounds" / "explosion.json") << R"({"type": "NoSuchType"})";
    WorldOptions options;
    options.contentDir = root;
    LogCapture log;
    World bare(options);  // no audio types registered
    EXPECT_TRUE(log.Contains(LogLevel::Error, "duplicate asset name \"explosion\""));
    // Drops the messages from construction, so the next checks see only what LoadAll logs. Loading
    // everything skips unreadable media quietly, while asking for one by name logs the reason.
    log.Clear();
    EXPECT_TRUE(bare.assets().LoadAll<Asset>().empty());
    EXPECT_FALSE(log.Contains(".wav"));
    EXPECT_FALSE(log.Contains(".ogg"));
    EXPECT_EQ(bare.assets().Load<Asset>("shot_pistol"), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "no asset type reads .wav files"));
}

TEST_F(AudioTest, OneShotEndsAfterItsClip) {
    audio->PlayClipAtPoint(Clip("shot_pistol"), Vector3(0), 0.5f);
    ASSERT_EQ(audio->Voices().size(), 1u);
    EXPECT_FLOAT_EQ(audio->Voices()[0].gain, 0.5f);
    // The clip lasts about 0.18 s, so its voice is still listed after 0.1 s and gone after 0.25 s
    // in total.
    StepSeconds(0.1f);
    EXPECT_EQ(audio->Voices().size(), 1u);
    StepSeconds(0.15f);
    EXPECT_TRUE(audio->Voices().empty());
    // A null clip is ignored and adds no voice.
    audio->PlayClipAtPoint(nullptr, Vector3(0));
    EXPECT_TRUE(audio->Voices().empty());
}

TEST_F(AudioTest, AHeadlessRunsPausedOutputNeitherKeepsNorPilesUpSounds) {
    audio->SetPaused(true);
    for (int i = 0; i < 100; ++i)
        audio->PlayClipAtPoint(Clip("shot_pistol"), Vector3(0), 1);
    // A hundred requests fill the voice list only up to its limit. Music still gets in when the
    // list is full.
    EXPECT_EQ(audio->Voices().size(), AudioSystem::kMaxVoices);
    audio->PlayMusic(Clip("music_menu"));  // the music is never dropped
    EXPECT_EQ(audio->music(), Clip("music_menu"));
    // Voices age even while the output is paused: 0.25 s outlasts every 0.18 s shot, which leaves
    // just the music.
    StepSeconds(0.25f);
    ASSERT_EQ(audio->Voices().size(), 1u);
    EXPECT_TRUE(audio->Voices()[0].music);
}

TEST_F(AudioTest, FalloffAndPanFollowTheListener) {
    // Gain is (60 - distance) / (60 - 22) between the limits: at 41 units, 19 / 38 = 0.5. Pan is
    // the sideways part of the direction to the sound: for (3, 0, 3), 3 / 4.243 = 0.7071.
    struct Case {
        Vector3 at;
        float gain, pan;
    };
    // Full volume within 22 units, silent from 60, linear between; right of the listener is +x.
    const Case cases[] = {{{0, 0, 5}, 1, 0},  {{10, 0, 0}, 1, 1},  {{-41, 0, 0}, 0.5f, -1},
                          {{0, 0, 60}, 0, 0}, {{0, 0, 200}, 0, 0}, {{3, 0, 3}, 1, 0.7071f}};
    // Voices pile up from case to case, one frame apart, and the newest is last, which is why
    // back() is the one checked.
    for (const Case& c : cases) {
        audio->PlayClipAtPoint(Clip("explosion"), c.at, 1);
        world->Step(1.0f / 60);
        auto voices = audio->Voices();
        ASSERT_FALSE(voices.empty());
        EXPECT_NEAR(voices.back().gain, c.gain, 1e-3f) << c.at.x << "," << c.at.z;
        EXPECT_NEAR(voices.back().pan, c.pan, 1e-3f) << c.at.x << "," << c.at.z;
    }
    // The listener turns half a circle: left and right swap.
    world->Find("Listener")->transform().SetRotation(Math::Euler(Vector3(0, 180, 0)));
    world->Step(1.0f / 60);
    // Indices 1 and 2 are the second and third cases, at x = 10 and x = -41. This relies on no
    // explosion having ended in the seven frames played so far.
    EXPECT_NEAR(audio->Voices()[1].pan, -1, 1e-3f);
    EXPECT_NEAR(audio->Voices()[2].pan, 1, 1e-3f);
}

TEST_F(AudioTest, SourceFollowsItsObjectVolumeAndLifetime) {
    GameObject& o = world->CreateGameObject("Speaker");
    auto& source = o.AddComponent<AudioSource>();
    source.clip = Clip("shot_pistol");
    source.loop = true;
    source.volume = 0.8f;
    source.Play();
    EXPECT_TRUE(source.isPlaying());
    StepSeconds(1);  // loops past its length
    EXPECT_TRUE(source.isPlaying());
    EXPECT_NEAR(audio->Voices()[0].gain, 0.8f, 1e-4f);

    // Position and volume are picked up on the next step, without another Play. At 41 units the
    // falloff is 0.5, and times the volume 0.5 that gives 0.25.
    o.transform().SetPosition(Vector3(41, 0, 0));
    source.volume = 0.5f;
    world->Step(1.0f / 60);
    EXPECT_NEAR(audio->Voices()[0].gain, 0.25f, 1e-3f);
    EXPECT_NEAR(audio->Voices()[0].pan, 1, 1e-3f);
    // A blend of 0 takes out the pan although the object is still far to the right. A muted source
    // keeps its voice, at gain 0.
    source.spatialBlend = 0;
    source.mute = true;
    world->Step(1.0f / 60);
    EXPECT_EQ(audio->Voices()[0].gain, 0);
    EXPECT_EQ(audio->Voices()[0].pan, 0);

    // Sounds beside the looping voice instead of replacing it.
    source.PlayOneShot(Clip("explosion"));
    EXPECT_EQ(audio->Voices().size(), 2u);
    source.SetEnabled(false);  // disabling stops both
    EXPECT_FALSE(source.isPlaying());
    EXPECT_TRUE(audio->Voices().empty());

    source.SetEnabled(true);  // playOnAwake: plays again when enabled
    EXPECT_TRUE(source.isPlaying());
    world->Destroy(&o);
    world->Step(1.0f / 60);
    world->Step(1.0f / 60);
    EXPECT_TRUE(audio->Voices().empty());
}

TEST_F(AudioTest, MusicLoopsAndCrossFades) {
    AudioClip* menu = Clip("music_menu");
    AudioClip* match = Clip("music_match");
    audio->PlayMusic(menu, 1);
    // Runs past the one-second fade-in, so the gain has reached its full value.
    StepSeconds(1.1f);
    ASSERT_EQ(audio->Voices().size(), 1u);
    EXPECT_NEAR(audio->Voices()[0].gain, 1, 1e-4f);
    audio->PlayMusic(menu, 1);  // the same music keeps playing
    EXPECT_EQ(audio->Voices().size(), 1u);

    audio->SetMusicVolume(0.5f);
    audio->PlayMusic(match, 2);
    // Halfway through the two-second fade each track is at half of the music volume: 0.5 * 0.5 =
    // 0.25. The tolerance covers an extra frame, which shifts the gain by about 0.004. The
    // outgoing track stays first in the list, while music() already names the incoming one.
    StepSeconds(1);
    auto voices = audio->Voices();
    ASSERT_EQ(voices.size(), 2u);
    EXPECT_EQ(voices[0].clip, menu);
    EXPECT_NEAR(voices[0].gain, 0.25f, 0.02f);
    EXPECT_NEAR(voices[1].gain, 0.25f, 0.02f);
    EXPECT_EQ(audio->music(), match);
    StepSeconds(30);  // past both fades and longer than one loop
    voices = audio->Voices();
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_EQ(voices[0].clip, match);
    EXPECT_TRUE(voices[0].music);
    EXPECT_NEAR(voices[0].gain, 0.5f, 1e-4f);

    // Null means no next track: the current one fades out over 0.5 s and its voice is then
    // removed.
    audio->PlayMusic(nullptr, 0.5f);
    StepSeconds(0.6f);
    EXPECT_TRUE(audio->Voices().empty());
    EXPECT_EQ(audio->music(), nullptr);
}

}  // namespace
}  // namespace arena::test
