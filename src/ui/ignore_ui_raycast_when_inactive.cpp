/*
 * Decides from the object's hierarchy state alone; the point and camera play no part.
 */
#include "ui/ignore_ui_raycast_when_inactive.h"

namespace arena {

bool IgnoreUiRaycastWhenInactive::IsRaycastLocationValid(Vector2, const void*) {
    return gameObject().activeInHierarchy();
}

}  // namespace arena
