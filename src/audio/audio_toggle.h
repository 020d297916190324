// A toggle that switches one category on or off: it shows the manager's switch whenever it is
// enabled and writes each change back.
#pragma once

#include "audio/audio_manager.h"

namespace arena {

class AudioToggle : public AudioComponent {
public:
    bool ShownValue() const;
    void OnValueChanged(bool isOn);

    void Awake() override;
    void OnEnable() override;
};

// Registers AudioSlider and AudioToggle.
void RegisterAudioWidgetTypes(ComponentRegistry& registry);

}  // namespace arena
