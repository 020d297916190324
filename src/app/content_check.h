// Loads everything under the content folder and lists what fails: the content author's check.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/world.h"

namespace arena::app {

// Each problem names the file, the JSON path and what is wrong. Empty when all is well.
std::vector<std::string> CheckContent(World& world);

}  // namespace arena::app
