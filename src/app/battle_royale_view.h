// What a window adds on a battle royale map: the safe zone as a wall around its circle (seen
// from inside and outside alike), the next circle as a ring on the ground, and the spawner
// while it flies.
#pragma once

#include <functional>
#include <memory>

#include "platform/engine/world.h"
#include "platform/render/primitive_renderer.h"
#include "platform/render/render_target.h"

namespace arena::app {

// Draws between the renderer's Begin and End; nothing off a battle royale map.
void DrawBattleRoyale(World& world, PrimitiveRenderer& renderer);

// When the map's minimap camera wants its picture: draws the scene (drawObjects, between the
// renderer's Begin and End) from above into a 512 × 512 target, hands the copy to the camera and
// switches it off. The target is made on first use and kept.
void CaptureMinimap(World& world, PrimitiveRenderer& renderer,
                    std::unique_ptr<RenderTarget>& target,
                    const std::function<void()>& drawObjects);

}  // namespace arena::app
