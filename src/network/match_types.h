// Registration of every match type (managers, characters, rules, world) for content loading.
#pragma once

#include "platform/engine/assets.h"

namespace arena {

void RegisterMatchTypes(ComponentRegistry& registry);

}  // namespace arena
