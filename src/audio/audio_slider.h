// A slider that sets one category's level: it shows the manager's level whenever it is enabled
// (0 while the category is off) and writes each change back.
#pragma once

#include "audio/audio_manager.h"

namespace arena {

class AudioSlider : public AudioComponent {
public:
    // What the slider shows: the category's level.
    float ShownValue() const;
    // The slider moved.
    void OnValueChanged(float value);

    void Awake() override;
    void OnEnable() override;
};

}  // namespace arena
