/*
 * Hooks Play to the button, the toggle or both, whichever the object has, and unhooks it on
 * destruction. The level is read at each play, so a changed setting counts from the next click.
 */
#include "audio/button_sound.h"

#include "platform/audio/audio_system.h"
#include "platform/engine/world.h"
#include "platform/ui/selectable.h"

namespace arena {

void ButtonSound::Play() {
    AudioSystem::Ensure(world()).PlayClip(clip, VolumeLevel());
}

void ButtonSound::Awake() {
    button_ = Ref<Button>(GetComponent<Button>());
    toggle_ = Ref<Toggle>(GetComponent<Toggle>());
    // The id test keeps a repeated Awake from adding a second listener, which would play the clip
    // twice per click.
    if (button_ && !buttonListener_)
        buttonListener_ = button_->onClick.AddListener([this] { Play(); });
    if (toggle_ && !toggleListener_)
        toggleListener_ = toggle_->onValueChanged.AddListener([this](bool) { Play(); });
}

void ButtonSound::OnDestroy() {
    if (button_ && buttonListener_) button_->onClick.RemoveListener(buttonListener_);
    if (toggle_ && toggleListener_) toggle_->onValueChanged.RemoveListener(toggleListener_);
    buttonListener_ = toggleListener_ = 0;
}

}  // namespace arena
