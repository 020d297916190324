// What `arena --say` has the player do once the match is on: the chat key, the words typed and the
// chat key again, as a person at the keyboard would, then an emoticon's button clicked; so a
// screenshot or a demonstration shows a chat bubble without anyone at the keys.
#pragma once

#include <memory>
#include <string>

#include "platform/engine/world.h"
#include "platform/input/input_source.h"

namespace arena::app {

// The events of inner, and the player's chat: `text` once the local character stands in the
// match, then the emoticon `emoticon` (none when negative).
std::unique_ptr<InputDeviceSource> SayingInChat(std::unique_ptr<InputDeviceSource> inner,
                                                std::string text, int emoticon);

// Whether the local player's bubble shows now, the chat field closed, with an emoticon beside it
// when one was asked.
bool ChatShows(World& world, bool withEmoticon);

}  // namespace arena::app
