// What makes an object visible: a renderer is switched on and off through its enabled flag (a
// hidden character switches off every renderer it carries). MeshRenderer draws one primitive
// shape in one colour.
#pragma once

#include <string>

#include "platform/engine/game_object.h"
#include "platform/engine/math.h"

namespace arena {

class Renderer : public Behaviour {};

class MeshRenderer : public Renderer {
public:
    std::string mesh = "Box";  // "Box", "Sphere", "Capsule", "Cylinder" or "Plane"
    Color color{1, 1, 1, 1};
    // The shape's size on the object's axes (a bullet is a short streak, not a ball).
    Vector3 size{1, 1, 1};
};

}  // namespace arena
