// A product that grants currencies and other products (packages included) when bought.
#pragma once

#include <vector>

#include "data/product_data.h"

namespace arena {

class InGamePackageData : public InGameProductData {
public:
    std::vector<InGameCurrency> currencies;  // granted on purchase
    std::vector<InGameProductData*> items;   // recorded as owned, with their own contents

    // Records the package, grants its currencies, then each product's own AddPurchasedItem. A
    // package that contains itself (directly or through others) is granted once per purchase.
    void AddPurchasedItem() override;

private:
    bool granting_ = false;
};

void ReadFields(FieldReader& r, InGamePackageData& package);

}  // namespace arena
