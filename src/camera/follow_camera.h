// The rig that follows the local character from a pitch and yaw at a distance, smoothing its
// motion, pulling in in front of walls and choosing its distance by screen shape
// (FollowCamera); turned and zoomed by the named input axes, its angles and distance kept in
// the preference store between runs (FollowCameraControls); and the letterbox that holds a
// camera to an aspect ratio (ResponsiveCamera).
#pragma once

#include <string>
#include <vector>

#include "camera/camera.h"
#include "character/character_camera.h"
#include "platform/engine/assets.h"
#include "platform/engine/fields.h"
#include "platform/engine/ref.h"
#include "platform/physics/physics.h"

namespace arena {

class FollowCamera : public CharacterCamera {
public:
    struct ZoomByAspectRatioSetting {
        int width = 16;
        int height = 9;
        float zoomDistance = 0;
        float Aspect() const { return static_cast<float>(width) / static_cast<float>(height); }
        friend bool operator<(const ZoomByAspectRatioSetting& a,
                              const ZoomByAspectRatioSetting& b) {
            return a.Aspect() < b.Aspect();
        }
        friend bool operator==(const ZoomByAspectRatioSetting&,
                               const ZoomByAspectRatioSetting&) = default;
    };

    Ref<Camera> targetCamera;
    Ref<Transform> target;
    Vector3 targetOffset{0};
    float damping = 10;
    bool dontSmoothFollow = false;
    float lookAtDamping = 2;
    bool dontSmoothLookAt = false;
    float xRotation = 0;
    float yRotation = 0;
    bool useTargetYRotation = false;
    float zoomDistance = 10;
    bool zoomByAspectRatio = false;
    std::vector<ZoomByAspectRatioSetting> zoomByAspectRatioSettings{
        {16, 9, 0.0001f}, {16, 10, 1.75f}, {3, 2, 3}, {4, 3, 5.5f}, {5, 4, 7}};
    bool enableWallHitSpring = false;
    int wallHitLayerMask = Physics::AllLayers;
    QueryTriggerInteraction wallHitQueryTriggerInteraction = QueryTriggerInteraction::Ignore;
    // Beyond the rig: with no target set, it takes the locally controlled character. (The
    // window's view makes it that character's camera for aiming; headless there is no pointer.)
    bool followLocalCharacter = true;

    Transform& CacheTransform() const { return transform(); }
    Camera* CacheCamera();
    Transform* CacheCameraTransform();

    Vector3 WorldToScreenPoint(Vector3 worldPosition) const override;
    void LateUpdate() override;

private:
    Vector3 targetPosition{0};
    float targetYRotation = 0;
    Vector3 wantedPosition{0};
    float wantedYRotation = 0;
    float windowaspect = 1;
    float deltaTime = 0;
    Quaternion currentRotation{1, 0, 0, 0};
    Quaternion lookAtRotation{1, 0, 0, 0};
};

class FollowCameraControls : public FollowCamera {
public:
    bool updateRotation = true;
    bool updateRotationX = false;
    bool updateRotationY = false;
    bool updateZoom = true;
    bool limitXRotation = false;
    float minXRotation = 0, maxXRotation = 0;
    bool limitYRotation = false;
    float minYRotation = 0, maxYRotation = 0;
    float startXRotation = 0, startYRotation = 0;
    float rotationSpeed = 5;
    bool limitZoomDistance = false;
    float minZoomDistance = 0, maxZoomDistance = 0;
    float startZoomDistance = 0;
    float zoomSpeed = 5;
    bool isSaveCamera = false;
    std::string savePrefsPrefix = "GAMEPLAY";

    std::string XRotationKey() const { return savePrefsPrefix + "_XRotation"; }
    std::string YRotationKey() const { return savePrefsPrefix + "_YRotation"; }
    std::string ZoomDistanceKey() const { return savePrefsPrefix + "_ZoomDistance"; }

    void Start() override;
    void Update() override;

private:
    float savedX_ = 0, savedY_ = 0, savedZoom_ = 0;
    bool saved_ = false;
};

class ResponsiveCamera : public Behaviour {
public:
    float targetWidth = 16;
    float targetHeight = 9;

    void LateUpdate() override;

private:
    Ref<Camera> tempCamera;
};

// Picks the table entry matching the window's aspect ratio (within 2.5 %), sorting the table.
const FollowCamera::ZoomByAspectRatioSetting* MatchAspectRatio(
    std::vector<FollowCamera::ZoomByAspectRatioSetting>& table, float windowAspect);

void RegisterCameraTypes(ComponentRegistry& registry);

}  // namespace arena
