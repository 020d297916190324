/*
 * Records the local position and rotation at start, then on each update writes back, as world
 * values, those whose flag is on, adding the position to the parent's.
 */
#include "ui/ui_direction_control.h"

namespace arena {

void UIDirectionControl::Start() {
    m_RelativePosition = transform().localPosition();
    m_RelativeRotation = transform().localRotation();
}

void UIDirectionControl::Update() {
    if (m_UseRelativeRotation) transform().SetRotation(m_RelativeRotation);
    if (m_UseRelativePosition) {
        Transform* parent = transform().parent();
        Vector3 base = parent ? parent->position() : Vector3(0);
        transform().SetPosition(base + m_RelativePosition);
    }
}

}  // namespace arena
