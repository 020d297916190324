// One volume category: an on/off switch and a level 0..1, both kept in the preference store
// under "SETTING_VOLUME_ON_" + id and "SETTING_VOLUME_LEVEL_" + id. Nothing is cached: every
// read goes to the store, every write is flushed at once.
#pragma once

#include <string>

#include "platform/engine/fields.h"

namespace arena {

struct AudioSetting {
    static constexpr const char* SETTING_VOLUME_ON_KEY = "SETTING_VOLUME_ON_";
    static constexpr const char* SETTING_VOLUME_LEVEL_KEY = "SETTING_VOLUME_LEVEL_";

    std::string id;

    // The stored switch is not 0 (on when absent).
    bool IsOn() const;
    void SetIsOn(bool value);
    // The stored level while on (1 when absent), 0 while off.
    float Level() const;
    void SetLevel(float value);
};

// {"id": "VOICE"}
void ReadFields(FieldReader& r, AudioSetting& setting);

}  // namespace arena
