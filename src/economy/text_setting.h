// A named text value kept in content/settings/ (the key of the encrypted store, for one), so
// that no such value is written into code.
#pragma once

#include <string>

#include "platform/engine/assets.h"

namespace arena {

class TextSetting : public Asset {
public:
    std::string value;
};

}  // namespace arena
