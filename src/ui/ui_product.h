// Shop views: one product with its texts, pictures and buy buttons (one per currency for in-game
// products), the list that builds them and collects their purchase results, the category
// filter, objects switched by the owned state, and currency amounts (a fixed amount or the
// player's balance).
#pragma once

#include <string>
#include <vector>

#include "data/in_game_currency.h"
#include "data/ordered_map.h"
#include "platform/engine/assets.h"
#include "platform/engine/event.h"
#include "platform/engine/fields.h"
#include "platform/engine/game_object.h"

namespace arena {

class BaseProductData;
class Button;
class Image;
class Text;
class UIProductList;

class UIProductData : public Behaviour {
public:
    Ref<Text> textTitle;
    Ref<Text> textDescription;
    Ref<Text> textPrice;
    Ref<Image> iconImage;
    Ref<Image> previewImage;
    Ref<Button> buyButton;
    BaseProductData* productData = nullptr;
    Ref<UIProductList> list;

    void Awake() override;
    void Update() override;
    // The product's texts and pictures (empty without a product).
    virtual void UpdateData();
    // The buy button follows the balances: interactable exactly when the product can be bought.
    virtual void UpdateBuyButtonInteractable();
    virtual void OnClickBuy();

protected:
    void BuyResult(bool success, const std::string& errorMessage);
    BaseProductData* dirtyProductData = nullptr;
};

class UIInGameProductData : public UIProductData {
public:
    struct PriceUI {
        std::string currencyId;
        Ref<Text> textPrice;
        Ref<Button> buyButton;
    };
    std::vector<PriceUI> priceUIs;

    void Awake() override;
    void UpdateData() override;
    void UpdateBuyButtonInteractable() override;
    void OnClickBuy(const std::string& currencyId);
    using UIProductData::OnClickBuy;
};

class UIProductList : public Behaviour {
public:
    std::vector<BaseProductData*> products;
    TemplateName prefab;  // a template whose root carries a UIProductData
    Ref<Transform> container;
    std::vector<Ref<UIProductData>> uiProducts;  // placed by hand; never destroyed here
    Event<> onPurchaseSuccess;
    Event<std::string> onPurchaseFail;

    void Awake() override;
    void AddProduct(BaseProductData* product);
    void SetupUIProductData(UIProductData* view);
    bool RemoveProduct(const std::string& id);
    void ClearProducts();
    bool IsUIProductObject(const GameObject* object) const;
    // The registered views, in the order they were registered.
    std::vector<UIProductData*> GetUIs() const;

private:
    OrderedMap<std::string, Ref<UIProductData>> UIs;
};

// Shows only the views of one category; an empty category shows them all.
class UIProductFilter : public Behaviour {
public:
    Ref<UIProductList> uiProductList;
    Ref<Text> textFilterCategory;
    std::string defaultCategoryText = "Filter";
    Event<> onFilter;
    const std::string& CurrentCategory() const { return currentCategory_; }

    void Start() override;
    void Filter(const std::string& category);

private:
    std::string currentCategory_;
};

// A button that filters a list by one category ("" for everything).
class UIProductFilterButton : public Behaviour {
public:
    Ref<UIProductFilter> filter;
    std::string category;
    void Awake() override;
};

// Switches objects with the owned state of a view's product.
class UIProductOwningActivatator : public Behaviour {
public:
    Ref<UIInGameProductData> uiProductData;
    std::vector<Ref<GameObject>> activatingWhileOwningObjects;
    std::vector<Ref<GameObject>> activatingWhileNotOwningObjects;
    void Update() override;
};

// Shows the outcome of the list's last purchase: the error, or successMessage.
class UIPurchaseResultMessage : public Behaviour {
public:
    Ref<UIProductList> uiProductList;
    Ref<Text> textMessage;
    std::string successMessage = "Bought.";
    void Start() override;
};

class UIInGameCurrency : public Behaviour {
public:
    Ref<Text> textCurrencyAmount;
    InGameCurrency currency;
    // {0} the amount in "N0", {1} the currency's name, {2} its symbol.
    std::string displayFormat = "{1} {0} {2}";
    void Update() override;
    // What the view shows for its currency now ("N/A" for a currency that is not configured).
    std::string FormattedText() const;
};

// Feeds the UIInGameCurrency on its own object the player's balance of one currency.
class UISavedInGameCurrency : public Behaviour {
public:
    std::string currencyId;
    void Awake() override;
    void Update() override;

private:
    Ref<UIInGameCurrency> uiInGameCurrency;
};

void ReadFields(FieldReader& r, UIProductData& view);
void RegisterProductViewTypes(ComponentRegistry& registry);

}  // namespace arena
