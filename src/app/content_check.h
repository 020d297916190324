// Loads everything under the content folder and lists what fails: the content author's check.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/world.h"

namespace arena::app {

struct ContentReport {
    // What the game cannot start or play with; each names the file, the JSON path and what is
    // wrong, once.
    std::vector<std::string> errors;
    // What loads but is likely a mistake (a weapon no catalogue lists, a bot preset's index
    // outside its table).
    std::vector<std::string> warnings;
};

ContentReport CheckContent(World& world);

// The report as arena-sim prints it: one line per problem, then "content: ok" or
// "content: N problem(s) (E errors, W warnings)".
std::string FormatContentReport(const ContentReport& report);

}  // namespace arena::app
