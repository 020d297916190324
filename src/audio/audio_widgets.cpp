#include "audio/audio_slider.h"
#include "audio/audio_toggle.h"

namespace arena {

float AudioSlider::ShownValue() const {
    return VolumeLevel();
}

void AudioSlider::OnValueChanged(float value) {
    if (AudioManager* m = AudioManager::Singleton()) m->SetVolumeLevel(SettingId(), value);
}

void AudioSlider::Awake() {}
void AudioSlider::OnEnable() {}

bool AudioToggle::ShownValue() const {
    AudioManager* m = AudioManager::Singleton();
    return m && m->GetVolumeIsOn(SettingId());
}

void AudioToggle::OnValueChanged(bool isOn) {
    if (AudioManager* m = AudioManager::Singleton()) m->SetVolumeIsOn(SettingId(), isOn);
}

void AudioToggle::Awake() {}
void AudioToggle::OnEnable() {}

void RegisterAudioWidgetTypes(ComponentRegistry& registry) {
    registry.Register<AudioSlider>("AudioSlider", &ReadAudioComponentFields);
    registry.Register<AudioToggle>("AudioToggle", &ReadAudioComponentFields);
}

}  // namespace arena
