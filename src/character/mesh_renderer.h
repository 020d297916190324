// What makes an object visible: a renderer is switched on and off through its enabled flag (a
// hidden character switches off every renderer it carries). MeshRenderer draws one primitive
// shape in one colour; TracerRenderer draws the streak of light a fast projectile leaves.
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
    // Light rather than matter (flashes, sparks, flames): unshaded, added to what is behind it,
    // and as faint as its colour's alpha.
    bool glow = false;
};

// A glowing line from where the object started toward where it is now, at most length long,
// along its flight: a bullet's tracer.
class TracerRenderer : public Renderer {
public:
    float length = 3;
    float width = 0.06f;
    Color color{1, 0.85f, 0.4f, 1};

    // Where the flight began (the object's position when it is made).
    Vector3 origin() const { return origin_; }
    void Awake() override { origin_ = transform().position(); }

private:
    Vector3 origin_{0};
};

}  // namespace arena
