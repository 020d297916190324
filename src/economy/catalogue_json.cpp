/*
 * Builds one JSON document from a world's content: currencies, items, packages and, when there is
 * a GameInstance, its bots and the items it leaves out. ProductJson writes the fields that items
 * and packages share, and ItemJson and the package loop add their own. The currency table is
 * prepared first, because the price texts written with each product depend on it.
 */
#include "economy/catalogue_json.h"

#include <algorithm>

#include "data/game_instance.h"
#include "data/monetization_state.h"
#include "economy/in_game_package_data.h"
#include "platform/engine/world.h"

namespace arena {

namespace {

using nlohmann::json;

// The first matching cast wins, so a type derived from another one in this chain has to be tested
// before it.
const char* KindOf(const InGameProductData& product) {
    if (dynamic_cast<const CharacterData*>(&product)) return "CharacterData";
    if (dynamic_cast<const HeadData*>(&product)) return "HeadData";
    if (dynamic_cast<const WeaponData*>(&product)) return "WeaponData";
    if (dynamic_cast<const CustomEquipmentData*>(&product)) return "CustomEquipmentData";
    if (dynamic_cast<const InGamePackageData*>(&product)) return "InGamePackageData";
    return "InGameProductData";
}

json CurrencyList(const std::vector<InGameCurrency>& currencies) {
    json out = json::array();
    for (const auto& c : currencies)
        out.push_back({{"id", c.id}, {"amount", c.amount}});
    return out;
}

json ProductJson(const InGameProductData& product) {
    // GetId returns the asset name unless overridden, and the id is a hash of it, so renaming an
    // asset changes both fields.
    json j = {{"name", product.name()},
              {"kind", KindOf(product)},
              {"id", product.GetHashId()},
              {"title", product.GetTitle()},
              {"category", product.category},
              {"pricesOption", product.pricesOption == InGameProductData::PricesOption::Requisite
                                   ? "Requisite"
                                   : "Alternative"},
              {"priceText", product.GetPriceText()}};
    // Starting from object() makes a product without prices print {} instead of null.
    // nlohmann::json sorts object keys, so the order of Prices() is not kept here.
    json prices = json::object();
    for (const auto& [currencyId, amount] : product.Prices()) {
        (void)amount;
        prices[currencyId] = product.GetPriceText(currencyId);
    }
    j["priceTexts"] = prices;
    return j;
}

json ItemJson(const ItemData& item) {
    json j = ProductJson(item);
    j["locked"] = item.isLock;
    j["stats"] = ToJson(item.stats);
    // Characters and heads match neither cast and get no slot field.
    if (auto* weapon = dynamic_cast<const WeaponData*>(&item)) {
        j["equipPosition"] = weapon->equipPosition;
    } else if (auto* equipment = dynamic_cast<const CustomEquipmentData*>(&item)) {
        j["containerIndex"] = equipment->containerIndex;
    }
    return j;
}

}  // namespace

json CatalogueJson(World& world) {
    // Makes this world the current one for calls below that take no world argument, such as
    // GetPriceText.
    World::Scope scope(world);
    AssetDatabase& assets = world.assets();
    auto& currencies = MonetizationState::Of(world).currencies;
    // currencies refers to the world's own table, so entries filled in here remain after the call.
    // A table that already has entries is used as it is, without adding the other currency assets.
    if (currencies.empty()) {
        for (auto* setting : assets.LoadAll<InGameCurrencySettingData>())
            currencies.Set(setting->setting.id, setting->setting);
    }

    json out = json::object();
    json currencyList = json::array();
    for (const auto& [id, c] : currencies)
        currencyList.push_back(
            {{"id", id}, {"name", c.name}, {"symbol", c.symbol}, {"startAmount", c.startAmount}});
    out["currencies"] = currencyList;

    GameInstance* catalogue = GameInstance::TablesOf(world).singleton.get();
    std::vector<ItemData*> items =
        catalogue ? catalogue->GetAllItems() : assets.LoadAll<ItemData>();
    json itemList = json::array();
    for (ItemData* item : items)
        itemList.push_back(ItemJson(*item));
    out["items"] = itemList;
    // Without a catalogue the items above are already all item assets, so nothing could be
    // missing; "notInCatalogue" and "bots" are then left out of the document rather than written
    // empty.
    if (catalogue) {
        json missing = json::array();
        for (ItemData* item : assets.LoadAll<ItemData>()) {
            // Compares pointers, not names, so an asset counts as listed only if the catalogue
            // refers to that same object.
            if (std::find(items.begin(), items.end(), item) == items.end())
                missing.push_back(item->name());
        }
        out["notInCatalogue"] = missing;
        json bots = json::array();
        for (const BotData& bot : catalogue->bots)
            bots.push_back({{"name", bot.name},
                            {"headDataIndex", bot.headDataIndex},
                            {"characterDataIndex", bot.characterDataIndex},
                            {"weaponDataIndexes", bot.weaponDataIndexes}});
        out["bots"] = bots;
    }

    json packages = json::array();
    for (InGamePackageData* package : assets.LoadAll<InGamePackageData>()) {
        json j = ProductJson(*package);
        j["currencies"] = CurrencyList(package->currencies);
        json contents = json::array();
        // Empty references are skipped, so a position in this list can differ from the authored
        // one.
        for (auto* item : package->items)
            if (item) contents.push_back(item->name());
        j["items"] = contents;
        packages.push_back(j);
    }
    out["packages"] = packages;
    return out;
}

// The replace handler turns invalid UTF-8 in authored text into the replacement character, where
// the default handler would throw and lose the whole document. Valid non-ASCII text is printed
// unescaped.
void PrintCatalogueJson(World& world, std::ostream& out) {
    out << CatalogueJson(world).dump(2, ' ', false, json::error_handler_t::replace) << '\n';
}

}  // namespace arena
