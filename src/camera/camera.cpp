/*
 * Combines a camera's transform and lens settings into one view-projection matrix and uses it to
 * turn world points into window pixels inside the camera's viewport rectangle.
 */
#include "camera/camera.h"

#include <glm/gtc/matrix_transform.hpp>

namespace arena {

float Camera::aspect() const {
    float w = static_cast<float>(pixelWidth) * rect.width;
    float h = static_cast<float>(pixelHeight) * rect.height;
    // A viewport without height counts as square, which avoids dividing by zero.
    return h > 0 ? w / h : 1;
}

glm::mat4 Camera::ViewProjection() const {
    Vector3 eye = transform().position();
    glm::mat4 view = glm::lookAt(eye, eye + transform().forward(), transform().up());
    // The engine's x is right and z forward: mirror x so right stays right on screen.
    glm::mat4 mirror = glm::scale(glm::mat4(1), Vector3(-1, 1, 1));
    glm::mat4 projection =
        orthographic
            ? glm::ortho(-orthographicSize * aspect(), orthographicSize * aspect(),
                         -orthographicSize, orthographicSize, nearClipPlane, farClipPlane)
            : glm::perspective(fieldOfView * Math::Deg2Rad, aspect(), nearClipPlane, farClipPlane);
    // The mirror is applied last, so it negates only clip x and leaves depth and w alone.
    return mirror * projection * view;
}

Vector3 Camera::WorldToScreenPoint(Vector3 p) const {
    glm::vec4 clip = ViewProjection() * glm::vec4(p, 1);
    // An orthographic projection leaves w at 1 everywhere, so depth is measured along the view
    // direction instead.
    float depth =
        orthographic ? glm::dot(p - transform().position(), transform().forward()) : clip.w;
    if (clip.w <= 0 || depth <= 0) return Vector3(0, 0, -1);
    Vector3 ndc = Vector3(clip) / clip.w;
    float w = static_cast<float>(pixelWidth), h = static_cast<float>(pixelHeight);
    // Maps -1 to 1 onto the viewport: 0 on a full 1280 pixel width gives 640.
    return Vector3((rect.x + (ndc.x * 0.5f + 0.5f) * rect.width) * w,
                   (rect.y + (ndc.y * 0.5f + 0.5f) * rect.height) * h, depth);
}

}  // namespace arena
