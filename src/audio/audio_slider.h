// A slider that sets one category's level: the slider on the same object ranges 0..1, shows the
// manager's level whenever this component is enabled (0 while the category is off) and writes
// each change the player makes back.
#pragma once

#include "audio/audio_manager.h"
#include "platform/engine/ref.h"

namespace arena {

class Slider;

class AudioSlider : public AudioComponent {
public:
    Ref<Slider> slider;  // found on the object when created

    // What the slider shows: the category's level.
    float ShownValue() const;
    // The slider moved.
    void OnValueChanged(float value);

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    int listener_ = 0;
};

}  // namespace arena
