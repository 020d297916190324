// Draws the engine's primitive shapes (box, sphere, capsule, cylinder, plane) in flat colours
// with one directional light, through OpenGL 3.3 core. Needs a current GL context (a Window).
#pragma once

#include <memory>
#include <string_view>

#include "platform/engine/math.h"

namespace arena {

enum class PrimitiveMesh { Box, Sphere, Capsule, Cylinder, Plane };

// "Box", "Sphere", "Capsule", "Cylinder" or "Plane"; anything else draws a box.
PrimitiveMesh PrimitiveMeshFromName(std::string_view name);

class PrimitiveRenderer {
public:
    // Null, with the reason in error, when the shaders do not build.
    static std::unique_ptr<PrimitiveRenderer> Create(std::string& error);
    ~PrimitiveRenderer();
    PrimitiveRenderer(const PrimitiveRenderer&) = delete;
    PrimitiveRenderer& operator=(const PrimitiveRenderer&) = delete;

    void Begin(const glm::mat4& viewProjection, Vector3 lightDirection);
    // The unit shape (1 × 1 × 1 around the origin) under the model matrix.
    void Draw(PrimitiveMesh mesh, const glm::mat4& model, Color color);
    // Glow on: later shapes are unshaded light added to the picture (scaled by their alpha),
    // tested against depth but writing none; draw them after every solid shape.
    void SetGlow(bool on);
    void End();

private:
    struct Impl;
    explicit PrimitiveRenderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace arena
