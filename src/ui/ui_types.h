// The screens' layer: registering its components, and joining the widgets to gameplay.
#pragma once

#include "platform/engine/assets.h"
#include "platform/engine/world.h"

namespace arena {

class UIBase;

// Reads the screen base's fields ("root", "hideOnAwake", "moveToLastSiblingOnShow"), for the
// readers of screens derived from it.
void ReadUIBase(FieldReader& r, UIBase& s);

// Registers every screen and widget component of this folder under its class name (the
// platform's widgets register with RegisterWidgetTypes).
void RegisterUITypes(ComponentRegistry& registry);

// Installs the UI system and keeps the world's InputFocus current after each frame's pointer
// and keyboard events (it writes when the widgets' state changes): a focused text field stops
// the character, a pointer over a widget does not fire.
void InstallGameUI(World& world);

}  // namespace arena
