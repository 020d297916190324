// Marks the root object of a hand-held weapon model: its own transform is where that hand's
// projectiles leave the weapon.
#pragma once

#include "platform/engine/game_object.h"

namespace arena {

class WeaponDamageLaunchTransform : public Component {
public:
    // Configured on the weapon models but read by no game logic.
    Ref<Transform> damageLaunchTransform;
};

}  // namespace arena
