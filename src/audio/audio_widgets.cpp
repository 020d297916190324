/*
 * Ties a slider and a toggle to the audio manager in both directions. Enabling copies the
 * manager's value into the widget, and a listener added in Awake carries the widget's changes
 * back. Without a manager the widgets show 0 or off, and changes are dropped.
 */
#include "audio/audio_slider.h"
#include "audio/audio_toggle.h"
#include "platform/ui/selectable.h"

namespace arena {

float AudioSlider::ShownValue() const {
    return VolumeLevel();
}

void AudioSlider::OnValueChanged(float value) {
    if (AudioManager* m = AudioManager::Singleton()) m->SetVolumeLevel(SettingId(), value);
}

void AudioSlider::Awake() {
    slider = Ref<Slider>(GetComponent<Slider>());
    if (!slider || listener_) return;
    // The range is set before the listener is added, so a value changed by the new limits cannot
    // overwrite the stored level.
    slider->minValue = 0;
    slider->maxValue = 1;
    listener_ = slider->onValueChanged.AddListener([this](float v) { OnValueChanged(v); });
}

void AudioSlider::OnEnable() {
    // Shown without notifying: a category that is off shows 0 but keeps its stored level.
    if (slider) slider->SetValueWithoutNotify(ShownValue());
}

void AudioSlider::OnDestroy() {
    if (slider && listener_) slider->onValueChanged.RemoveListener(listener_);
    // 0 stands for no listener, which is also what Awake tests before adding one.
    listener_ = 0;
}

bool AudioToggle::ShownValue() const {
    AudioManager* m = AudioManager::Singleton();
    return m && m->GetVolumeIsOn(SettingId());
}

void AudioToggle::OnValueChanged(bool isOn) {
    if (AudioManager* m = AudioManager::Singleton()) m->SetVolumeIsOn(SettingId(), isOn);
}

void AudioToggle::Awake() {
    toggle = Ref<Toggle>(GetComponent<Toggle>());
    if (!toggle || listener_) return;
    listener_ = toggle->onValueChanged.AddListener([this](bool on) { OnValueChanged(on); });
}

void AudioToggle::OnEnable() {
    // A notifying set would run OnValueChanged and write the value just read back to the store.
    if (toggle) toggle->SetIsOnWithoutNotify(ShownValue());
}

void AudioToggle::OnDestroy() {
    if (toggle && listener_) toggle->onValueChanged.RemoveListener(listener_);
    listener_ = 0;
}

void RegisterAudioWidgetTypes(ComponentRegistry& registry) {
    registry.Register<AudioSlider>("AudioSlider", &ReadAudioComponentFields);
    registry.Register<AudioToggle>("AudioToggle", &ReadAudioComponentFields);
}

}  // namespace arena
