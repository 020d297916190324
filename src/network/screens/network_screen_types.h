// Registers the lobby and room screens with the scene reader.
#pragma once

#include "platform/engine/assets.h"

namespace arena {

void RegisterNetworkScreenTypes(ComponentRegistry& registry);

}  // namespace arena
