// What a window shows of a world: a camera above the local character, every mesh renderer, and
// the box and capsule colliders that carry no mesh of their own (walls, floor, bodies without a
// model), drawn as flat-shaded primitives; and the widgets over them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "character/character_camera.h"
#include "platform/engine/world.h"
#include "platform/render/primitive_renderer.h"
#include "platform/render/render_target.h"
#include "platform/ui/ui_renderer.h"

namespace arena {
class BoxCollider;
class CharacterEntity;
}  // namespace arena

namespace arena::app {

// Looks down on its target from above and behind; aiming maps the pointer through it.
class TopDownCamera : public CharacterCamera {
public:
    float heightAbove = 18;
    float distanceBehind = 9;
    float fieldOfView = 50;
    int viewportWidth = 1280, viewportHeight = 720;

    void Follow(Vector3 target);
    glm::mat4 ViewProjection() const;
    Vector3 WorldToScreenPoint(Vector3 worldPosition) const override;
};

class GameView {
public:
    // Null, with the reason in error, when the renderer cannot be made (needs a GL context).
    static std::unique_ptr<GameView> Create(std::string& error);
    // Draws over the cleared window (Window::Clear first).
    void Draw(World& world, int width, int height);

private:
    explicit GameView(std::unique_ptr<PrimitiveRenderer> renderer)
        : renderer_(std::move(renderer)) {}
    TopDownCamera& CameraOf(World& world);
    // Every mesh renderer, and the colliders of objects without one.
    void DrawObjects(World& world);
    void DrawFloorGrid(const glm::mat4& model, const BoxCollider& floor);
    void DrawCharacterMarks(World& world, CharacterEntity* local);
    // The light gathered by DrawObjects (flashes, sparks, flames, tracers), after every solid.
    void DrawGlows();
    struct Glow {
        PrimitiveMesh mesh;
        glm::mat4 model;
        Color color;
    };
    std::vector<Glow> glows_;
    std::unique_ptr<PrimitiveRenderer> renderer_;
    std::unique_ptr<RenderTarget> minimapTarget_;
    void DrawWidgets(World& world, TopDownCamera& camera, int width, int height);
    std::unique_ptr<UIRenderer> widgets_;
    bool widgetsFailed_ = false;
};

}  // namespace arena::app
