/*
 * Holds a camera rig at a distance behind a target, steered by pitch, yaw and zoom. FollowCamera's
 * LateUpdate works out the wanted pose from those fields, shortens it at walls and eases the rig
 * towards it. FollowCameraControls changes the same fields from input in Update and keeps them in
 * the preferences. ResponsiveCamera works independently, fitting the viewport to a target aspect
 * ratio. The registration at the end binds fields to the names used in component data.
 */
#include "camera/follow_camera.h"

#include <algorithm>

#include "character/base_network_game_character.h"
#include "character/character_entity.h"
#include "input/input_manager.h"
#include "platform/engine/time.h"
#include "platform/prefs/preference_store.h"

namespace arena {

const FollowCamera::ZoomByAspectRatioSetting* MatchAspectRatio(
    std::vector<FollowCamera::ZoomByAspectRatioSetting>& table, float windowAspect) {
    std::sort(table.begin(), table.end());
    for (const auto& setting : table) {
        float a = setting.Aspect();
        if (a > windowAspect * (1 - 0.025f) && a < windowAspect * (1 + 0.025f)) return &setting;
    }
    return nullptr;
}

// A camera already set is kept; the component on the same object is only the fallback, and the
// result is null if there is none.
Camera* FollowCamera::CacheCamera() {
    if (!targetCamera) targetCamera = Ref<Camera>(GetComponent<Camera>());
    return targetCamera.get();
}

Transform* FollowCamera::CacheCameraTransform() {
    Camera* camera = CacheCamera();
    return camera ? &camera->transform() : nullptr;
}

// Being const, it looks the camera up without caching it. Without a camera it returns the same
// value Camera gives for a point behind it.
Vector3 FollowCamera::WorldToScreenPoint(Vector3 worldPosition) const {
    Camera* camera = targetCamera ? targetCamera.get() : GetComponent<Camera>();
    return camera ? camera->WorldToScreenPoint(worldPosition) : Vector3(0, 0, -1);
}

void FollowCamera::LateUpdate() {
    // Looks for the local character only while there is no target, so one set by the scene or
    // found earlier is kept.
    if (!target && followLocalCharacter) {
        if (auto* local = dynamic_cast<CharacterEntity*>(BaseNetworkGameCharacter::Local()))
            target = Ref<Transform>(&local->transform());
    }
    Transform& rig = CacheTransform();
    // Without a target the rig follows the world origin, with world up and a yaw of 0.
    Transform* t = target.get();
    targetPosition = t ? t->position() : Vector3(0);
    Vector3 up = t ? t->up() : Vector3(0, 1, 0);
    // Sideways and forward offsets follow the rig's current rotation, while the height follows the
    // target's own up.
    targetPosition +=
        rig.right() * targetOffset.x + up * targetOffset.y + rig.forward() * targetOffset.z;
    targetYRotation = t ? Math::EulerAngles(t->rotation()).y : 0;

    Camera* camera = CacheCamera();
    if (zoomByAspectRatio && camera) {
        windowaspect = camera->aspect();
        // A matching entry overwrites the zoom every frame, including one chosen by the player;
        // without a match the zoom is left as it was.
        if (const auto* match = MatchAspectRatio(zoomByAspectRatioSettings, windowaspect))
            zoomDistance = match->zoomDistance;
    }
    // A distance of exactly 0 would leave no direction to look along and give an orthographic
    // camera no height.
    if (zoomDistance == 0) zoomDistance = 0.0001f;
    // Moving an orthographic camera back does not change the scale, so the distance sets its size
    // as well.
    if (camera && camera->orthographic) camera->orthographicSize = zoomDistance;

    deltaTime = Time::deltaTime();
    wantedPosition = targetPosition;
    wantedYRotation = useTargetYRotation ? targetYRotation : yRotation;
    currentRotation = Math::Euler(xRotation, wantedYRotation, 0);
    // Steps back from the target along the view direction: with no rotation and a distance of 5,
    // the camera goes to 5 below the target's z.
    wantedPosition -= currentRotation * Vector3(0, 0, 1) * zoomDistance;
    Vector3 look = targetPosition - wantedPosition;
    lookAtRotation = glm::length(look) > 0 ? Math::LookRotation(look) : currentRotation;

    if (enableWallHitSpring) {
        Vector3 back = lookAtRotation * Vector3(0, 0, -1);
        float length = glm::distance(targetPosition, wantedPosition);
        // The ray starts at the target and runs back towards the camera, no further than the
        // wanted distance, so walls beyond the camera do not count.
        auto hits = Physics::RaycastAll(targetPosition, back, length, wallHitLayerMask,
                                        wallHitQueryTriggerInteraction);
        const RaycastHit* nearest = nullptr;
        // The hits are searched for the smallest distance, so their order does not matter.
        for (const auto& hit : hits) {
            if (!nearest || hit.distance < nearest->distance) nearest = &hit;
        }
        // The hit lies on the line from the target to the wanted position, so lookAtRotation still
        // points at the target.
        if (nearest) wantedPosition = nearest->point;
    }

    if (dontSmoothFollow) {
        rig.SetPosition(wantedPosition);
    } else {
        // The share of the remaining way covered this frame: a damping of 5 at 0.02 seconds gives
        // 0.1. The upper limit keeps a long frame from overshooting.
        float k = std::clamp(damping * deltaTime, 0.0f, 1.0f);
        rig.SetPosition(rig.position() + (wantedPosition - rig.position()) * k);
    }
    if (dontSmoothLookAt) {
        rig.SetRotation(lookAtRotation);
    } else {
        float k = std::clamp(lookAtDamping * deltaTime, 0.0f, 1.0f);
        rig.SetRotation(Math::Slerp(rig.rotation(), lookAtRotation, k));
    }
}

void FollowCameraControls::Start() {
    // The start values come first because they double as the defaults for keys the preferences do
    // not hold yet.
    xRotation = startXRotation;
    yRotation = startYRotation;
    zoomDistance = startZoomDistance;
    if (isSaveCamera) {
        xRotation = PlayerPrefs::GetFloat(XRotationKey(), xRotation);
        yRotation = PlayerPrefs::GetFloat(YRotationKey(), yRotation);
        zoomDistance = PlayerPrefs::GetFloat(ZoomDistanceKey(), zoomDistance);
    }
}

void FollowCameraControls::Update() {
    // Saving comes before the input below, so a change made in this frame is stored in the next
    // one. The first pass saves in any case, because saved_ is still false.
    if (isSaveCamera) {
        // The values are written every frame but saved only when they changed: what survives a
        // restart is the same, and the store is not flushed sixty times a second.
        if (!saved_ || savedX_ != xRotation || savedY_ != yRotation || savedZoom_ != zoomDistance) {
            PlayerPrefs::SetFloat(XRotationKey(), xRotation);
            PlayerPrefs::SetFloat(YRotationKey(), yRotation);
            PlayerPrefs::SetFloat(ZoomDistanceKey(), zoomDistance);
            PlayerPrefs::Save();
            savedX_ = xRotation;
            savedY_ = yRotation;
            savedZoom_ = zoomDistance;
            saved_ = true;
        }
    }
    if (updateRotation || updateRotationX) {
        // Subtracted, so a positive vertical axis lowers the pitch; yaw below is added.
        xRotation -= InputManager::GetAxis("Mouse Y", false) * rotationSpeed;
        if (limitXRotation) xRotation = std::clamp(xRotation, minXRotation, maxXRotation);
    }
    if (updateRotation || updateRotationY) {
        yRotation += InputManager::GetAxis("Mouse X", false) * rotationSpeed;
        if (limitYRotation) yRotation = std::clamp(yRotation, minYRotation, maxYRotation);
    }
    if (updateZoom) {
        zoomDistance += InputManager::GetAxis("Mouse ScrollWheel", false) * zoomSpeed;
        if (limitZoomDistance)
            zoomDistance = std::clamp(zoomDistance, minZoomDistance, maxZoomDistance);
    }
}

void ResponsiveCamera::LateUpdate() {
    if (!tempCamera) tempCamera = Ref<Camera>(GetComponent<Camera>());
    Camera* camera = tempCamera.get();
    if (!camera || camera->pixelHeight <= 0 || targetHeight <= 0) return;
    // Uses the whole window and not Camera::aspect, which depends on the rectangle written here
    // and would feed each result into the next.
    float screen = static_cast<float>(camera->pixelWidth) / static_cast<float>(camera->pixelHeight);
    // Above 1 the window is too wide, below 1 too tall. For a 16:9 target, a 2560 by 1080 window
    // gives 1.333, so the view takes 0.75 of the width and starts at 0.125. A 4:3 window gives
    // 0.75, so it takes that share of the height, also starting at 0.125.
    float scale = screen / (targetWidth / targetHeight);
    if (scale >= 1)
        camera->rect = {(1 - 1 / scale) / 2, 0, 1 / scale, 1};
    else
        camera->rect = {0, (1 - scale) / 2, 1, scale};
}

void RegisterCameraTypes(ComponentRegistry& registry) {
    // The viewport rectangle and pixel size are not read from data, as they are written at run
    // time.
    registry.Register<Camera>("Camera", [](FieldReader& r, Camera& c) {
        r("fieldOfView", c.fieldOfView)("orthographic", c.orthographic)(
            "orthographicSize", c.orthographicSize)("nearClipPlane", c.nearClipPlane)(
            "farClipPlane", c.farClipPlane);
    });
    // Shared by both follow cameras, so a field added here is read for each of them.
    auto readRig = [](FieldReader& r, FollowCamera& f) {
        r("targetCamera", f.targetCamera)("target", f.target)("targetOffset", f.targetOffset)(
            "damping", f.damping)("dontSmoothFollow", f.dontSmoothFollow)(
            "lookAtDamping", f.lookAtDamping)("dontSmoothLookAt", f.dontSmoothLookAt)(
            "xRotation", f.xRotation)("yRotation", f.yRotation)(
            "useTargetYRotation", f.useTargetYRotation)("zoomDistance", f.zoomDistance)(
            "zoomByAspectRatio", f.zoomByAspectRatio)("enableWallHitSpring", f.enableWallHitSpring)(
            "wallHitLayerMask", f.wallHitLayerMask)("followLocalCharacter", f.followLocalCharacter);
    };
    registry.Register<FollowCamera>("FollowCamera", readRig);
    // The reader is captured by copy, so the callback does not depend on a local of this function
    // after it returns.
    registry.Register<FollowCameraControls>(
        "FollowCameraControls", [readRig](FieldReader& r, FollowCameraControls& c) {
            readRig(r, c);
            r("updateRotation", c.updateRotation)("updateRotationX", c.updateRotationX)(
                "updateRotationY", c.updateRotationY)("updateZoom", c.updateZoom)(
                "limitXRotation", c.limitXRotation)("minXRotation", c.minXRotation)(
                "maxXRotation", c.maxXRotation)("limitYRotation", c.limitYRotation)(
                "minYRotation", c.minYRotation)("maxYRotation", c.maxYRotation)(
                "startXRotation", c.startXRotation)("startYRotation", c.startYRotation)(
                "rotationSpeed", c.rotationSpeed)("limitZoomDistance", c.limitZoomDistance)(
                "minZoomDistance", c.minZoomDistance)("maxZoomDistance", c.maxZoomDistance)(
                "startZoomDistance", c.startZoomDistance)("zoomSpeed", c.zoomSpeed)(
                "isSaveCamera", c.isSaveCamera)("savePrefsPrefix", c.savePrefsPrefix);
        });
    registry.Register<ResponsiveCamera>(
        "ResponsiveCamera", [](FieldReader& r, ResponsiveCamera& c) {
            r("targetWidth", c.targetWidth)("targetHeight", c.targetHeight);
        });
}

}  // namespace arena
