// The interface to the player's currency balances and owned products, kept on the device.
// The stores that implement it live in the economy layer; item records reach the one in use
// through MonetizationState.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/game_object.h"

namespace arena {

class BaseMonetizationSave : public Behaviour {
public:
    // The owned product ids, in the order they were added.
    class PurchasedItems {
    public:
        std::vector<std::string> itemNames;

        void Add(const std::string& itemName) { itemNames.push_back(itemName); }
        bool Remove(std::string_view itemName);
        bool Contains(std::string_view itemName) const;
        void Clear() { itemNames.clear(); }

        // {"itemNames":[...]} without whitespace.
        std::string ToJson() const;
        // "{}" (no key) is an empty list; text that does not parse, or holds anything but an
        // array of strings under "itemNames", reads as an empty list.
        static PurchasedItems FromJson(std::string_view text);
    };

    virtual int GetCurrency(const std::string& name) = 0;
    virtual void SetCurrency(const std::string& name, int amount) = 0;
    // Adds amount (negative charges). False for a currency that is not configured or a result
    // below zero (32-bit wrap-around included); nothing is stored then.
    virtual bool AddCurrency(const std::string& name, int amount) = 0;
    virtual PurchasedItems GetPurchasedItems() = 0;
    virtual void SetPurchasedItems(const PurchasedItems& purchasedItems) = 0;
    virtual void AddPurchasedItem(const std::string& itemName) = 0;
    virtual void RemovePurchasedItem(const std::string& itemName) = 0;
};

}  // namespace arena
