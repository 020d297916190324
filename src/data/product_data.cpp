/*
 * Decides whether a product can be paid for, charges the player and records the purchase. The main
 * and extra prices are merged into one table that both the checks and the charges read, while
 * balances and ownership are asked of the current world's store each time. An installed override
 * takes over a purchase entirely; otherwise the order is check, charge, record, callback. The
 * readers at the end load currencies and products from content.
 */
#include "data/product_data.h"

#include <climits>

#include "data/formats.h"
#include "data/monetization_state.h"
#include "data/monetization_utils.h"
#include "platform/engine/world.h"

namespace arena {

namespace {

// Held as a world global, so an override set in one world does not affect another.
struct ProductOverrides {
    InGameProductData::BuyOverride buy;
    InGameProductData::BuyWithCurrencyOverride buyWithCurrency;
};

int BalanceOf(const std::string& currencyId) {
    BaseMonetizationSave* save = MonetizationState::CurrentSave();
    // Without a store the balance is 0, which would still cover a price of 0; CanBuy therefore
    // tests for the store itself.
    return save ? save->GetCurrency(currencyId) : 0;
}

void Charge(const std::string& currencyId, int amount) {
    // AddCurrency adds, so the price is negated. Amounts read from content lie between 0 and
    // INT_MAX, so the negation cannot overflow.
    if (BaseMonetizationSave* save = MonetizationState::CurrentSave())
        save->AddCurrency(currencyId, -amount);
}

void Report(const BuyCallback& callback, bool success, const std::string& error) {
    if (callback) callback(success, error);
}

// The symbol comes from the configured currency, so an id missing from the current world's table,
// or having no current world, gives the not-available text.
std::string PriceText(const std::string& currencyId, int amount) {
    World* world = World::CurrentOrNull();
    if (!world) return std::string(Format::NotAvailable);
    const InGameCurrencySetting* setting =
        MonetizationState::Of(*world).currencies.Find(currencyId);
    if (!setting) return std::string(Format::NotAvailable);
    return Format::N0(int64_t{amount}) + setting->symbol;
}

}  // namespace

int BaseProductData::GetHashId() const {
    return MonetizationUtils::MakeHashId(GetId());
}

// ---- price rules ------------------------------------------------------------------------------

OrderedMap<std::string, int> PriceRules::BuildTable(const InGameCurrency& price,
                                                    const std::vector<InGameCurrency>& prices) {
    // Set keeps the place of an existing key but replaces its amount: a main price of 100 gold
    // with extra prices of 5 gems and 80 gold gives gold 80, then gems 5.
    OrderedMap<std::string, int> table;
    if (!price.id.empty()) table.Set(price.id, price.amount);
    for (const auto& p : prices) {
        if (!p.id.empty()) table.Set(p.id, p.amount);
    }
    return table;
}

bool PriceRules::CanAfford(InGameProductData::PricesOption option,
                           const OrderedMap<std::string, int>& table, const Balance& balance) {
    // Requisite needs every price covered, Alternative just one. An empty table therefore passes
    // under Requisite and fails under Alternative.
    if (option == InGameProductData::PricesOption::Requisite) {
        for (const auto& [id, amount] : table) {
            if (balance(id) < amount) return false;
        }
        return true;
    }
    return FirstAffordable(table, balance) != nullptr;
}

// Table order decides, not the cheapest price: with gold 80, gems 5 and balances of 50 gold and 9
// gems, the gem entry is returned. The pointer refers into table, so table must outlive it
// unchanged.
const std::pair<std::string, int>* PriceRules::FirstAffordable(
    const OrderedMap<std::string, int>& table, const Balance& balance) {
    for (const auto& entry : table) {
        if (balance(entry.first) >= entry.second) return &entry;
    }
    return nullptr;
}

// ---- InGameProductData -------------------------------------------------------------------------

InGameProductData::BuyOverride& InGameProductData::OverrideBuyFunction() {
    return World::Current().Global<ProductOverrides>().buy;
}

InGameProductData::BuyWithCurrencyOverride& InGameProductData::OverrideBuyWithCurrencyIdFunction() {
    return World::Current().Global<ProductOverrides>().buyWithCurrency;
}

const OrderedMap<std::string, int>& InGameProductData::Prices() const {
    // Built on first use and then reused; while the cache holds a table, editing price or prices
    // has no effect on it.
    if (!cachePrices_) cachePrices_ = PriceRules::BuildTable(price, prices);
    return *cachePrices_;
}

std::string InGameProductData::GetPriceText() const {
    return PriceText(price.id, price.amount);
}

std::string InGameProductData::GetPriceText(const std::string& currencyId) const {
    const int* amount = Prices().Find(currencyId);
    if (!amount) return std::string(Format::NotAvailable);
    return PriceText(currencyId, *amount);
}

bool InGameProductData::CanBuy() const {
    // Without a store nothing can be paid for or recorded.
    if (!MonetizationState::CurrentSave()) return false;
    bool result = PriceRules::CanAfford(pricesOption, Prices(), BalanceOf);
    if (BuyOnlyOnce() && IsBought()) result = false;
    return result;
}

bool InGameProductData::CanBuy(const std::string& currencyId) const {
    // One currency cannot settle a Requisite price alone, so the id is ignored and the full check
    // applies.
    if (pricesOption == PricesOption::Requisite) return CanBuy();
    if (!MonetizationState::CurrentSave()) return false;
    if (BuyOnlyOnce() && IsBought()) return false;
    const int* amount = Prices().Find(currencyId);
    if (!amount) return false;
    return BalanceOf(currencyId) >= *amount;
}

void InGameProductData::Buy(BuyCallback callback) {
    // The override receives the callback and runs before any check, so charging, recording and
    // reporting are all up to it.
    if (auto& override = OverrideBuyFunction()) {
        override(*this, std::move(callback));
        return;
    }
    if (!CanBuy()) {
        Report(callback, false, CannotBuyMessage);
        return;
    }
    // Requisite charges each entry; Alternative charges a single one, the first that the balance
    // covers.
    if (pricesOption == PricesOption::Requisite) {
        for (const auto& [id, amount] : Prices())
            Charge(id, amount);
    } else if (const auto* entry = PriceRules::FirstAffordable(Prices(), BalanceOf)) {
        Charge(entry->first, entry->second);
    }
    // Recorded before the callback runs, so a callback that asks the store sees the purchase.
    AddPurchasedItem();
    Report(callback, true, "");
}

void InGameProductData::Buy(const std::string& currencyId, BuyCallback callback) {
    if (auto& override = OverrideBuyWithCurrencyIdFunction()) {
        override(*this, currencyId, std::move(callback));
        return;
    }
    if (pricesOption == PricesOption::Requisite) {
        // This goes through the other overload, so the override for plain Buy applies here too.
        Buy(std::move(callback));
        return;
    }
    if (!CanBuy(currencyId)) {
        Report(callback, false, CannotBuyMessage);
        return;
    }
    // Find cannot give null here: CanBuy returned true, which for Alternative requires the
    // currency to be in the table.
    Charge(currencyId, *Prices().Find(currencyId));
    AddPurchasedItem();
    Report(callback, true, "");
}

bool InGameProductData::IsBought() const {
    BaseMonetizationSave* save = MonetizationState::CurrentSave();
    // Ownership is matched by the GetId string, not by the hash, and reads as false without a
    // store.
    return save && save->GetPurchasedItems().Contains(GetId());
}

void InGameProductData::AddPurchasedItem() {
    if (BaseMonetizationSave* save = MonetizationState::CurrentSave())
        save->AddPurchasedItem(GetId());
}

void InGameProductData::RemovePurchasedItem() {
    if (BaseMonetizationSave* save = MonetizationState::CurrentSave())
        save->RemovePurchasedItem(GetId());
}

// ---- content -----------------------------------------------------------------------------------

void ReadFields(FieldReader& r, InGameCurrencySetting& s) {
    r("id", s.id).Range("startAmount", s.startAmount, 0, INT_MAX);
    r("name", s.name)("symbol", s.symbol);
}

void ReadFields(FieldReader& r, InGameCurrency& c) {
    // The lower bound of 0 keeps a price from turning into a gain when Charge negates it.
    r("id", c.id).Range("amount", c.amount, 0, INT_MAX);
}

void ReadFields(FieldReader& r, BaseProductData& p) {
    r("iconTexture", p.iconTexture)("previewTexture", p.previewTexture)("category", p.category);
}

void ReadFields(FieldReader& r, InGameProductData& p) {
    ReadFields(r, static_cast<BaseProductData&>(p));
    r("title", p.title)("description", p.description)("pricesOption", p.pricesOption);
    r("price", p.price)("prices", p.prices)("canBuyOnlyOnce", p.canBuyOnlyOnce);
    // The purchase code compares with Requisite alone, so any other number would act as
    // Alternative; it is reported here instead.
    if (p.pricesOption != InGameProductData::PricesOption::Alternative &&
        p.pricesOption != InGameProductData::PricesOption::Requisite) {
        r.Fail("pricesOption", "must be 0 (Alternative) or 1 (Requisite)");
    }
}

}  // namespace arena
