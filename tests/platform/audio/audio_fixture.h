// A world over a scratch content folder holding a few of the shipped sounds, with the audio
// types registered and a listener at the origin looking along +z (its right is +x).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/engine/world.h"

namespace arena::test {

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "arena-audio-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, hence the writable buffer, and pattern
        // holds the real path only afterwards. Nothing below can work without the folder, so
        // failure aborts.
        if (!mkdtemp(pattern.data())) std::abort();
        root = pattern;
        std::filesystem::create_directories(root / "sounds");
        for (const char* name : {"shot_pistol.wav", "explosion.wav", "music_menu.ogg",
                                 "music_match.ogg", "ui_click.wav"})
            std::filesystem::copy_file(std::filesystem::path(ARENA_CONTENT_DIR) / "sounds" / name,
                                       root / "sounds" / name);
        std::ofstream(root / "sounds" / "broken.wav") << "RIFF....WAVEjunk";
        WorldOptions options;
        options.contentDir = root;
        world = std::make_unique<World>(options);
        // Must precede any clip load: a world without these types has no reader for .wav or .ogg
        // files.
        RegisterAudioTypes(world->components());
        scope = std::make_unique<World::Scope>(*world);
        audio = &AudioSystem::Ensure(*world);
        world->CreateGameObject("Listener").AddComponent<AudioListener>();
    }
    void TearDown() override {
        // The scope was built on the world, so it goes first, and the files go last. The
        // error_code overload keeps a failed clean-up from throwing.
        scope.reset();
        world.reset();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    AudioClip* Clip(const std::string& name) { return world->assets().Load<AudioClip>(name); }
    // Advances in whole frames of 1/60 s. Float rounding can add a frame, so tests leave a margin
    // around the moment they check.
    void StepSeconds(float seconds) {
        for (float t = 0; t < seconds; t += 1.0f / 60)
            world->Step(1.0f / 60);
    }

    std::filesystem::path root;
    std::unique_ptr<World> world;
    std::unique_ptr<World::Scope> scope;
    // Not owned here; it is valid only while world lives.
    AudioSystem* audio = nullptr;
};

}  // namespace arena::test
