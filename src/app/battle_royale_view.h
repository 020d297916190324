// What a window adds on a battle royale map: the safe zone as a wall around its circle (seen
// from inside and outside alike), the next circle as a ring on the ground, and the spawner
// while it flies.
#pragma once

#include "platform/engine/world.h"
#include "platform/render/primitive_renderer.h"

namespace arena::app {

// Draws between the renderer's Begin and End; nothing off a battle royale map.
void DrawBattleRoyale(World& world, PrimitiveRenderer& renderer);

}  // namespace arena::app
