// The click of a button or toggle: put it on the widget's object and it plays its clip, heard
// the same everywhere, at its category's level (the effects category by default) whenever the
// button is clicked or the toggle changes.
#pragma once

#include "audio/audio_manager.h"
#include "platform/engine/ref.h"

namespace arena {

class AudioClip;
class Button;
class Toggle;

class ButtonSound : public AudioComponent {
public:
    ButtonSound() { type = AudioComponentSettingType::SFX; }

    AudioClip* clip = nullptr;

    void Play();

    void Awake() override;
    void OnDestroy() override;

private:
    Ref<Button> button_;
    Ref<Toggle> toggle_;
    int buttonListener_ = 0, toggleListener_ = 0;
};

}  // namespace arena
