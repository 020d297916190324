// What a character's owner needs of the follow camera: its heading (the transform's yaw), which
// aim is relative to, and the projection of a world point to the screen for pointer aim.
#pragma once

#include "platform/engine/game_object.h"
#include "platform/engine/math.h"

namespace arena {

class CharacterCamera : public Behaviour {
public:
    // Screen pixels in x and y, the depth in front of the camera in z.
    virtual Vector3 WorldToScreenPoint(Vector3 worldPosition) const = 0;
};

}  // namespace arena
