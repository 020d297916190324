// Plays a world item's effect template at a transform on this participant only (effects are
// never network objects).
#pragma once

#include "platform/engine/fields.h"

namespace arena {

class Transform;

void PlayWorldEffect(const TemplateName& effect, Transform* at);

}  // namespace arena
