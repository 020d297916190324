// Registers every screen and widget component of the game under its class name.
#pragma once

#include "platform/engine/assets.h"

namespace arena {

void RegisterUITypes(ComponentRegistry& registry);

}  // namespace arena
