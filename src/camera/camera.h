// A camera: what it sees (perspective with a field of view, or orthographic with a half height),
// on which part of the window (a normalised viewport rectangle), from its object's transform.
// The view draws through it; aim and world-space widgets project through it.
#pragma once

#include <glm/mat4x4.hpp>

#include "platform/engine/game_object.h"
#include "platform/engine/math.h"

namespace arena {

struct ViewportRect {
    float x = 0, y = 0, width = 1, height = 1;
};

class Camera : public Behaviour {
public:
    float fieldOfView = 50;  // degrees, vertical
    bool orthographic = false;
    float orthographicSize = 10;  // half the height seen, in world units
    float nearClipPlane = 0.1f;
    float farClipPlane = 300;
    ViewportRect rect;
    // Pixels of the window the camera draws into; the view sets them every frame.
    int pixelWidth = 1280, pixelHeight = 720;

    float aspect() const;
    glm::mat4 ViewProjection() const;
    // Pixels from the window's lower-left corner in x and y, depth in front of the camera in z
    // (not above 0 when the point is behind it).
    Vector3 WorldToScreenPoint(Vector3 worldPosition) const;
};

}  // namespace arena
