/*
 * Runs the main menu: the character preview, the loadout lists and the small button components
 * around them. UIMainMenu keeps body and head as indices into GameInstance's available lists,
 * stores them through PlayerSave and builds the preview model from them; its Update waits until
 * the save has been loaded, a frame after enabling. The lists create an entry for each available
 * item of one slot, and a click saves that item's index and refreshes the list's buttons. The shop
 * components act on the record of a product view and reach the menu through FindMenu.
 */
#include "ui/ui_main_menu.h"

#include "character/character_animator.h"
#include "character/character_model.h"
#include "data/formats.h"
#include "data/game_instance.h"
#include "data/monetization_state.h"
#include "data/player_save.h"
#include "economy/ui_watch_ads_button.h"
#include "network/room_access.h"
#include "platform/engine/routine.h"
#include "platform/engine/world.h"
#include "platform/net/room_service.h"
#include "platform/ui/graphic.h"
#include "platform/ui/input_field.h"
#include "platform/ui/selectable.h"
#include "ui/ui_product.h"
#include "ui/widget_values.h"

namespace arena {

namespace {

// Buttons are optional: an unset one is skipped, so callers need no test of their own.
void OnClick(const Ref<Button>& button, std::function<void()> action) {
    if (button) button->onClick.AddListener(std::move(action));
}

// The position of the first equal record in the list, or -1.
template <class T>
int IndexOf(const std::vector<T*>& list, const void* record) {
    // Compares addresses, not ids, so the record must be the very object the available list holds.
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == record) return static_cast<int>(i);
    }
    return -1;
}

// The select button of a list entry: selectable unless the saved map holds the same item.
template <class Data, class Lookup>
void UpdateSelectButton(const Data* data, const PlayerSave::IndexMap& saved, Lookup available,
                        const Ref<Button>& button, const Ref<Text>& label,
                        const std::string& selectable, const std::string& selected) {
    // Each saved index is turned into a record by the lookup and compared by id. If the map holds
    // index 4 and the record there has the entry's id, the button is disabled and takes the
    // selected text.
    bool isSelected = false;
    if (data) {
        for (const auto& [position, index] : saved) {
            const Data* other = available(index);
            // A saved index may no longer lead to an available item; the null is passed over and
            // the search goes on.
            if (other && other->GetId() == data->GetId()) {
                isSelected = true;
                break;
            }
        }
    }
    // An entry without data counts as not selected and stays clickable; the click handlers return
    // when there is no data.
    if (button) button->interactable = !isSelected;
    SetText(label, isSelected ? selected : selectable);
}

void DestroyChildren(World& world, Transform* parent) {
    if (!parent) return;
    // Walks a copy of the list, so the loop holds even if Destroy changes the parent's children.
    for (Transform* child : std::vector<Transform*>(parent->children()))
        world.Destroy(&child->gameObject());
}

template <class Entry>
Entry* InstantiateEntry(World& world, const TemplateName& prefab, Transform* parent) {
    // Gives null for an unnamed template, a failed instantiation or a template without the wanted
    // component. In the last case the new object is destroyed, so no dead row stays in the list.
    if (prefab.empty()) return nullptr;
    GameObject* object = world.Instantiate(prefab.name, Vector3(0), Quaternion(1, 0, 0, 0), parent);
    if (!object) return nullptr;
    object->SetActive(true);
    auto* entry = object->GetComponent<Entry>();
    if (!entry) world.Destroy(object);
    return entry;
}

UIMainMenu* FindMenu(World& world, Ref<UIMainMenu>& cached) {
    // Searches only while the cached reference is empty, so frequent callers pay for the search
    // once and a menu that has gone is looked for again.
    if (!cached) cached = Ref<UIMainMenu>(world.FindObjectOfType<UIMainMenu>(true));
    return cached.get();
}

// OnEnable starts this; the load at its end raises readyToUpdate and so lets Update begin.
Routine LoadAfterOneFrame(UIMainMenu* menu) {
    co_await WaitForNextFrame();
    menu->OnClickLoadData();
}

}  // namespace

// ---- UIMainMenu ----

int UIMainMenu::MaxCharacter() const {
    // The last valid index, not a count: 5 bodies give 4, and an empty list gives -1.
    return static_cast<int>(GameInstance::AvailableCharacters().size()) - 1;
}

int UIMainMenu::MaxHead() const {
    return static_cast<int>(GameInstance::AvailableHeads().size()) - 1;
}

// Wraps round at both ends: with 5 bodies, -1 becomes 4 and 5 becomes 0. Any larger value, such as
// a saved index from a longer list, also goes to 0. The preview is rebuilt each time, even if the
// value is the same.
void UIMainMenu::SetSelectCharacter(int value) {
    selectCharacter = value;
    if (selectCharacter < 0) selectCharacter = MaxCharacter();
    if (selectCharacter > MaxCharacter()) selectCharacter = 0;
    UpdateCharacter();
}

// Wraps like the body index, but the head is swapped on the present model, which is not rebuilt.
void UIMainMenu::SetSelectHead(int value) {
    selectHead = value;
    if (selectHead < 0) selectHead = MaxHead();
    if (selectHead > MaxHead()) selectHead = 0;
    UpdateHead();
}

// Builds a preview body and dresses it with the current headData and weaponData, so both should be
// set before the call. The result is not stored: UpdateCharacter and UITryButton put it into
// characterModel, after destroying the old one.
CharacterModel* UIMainMenu::InstantiateModel(const CharacterData* body) {
    if (!body || body->modelObject.empty()) return nullptr;
    Transform* parent = characterModelTransform ? characterModelTransform.get() : &transform();
    GameObject* object =
        world().Instantiate(body->modelObject.name, Vector3(0), Quaternion(1, 0, 0, 0), parent);
    if (!object) return nullptr;
    // Puts the model exactly on its anchor, whatever position, rotation or scale its template has.
    object->transform().SetLocalPosition(Vector3(0));
    object->transform().SetLocalRotation(Quaternion(1, 0, 0, 0));
    object->transform().SetLocalScale(Vector3(1));
    auto* model = object->GetComponent<CharacterModel>();
    if (model) {
        if (headData) model->SetHeadModel(headData->modelObject);
        if (weaponData)
            model->SetWeaponModel(weaponData->rightHandObject, weaponData->leftHandObject,
                                  weaponData->shieldObject);
    }
    // Activated last, so the body comes up with its head and weapon already on.
    object->SetActive(true);
    return model;
}

void UIMainMenu::ApplyCustomEquipments() {
    if (!characterModel) return;
    // Cleared first, so a piece that was replaced in the save does not stay on the model.
    characterModel->ClearCustomModels();
    for (const auto& [container, index] : PlayerSave::GetCustomEquipments()) {
        // The container comes from the item itself, not from the saved key. An index that finds no
        // available item is skipped.
        if (CustomEquipmentData* e = GameInstance::GetAvailableCustomEquipment(index))
            characterModel->SetCustomModel(e->containerIndex, e->modelObject);
    }
}

void UIMainMenu::UpdateCharacter() {
    if (characterModel) world().Destroy(&characterModel->gameObject());
    // Emptied before the new model is built; the members must not point at the destroyed one if
    // anything reads them meanwhile.
    characterModel.reset();
    characterData = GameInstance::GetAvailableCharacter(selectCharacter);
    characterModel = Ref<CharacterModel>(InstantiateModel(characterData));
    // A new model starts without custom pieces, so they are put on after each rebuild.
    ApplyCustomEquipments();
}

void UIMainMenu::UpdateHead() {
    // Kept even when there is no model yet; InstantiateModel puts it on the next body it builds.
    headData = GameInstance::GetAvailableHead(selectHead);
    if (characterModel && headData) characterModel->SetHeadModel(headData->modelObject);
}

void UIMainMenu::OnInputNameChanged(const std::string&) {
    // Reads the field rather than the argument and saves on each change, so the name is kept
    // without a press of any button.
    if (inputName) PlayerSave::SetPlayerName(inputName->text());
}

void UIMainMenu::OnClickSaveData() {
    PlayerSave::SetCharacter(selectCharacter);
    PlayerSave::SetHead(selectHead);
    if (inputName) PlayerSave::SetPlayerName(inputName->text());
    // The nickname is read back from the save, so the room service gets the name as it was stored,
    // also when there is no input field.
    if (RoomService* rooms = Rooms()) rooms->SetNickname(PlayerSave::GetPlayerName());
}

// The text is set without notice, or OnInputNameChanged would write the name straight back. The
// head is loaded before the body, so the model built for the body already wears it. readyToUpdate
// comes last, when the indices are valid for Update.
void UIMainMenu::OnClickLoadData() {
    if (inputName) inputName->SetTextWithoutNotify(PlayerSave::GetPlayerName());
    SetSelectHead(PlayerSave::GetHead());
    SetSelectCharacter(PlayerSave::GetCharacter());
    readyToUpdate = true;
}

void UIMainMenu::UpdateAvailableItems() {
    if (GameInstance* catalogue = GameInstance::Singleton()) catalogue->UpdateAvailableItems();
}

// The arrows save right after each step, so the choice needs no separate confirmation. Saving also
// stores the name in the input field.
void UIMainMenu::Awake() {
    OnClick(buttonBackCharacter, [this] {
        OnClickBackCharacter();
        OnClickSaveData();
    });
    OnClick(buttonNextCharacter, [this] {
        OnClickNextCharacter();
        OnClickSaveData();
    });
    OnClick(buttonBackHead, [this] {
        OnClickBackHead();
        OnClickSaveData();
    });
    OnClick(buttonNextHead, [this] {
        OnClickNextHead();
        OnClickSaveData();
    });
    if (inputName)
        inputName->onValueChanged.AddListener(
            [this](std::string text) { OnInputNameChanged(text); });
}

void UIMainMenu::Start() {
    // A purchase may make items available.
    for (UIProductList* list : world().FindObjectsOfType<UIProductList>(true))
        list->onPurchaseSuccess.AddListener([this] { UpdateAvailableItems(); });
}

// Every enabling reads the save again. A body or head that was only tried on from the shop is thus
// replaced by the saved one.
void UIMainMenu::OnEnable() {
    readyToUpdate = false;
    StartRoutine(LoadAfterOneFrame(this));
}

void UIMainMenu::Update() {
    if (!readyToUpdate) return;
    // Indices count from 0 and the label from 1: index 0 of 5 bodies reads 1/5.
    SetText(textSelectCharacter,
            std::to_string(selectCharacter + 1) + "/" + std::to_string(MaxCharacter() + 1));
    SetText(textSelectHead, std::to_string(selectHead + 1) + "/" + std::to_string(MaxHead() + 1));

    if (characterModel) {
        if (CharacterAnimator* animator = characterModel->TempAnimator()) {
            // A preview state outside the three cases leaves the animator untouched, the shared
            // values below included.
            bool known = true;
            switch (previewState) {
                case PreviewState::Idle:
                    // Each case sets the same three parameters, so nothing is left over from the
                    // state before.
                    animator->SetBool("IsDead", false);
                    animator->SetFloat("MoveSpeed", 0);
                    animator->SetBool("IsIdle", true);
                    break;
                case PreviewState::Run:
                    animator->SetBool("IsDead", false);
                    animator->SetFloat("MoveSpeed", 1);
                    animator->SetBool("IsIdle", false);
                    break;
                case PreviewState::Dead:
                    animator->SetBool("IsDead", true);
                    animator->SetFloat("MoveSpeed", 0);
                    animator->SetBool("IsIdle", false);
                    break;
                default:
                    known = false;
            }
            if (known) {
                // The preview stands on the ground in each known state, with no jump, dash or
                // action to play.
                animator->SetFloat("JumpSpeed", 0);
                animator->SetBool("IsGround", true);
                animator->SetBool("IsDash", false);
                animator->SetBool("DoAction", false);
            }
        }
    }

    // The preview holds the weapon of the lowest saved slot.
    PlayerSave::IndexMap weapons = PlayerSave::GetWeapons();
    // The search does not rely on the map's order: with slots 2, 0 and 1 saved, slot 0 wins. The
    // pointer leads into the local copy above, which must outlive its use.
    const std::pair<int, int>* lowest = nullptr;
    for (const auto& entry : weapons) {
        if (!lowest || entry.first < lowest->first) lowest = &entry;
    }
    if (lowest) {
        WeaponData* weapon = GameInstance::GetAvailableWeapon(lowest->second);
        // The model is touched only when the weapon changes. If there is no model, the weapon is
        // still remembered and InstantiateModel puts it on later. An index that finds nothing
        // clears weaponData but leaves the model's weapon as it is.
        if (weapon != weaponData) {
            weaponData = weapon;
            if (characterModel && weapon)
                characterModel->SetWeaponModel(weapon->rightHandObject, weapon->leftHandObject,
                                               weapon->shieldObject);
        }
    }
}

// ---- weapon entries and list ----

void UIWeaponSelectEntry::UpdateSelectButtonInteractable() {
    UpdateSelectButton(weaponData, PlayerSave::GetWeapons(), &GameInstance::GetAvailableWeapon,
                       selectWeaponButton, textSelectWeaponButton, messageWeaponSelectable,
                       messageWeaponSelected);
}

// Changes a copy of the saved map and writes it back, with the item's index under its slot. The
// whole list is then refreshed, so the former choice becomes selectable again. The preview needs
// no call, since UIMainMenu::Update reads the saved weapons.
void UIWeaponSelectEntry::OnClickSelectWeapon() {
    if (!weaponData) return;
    PlayerSave::IndexMap saved = PlayerSave::GetWeapons();
    saved.Set(weaponData->equipPosition, indexInAvailableList);
    PlayerSave::SetWeapons(saved);
    if (list) list->UpdateSelectButtonsInteractable();
}

void UIWeaponSelectList::Show() {
    UIBase::Show();
    // Built anew at each showing, so items that became available since the last one are listed.
    SetupList();
}

void UIWeaponSelectList::SetEquipPosition(int position) {
    equipPosition = position;
    SetupList();
}

// Each entry gets its index in the whole available list, not its place among the entries shown,
// because that index is saved and looked up later. If only weapons 2 and 5 fit the slot, the
// entries carry 2 and 5.
void UIWeaponSelectList::SetupList() {
    ClearWeapons();
    const auto& available = GameInstance::AvailableWeapons();
    for (size_t i = 0; i < available.size(); ++i)
        AddWeapon(static_cast<int>(i), available[i]);
}

void UIWeaponSelectList::UpdateSelectButtonsInteractable() {
    for (UIWeaponSelectEntry* entry : Entries())
        entry->UpdateSelectButtonInteractable();
}

void UIWeaponSelectList::AddWeapon(int index, WeaponData* weapon) {
    // Skips empty records, an id that is already listed and weapons of another slot.
    if (!weapon || UIs.Find(weapon->GetId()) || weapon->equipPosition != equipPosition) return;
    Transform* parent = container ? container.get() : &transform();
    auto* entry = InstantiateEntry<UIWeaponSelectEntry>(world(), prefab, parent);
    if (!entry) return;
    // The data must be in place before the button is updated, which compares this weapon with the
    // saved ones. The link back to the list lets a click refresh the other entries.
    entry->weaponData = weapon;
    entry->indexInAvailableList = index;
    entry->list = Ref<UIWeaponSelectList>(this);
    entry->UpdateSelectButtonInteractable();
    UIs.Set(weapon->GetId(), Ref<UIWeaponSelectEntry>(entry));
}

bool UIWeaponSelectList::RemoveWeapon(const std::string& id) {
    Ref<UIWeaponSelectEntry>* entry = id.empty() ? nullptr : UIs.Find(id);
    if (!entry) return false;
    if (*entry) world().Destroy(&(*entry)->gameObject());
    // Erased last, because entry points into this map. An entry whose object is already gone is
    // still removed, and the result tells whether the id was listed.
    UIs.Erase(id);
    return true;
}

void UIWeaponSelectList::ClearWeapons() {
    UIs = {};
    // Every child of the container goes, so it should hold nothing but entries.
    DestroyChildren(world(), container.get());
}

std::vector<UIWeaponSelectEntry*> UIWeaponSelectList::Entries() const {
    std::vector<UIWeaponSelectEntry*> result;
    for (const auto& e : UIs) {
        // Leaves out entries whose object has been destroyed, so callers may use the pointers
        // without a test.
        if (e.second) result.push_back(e.second.get());
    }
    return result;
}

// ---- custom equipment entries and list ----

void UICustomEquipmentEntry::Awake() {
    OnClick(selectButton, [this] { OnClickSelect(); });
}

void UICustomEquipmentEntry::Update() {
    // The widgets are rewritten only when the record's pointer changes; a change inside the same
    // record is not noticed.
    if (customEquipmentData == dirtyCustomEquipmentData) return;
    UpdateData();
    dirtyCustomEquipmentData = customEquipmentData;
}

// A null record blanks the texts and images, so an entry that loses its data shows nothing old.
void UICustomEquipmentEntry::UpdateData() {
    const CustomEquipmentData* e = customEquipmentData;
    SetText(textTitle, e ? e->GetTitle() : std::string());
    SetText(textDescription, e ? e->GetDescription() : std::string());
    SetText(textPrice, e ? e->GetPriceText() : std::string());
    if (iconImage) iconImage->sprite = e ? e->iconTexture : std::string();
    if (previewImage) previewImage->sprite = e ? e->previewTexture : std::string();
}

void UICustomEquipmentEntry::UpdateSelectButtonInteractable() {
    UpdateSelectButton(customEquipmentData, PlayerSave::GetCustomEquipments(),
                       &GameInstance::GetAvailableCustomEquipment, selectButton, textSelectButton,
                       messageSelectable, messageSelected);
}

// Saves the item's index under its container, as the weapon entry does for its slot. Here the menu
// must be told, because its Update follows only the saved weapons; without the call the preview
// would keep the old piece.
void UICustomEquipmentEntry::OnClickSelect() {
    if (!customEquipmentData) return;
    PlayerSave::IndexMap saved = PlayerSave::GetCustomEquipments();
    saved.Set(customEquipmentData->containerIndex, indexInAvailableList);
    PlayerSave::SetCustomEquipments(saved);
    if (list) list->UpdateSelectButtonsInteractable();
    Ref<UIMainMenu> menu;
    if (UIMainMenu* m = FindMenu(world(), menu)) m->ApplyCustomEquipments();
}

void UICustomEquipmentList::Show() {
    UIBase::Show();
    SetupList();
}

// Rebuilds at once. Code that also shows the list can set containerIndex itself and call Show,
// which saves one rebuild.
void UICustomEquipmentList::SetEquipPosition(int position) {
    containerIndex = position;
    SetupList();
}

// Works as the weapon list does: the old entries go first, and each new one carries its index in
// the whole available list.
void UICustomEquipmentList::SetupList() {
    ClearCustomEquipments();
    const auto& available = GameInstance::AvailableCustomEquipments();
    for (size_t i = 0; i < available.size(); ++i)
        AddCustomEquipment(static_cast<int>(i), available[i]);
}

void UICustomEquipmentList::UpdateSelectButtonsInteractable() {
    for (UICustomEquipmentEntry* entry : Entries())
        entry->UpdateSelectButtonInteractable();
}

void UICustomEquipmentList::AddCustomEquipment(int index, CustomEquipmentData* equipment) {
    // An id is listed once, and only for the container this list is set to.
    if (!equipment || UIs.Find(equipment->GetId()) || equipment->containerIndex != containerIndex)
        return;
    Transform* parent = container ? container.get() : &transform();
    auto* entry = InstantiateEntry<UICustomEquipmentEntry>(world(), prefab, parent);
    if (!entry) return;
    // Set before the button update, which reads the data to decide between the two button texts.
    entry->customEquipmentData = equipment;
    entry->indexInAvailableList = index;
    entry->list = Ref<UICustomEquipmentList>(this);
    entry->UpdateSelectButtonInteractable();
    UIs.Set(equipment->GetId(), Ref<UICustomEquipmentEntry>(entry));
}

// An empty id matches nothing. The object is destroyed before the map entry is erased, since the
// pointer leads into the map.
bool UICustomEquipmentList::RemoveCustomEquipment(const std::string& id) {
    Ref<UICustomEquipmentEntry>* entry = id.empty() ? nullptr : UIs.Find(id);
    if (!entry) return false;
    if (*entry) world().Destroy(&(*entry)->gameObject());
    UIs.Erase(id);
    return true;
}

void UICustomEquipmentList::ClearCustomEquipments() {
    UIs = {};
    DestroyChildren(world(), container.get());
}

// The refresh after a click goes through this, so destroyed entries are passed over.
std::vector<UICustomEquipmentEntry*> UICustomEquipmentList::Entries() const {
    std::vector<UICustomEquipmentEntry*> result;
    for (const auto& e : UIs) {
        if (e.second) result.push_back(e.second.get());
    }
    return result;
}

void UIEquipPositionButton::Awake() {
    if (auto* button = GetComponent<Button>()) {
        button->onClick.AddListener([this] {
            // The position is set directly and not through SetEquipPosition, since Show builds the
            // list anyway. Either list may be unset, so one component serves weapons and equipment
            // alike.
            if (weaponList) {
                weaponList->equipPosition = position;
                weaponList->Show();
            }
            if (customEquipmentList) {
                customEquipmentList->containerIndex = position;
                customEquipmentList->Show();
            }
        });
    }
}

void UIScreenButton::Awake() {
    if (auto* button = GetComponent<Button>()) {
        button->onClick.AddListener([this] {
            for (const auto& screen : hide) {
                // The screen to be shown is passed over even if it is also in the hide list, so
                // several buttons can share one list of all screens. Hiding comes before showing.
                if (screen && screen.get() != show.get()) screen->Hide();
            }
            if (show) show->Show();
        });
    }
}

void UIQuitButton::Awake() {
    // Only raises a request; nothing is shut down inside the click.
    if (auto* button = GetComponent<Button>())
        button->onClick.AddListener([this] { world().Global<QuitRequest>().requested = true; });
}

// Tells the player what an ad brought by comparing balances: the click notes every currency, and
// the result handler reports what has grown since.
void UIWatchAdsButtonView::Awake() {
    auto* button = GetComponent<Button>();
    auto* logic = GetComponent<UIWatchAdsButton>();
    if (!button || !logic) return;
    button->onClick.AddListener([this, logic] {
        // Old values are dropped first, so a second ad is measured from its own start. Without a
        // store each balance counts as 0.
        balancesBefore_.clear();
        BaseMonetizationSave* store = MonetizationState::CurrentSave();
        for (const auto& [id, setting] : MonetizationState::Current().currencies)
            balancesBefore_.emplace_back(id, store ? store->GetCurrency(id) : 0);
        // Must follow the notes above, or a reward paid at once would already be in them and show
        // as no gain.
        logic->OnClick();
    });
    // The result can arrive after this view is gone, so the handler holds a reference and tests it
    // before use.
    Ref<UIWatchAdsButtonView> self(this);
    logic->onShowAdResult.AddListener([self](MonetizationManager::RemakeShowResult result) {
        if (!self || !self->textMessage) return;
        if (result != MonetizationManager::RemakeShowResult::Finished) {
            self->textMessage->text = self->notFinishedMessage;
            return;
        }
        std::string message;
        BaseMonetizationSave* store = MonetizationState::CurrentSave();
        for (const auto& [id, before] : self->balancesBefore_) {
            // With coins noted at 100 and now 150 the gain is 50; a currency still at 10 gives 0
            // and is left out. Only what has been credited by the time the result arrives is
            // counted.
            int gained = (store ? store->GetCurrency(id) : 0) - before;
            const InGameCurrencySetting* setting = MonetizationState::Current().currencies.Find(id);
            if (gained <= 0 || !setting) continue;
            if (!message.empty()) message += ", ";
            message += Format::Composite(self->rewardFormat,
                                         {Format::N0(static_cast<int64_t>(gained)), setting->name});
        }
        // Used when no balance has grown, so a finished ad is still answered.
        self->textMessage->text = message.empty() ? "Thanks for watching!" : message;
    });
}

void UIWatchAdsButtonView::Update() {
    auto* button = GetComponent<Button>();
    auto* logic = GetComponent<UIWatchAdsButton>();
    if (button && logic) button->interactable = logic->interactable();
}

// ---- shop-entry extras ----

void UIEquipButton::Awake() {
    OnClick(buttonEquip, [this] { OnClickEquip(); });
}

void UIEquipButton::OnEnable() {
    // Looked up here because IsEquipped is const and reads the cached reference without searching.
    FindMenu(world(), uiMainMenu);
}

void UIEquipButton::Update() {
    if (!buttonEquip) return;
    // Only a body or head the player may use can be worn from the shop; weapons and equipment
    // are chosen in the loadout.
    const auto* item =
        dynamic_cast<const ItemData*>(uiProductData ? uiProductData->productData : nullptr);
    // The casts give null for a missing or different record, so an empty product view hides the
    // button as well.
    bool wearable =
        item && (dynamic_cast<const CharacterData*>(item) || dynamic_cast<const HeadData*>(item)) &&
        item->IsUnlock();
    GameObject& object = buttonEquip->gameObject();
    SetActive(object, wearable);
    // What is already worn stays visible but cannot be pressed.
    buttonEquip->interactable = !IsEquipped();
}

// Worn means that the record's place in the available list equals the menu's index: a body at
// place 2 is worn while SelectCharacter() is 2. A record that is not in the list gives -1 and is
// never worn.
bool UIEquipButton::IsEquipped() const {
    const UIMainMenu* menu = uiMainMenu.get();
    const BaseProductData* record = uiProductData ? uiProductData->productData : nullptr;
    if (!menu || !record) return false;
    if (dynamic_cast<const CharacterData*>(record)) {
        int i = IndexOf(GameInstance::AvailableCharacters(), record);
        return i >= 0 && i == menu->SelectCharacter();
    }
    if (dynamic_cast<const HeadData*>(record)) {
        int i = IndexOf(GameInstance::AvailableHeads(), record);
        return i >= 0 && i == menu->SelectHead();
    }
    return false;
}

void UIEquipButton::OnClickEquip() {
    UIMainMenu* menu = FindMenu(world(), uiMainMenu);
    const BaseProductData* record = uiProductData ? uiProductData->productData : nullptr;
    if (!menu || !record) return;
    if (dynamic_cast<const CharacterData*>(record)) {
        int i = IndexOf(GameInstance::AvailableCharacters(), record);
        // Goes through the menu's setter, so the preview changes along with the index that is
        // saved below. A record missing from the available list leaves the choice as it was.
        if (i >= 0) menu->SetSelectCharacter(i);
    } else if (dynamic_cast<const HeadData*>(record)) {
        int i = IndexOf(GameInstance::AvailableHeads(), record);
        if (i >= 0) menu->SetSelectHead(i);
    }
    menu->OnClickSaveData();
}

void UITryButton::Awake() {
    // Without an assigned button the one on the same object is used.
    if (!buttonTry) buttonTry = Ref<Button>(GetComponent<Button>());
    OnClick(buttonTry, [this] { OnClickTry(); });
}

void UITryButton::OnEnable() {
    FindMenu(world(), uiMainMenu);
}

void UITryButton::Update() {
    // Bodies and heads can be tried on the preview; nothing else.
    const BaseProductData* record = uiProductData ? uiProductData->productData : nullptr;
    bool triable =
        dynamic_cast<const CharacterData*>(record) || dynamic_cast<const HeadData*>(record);
    // With no record yet, the button keeps its present state.
    if (!buttonTry || !record) return;
    GameObject& object = buttonTry->gameObject();
    SetActive(object, triable);
}

// Changes the preview alone: the menu's indices and the save stay as they are, so the next load
// brings the saved look back. The work is done on local copies, which are written to the menu at
// the end.
void UITryButton::OnClickTry() {
    UIMainMenu* menu = FindMenu(world(), uiMainMenu);
    BaseProductData* record = uiProductData ? uiProductData->productData : nullptr;
    if (!menu || !record) return;
    Ref<CharacterModel> model = menu->characterModel;
    CharacterData* body = menu->characterData;
    HeadData* head = menu->headData;
    if (auto* tried = dynamic_cast<CharacterData*>(record)) {
        if (model) world().Destroy(&model->gameObject());
        model.reset();
        // A body without a model empties the preview and stops here, so characterData and headData
        // keep their former values.
        if (tried->modelObject.empty()) {
            menu->characterModel.reset();
            return;
        }
        // The new body is dressed with the menu's current head and weapon, so a head tried on
        // earlier stays on.
        model = Ref<CharacterModel>(menu->InstantiateModel(tried));
        body = tried;
    } else if (auto* triedHead = dynamic_cast<HeadData*>(record)) {
        if (model) model->SetHeadModel(triedHead->modelObject);
        // Remembered even when there is no model to put it on; the next body built will wear it.
        head = triedHead;
    }
    menu->characterModel = model;
    menu->characterData = body;
    menu->headData = head;
}

void UIItemUnlockActivatator::Update() {
    const auto* item =
        dynamic_cast<const ItemData*>(uiProductData ? uiProductData->productData : nullptr);
    // Without an item both groups of objects stay as they are.
    if (!item) return;
    bool unlocked = item->IsUnlock();
    for (const auto& o : activatingWhileUnlockObjects) {
        // Switched only when the state differs, so an unchanged object is not activated again on
        // each update.
        if (o && o->activeSelf() != unlocked) o->SetActive(unlocked);
    }
    for (const auto& o : activatingWhileNotUnlockObjects) {
        if (o && o->activeSelf() == unlocked) o->SetActive(!unlocked);
    }
}

void UIFilterUnlockItemList::OnEnable() {
    Filter();
}

// Moves the unlocked items to the front and leaves the rest behind them; despite its name it hides
// nothing.
void UIFilterUnlockItemList::Filter() {
    if (!uiProductList) return;
    std::vector<UIProductData*> unlocked;
    for (UIProductData* view : uiProductList->GetUIs()) {
        const auto* item = dynamic_cast<const ItemData*>(view->productData);
        if (item && item->IsUnlock()) unlocked.push_back(view);
    }
    // Each move puts a view first, so going backwards keeps their order. If A and C of A, B, C are
    // unlocked, C moves first and then A, giving A, C, B.
    for (auto it = unlocked.rbegin(); it != unlocked.rend(); ++it)
        (*it)->transform().SetAsFirstSibling();
}

// ---- fields ----

namespace {

// The panel fields that both select lists inherit, kept in one place so that their readers stay
// alike.
void ReadBase(FieldReader& r, UIBase& s) {
    r("root", s.root)("hideOnAwake", s.hideOnAwake)("moveToLastSiblingOnShow",
                                                    s.moveToLastSiblingOnShow);
}

}  // namespace

// Ties type names and field keys to members; a key that differs from the data is not caught by the
// compiler.
void RegisterMainMenuTypes(ComponentRegistry& registry) {
    registry.Register<UIMainMenu>("UIMainMenu", [](FieldReader& r, UIMainMenu& m) {
        r("textSelectCharacter", m.textSelectCharacter)("textSelectHead", m.textSelectHead);
        r("inputName", m.inputName)("characterModelTransform", m.characterModelTransform);
        r("buttonBackCharacter", m.buttonBackCharacter)("buttonNextCharacter",
                                                        m.buttonNextCharacter);
        r("buttonBackHead", m.buttonBackHead)("buttonNextHead", m.buttonNextHead);
        r("previewState", m.previewState);
    });
    registry.Register<UIWeaponSelectList>("UIWeaponSelectList",
                                          [](FieldReader& r, UIWeaponSelectList& l) {
                                              ReadBase(r, l);
                                              r("equipPosition", l.equipPosition);
                                              r("prefab", l.prefab)("container", l.container);
                                          });
    registry.Register<UICustomEquipmentList>("UICustomEquipmentList",
                                             [](FieldReader& r, UICustomEquipmentList& l) {
                                                 ReadBase(r, l);
                                                 r("containerIndex", l.containerIndex);
                                                 r("prefab", l.prefab)("container", l.container);
                                             });
    // The record, its index and the owning list are not read here, because AddCustomEquipment sets
    // them on each new entry.
    registry.Register<UICustomEquipmentEntry>(
        "UICustomEquipmentEntry", [](FieldReader& r, UICustomEquipmentEntry& e) {
            r("textTitle", e.textTitle)("textDescription", e.textDescription)("textPrice",
                                                                              e.textPrice);
            r("iconImage", e.iconImage)("previewImage", e.previewImage);
            r("selectButton", e.selectButton)("textSelectButton", e.textSelectButton);
            r("messageSelected", e.messageSelected)("messageSelectable", e.messageSelectable);
        });
    registry.Register<UIEquipPositionButton>(
        "UIEquipPositionButton", [](FieldReader& r, UIEquipPositionButton& b) {
            r("weaponList", b.weaponList)("customEquipmentList", b.customEquipmentList);
            r("position", b.position);
        });
    registry.Register<UIScreenButton>("UIScreenButton", [](FieldReader& r, UIScreenButton& b) {
        r("show", b.show)("hide", b.hide);
    });
    registry.Register<UIQuitButton>("UIQuitButton");
    registry.Register<UIWatchAdsButtonView>(
        "UIWatchAdsButtonView", [](FieldReader& r, UIWatchAdsButtonView& v) {
            r("textMessage", v.textMessage)("rewardFormat", v.rewardFormat);
            r("notFinishedMessage", v.notFinishedMessage);
        });
    // uiMainMenu is left out, since FindMenu fills it while the menu runs.
    registry.Register<UIEquipButton>("UIEquipButton", [](FieldReader& r, UIEquipButton& b) {
        r("uiProductData", b.uiProductData)("buttonEquip", b.buttonEquip);
    });
    registry.Register<UITryButton>("UITryButton", [](FieldReader& r, UITryButton& b) {
        r("uiProductData", b.uiProductData)("buttonTry", b.buttonTry);
    });
    registry.Register<UIItemUnlockActivatator>(
        "UIItemUnlockActivatator", [](FieldReader& r, UIItemUnlockActivatator& a) {
            r("uiProductData", a.uiProductData);
            r("activatingWhileUnlockObjects", a.activatingWhileUnlockObjects);
            r("activatingWhileNotUnlockObjects", a.activatingWhileNotUnlockObjects);
        });
    registry.Register<UIFilterUnlockItemList>(
        "UIFilterUnlockItemList",
        [](FieldReader& r, UIFilterUnlockItemList& f) { r("uiProductList", f.uiProductList); });
}

}  // namespace arena
