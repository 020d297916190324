// Registration of the combat components (damage entities and effects) for content loading.
#pragma once

#include "platform/engine/assets.h"

namespace arena {

void RegisterCombatTypes(ComponentRegistry& registry);

}  // namespace arena
