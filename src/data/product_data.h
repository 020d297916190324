// Sellable records: BaseProductData (any product) and InGameProductData (bought with in-game
// currency under one of two price rules). Every item record derives from the latter.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/in_game_currency.h"
#include "data/ordered_map.h"
#include "platform/engine/assets.h"

namespace arena {

class World;

// Receives (success, error); the error is empty on success.
using BuyCallback = std::function<void(bool success, const std::string& error)>;

class BaseProductData : public Asset {
public:
    std::string iconTexture;     // small picture for lists and buttons
    std::string previewTexture;  // large picture for previews
    std::string category;        // shop filter key, compared exactly

    virtual std::string GetId() const = 0;
    virtual std::string GetTitle() const = 0;
    virtual std::string GetDescription() const = 0;
    virtual std::string GetPriceText() const = 0;
    virtual bool CanBuy() const = 0;
    virtual void Buy(BuyCallback callback) = 0;

    // The item identifier: MonetizationUtils::MakeHashId(GetId()).
    int GetHashId() const;
};

class InGameProductData : public BaseProductData {
public:
    enum class PricesOption { Alternative = 0, Requisite = 1 };

    // The message of every refused purchase.
    static constexpr const char* CannotBuyMessage = "Cannot buy item.";

    std::string title;
    std::string description;
    PricesOption pricesOption = PricesOption::Alternative;
    InGameCurrency price;
    std::vector<InGameCurrency> prices;
    bool canBuyOnlyOnce = false;

    // Replace the two buy operations entirely when set (per world; empty by default).
    using BuyOverride = std::function<void(InGameProductData&, BuyCallback)>;
    using BuyWithCurrencyOverride =
        std::function<void(InGameProductData&, const std::string& currencyId, BuyCallback)>;
    static BuyOverride& OverrideBuyFunction();
    static BuyWithCurrencyOverride& OverrideBuyWithCurrencyIdFunction();

    // Currency id -> amount: the main price, then `prices` in order, empty ids left out; a
    // repeated id takes the later amount in the earlier place. Built on first use and kept.
    const OrderedMap<std::string, int>& Prices() const;

    std::string GetId() const override { return name(); }
    std::string GetTitle() const override { return title; }
    std::string GetDescription() const override { return description; }
    // The main price in "N0" followed by the currency's symbol; "N/A" for an unknown currency.
    std::string GetPriceText() const override;
    std::string GetPriceText(const std::string& currencyId) const;

    // The price rule met by the balances (and not refused as bought already). Without a store
    // (no MonetizationManager) nothing can be bought.
    bool CanBuy() const override;
    bool CanBuy(const std::string& currencyId) const;
    void Buy(BuyCallback callback) override;
    void Buy(const std::string& currencyId, BuyCallback callback);

    // The product's id is among the owned items. False without a store.
    virtual bool IsBought() const;
    virtual void AddPurchasedItem();
    virtual void RemovePurchasedItem();

protected:
    // Whether a bought product is refused (item records are always bought at most once).
    virtual bool BuyOnlyOnce() const { return canBuyOnlyOnce; }

private:
    mutable std::optional<OrderedMap<std::string, int>> cachePrices_;
};

void ReadFields(FieldReader& r, BaseProductData& product);
void ReadFields(FieldReader& r, InGameProductData& product);

// ---- price rules on plain data (used by InGameProductData) ------------------------------------

namespace PriceRules {
using Balance = std::function<int(const std::string& currencyId)>;
OrderedMap<std::string, int> BuildTable(const InGameCurrency& price,
                                        const std::vector<InGameCurrency>& prices);
// Requisite: every entry is met (an empty table is). Alternative: at least one is.
bool CanAfford(InGameProductData::PricesOption option, const OrderedMap<std::string, int>& table,
               const Balance& balance);
// The first entry in table order whose balance meets its amount, or null.
const std::pair<std::string, int>* FirstAffordable(const OrderedMap<std::string, int>& table,
                                                   const Balance& balance);
}  // namespace PriceRules

}  // namespace arena
