/*
 * Draws one frame of a world: the solid shapes, the marks under characters, the battle royale's
 * additions, the glowing shapes and last the widgets. A single camera object living in the world
 * is placed first, either where the scene's own camera stands or above the local character. That
 * camera projects both the shapes and the points the widgets ask about, so names and bars line up
 * with the bodies below them. Walking the objects draws the solids at once but only collects the
 * glows, so the glow pass has to come after it.
 */
#include "app/game_view.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "app/battle_royale_view.h"
#include "camera/camera.h"
#include "character/character_entity.h"
#include "character/mesh_renderer.h"
#include "network/base_network_game_manager.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/log.h"
#include "platform/physics/collider.h"
#include "platform/ui/ui_system.h"
#include "rules/base_network_game_rule.h"
#include "ui/ui_scores.h"

namespace arena::app {

// The offset is along the world's axes, whichever way the target faces. The position is set before
// LookAt because the direction depends on it; 18 up and 9 back make the camera look down at about
// 63 degrees.
void TopDownCamera::Follow(Vector3 target) {
    transform().SetPosition(target + Vector3(0, heightAbove, -distanceBehind));
    transform().LookAt(target);
}

glm::mat4 TopDownCamera::ViewProjection() const {
    Vector3 eye = transform().position();
    glm::mat4 view = glm::lookAt(eye, eye + transform().forward(), Vector3(0, 1, 0));
    // The engine's x is right and z forward: mirror x so right stays right on screen.
    glm::mat4 mirror = glm::scale(glm::mat4(1), Vector3(-1, 1, 1));
    // A window of zero height would divide by zero, so it gets a square aspect.
    float aspect = viewportHeight > 0
                       ? static_cast<float>(viewportWidth) / static_cast<float>(viewportHeight)
                       : 1;
    glm::mat4 projection = glm::perspective(fieldOfView * Math::Deg2Rad, aspect, 0.1f, 200.0f);
    // Being leftmost, the mirror acts after the projection: it negates clip x and leaves depth and
    // w alone. It also reverses the winding of triangles on screen.
    return mirror * projection * view;
}

Vector3 TopDownCamera::WorldToScreenPoint(Vector3 p) const {
    glm::vec4 clip = ViewProjection() * glm::vec4(p, 1);
    // At or behind the eye w is zero or negative, and dividing by it would fail or put the point
    // on the wrong side of the screen. The negative z tells the caller that there is no usable
    // position.
    if (clip.w <= 0) return Vector3(0, 0, -1);
    // In a 1280 by 720 viewport, (0, 0) here becomes pixel (640, 360) and (1, 1) the top right
    // corner (1280, 720). The z returned is the distance in front of the eye.
    Vector3 ndc = Vector3(clip) / clip.w;
    // Pixels from the bottom-left corner, as pointer positions are.
    return Vector3((ndc.x * 0.5f + 0.5f) * static_cast<float>(viewportWidth),
                   (ndc.y * 0.5f + 0.5f) * static_cast<float>(viewportHeight), clip.w);
}

std::unique_ptr<GameView> GameView::Create(std::string& error) {
    auto renderer = PrimitiveRenderer::Create(error);
    if (!renderer) return nullptr;
    // The constructor is private, so make_unique cannot reach it.
    return std::unique_ptr<GameView>(new GameView(std::move(renderer)));
}

TopDownCamera& GameView::CameraOf(World& world) {
    // Looked up in the world on every call instead of being kept in the view, so a different world
    // or a destroyed camera leaves no stale pointer behind.
    if (TopDownCamera* camera = world.FindObjectOfType<TopDownCamera>(true)) return *camera;
    GameObject& object = world.CreateGameObject("GameViewCamera");
    // Sounds are heard from the camera: this one, unless the scene has its own.
    if (!world.FindObjectOfType<Camera>()) object.AddComponent<AudioListener>();
    return object.AddComponent<TopDownCamera>();
}

void GameView::Draw(World& world, int width, int height) {
    World::Scope scope(world);
    TopDownCamera& camera = CameraOf(world);
    // Both projection methods read this size, so it is set before anything is drawn or projected.
    camera.viewportWidth = width;
    camera.viewportHeight = height;
    auto* local = dynamic_cast<CharacterEntity*>(BaseNetworkGameCharacter::Local());
    if (Camera* scene = world.FindObjectOfType<Camera>()) {
        // The scene's own camera (the follow rig) decides what is seen; the view draws from
        // where it stands.
        scene->pixelWidth = width;
        scene->pixelHeight = height;
        camera.transform().SetPositionAndRotation(scene->transform().position(),
                                                  scene->transform().rotation());
        camera.fieldOfView = scene->fieldOfView;
        auto* rig = scene->GetComponent<CharacterCamera>();
        // The scene's rig replaces whatever camera the character had, including the one the other
        // branch may have set before the rig existed. That other branch only fills an empty place.
        if (local && rig && local->targetCamera.get() != rig) local->targetCamera = rig;
    } else {
        // Without a local character the camera looks at the world's origin.
        camera.Follow(local ? local->transform().position() : Vector3(0));
        if (local && !local->targetCamera) local->targetCamera = &camera;
    }

    // A battle royale map's picture for its minimap, taken once.
    CaptureMinimap(world, *renderer_, minimapTarget_, [&] { DrawObjects(world); });
    renderer_->Begin(camera.ViewProjection(), Vector3(-0.3f, -1, 0.5f));
    DrawObjects(world);
    DrawCharacterMarks(world, local);
    DrawBattleRoyale(world, *renderer_);
    DrawGlows();
    renderer_->End();
    DrawWidgets(world, camera, width, height);
}

void GameView::DrawWidgets(World& world, TopDownCamera& camera, int width, int height) {
    UISystem* ui = UISystem::Of(world);
    if (!ui || widgetsFailed_) return;
    // Made on the first frame that finds a UI system and then kept, along with the content folder
    // of the world drawn at that moment.
    if (!widgets_) {
        UIRenderer::Options options;
        options.contentDir = world.assets().root();
        std::string error;
        widgets_ = UIRenderer::Create(options, error);
        if (!widgets_) {
            // Remembered so that a failure is logged once and not tried again on every frame.
            widgetsFailed_ = true;
            Debug::LogWarning("No widgets will be drawn: " + error);
            return;
        }
    }
    // Names and bars above characters follow the same camera.
    Ref<TopDownCamera> eye(camera);
    // The function stays in the UI system after this call, so it holds a reference it can test.
    // Once the camera is gone it gives the same answer as for a point behind the eye.
    ui->worldToScreen = [eye](Vector3 p) {
        return eye ? eye->WorldToScreenPoint(p) : Vector3(0, 0, -1);
    };
    widgets_->Draw(world, width, height);
}

void GameView::DrawFloorGrid(const glm::mat4& model, const BoxCollider& floor) {
    // Lines every two units on the floor's top, so that movement reads against the ground.
    constexpr float kSpacing = 2, kWidth = 0.05f;
    const Color line(0.27f, 0.32f, 0.27f, 1);
    Vector3 size = floor.size(), c = floor.center();
    // The lines are 0.01 high, so a centre 0.005 above the floor's top rests them on the surface,
    // where they do not fight with it for the same depth.
    float top = c.y + size.y * 0.5f + 0.005f;
    // Starts one spacing inside the edge and stops short of the other: a floor 20 wide gets nine
    // lines, from -8 to 8.
    for (float x = -size.x * 0.5f + kSpacing; x < size.x * 0.5f; x += kSpacing) {
        glm::mat4 m = glm::scale(glm::translate(model, Vector3(c.x + x, top, c.z)),
                                 Vector3(kWidth, 0.01f, size.z));
        renderer_->Draw(PrimitiveMesh::Box, m, line);
    }
    for (float z = -size.z * 0.5f + kSpacing; z < size.z * 0.5f; z += kSpacing) {
        glm::mat4 m = glm::scale(glm::translate(model, Vector3(c.x, top, c.z + z)),
                                 Vector3(size.x, 0.01f, kWidth));
        renderer_->Draw(PrimitiveMesh::Box, m, line);
    }
}

void GameView::DrawCharacterMarks(World& world, CharacterEntity* local) {
    BaseNetworkGameManager* manager = BaseNetworkGameManager::Singleton();
    bool teams = manager && manager->gameRule && manager->gameRule->IsTeamGameplay();
    for (CharacterEntity* c : world.FindObjectsOfType<CharacterEntity>()) {
        // This comes before every mark, so the player's own character also loses its rim and aim
        // line while dead or hiding.
        if (c->IsDead() || c->IsHidding()) continue;
        Vector3 feet = c->transform().position();
        auto disc = [&](float diameter, float lift, Color color) {
            glm::mat4 m = glm::scale(glm::translate(glm::mat4(1), feet + Vector3(0, lift, 0)),
                                     Vector3(diameter, 0.02f, diameter));
            renderer_->Draw(PrimitiveMesh::Cylinder, m, color);
        };
        // A shadow seats every character on the ground; in team matches a disc in the team's
        // colour (blue or orange) tells sides apart; the player's own carries a yellow rim.
        disc(1.3f, 0.01f, Color(0.08f, 0.09f, 0.08f, 1));
        // The lifts decide which disc shows on top. In a team match the team's disc at 0.02 covers
        // this one at 0.015, except for a ring (1.75 - 1.45) / 2 = 0.15 wide.
        if (c == local) disc(1.75f, 0.015f, Color(1, 0.84f, 0.29f, 1));
        if (teams && c->playerTeam() != Team::None) disc(1.45f, 0.02f, TeamColor(c->playerTeam()));
        if (c == local) {
            // The aim line: where the player's shots go.
            Vector3 forward = c->transform().forward();
            forward.y = 0;
            // A character facing straight up or down has no direction left on the ground, and
            // normalizing a zero vector would give NaN.
            if (glm::length(forward) > 0) {
                forward = glm::normalize(forward);
                // Forward is z, so x comes first: facing +x gives 90 degrees, which turns the
                // box's long z side onto x. Centred 2.5 ahead and 3 long, the line runs from 1 to
                // 4 units in front of the feet.
                float yaw = std::atan2(forward.x, forward.z);
                glm::mat4 m =
                    glm::translate(glm::mat4(1), feet + Vector3(0, 0.05f, 0) + forward * 2.5f);
                m = glm::rotate(m, yaw, Vector3(0, 1, 0));
                m = glm::scale(m, Vector3(0.06f, 0.02f, 3.0f));
                renderer_->Draw(PrimitiveMesh::Box, m, Color(1, 0.84f, 0.29f, 1));
            }
        }
    }
}

void GameView::DrawGlows() {
    renderer_->SetGlow(true);
    for (const Glow& g : glows_)
        renderer_->Draw(g.mesh, g.model, g.color);
    // The renderer is kept between frames and DrawObjects does not set this mode, so it has to be
    // switched back for the solids.
    renderer_->SetGlow(false);
}

void GameView::DrawObjects(World& world) {
    // The minimap capture calls this method too, earlier in the same frame; without the clearing,
    // the glows gathered for that picture would be drawn a second time.
    glows_.clear();
    for (GameObject* object : world.AllObjects()) {
        if (object->IsDestroying() || !object->activeInHierarchy()) continue;
        glm::mat4 model = object->transform().localToWorldMatrix();
        // The dead lie on the ground: their model tips over backwards about their feet.
        if (auto* owner = object->GetComponentInParent<CharacterEntity>();
            owner && owner->IsDead()) {
            Vector3 feet = owner->transform().position();
            glm::mat4 fall = glm::translate(glm::mat4(1), feet);
            fall = glm::rotate(fall, -80 * Math::Deg2Rad, owner->transform().right());
            // Read from right to left: the feet move to the origin, the turn of 80 degrees is
            // applied, and the feet move back. Objects below the character find the same owner, so
            // the whole body turns about one point.
            model = glm::translate(fall, -feet) * model;
        }
        for (MeshRenderer* mesh : object->GetComponents<MeshRenderer>()) {
            if (!mesh->enabled()) continue;
            PrimitiveMesh shape = PrimitiveMeshFromName(mesh->mesh);
            if (mesh->glow)
                glows_.push_back({shape, glm::scale(model, mesh->size), mesh->color});
            else
                renderer_->Draw(shape, glm::scale(model, mesh->size), mesh->color);
        }
        for (TracerRenderer* tracer : object->GetComponents<TracerRenderer>()) {
            // From the projectile back toward where it was fired: bright near it, fainter
            // further back.
            Vector3 head = object->transform().position();
            Vector3 back = tracer->origin() - head;
            float flown = glm::length(back);
            // The length is tested before the division below, as a projectile still at its origin
            // has no direction to draw along.
            if (!tracer->enabled() || flown < 0.05f) continue;
            back /= flown;
            // The rotation points z along the tracer, which is why the length goes into the z
            // scale.
            glm::mat4 turn = glm::mat4_cast(Math::LookRotation(back));
            for (auto [share, alpha] : {std::pair{1.0f, 0.35f}, std::pair{0.45f, 0.8f}}) {
                // Capped by the distance flown, so the streak does not reach behind the point of
                // firing. After 10 units with a tracer length of 4, the faint box is 4 long and
                // the bright one 1.8; each is centred half its length back, so both begin at the
                // projectile.
                float length = std::min(flown, tracer->length) * share;
                glm::mat4 m = glm::translate(glm::mat4(1), head + back * (length * 0.5f)) * turn;
                m = glm::scale(m, Vector3(tracer->width, tracer->width, length));
                Color c = tracer->color;
                c.w *= alpha;
                glows_.push_back({PrimitiveMesh::Box, m, c});
            }
        }
        // Colliders stand in for meshes where an object has none of its own.
        if (!object->GetComponentsInChildren<MeshRenderer>().empty()) continue;
        // A mesh on a child object also rules out the colliders, so a body whose model hangs below
        // it is not drawn twice.
        for (BoxCollider* box : object->GetComponents<BoxCollider>()) {
            if (!box->isActiveAndEnabled() || box->isTrigger()) continue;
            glm::mat4 m = glm::scale(glm::translate(model, box->center()), box->size());
            // A floor is told by its shape alone, in the collider's own units: 20 wide and 1 high
            // counts as one, 20 wide and 3 high is drawn as a wall. The depth is not looked at.
            bool floor = box->size().y < 1.5f && box->size().x > 10;
            renderer_->Draw(PrimitiveMesh::Box, m,
                            floor ? Color(0.22f, 0.26f, 0.22f, 1) : Color(0.5f, 0.5f, 0.55f, 1));
            if (floor) DrawFloorGrid(model, *box);
        }
        for (CapsuleCollider* capsule : object->GetComponents<CapsuleCollider>()) {
            if (!capsule->isActiveAndEnabled() || capsule->isTrigger()) continue;
            float d = capsule->radius() * 2;
            glm::mat4 m = glm::scale(glm::translate(model, capsule->center()),
                                     Vector3(d, capsule->height(), d));
            renderer_->Draw(PrimitiveMesh::Capsule, m, Color(0.8f, 0.7f, 0.3f, 1));
        }
    }
}

}  // namespace arena::app
