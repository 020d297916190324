// The content author's check of the catalogue: every item with its kind, identifier, category,
// lock, stats and price texts, the packages with their contents, the currencies and the bot
// presets, as one JSON document.
#pragma once

#include <ostream>

#include <nlohmann/json.hpp>

namespace arena {

class World;

// Items come from the world's GameInstance when there is one (authored order), otherwise from
// every item asset in content; item assets the catalogue does not list are named under
// "notInCatalogue". Price texts use the manager's currencies, or every currency asset when no
// manager configured any.
nlohmann::json CatalogueJson(World& world);
void PrintCatalogueJson(World& world, std::ostream& out);

}  // namespace arena
