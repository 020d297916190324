// The music: the menu loop in the menu scene, the match loop in every other scene, cross-faded
// when the scene changes, at its category's level (the music category by default). Goes on the
// audio manager's object, so it lives for the whole run.
#pragma once

#include <string>

#include "audio/audio_manager.h"

namespace arena {

class AudioClip;

class BackgroundMusic : public AudioComponent {
public:
    BackgroundMusic() { type = AudioComponentSettingType::BGM; }

    std::string menuScene = "menu";
    AudioClip* menuMusic = nullptr;
    AudioClip* matchMusic = nullptr;
    float fadeSeconds = 1.5f;

    void Update() override;
};

}  // namespace arena
