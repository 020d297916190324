// Volume categories in the preference store, the manager's lifetime, and the components that
// play at a category's level: sources, background music, combat sounds.
#include <fstream>

#include <nlohmann/json.hpp>

#include "audio/audio_manager.h"
#include "audio/audio_manager_fixture.h"
#include "audio/audio_slider.h"
#include "audio/audio_source_setter.h"
#include "audio/audio_toggle.h"
#include "character/combat_audio.h"
#include "platform/engine/log.h"
#include "platform/prefs/preference_store.h"

namespace arena::test {
namespace {

using nlohmann::json;

TEST_F(AudioManagerTest, FreshDeviceHasEveryCategoryOnAtFullLevel) {
    for (const char* id : {"MASTER", "BGM", "SFX", "AMBIENT", "VOICE"}) {
        EXPECT_TRUE(manager->GetVolumeIsOn(id)) << id;
        EXPECT_EQ(manager->GetVolumeLevel(id), 1) << id;
    }
    // The getters above answered with defaults, and reading them must not have written those
    // defaults into the store.
    EXPECT_FALSE(store->HasKey("SETTING_VOLUME_ON_SFX"));
    EXPECT_FALSE(audio->paused());
}

TEST_F(AudioManagerTest, SwitchingOffKeepsTheStoredLevel) {
    manager->SetVolumeLevel("SFX", 0.4f);
    // The fallback of -1 lies outside the valid levels, so a missing key cannot be mistaken for a
    // stored value. The integer reads below use it the same way, where a stored 0 means off.
    EXPECT_FLOAT_EQ(store->GetFloat("SETTING_VOLUME_LEVEL_SFX", -1), 0.4f);
    manager->SetVolumeIsOn("SFX", false);
    EXPECT_EQ(store->GetInt("SETTING_VOLUME_ON_SFX", -1), 0);
    EXPECT_FALSE(manager->GetVolumeIsOn("SFX"));
    // The level the manager reports and the level in the store part here: while the switch is off
    // the manager answers 0, yet the 0.4 stays stored and comes back when the switch is turned on.
    EXPECT_EQ(manager->GetVolumeLevel("SFX"), 0);
    EXPECT_FLOAT_EQ(store->GetFloat("SETTING_VOLUME_LEVEL_SFX", -1), 0.4f);
    manager->SetVolumeIsOn("SFX", true);
    EXPECT_EQ(store->GetInt("SETTING_VOLUME_ON_SFX", -1), 1);
    EXPECT_FLOAT_EQ(manager->GetVolumeLevel("SFX"), 0.4f);
    // Any non-zero stored switch is on; the other categories did not move.
    store->SetInt("SETTING_VOLUME_ON_BGM", 7);
    // The 7 went straight into the store, past the manager, so the getter has to reflect the store
    // and not just the last SetVolumeIsOn call.
    EXPECT_TRUE(manager->GetVolumeIsOn("BGM"));
    EXPECT_EQ(manager->GetVolumeLevel("MASTER"), 1);
}

TEST_F(AudioManagerTest, SettingsSurviveARestart) {
    manager->SetVolumeLevel("VOICE", 0.3f);
    manager->SetVolumeIsOn("AMBIENT", false);
    // The world and its manager are replaced, and the manager pointer is set to the new one. Only
    // the preference store is carried over, so both values below must come from it.
    RemakeWorld();
    EXPECT_FLOAT_EQ(manager->GetVolumeLevel("VOICE"), 0.3f);
    EXPECT_FALSE(manager->GetVolumeIsOn("AMBIENT"));
}

TEST_F(AudioManagerTest, UnknownIdIsIgnored) {
    manager->SetVolumeIsOn("NOPE", false);
    manager->SetVolumeLevel("NOPE", 0.5f);
    EXPECT_FALSE(store->HasKey("SETTING_VOLUME_ON_NOPE"));
    EXPECT_FALSE(store->HasKey("SETTING_VOLUME_LEVEL_NOPE"));
    // An unknown id reads as off and 0, the opposite of a known category without stored settings,
    // which reads as on and 1.
    EXPECT_FALSE(manager->GetVolumeIsOn("NOPE"));
    EXPECT_EQ(manager->GetVolumeLevel("NOPE"), 0);
}

TEST_F(AudioManagerTest, HeadlessRunPausesAndReadsZero) {
    manager->SetVolumeLevel("SFX", 0.6f);
    // Headless is set before the menu scene loads, so the manager already starts in that state.
    // The 0.6 is still in the store, but every level must read 0.
    RemakeWorld(true);
    EXPECT_TRUE(audio->paused());
    for (const char* id : {"MASTER", "BGM", "SFX", "AMBIENT", "VOICE"})
        EXPECT_EQ(manager->GetVolumeLevel(id), 0) << id;
    // The switch still reads on, so the zero levels come from running headless and not from a
    // category being off.
    EXPECT_TRUE(manager->GetVolumeIsOn("SFX"));
}

TEST_F(AudioManagerTest, OneManagerSurvivesSceneLoads) {
    GameObject* kept = &manager->gameObject();
    ASSERT_TRUE(world->LoadSceneNow("match"));
    ASSERT_TRUE(world->LoadSceneNow("menu"));  // brings a second manager, which removes itself
    // The duplicate is counted out only after a frame has run, which gives its removal time to
    // complete.
    world->Step(1.0f / 60);
    EXPECT_EQ(AudioManager::Singleton(), manager);
    EXPECT_EQ(world->FindObjectsOfType<AudioManager>().size(), 1u);
    EXPECT_TRUE(world->IsPersistent(*kept));
}

TEST_F(AudioManagerTest, MusicCrossFadesFromMenuToMatchAtTheMusicLevel) {
    manager->SetVolumeLevel("BGM", 0.5f);
    // The scene's fadeSeconds is 1, so after 1.2 s the fade-in is over and the gain has settled at
    // the category's level.
    StepSeconds(1.2f);
    ASSERT_EQ(audio->music(), Clip("music_menu"));
    EXPECT_NEAR(audio->Voices()[0].gain, 0.5f, 1e-4f);
    world->LoadScene("match");
    StepSeconds(0.5f);
    EXPECT_EQ(audio->music(), Clip("music_match"));
    EXPECT_EQ(audio->Voices().size(), 2u);  // the menu loop is fading out
    manager->SetVolumeIsOn("BGM", false);
    // About half of the 1 s fade was left, so by now the menu loop has gone. The match loop
    // remains as a voice with gain 0: switching music off silences it but does not stop it.
    StepSeconds(1);
    ASSERT_EQ(audio->Voices().size(), 1u);
    EXPECT_EQ(audio->Voices()[0].gain, 0);
}

TEST_F(AudioManagerTest, SourceSetterPlaysAtItsCategoryAndFollowsChanges) {
    manager->SetVolumeLevel("SFX", 0.5f);
    GameObject& o = world->CreateGameObject("Speaker");
    auto& source = o.AddComponent<AudioSource>();
    source.clip = Clip("explosion");
    source.playOnAwake = false;
    auto& setter = o.AddComponent<AudioSourceSetter>();  // playOnAwake: plays at once
    setter.type = AudioComponentSettingType::SFX;        // (read on each play and frame)
    // The type was assigned only after AddComponent returned, so this explicit play is the one
    // sure to start under the effects category.
    setter.Play();
    world->Step(1.0f / 60);
    ASSERT_TRUE(source.isPlaying());
    EXPECT_NEAR(GainOf("explosion"), 0.5f, 1e-4f);
    manager->SetVolumeLevel("SFX", 0.2f);
    world->Step(1.0f / 60);
    // Nothing called Play again, so the setter must have changed the gain of the voice already
    // sounding.
    EXPECT_NEAR(GainOf("explosion"), 0.2f, 1e-4f);
}

// Each case writes its own template and spawns it in a fresh world, so no voice from an earlier
// case can be counted.
TEST_F(AudioManagerTest, SourceSetterClipChoice) {
    struct Case {
        const char* name;
        AudioSourceSetter::PlayMode mode;
        bool randomClips, sourceClip;
        const char* heard;  // nullptr: nothing plays
    };
    // The table fixes the order of choice. At a point, only the random clips count and the
    // source's own clip is ignored, hence silence in the second case. On the source, a random clip
    // wins over the source's own, which is used only when the random list is empty.
    const Case cases[] = {
        {"at point, random clip", AudioSourceSetter::PlayMode::PlayClipAtPoint, true, false,
         "shot_pistol"},
        {"at point, no random clips", AudioSourceSetter::PlayMode::PlayClipAtPoint, false, true,
         nullptr},
        {"on source, its own clip", AudioSourceSetter::PlayMode::PlayClipAtAudioSource, false, true,
         "explosion"},
        {"on source, random clip first", AudioSourceSetter::PlayMode::PlayClipAtAudioSource, true,
         true, "shot_pistol"},
        {"on source, no clip at all", AudioSourceSetter::PlayMode::PlayClipAtAudioSource, false,
         false, nullptr},
    };
    for (const Case& c : cases) {
        Write("templates/speaker.json",
              {{"components",
                {{{"type", "AudioSource"},
                  {"clip", c.sourceClip ? json("explosion") : json(nullptr)},
                  {"playOnAwake", false}},
                 {{"type", "AudioSourceSetter"},
                  {"settingType", "SFX"},
                  {"playMode", static_cast<int>(c.mode)},
                  {"randomClips", c.randomClips ? json{"shot_pistol"} : json::array()}}}}});
        RemakeWorld();
        // The source has playOnAwake off and nothing here calls Play, so whatever is heard was
        // started by the setter as the object came to life.
        ASSERT_NE(world->Instantiate("speaker", Vector3(1, 0, 0)), nullptr) << c.name;
        std::vector<const AudioClip*> effects;
        // Music voices are left out because the menu scene brings its own background music.
        for (const auto& v : audio->Voices())
            if (!v.music) effects.push_back(v.clip);
        if (!c.heard) {
            EXPECT_TRUE(effects.empty()) << c.name;
        } else {
            ASSERT_EQ(effects.size(), 1u) << c.name;
            EXPECT_EQ(effects[0], Clip(c.heard)) << c.name;
        }
    }
}

TEST_F(AudioManagerTest, CombatSoundsPlayAtTheEffectsLevel) {
    manager->SetVolumeLevel("SFX", 0.7f);
    world->Step(1.0f / 60);  // the music starts
    PlayCombatSound("shot_pistol", Vector3(2, 0, 0));
    ASSERT_EQ(audio->Voices().size(), 2u);  // the music, and the shot
    EXPECT_EQ(audio->Voices()[1].clip, Clip("shot_pistol"));
    EXPECT_NEAR(audio->Voices()[1].gain, 0.7f, 1e-4f);
    EXPECT_EQ(audio->Voices()[1].position, Vector3(2, 0, 0));

    LogCapture log;
    PlayCombatSound("no_such_sound", Vector3(0));
    PlayCombatSound("no_such_sound", Vector3(0));
    // Asking twice for the same missing sound logs one message, and the voice count below shows
    // that neither request started anything.
    EXPECT_EQ(log.Count("No sound named \"no_such_sound\""), 1u);
    EXPECT_EQ(audio->Voices().size(), 2u);
}

// No Slider or Toggle widget is added to this object, so the test calls OnValueChanged directly,
// as a widget would, and reads ShownValue back.
TEST_F(AudioManagerTest, SliderAndToggleShowAndWriteTheirCategory) {
    GameObject& o = world->CreateGameObject("Options");
    auto& slider = o.AddComponent<AudioSlider>();
    slider.type = AudioComponentSettingType::SFX;
    auto& toggle = o.AddComponent<AudioToggle>();
    toggle.type = AudioComponentSettingType::OTHER;
    // OTHER names no category by itself; the id does, and "VOICE" is the extra one declared in the
    // fixture's menu scene.
    toggle.otherSettingId = "VOICE";
    slider.OnValueChanged(0.35f);
    EXPECT_FLOAT_EQ(store->GetFloat("SETTING_VOLUME_LEVEL_SFX", -1), 0.35f);
    EXPECT_FLOAT_EQ(slider.ShownValue(), 0.35f);
    manager->SetVolumeIsOn("SFX", false);
    EXPECT_EQ(slider.ShownValue(), 0);  // an effects slider shows 0 while effects are off
    toggle.OnValueChanged(false);
    EXPECT_EQ(store->GetInt("SETTING_VOLUME_ON_VOICE", -1), 0);
    EXPECT_FALSE(toggle.ShownValue());
}

}  // namespace
}  // namespace arena::test
