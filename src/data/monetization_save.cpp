/*
 * Keeps the list of owned product ids and converts it to JSON and back, with malformed text ending
 * as an empty list instead of an exception.
 */
#include "data/monetization_save.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace arena {

bool BaseMonetizationSave::PurchasedItems::Remove(std::string_view itemName) {
    auto it = std::find(itemNames.begin(), itemNames.end(), itemName);
    if (it == itemNames.end()) return false;
    // Erases the first match only, so an id added twice is still contained after one removal.
    itemNames.erase(it);
    return true;
}

bool BaseMonetizationSave::PurchasedItems::Contains(std::string_view itemName) const {
    return std::find(itemNames.begin(), itemNames.end(), itemName) != itemNames.end();
}

std::string BaseMonetizationSave::PurchasedItems::ToJson() const {
    nlohmann::json j = nlohmann::json::object();
    j["itemNames"] = itemNames;
    // Replace rather than throw on a name that is not valid UTF-8.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

BaseMonetizationSave::PurchasedItems BaseMonetizationSave::PurchasedItems::FromJson(
    std::string_view text) {
    PurchasedItems items;
    // The last argument turns exceptions off; a syntax error gives a discarded value, tested next.
    auto j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) return items;
    auto it = j.find("itemNames");
    if (it == j.end() || it->is_null()) return items;
    if (!it->is_array()) return items;
    for (const auto& name : *it) {
        // One wrong element drops the names already read: ["a", 1] gives an empty list.
        if (!name.is_string()) return PurchasedItems{};
        items.itemNames.push_back(name.get<std::string>());
    }
    return items;
}

}  // namespace arena
