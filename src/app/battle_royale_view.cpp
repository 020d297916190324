/*
 * Draws the battle royale extras of a window and takes the minimap's picture. DrawBattleRoyale
 * reads the zone and spawner from the gameplay manager each time and keeps nothing between calls;
 * both of its circles go through DrawRing. CaptureMinimap runs a renderer pass of its own into an
 * offscreen target that the caller owns, so it must not be called inside another Begin and End
 * pair.
 */
#include "app/battle_royale_view.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "battle_royale/br_gameplay_manager.h"
#include "battle_royale/ui_br_minimap.h"
#include "platform/engine/log.h"

namespace arena::app {

namespace {

// Each segment spans 3 degrees. Stripes are 4 segments wide, which gives 30 of them; an even
// number is needed for the two colours to alternate across the seam at angle 0 as well.
constexpr int kSegments = 120;
constexpr float kWallHeight = 1.2f;
// Blue, the colour-blind-safe side of the pair, bright enough to read over the floor.
const Color kZoneColor(0.0f, 0.45f, 0.70f, 1);
const Color kZoneStripe(0.35f, 0.75f, 1.0f, 1);
const Color kNextColor(0.95f, 0.95f, 0.95f, 1);
const Color kSpawnerColor(0.90f, 0.62f, 0.0f, 1);

// A ring of boxes around the centre: each box spans one segment of the circle.
void DrawRing(PrimitiveRenderer& renderer, Vector3 center, float radius, float height,
              float thickness, Color a, Color b) {
    if (radius <= 0) return;
    const float step = 2 * Math::PI / kSegments;
    // The chord of one segment plus the thickness, so that neighbouring boxes overlap and leave no
    // gaps at the outer corners. For radius 10 and thickness 0.4 that is about 0.52 + 0.4 = 0.92.
    const float length = 2 * radius * std::sin(step / 2) + thickness;
    for (int i = 0; i < kSegments; ++i) {
        // The half step centres the box on its segment: the first one sits at 1.5 degrees.
        const float angle = step * (static_cast<float>(i) + 0.5f);
        // Angle 0 points along +z and grows towards +x. Half the height is added because the box
        // is placed by its middle and should stand on the centre's level.
        const Vector3 p =
            center + Vector3(std::sin(angle) * radius, height / 2, std::cos(angle) * radius);
        glm::mat4 m = glm::translate(glm::mat4(1), p);
        // Turns the box's z side, its thickness, to face along the radius. The scale comes after
        // this in code and so acts on the box first, before it is turned.
        m = glm::rotate(m, angle, Vector3(0, 1, 0));
        m = glm::scale(m, Vector3(length, height, thickness));
        renderer.Draw(PrimitiveMesh::Box, m, (i / 4) % 2 == 0 ? a : b);
    }
}

}  // namespace

void DrawBattleRoyale(World& world, PrimitiveRenderer& renderer) {
    World::Scope scope(world);
    BRGameplayManager* br = BRGameplayManager::Singleton();
    if (!br) return;
    const BRState state = br->currentState();
    if (state == BRState::WaitingForPlayers) return;
    Vector3 center = br->currentCenterPosition();
    center.y = 0;
    DrawRing(renderer, center, br->currentRadius(), kWallHeight, 0.4f, kZoneColor, kZoneStripe);
    // The next circle is shown in these two states, and just when it is strictly smaller than the
    // current one.
    if (state == BRState::ShrinkDelaying || state == BRState::Shrinking) {
        Vector3 next = br->nextCenterPosition();
        next.y = 0;
        if (br->nextRadius() < br->currentRadius())
            DrawRing(renderer, next, br->nextRadius(), 0.08f, 0.3f, kNextColor, kNextColor);
    }
    // The spawner, until its flight is over.
    if (br->SpawnerMoveCountdown() > 0) {
        // Just under its riders, so that it never hides the local one.
        glm::mat4 m = glm::translate(glm::mat4(1), br->GetSpawnerPosition() - Vector3(0, 1.5f, 0));
        // Position and rotation are shared; each box below scales its own copy, one long in z and
        // one wide in x, forming a cross that turns as one.
        m *= glm::mat4_cast(br->GetSpawnerRotation());
        renderer.Draw(PrimitiveMesh::Box, glm::scale(m, Vector3(1.4f, 0.8f, 5)), kSpawnerColor);
        renderer.Draw(PrimitiveMesh::Box, glm::scale(m, Vector3(6, 0.2f, 1.2f)), kSpawnerColor);
    }
}

void CaptureMinimap(World& world, PrimitiveRenderer& renderer,
                    std::unique_ptr<RenderTarget>& target,
                    const std::function<void()>& drawObjects) {
    World::Scope scope(world);
    BRMiniMapCamera* camera = BRMiniMapCamera::Singleton();
    if (!camera || !camera->wantsCapture()) return;
    if (!target) {
        std::string error;
        target =
            RenderTarget::Create(BRMiniMapCamera::TextureSize, BRMiniMapCamera::TextureSize, error);
        // The target stays null, so a later request tries to create it again.
        if (!target) {
            Debug::LogWarning("No minimap picture: " + error);
            camera->SetMapTexture(0);
            return;
        }
    }
    // Straight down, +z up on the picture; x mirrored so that +x is to the right.
    const Vector3 eye = camera->transform().position();
    const float s = camera->orthographicSize;
    // The view runs along -y, so y cannot serve as the up vector; with +z up, the picture's right
    // comes out as -x, which the mirror then reverses.
    const glm::mat4 view = glm::lookAt(eye, eye - Vector3(0, 1, 0), Vector3(0, 0, 1));
    // The far plane lies 50 units below y = 0 whatever the camera's height: from y = 100 it is 150
    // away.
    const glm::mat4 projection = glm::ortho(-s, s, -s, s, 0.1f, eye.y + 50);
    const glm::mat4 mirror = glm::scale(glm::mat4(1), Vector3(-1, 1, 1));
    target->Begin(Color(0.10f, 0.12f, 0.10f, 1));
    renderer.Begin(mirror * projection * view, Vector3(-0.3f, -1, 0.5f));
    drawObjects();
    renderer.End();
    target->End();
    camera->SetMapTexture(target->CopyToTexture());
}

}  // namespace arena::app
