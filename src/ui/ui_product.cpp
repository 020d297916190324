/*
 * Shows shop products and passes purchases through to the result messages. A list builds a view
 * for each of its products from a template, adopts the hand-placed views and keeps both in one map
 * by product id; SetupUIProductData gives each view the back reference through which its purchase
 * result reaches the list's events. A view redraws its texts only when its product pointer
 * changes, but checks its buy buttons each frame. The filter, the message and the owned-state
 * switcher work on top of these views, while the currency views read the configured currencies and
 * the save.
 */
#include "ui/ui_product.h"

#include "data/formats.h"
#include "data/monetization_state.h"
#include "data/product_data.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "ui/widget_values.h"

namespace arena {

namespace {

// Accepts an empty reference, so callers can pass optional buttons without a check of their own.
void SetInteractable(const Ref<Button>& button, bool value) {
    if (button) button->interactable = value;
}

}  // namespace

// ---- UIProductData ----

void UIProductData::Awake() {
    // OnClickBuy is virtual, so a subclass that overrides it is reached through this same
    // listener.
    if (buyButton) buyButton->onClick.AddListener([this] { OnClickBuy(); });
}

void UIProductData::Update() {
    // Compares pointers, not contents: a product that changes its own title or price in place is
    // not redrawn until UpdateData is called directly. Both pointers start null, so a view that
    // never gets a product keeps its authored texts.
    if (productData != dirtyProductData) {
        UpdateData();
        dirtyProductData = productData;
    }
    // Runs each frame, outside the check above, because whether a product can be bought may change
    // while the product stays the same.
    UpdateBuyButtonInteractable();
}

// Each field falls back to an empty string without a product, so a view whose product is taken
// away doesn't keep showing the old one.
void UIProductData::UpdateData() {
    BaseProductData* p = productData;
    SetText(textTitle, p ? p->GetTitle() : std::string());
    SetText(textDescription, p ? p->GetDescription() : std::string());
    SetText(textPrice, p ? p->GetPriceText() : std::string());
    if (iconImage) iconImage->sprite = p ? p->iconTexture : std::string();
    if (previewImage) previewImage->sprite = p ? p->previewTexture : std::string();
}

void UIProductData::UpdateBuyButtonInteractable() {
    // Without a product the button is left in whatever state it had.
    if (buyButton && productData) SetInteractable(buyButton, productData->CanBuy());
}

void UIProductData::OnClickBuy() {
    if (!productData) return;
    // The callback holds a Ref instead of this, because the result may arrive after the view is
    // gone; the check inside then drops it.
    Ref<UIProductData> self(this);
    productData->Buy([self](bool success, const std::string& error) {
        if (self) self->BuyResult(success, error);
    });
}

// Hands the result to the owning list, whose listeners show it. A view that was never set up by a
// list has nobody to tell, so its result is dropped.
void UIProductData::BuyResult(bool success, const std::string& errorMessage) {
    UIProductList* owner = list.get();
    if (!owner) return;
    if (success)
        owner->onPurchaseSuccess.Invoke();
    else
        owner->onPurchaseFail.Invoke(errorMessage);
}

// ---- UIInGameProductData ----

void UIInGameProductData::Awake() {
    // The base call wires the shared buyButton; the loop then adds the buttons that pay in one
    // particular currency.
    UIProductData::Awake();
    for (const PriceUI& price : priceUIs) {
        if (!price.buyButton) continue;
        // The lambda keeps its own copy of the id, so the click doesn't depend on the priceUIs
        // element still being in place.
        std::string id = price.currencyId;
        price.buyButton->onClick.AddListener([this, id] { OnClickBuy(id); });
    }
}

void UIInGameProductData::UpdateData() {
    UIProductData::UpdateData();
    auto* product = dynamic_cast<InGameProductData*>(productData);
    // A null product ends up here as well as one of another type, since dynamic_cast gives null
    // for both. The shared texts were already updated by the base call.
    if (!product) {
        Debug::LogWarning("[UIInGameProductData] productData is not InGameProductData");
        return;
    }
    for (const PriceUI& price : priceUIs)
        SetText(price.textPrice, product->GetPriceText(price.currencyId));
}

// Each price button is judged on its own currency: with enough of one currency and too little of
// another, only the first button can be pressed. Unlike the shared button, price buttons are
// switched off when there is no in-game product.
void UIInGameProductData::UpdateBuyButtonInteractable() {
    UIProductData::UpdateBuyButtonInteractable();
    auto* product = dynamic_cast<InGameProductData*>(productData);
    for (const PriceUI& price : priceUIs)
        SetInteractable(price.buyButton, product && product->CanBuy(price.currencyId));
}

void UIInGameProductData::OnClickBuy(const std::string& currencyId) {
    auto* product = dynamic_cast<InGameProductData*>(productData);
    if (!product) return;
    Ref<UIProductData> self(this);
    product->Buy(currencyId, [self](bool success, const std::string& error) {
        // BuyResult is protected, so it can't be called here through a UIProductData reference;
        // the cast back to this class makes the call legal. It is valid because self was made from
        // this, and a null pointer stays null through it.
        if (auto* view = static_cast<UIInGameProductData*>(self.get()))
            view->BuyResult(success, error);
    });
}

// ---- UIProductList ----

void UIProductList::Awake() {
    // Clearing comes first, so placeholder children left in the container are gone before views
    // are built. Hand-placed views are registered last; they survive the clearing even when they
    // sit in the container.
    ClearProducts();
    for (BaseProductData* product : products)
        AddProduct(product);
    for (const auto& view : uiProducts) {
        if (view) SetupUIProductData(view.get());
    }
}

void UIProductList::AddProduct(BaseProductData* product) {
    // A product id that is already registered is skipped, so adding the same product twice gives
    // one view. Nothing is built without a template name either.
    if (!product || UIs.Find(product->GetId()) || prefab.empty()) return;
    Transform* parent = container ? container.get() : &transform();
    GameObject* object = world().Instantiate(prefab.name, Vector3(0), Quaternion(1, 0, 0, 0),
                                             parent, [product](GameObject& o) {
                                                 // The product is put on the view inside the
                                                 // instantiation callback; SetupUIProductData below
                                                 // refuses a view without one.
                                                 if (auto* v = o.GetComponent<UIProductData>())
                                                     v->productData = product;
                                             });
    if (!object) return;
    object->SetActive(true);
    auto* view = object->GetComponent<UIProductData>();
    if (!view) {
        Debug::LogWarning("[UI Product List] the template \"" + prefab.name +
                          "\" has no UIProductData on its root");
        // A template without the view component can't be registered or removed by id later, so the
        // new object is destroyed at once.
        world().Destroy(object);
        return;
    }
    SetupUIProductData(view);
}

// Registers built and hand-placed views alike. The product must be set before this call, because
// its id becomes the key that RemoveProduct and the duplicate check in AddProduct look up.
void UIProductList::SetupUIProductData(UIProductData* view) {
    if (!view || !view->productData) {
        Debug::LogWarning("[UI Product List] Some ui's product data is empty");
        return;
    }
    view->list = Ref<UIProductList>(this);
    UIs.Set(view->productData->GetId(), Ref<UIProductData>(view));
}

bool UIProductList::RemoveProduct(const std::string& id) {
    if (id.empty()) return false;
    Ref<UIProductData>* view = UIs.Find(id);
    if (!view) return false;
    // The object is fetched before the erase, since view points into the map entry that the erase
    // removes. If the view is already gone, the entry is still removed and the call returns true.
    GameObject* object = *view ? &(*view)->gameObject() : nullptr;
    UIs.Erase(id);
    if (object) world().Destroy(object);
    return true;
}

void UIProductList::ClearProducts() {
    UIs = {};
    Transform* parent = container ? container.get() : nullptr;
    if (!parent) return;
    // Walks a copy of the child list, so destroying children can't disturb the loop.
    for (Transform* child : std::vector<Transform*>(parent->children())) {
        if (!IsUIProductObject(&child->gameObject())) world().Destroy(&child->gameObject());
    }
}

// Compares the objects themselves, not product ids, so it also recognises a hand-placed view that
// has no product.
bool UIProductList::IsUIProductObject(const GameObject* object) const {
    for (const auto& view : uiProducts) {
        if (view && &view->gameObject() == object) return true;
    }
    return false;
}

std::vector<UIProductData*> UIProductList::GetUIs() const {
    std::vector<UIProductData*> result;
    for (const auto& entry : UIs) {
        // Entries whose view has since been destroyed are left out, so callers get no null
        // pointers.
        if (entry.second) result.push_back(entry.second.get());
    }
    return result;
}

// ---- UIProductFilter ----

void UIProductFilter::Start() {
    SetText(textFilterCategory, defaultCategoryText);
}

void UIProductFilter::Filter(const std::string& category) {
    currentCategory_ = category;
    // Listeners run after the category is stored but before the label and the views change:
    // CurrentCategory() already gives the new value, while the views still show the old filter.
    onFilter.Invoke();
    SetText(textFilterCategory, category.empty() ? defaultCategoryText : category);
    if (!uiProductList) return;
    for (UIProductData* view : uiProductList->GetUIs()) {
        // A view without a product is hidden under every filter, the empty one included.
        // Categories must match exactly, so "Hats" does not show a product filed under "hats".
        bool shown =
            view->productData && (category.empty() || view->productData->category == category);
        SetActive(view->gameObject(), shown);
    }
}

void UIProductFilterButton::Awake() {
    if (auto* button = GetComponent<Button>()) {
        button->onClick.AddListener([this] {
            if (filter) filter->Filter(category);
        });
    }
}

// ---- activators, messages and currencies ----

void UIProductOwningActivatator::Update() {
    if (!uiProductData || !uiProductData->productData) return;
    auto* product = dynamic_cast<InGameProductData*>(uiProductData->productData);
    // A product that isn't an in-game product counts as not owned, so the second group of objects
    // is shown for it.
    bool owned = product && product->IsBought();
    SetActive(activatingWhileOwningObjects, owned);
    SetActive(activatingWhileNotOwningObjects, !owned);
}

void UIPurchaseResultMessage::Start() {
    SetText(textMessage, "");
    if (!uiProductList) return;
    // The listeners live in the list's events and may outlast this message, so they hold a Ref and
    // do nothing once it is gone.
    Ref<UIPurchaseResultMessage> self(this);
    uiProductList->onPurchaseSuccess.AddListener([self] {
        if (self) SetText(self->textMessage, self->successMessage);
    });
    uiProductList->onPurchaseFail.AddListener([self](const std::string& error) {
        if (self) SetText(self->textMessage, error);
    });
}

std::string UIInGameCurrency::FormattedText() const {
    const InGameCurrencySetting* setting =
        MonetizationState::Current().currencies.Find(currency.id);
    if (!setting) return std::string(Format::NotAvailable);
    // With the default format, 250 of a currency named Gold with the symbol G reads "Gold 250 G".
    return Format::Composite(displayFormat, {Format::N0(static_cast<int64_t>(currency.amount)),
                                             setting->name, setting->symbol});
}

void UIInGameCurrency::Update() {
    SetText(textCurrencyAmount, FormattedText());
}

void UISavedInGameCurrency::Awake() {
    uiInGameCurrency = Ref<UIInGameCurrency>(GetComponent<UIInGameCurrency>());
}

// Only writes the id and amount into the sibling component, which formats and shows them in its
// own Update. Any amount authored there is overwritten each frame, with 0 when there is no save.
void UISavedInGameCurrency::Update() {
    if (!uiInGameCurrency) return;
    uiInGameCurrency->currency.id = currencyId;
    BaseMonetizationSave* store = MonetizationState::CurrentSave();
    uiInGameCurrency->currency.amount = store ? store->GetCurrency(currencyId) : 0;
}

// ---- fields ----

void ReadFields(FieldReader& r, UIProductData& v) {
    r("textTitle", v.textTitle)("textDescription", v.textDescription)("textPrice", v.textPrice);
    r("iconImage", v.iconImage)("previewImage", v.previewImage)("buyButton", v.buyButton);
    r("productData", v.productData);
}

// The currencyId read here is the key for the entry's price text, its affordability check and its
// purchase.
void ReadFields(FieldReader& r, UIInGameProductData::PriceUI& p) {
    r("currencyId", p.currencyId)("textPrice", p.textPrice)("buyButton", p.buyButton);
}

void RegisterProductViewTypes(ComponentRegistry& registry) {
    // The list reference is not a field: SetupUIProductData fills it in at run time.
    registry.Register<UIProductData>("UIProductData",
                                     [](FieldReader& r, UIProductData& v) { ReadFields(r, v); });
    registry.Register<UIInGameProductData>("UIInGameProductData",
                                           [](FieldReader& r, UIInGameProductData& v) {
                                               ReadFields(r, static_cast<UIProductData&>(v));
                                               r("priceUIs", v.priceUIs);
                                           });
    registry.Register<UIProductList>("UIProductList", [](FieldReader& r, UIProductList& l) {
        r("products", l.products)("prefab", l.prefab)("container", l.container);
        r("uiProducts", l.uiProducts);
    });
    registry.Register<UIProductFilter>("UIProductFilter", [](FieldReader& r, UIProductFilter& f) {
        r("uiProductList", f.uiProductList)("textFilterCategory", f.textFilterCategory);
        r("defaultCategoryText", f.defaultCategoryText);
    });
    registry.Register<UIProductFilterButton>("UIProductFilterButton",
                                             [](FieldReader& r, UIProductFilterButton& b) {
                                                 r("filter", b.filter)("category", b.category);
                                             });
    registry.Register<UIProductOwningActivatator>(
        "UIProductOwningActivatator", [](FieldReader& r, UIProductOwningActivatator& a) {
            r("uiProductData", a.uiProductData);
            r("activatingWhileOwningObjects", a.activatingWhileOwningObjects);
            r("activatingWhileNotOwningObjects", a.activatingWhileNotOwningObjects);
        });
    registry.Register<UIPurchaseResultMessage>(
        "UIPurchaseResultMessage", [](FieldReader& r, UIPurchaseResultMessage& m) {
            r("uiProductList", m.uiProductList)("textMessage", m.textMessage);
            r("successMessage", m.successMessage);
        });
    registry.Register<UIInGameCurrency>(
        "UIInGameCurrency", [](FieldReader& r, UIInGameCurrency& c) {
            r("textCurrencyAmount", c.textCurrencyAmount)("currency", c.currency);
            r("displayFormat", c.displayFormat);
        });
    // The sibling UIInGameCurrency is not read as a field; Awake looks it up on the same object.
    registry.Register<UISavedInGameCurrency>(
        "UISavedInGameCurrency",
        [](FieldReader& r, UISavedInGameCurrency& c) { r("currencyId", c.currencyId); });
}

}  // namespace arena
