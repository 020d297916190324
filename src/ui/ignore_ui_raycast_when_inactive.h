// A pointer-hit filter: a widget whose object is not active in the hierarchy catches nothing.
#pragma once

#include "platform/ui/graphic.h"

namespace arena {

class IgnoreUiRaycastWhenInactive : public Component, public IRaycastFilter {
public:
    bool IsRaycastLocationValid(Vector2 screenPoint, const void* camera) override;
};

}  // namespace arena
