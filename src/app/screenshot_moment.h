// What lets a screenshot catch a moment of a match that real-time frames reach only by chance:
// a key held from the first frame (the score table under Tab) and the moments a run can wait
// for (the player dead, the respawn buttons up, the match over).
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "platform/engine/world.h"
#include "platform/input/input_source.h"

namespace arena::app {

enum class ScreenshotMoment {
    Dead,          // the local character has been dead for a second: the killer in view
    Respawn,       // the local character is dead and may respawn: the buttons are up
    Ended,         // the match has been over for a second: the final table
    Reconnecting,  // the connection has dropped and the game is getting back into the room
    LobbyError,    // back on the menu's connected lobby with the connection error dialog up
};

// "dead", "respawn", "ended", "reconnecting" or "lobby-error".
std::optional<ScreenshotMoment> ScreenshotMomentFromName(std::string_view name);

// Whether the world's match stands at that moment now.
bool AtScreenshotMoment(World& world, ScreenshotMoment moment);

// The events of inner, with the key held down from the first poll on (and again whenever the
// window loses and regains the keyboard, which releases every key).
std::unique_ptr<InputDeviceSource> HoldingKey(std::unique_ptr<InputDeviceSource> inner,
                                              KeyCode key);

}  // namespace arena::app
