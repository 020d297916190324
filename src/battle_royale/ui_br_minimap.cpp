/*
 * Projects world positions into the unit square of a top-down picture and lays markers over it.
 * The camera part owns the singleton, the capture state and the projection. The widget part builds
 * what is missing, pins its children to the container's top-right corner in Awake, and each frame
 * turns projected points into offsets from that corner. Update needs a live camera before it
 * places any marker, and a phase manager before it places the circles. The ring and the arrow are
 * meshes sized from their own rectangles.
 */
#include "battle_royale/ui_br_minimap.h"

#include <cmath>

#include "battle_royale/br_gameplay_manager.h"
#include "battle_royale/ui_br_gameplay.h"
#include "character/character_entity.h"
#include "platform/ui/canvas.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/widget_builder.h"

namespace arena {

namespace {
struct MiniMapCameraSlot {
    Ref<BRMiniMapCamera> singleton;
};

const Color kMapBackground(0.16f, 0.20f, 0.16f, 0.9f);
const Color kCurrentCircle(0.35f, 0.75f, 1.0f, 1);
const Color kNextCircle(1, 1, 1, 0.9f);
const Color kPlayer(0.90f, 0.62f, 0.0f, 1);

// The corner's top-left: under the match screen's level panel and its Chat and Scores buttons;
// on a wide touch screen, whose left stick leaves no room below them, right of those buttons.
constexpr Vector2 kCornerAtLeft{16, -232}, kCornerWideTouch{322, -176};

void SetActive(RectTransform* rect, bool active) {
    if (rect && rect->gameObject().activeSelf() != active) rect->gameObject().SetActive(active);
}

// Children are anchored at the container's top-right corner, which is their origin.
void AnchorTopRight(RectTransform& rect) {
    // Equal anchors make sizeDelta the full size, and the centred pivot makes anchoredPosition the
    // marker's middle.
    rect.anchorMin = rect.anchorMax = Vector2(1, 1);
    rect.pivot = Vector2(0.5f, 0.5f);
}
}  // namespace

// ---- the camera --------------------------------------------------------------------------------

BRMiniMapCamera* BRMiniMapCamera::Singleton() {
    return World::Current().Global<MiniMapCameraSlot>().singleton.get();
}

void BRMiniMapCamera::Awake() {
    auto& slot = world().Global<MiniMapCameraSlot>();
    // The first camera keeps the slot, and OnDestroy clears it only for that one.
    if (!slot.singleton) slot.singleton = this;
}

void BRMiniMapCamera::OnDestroy() {
    auto& slot = world().Global<MiniMapCameraSlot>();
    if (slot.singleton.get() == this) slot.singleton.reset();
}

// Only the camera's position and size count, not its rotation. With the eye at x 0 and a size of
// 100, a point at x 50 gives 0.5 + 50 / 200 = 0.75. Points off the map fall outside 0 to 1 and are
// not clamped. A size of 0 or less is taken as 1, which avoids dividing by zero.
Vector3 BRMiniMapCamera::WorldToViewportPoint(Vector3 p) const {
    const Vector3 eye = transform().position();
    const float size = orthographicSize > 0 ? orthographicSize : 1;
    return Vector3(0.5f + (p.x - eye.x) / (2 * size), 0.5f + (p.z - eye.z) / (2 * size),
                   eye.y - p.y);
}

// Both steps are needed, because wantsCapture tests the handle and the enabled state. Until a new
// picture arrives, the minimap draws its map image fully transparent.
void BRMiniMapCamera::CaptureMap() {
    mapTexture = 0;
    SetEnabled(true);
}

void BRMiniMapCamera::SetMapTexture(uint64_t texture) {
    mapTexture = texture;
    SetEnabled(false);
}

// ---- markers -----------------------------------------------------------------------------------

void UIRingGraphic::PopulateMesh(UIMesh& mesh) const {
    const Rect& r = rect();
    const float rx = r.width / 2, ry = r.height / 2;
    // An empty rectangle or fewer than three segments draws nothing.
    if (rx <= 0 || ry <= 0 || segments < 3) return;
    const Color c = drawColor();
    // Runs one step past the last segment, repeating the first pair of vertices to close the ring:
    // 48 segments give 49 pairs, or 98 vertices.
    for (int i = 0; i <= segments; ++i) {
        const float a = 2 * Math::PI * static_cast<float>(i) / static_cast<float>(segments);
        const Vector2 d(std::cos(a), std::sin(a));
        mesh.AddVertex(Vector2(d.x * rx, d.y * ry), c, Vector2(0));
        // The inner edge stops at the centre, so a thickness beyond the radius gives a filled disc
        // and not an inverted ring.
        mesh.AddVertex(
            Vector2(d.x * std::max(0.0f, rx - thickness), d.y * std::max(0.0f, ry - thickness)), c,
            Vector2(0));
    }
    // Even vertices are outer and odd ones inner. Each segment joins its pair to the next; the
    // last of 48 starts at 94 and ends at 97, the final vertex.
    for (uint32_t i = 0; i < static_cast<uint32_t>(segments); ++i) {
        const uint32_t o = i * 2;
        mesh.AddTriangle(o, o + 1, o + 2);
        mesh.AddTriangle(o + 1, o + 3, o + 2);
    }
}

void UIHeadingMarker::PopulateMesh(UIMesh& mesh) const {
    const Rect& r = rect();
    const float h = std::min(r.width, r.height) / 2;
    // The rotation below is counterclockwise for positive angles, hence the minus. A heading of 90
    // takes the tip from (0, h) to (h, 0), pointing right.
    const float a = -heading * Math::Deg2Rad;  // clockwise on the screen
    auto turn = [&](Vector2 v) {
        return Vector2(v.x * std::cos(a) - v.y * std::sin(a),
                       v.x * std::sin(a) + v.y * std::cos(a));
    };
    const Color c = drawColor();
    mesh.AddVertex(turn(Vector2(0, h)), c, Vector2(0));
    mesh.AddVertex(turn(Vector2(-h * 0.7f, -h)), c, Vector2(0));
    // The notch sits higher than the two tail corners, so the shape is concave; both triangles
    // share the line from tip to notch to fill it correctly.
    mesh.AddVertex(turn(Vector2(0, -h * 0.45f)), c, Vector2(0));
    mesh.AddVertex(turn(Vector2(h * 0.7f, -h)), c, Vector2(0));
    mesh.AddTriangle(0, 1, 2);
    mesh.AddTriangle(0, 2, 3);
}

// ---- the minimap -------------------------------------------------------------------------------

void UIBRMinimap::BuildMissingWidgets() {
    World& w = world();
    if (!container) {
        if (!GetComponent<RectTransform>()) gameObject().AddComponent<RectTransform>();
        if (!GetComponent<Canvas>()) gameObject().AddComponent<Canvas>().sortingOrder = 4;
        // The corner is what PlaceBuiltCorner moves and hides. The 220 box centred in its 236
        // leaves a margin of 8 on each side.
        RectTransform& corner = ui::CreateRect(w, "MinimapCorner", transform(), Vector2(0, 1),
                                               {236, 236}, kCornerAtLeft);
        builtCorner_ = &corner;
        RectTransform& box =
            ui::CreateRect(w, "Minimap", corner.transform(), Vector2(0.5f), {220, 220});
        ui::AddImage(box, kMapBackground).raycastTarget = false;
        // Markers beyond the picture (a circle larger than the map) are cut at its edge.
        box.gameObject().AddComponent<RectMask>();
        container = &box;
    }
    Transform& parent = container->transform();
    // Each part is checked separately, so a scene can author some and leave the rest to be built.
    if (!uiMap) {
        RectTransform& r = ui::CreateRect(w, "Map", parent, Vector2(1, 1), {1, 1});
        uiMap = &r.gameObject().AddComponent<RawImage>();
        uiMap->color = Color(1, 1, 1, 0);  // shown once there is a picture
        uiMap->raycastTarget = false;
    }
    auto marker = [&](const char* name, Color color, float thickness) -> RectTransform* {
        // The size of 1 by 1 lasts only until PlaceCircle writes the projected one.
        RectTransform& r = ui::CreateRect(w, name, parent, Vector2(1, 1), {1, 1});
        auto& ring = r.gameObject().AddComponent<UIRingGraphic>();
        ring.color = color;
        ring.thickness = thickness;
        ring.raycastTarget = false;
        return &r;
    };
    if (!uiNextCircle) uiNextCircle = marker("NextCircle", kNextCircle, 1.5f);
    if (!uiCurrentCircle) uiCurrentCircle = marker("CurrentCircle", kCurrentCircle, 2.5f);
    if (!uiPlayer) {
        RectTransform& r = ui::CreateRect(w, "Player", parent, Vector2(1, 1), {14, 14});
        auto& arrow = r.gameObject().AddComponent<UIHeadingMarker>();
        arrow.color = kPlayer;
        arrow.raycastTarget = false;
        uiPlayer = &r;
    }
}

void UIBRMinimap::Awake() {
    // Must come first, since the lines below use container without a test.
    BuildMissingWidgets();
    // A size left at zero is taken from the container, which is 220 by 220 when built here.
    if (uiMapSize.x == 0 && uiMapSize.y == 0) uiMapSize = container->sizeDelta;
    // Middle of the parent, pivot at the top-right corner: that corner is the children's origin.
    container->anchorMin = container->anchorMax = Vector2(0.5f);
    container->pivot = Vector2(1, 1);
    container->sizeDelta = uiMapSize;
    // With the pivot at the top-right corner, moving by half the size centres the box: 220 gives
    // 110, so it spans -110 to 110 around the parent's middle.
    container->anchoredPosition = uiMapSize / 2.0f;
    for (RectTransform* r : {uiMap ? uiMap->gameObject().GetComponent<RectTransform>() : nullptr,
                             uiPlayer.get(), uiCurrentCircle.get(), uiNextCircle.get()}) {
        if (r) AnchorTopRight(*r);
    }
}

// The radius is measured by projecting a second point and comparing x only. A radius of 50 under a
// camera size of 100 projects to 0.25, so the span is 0.5, or 110 units on a 220 map.
void UIBRMinimap::PlaceCircle(RectTransform* marker, Vector3 center, float radius, bool active,
                              bool placed, Vector2 offset) const {
    if (!marker) return;
    SetActive(marker, active);
    if (!placed) return;
    // Used without a test: Update, the only caller, has already returned if there is no camera.
    BRMiniMapCamera* camera = BRMiniMapCamera::Singleton();
    const float W = uiMapSize.x, H = uiMapSize.y;
    const Vector3 c = camera->WorldToViewportPoint(center);
    const Vector3 e = camera->WorldToViewportPoint(center + Vector3(radius));
    const float span = 2 * std::abs(e.x - c.x);
    marker->sizeDelta = Vector2(span * W, span * H);
    // The origin is the top-right corner, so places on the map run from -W to 0: 0.75 on a 220 map
    // gives 165 - 220 = -55.
    marker->anchoredPosition = Vector2(c.x * W - W, c.y * H - H) + offset;
}

void UIBRMinimap::PlaceBuiltCorner() {
    if (!builtCorner_) return;
    const BRHudScreen screen = BRHudScreen::Of(world());
    // Gone with the match, from over the end table.
    if (builtCorner_->gameObject().activeSelf() == screen.matchOver)
        builtCorner_->gameObject().SetActive(!screen.matchOver);
    builtCorner_->anchoredPosition =
        !screen.tall && screen.touch ? kCornerWideTouch : kCornerAtLeft;
}

void UIBRMinimap::Update() {
    PlaceBuiltCorner();
    BRMiniMapCamera* camera = BRMiniMapCamera::Singleton();
    if (!camera || !container) return;
    const float W = uiMapSize.x, H = uiMapSize.y;
    Vector2 offset(0);
    if (auto* local = dynamic_cast<CharacterEntity*>(BaseNetworkGameCharacter::Local())) {
        const Vector3 p = camera->WorldToViewportPoint(local->transform().position());
        // Shifts the map and all markers so the player lands in the middle: at 0.75 on a 220 map
        // the offset is -55, and the marker's own -55 becomes -110, half the width.
        if (lockCenterAtPlayer) offset = Vector2((0.5f - p.x) * W, (0.5f - p.y) * H);
        if (uiPlayer) {
            uiPlayer->anchoredPosition = Vector2(p.x * W - W, p.y * H - H) + offset;
            // An authored player marker without this component is moved but not turned.
            if (auto* arrow = uiPlayer->GetComponent<UIHeadingMarker>())
                arrow->heading = local->transform().eulerAngles().y;
        }
    }
    if (uiMap) {
        uiMap->textureHandle = camera->mapTexture;
        // The image stays transparent while the handle is 0, leaving the background visible.
        uiMap->color = Color(1, 1, 1, camera->mapTexture ? 1.0f : 0.0f);
        if (auto* r = uiMap->GetComponent<RectTransform>()) {
            r->sizeDelta = Vector2(W, H);
            r->anchoredPosition = Vector2(W / 2 - W, H / 2 - H) + offset;
        }
    }
    BRGameplayManager* br = BRGameplayManager::Singleton();
    if (!br) return;
    const BRState state = br->currentState();
    const bool active = state == BRState::ShrinkDelaying || state == BRState::Shrinking ||
                        state == BRState::LastCircle;
    // The wait for the first circle places the circles while they are still hidden, so they
    // already have the right size and position when they appear.
    const bool placed = state != BRState::WaitingForPlayers;
    PlaceCircle(uiCurrentCircle.get(), br->currentCenterPosition(), br->currentRadius(), active,
                placed, offset);
    PlaceCircle(uiNextCircle.get(), br->nextCenterPosition(), br->nextRadius(), active, placed,
                offset);
}

}  // namespace arena
