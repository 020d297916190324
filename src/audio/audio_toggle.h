// A toggle that switches one category on or off: the toggle on the same object shows the
// manager's switch whenever this component is enabled and writes each change back.
#pragma once

#include "audio/audio_manager.h"
#include "platform/engine/ref.h"

namespace arena {

class Toggle;

class AudioToggle : public AudioComponent {
public:
    Ref<Toggle> toggle;  // found on the object when created

    bool ShownValue() const;
    void OnValueChanged(bool isOn);

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    int listener_ = 0;
};

// Registers AudioSlider and AudioToggle.
void RegisterAudioWidgetTypes(ComponentRegistry& registry);

}  // namespace arena
