// Keeps a world-space widget upright and at a fixed offset above its owner: the name and bar
// over a character do not turn or lean with it.
#pragma once

#include "platform/engine/game_object.h"

namespace arena {

class UIDirectionControl : public Behaviour {
public:
    bool m_UseRelativePosition = false;
    bool m_UseRelativeRotation = false;

    void Start() override;
    void Update() override;

private:
    Vector3 m_RelativePosition{0};
    Quaternion m_RelativeRotation{1, 0, 0, 0};
};

}  // namespace arena
