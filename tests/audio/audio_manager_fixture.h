// The audio tests' world over scratch content whose menu scene holds the audio manager (with
// an extra category "VOICE", listed twice) and the background music, and an empty "match" scene.
#pragma once

#include <fstream>

#include <nlohmann/json.hpp>

#include "audio/audio_manager.h"
#include "platform/audio/audio_fixture.h"
#include "platform/prefs/preference_store.h"

namespace arena::test {

class AudioManagerTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        Write("scenes/menu.json",
              {{"objects",
                {{{"name", "Audio"},
                  {"components",
                   {{{"type", "AudioManager"},
                     {"otherVolumeSettings", {{{"id", "VOICE"}}, {{"id", "VOICE"}}}}},
                    {{"type", "BackgroundMusic"},
                     {"menuMusic", "music_menu"},
                     {"matchMusic", "music_match"},
                     {"fadeSeconds", 1}}}}}}}});
        Write("scenes/match.json", {{"objects", nlohmann::json::array()}});
        RemakeWorld();
    }

    void Write(const std::string& relative, const nlohmann::json& j) {
        std::filesystem::create_directories((root / relative).parent_path());
        std::ofstream(root / relative) << j.dump(2);
    }

    // A fresh world over the content written so far, with a graphics device unless headless.
    void RemakeWorld(bool headless = false) {
        scope.reset();
        world.reset();
        WorldOptions options;
        options.contentDir = root;
        world = std::make_unique<World>(options);
        RegisterAudioSettingTypes(world->components());
        PlayerPrefs::Use(*world, store);
        scope = std::make_unique<World::Scope>(*world);
        audio = &AudioSystem::Ensure(*world);
        audio->SetHeadless(headless);
        ASSERT_TRUE(world->LoadSceneNow("menu"));
        manager = AudioManager::Singleton();
        ASSERT_NE(manager, nullptr);
    }

    // The gain of the first voice playing clip, or -1.
    float GainOf(const std::string& clip) {
        for (const auto& v : audio->Voices())
            if (v.clip == Clip(clip)) return v.gain;
        return -1;
    }

    std::shared_ptr<PreferenceStore> store{MakeMemoryPreferenceStore()};
    AudioManager* manager = nullptr;
};

}  // namespace arena::test
