// Currencies of the device-local economy: a configured currency, and an amount of one
// (prices and rewards).
#pragma once

#include <string>

#include "platform/engine/assets.h"

namespace arena {

struct InGameCurrencySetting {
    std::string id;       // the key used everywhere
    int startAmount = 0;  // balance while nothing is stored for this currency
    std::string name;     // display name
    std::string symbol;   // appended to prices
    friend bool operator==(const InGameCurrencySetting&, const InGameCurrencySetting&) = default;
};

struct InGameCurrency {
    std::string id;
    int amount = 0;
    friend bool operator==(const InGameCurrency&, const InGameCurrency&) = default;
};

void ReadFields(FieldReader& r, InGameCurrencySetting& setting);
void ReadFields(FieldReader& r, InGameCurrency& currency);

// A currency setting authored as its own file (content/currencies/); the manager's scene
// configuration lists these by asset name.
class InGameCurrencySettingData : public Asset {
public:
    InGameCurrencySetting setting;
};

}  // namespace arena
