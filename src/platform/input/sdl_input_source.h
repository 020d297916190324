// The input source of a windowed run: the events of the window's SDL event pump.
#pragma once

#include <memory>

#include "platform/input/input_source.h"

namespace arena {

// Watches SDL's event stream: every event the window's PumpEvents takes from the system is seen
// here too, so the app needs no other call. Make it after the window is open. Keys are taken by
// their place on the keyboard (the key where W is on a US keyboard reads as KeyCode::W).
std::unique_ptr<InputDeviceSource> MakeSdlInputSource();

}  // namespace arena
