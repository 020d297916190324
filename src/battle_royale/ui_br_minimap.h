// The battle royale minimap: one top-down picture of the map taken when the scene starts
// (BRMiniMapCamera), and the widget that shows it with the player's position and heading and the
// current and next safe-zone circles (UIBRMinimap).
#pragma once

#include <cstdint>

#include "platform/ui/graphic.h"

namespace arena {

// A camera straight above the map, looking down with +z up on the picture and +x to the right,
// orthographic over a square of 2 × orthographicSize around its position. The window's view
// renders it once into a 512 × 512 picture (mapTexture) and switches it off; without a window
// there is no picture and the minimap shows its markers on a plain background.
class BRMiniMapCamera : public Behaviour {
public:
    static constexpr int TextureSize = 512;
    float orthographicSize = 100;
    uint64_t mapTexture = 0;  // the captured picture's texture handle; 0 until captured

    // The live instance of the current world, or null.
    static BRMiniMapCamera* Singleton();
    BRMiniMapCamera* TempCamera() { return this; }
    // (u, v) of the picture, 0 to 1 from its lower-left corner; z is the height below the camera.
    Vector3 WorldToViewportPoint(Vector3 worldPosition) const;
    // Asks for the picture again (the view takes it at the end of its next frame).
    void CaptureMap();
    bool wantsCapture() const { return enabled() && mapTexture == 0; }
    // The view hands over the picture it rendered: the camera is then switched off.
    void SetMapTexture(uint64_t texture);

    void Awake() override;
    void OnDestroy() override;
};

// A ring inside its rectangle (an ellipse when the rectangle is not square).
class UIRingGraphic : public CustomMeshGraphic {
public:
    float thickness = 2;  // canvas units
    int segments = 48;
    void PopulateMesh(UIMesh& mesh) const override;
};

// An arrow pointing up its rectangle, turned clockwise by heading degrees.
class UIHeadingMarker : public CustomMeshGraphic {
public:
    float heading = 0;
    void PopulateMesh(UIMesh& mesh) const override;
};

class UIBRMinimap : public Behaviour {
public:
    Ref<RectTransform> container;
    Ref<RawImage> uiMap;
    Ref<RectTransform> uiPlayer;
    Ref<RectTransform> uiCurrentCircle;
    Ref<RectTransform> uiNextCircle;
    bool lockCenterAtPlayer = false;
    Vector2 uiMapSize{0};

    void Awake() override;
    void Update() override;

private:
    void BuildMissingWidgets();
    // Puts the corner built here where the screen has room for it.
    void PlaceBuiltCorner();
    void PlaceCircle(RectTransform* marker, Vector3 center, float radius, bool active, bool placed,
                     Vector2 offset) const;

    Ref<RectTransform> builtCorner_;
};

}  // namespace arena
