/*
 * Turns keys and buttons into chat messages and emoticons for the local ChatterEntity, and shows
 * its latest notice. The field is either open or closed, tracked by enterChatFieldVisible: the
 * chat key opens it, then sends; Escape closes it without sending. A sent message clears and
 * closes the field, while an empty or refused one returns the focus to it. Awake wires the
 * buttons, and Update polls the keys each frame.
 */
#include "ui/ui_chat.h"

#include <limits>
#include <string>

#include "network/chatter_entity.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "platform/input/input_devices.h"
#include "platform/ui/graphic.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text_layout.h"
#include "platform/ui/ui_system.h"
#include "ui/widget_values.h"

namespace arena {

namespace {

// For "  hi " first is 2 and the last non-space index is 3, so two characters remain. Text of
// white space alone returns early, which guarantees that the second search finds something.
std::string Trimmed(const std::string& text) {
    const char* space = " \t\n\r\v\f";
    size_t first = text.find_first_not_of(space);
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

}  // namespace

void UIChat::Awake() {
    HideEnterChatField();
    // After a click the button would stay selected, and the next Return would press it again.
    auto onClick = [this](const Ref<Button>& button, auto action) {
        if (button)
            button->onClick.AddListener([this, action] {
                // Must run before the action: opening the field selects it, and clearing
                // afterwards would take that focus away.
                ClearSelection();
                action();
            });
    };
    onClick(openChatButton, [this] {
        if (enterChatFieldVisible)
            HideEnterChatField();
        else
            ShowEnterChatField();
    });
    onClick(sendButton, [this] { SendChatMessage(); });
    // Each handler keeps its own copy of i; a null entry is skipped without shifting the
    // identifiers of the others.
    for (size_t i = 0; i < emoticonButtons.size(); ++i)
        onClick(emoticonButtons[i], [this, i] { SendEmoticon(static_cast<int>(i)); });
}

void UIChat::Update() {
    if (openChatButton) SetActive(openChatButton->gameObject(), Input::isMobilePlatform());
    bool enter = Input::GetKeyDown(enterChatKey) ||
                 (enterChatKey == KeyCode::Return && Input::GetKeyDown(KeyCode::KeypadEnter));
    // Escape is tested first, so pressing both keys in one frame closes the field and sends
    // nothing.
    if (enterChatFieldVisible && Input::GetKeyDown(KeyCode::Escape)) {
        HideEnterChatField();
    } else if (enter) {
        if (enterChatFieldVisible)
            SendChatMessage();
        else
            ShowEnterChatField();
    }
    KeepCaretInView();
    ChatterEntity* local = ChatterEntity::Local();
    // With a duration of 3, a notice stamped at 10 shows until just before 13 in real time,
    // unaffected by time scale.
    bool notice = local && !local->lastNotice().empty() &&
                  Time::realtimeSinceStartup() - local->lastNoticeTime() < noticeVisibleDuration;
    SetActive(noticeRoot, notice);
    if (notice) SetText(noticeText, local->lastNotice());
}

void UIChat::ShowEnterChatField() {
    // The root must be active first, because FocusField gives up on a field that is inactive in
    // the hierarchy.
    SetActive(enterChatRoot, true);
    enterChatFieldVisible = true;
    FocusField();
}

void UIChat::HideEnterChatField() {
    if (InputField* field = enterChatField.get()) {
        field->DeactivateInputField();
        UISystem* ui = UISystem::Of(world());
        // Deselects only if the field holds the selection, so another selected widget keeps it.
        if (ui && ui->selectedObject() == &field->gameObject()) ui->SetSelectedGameObject(nullptr);
    }
    SetActive(enterChatRoot, false);
    enterChatFieldVisible = false;
}

void UIChat::SendChatMessage() {
    ChatterEntity* local = ChatterEntity::Local();
    InputField* field = enterChatField.get();
    if (!local || !field) return;
    std::string text = Trimmed(field->text());
    // An empty message is not sent; a refused one stays for the player to shorten or resend.
    if (text.empty() || local->CmdSendChat(text) != ChatSendResult::Sent) {
        FocusField();
        return;
    }
    field->SetText("");
    HideEnterChatField();
}

void UIChat::SendEmoticon(int id) {
    if (ChatterEntity* local = ChatterEntity::Local()) local->CmdSendEmoticon(id);
}

void UIChat::KeepCaretInView() {
    InputField* field = enterChatField.get();
    Text* text = field ? field->textComponent.get() : nullptr;
    auto* rect = text ? text->GetComponent<RectTransform>() : nullptr;
    if (!rect || !enterChatFieldVisible) return;
    // The field does not scroll: a text longer than it shows its end, where the caret is, and
    // the field's mask cuts the beginning.
    float width = EstimateTextWidth(field->text(), text->fontSize, text->bold);
    // In a box 200 wide the switch comes above 180; the margin allows for the width being an
    // estimate.
    text->alignment =
        width > rect->rect().width * 0.9f ? TextAnchor::MiddleRight : TextAnchor::MiddleLeft;
}

void UIChat::FocusField() {
    InputField* field = enterChatField.get();
    if (!field || !field->gameObject().activeInHierarchy()) return;
    if (UISystem* ui = UISystem::Of(world())) ui->SetSelectedGameObject(&field->gameObject());
    field->ActivateInputField();
    // The caret at the end: a refused message is edited, not typed over.
    field->SetCaret(std::numeric_limits<int>::max());
}

void UIChat::ClearSelection() {
    if (UISystem* ui = UISystem::Of(world())) ui->SetSelectedGameObject(nullptr);
}

void RegisterChatTypes(ComponentRegistry& registry) {
    registry.Register<UIChat>("UIChat", [](FieldReader& r, UIChat& c) {
        r("enterChatRoot", c.enterChatRoot)("enterChatField", c.enterChatField);
        ReadKeyCode(r, "enterChatKey", c.enterChatKey);
        r("openChatButton", c.openChatButton)("sendButton", c.sendButton)(
            "emoticonButtons", c.emoticonButtons)("noticeRoot", c.noticeRoot)("noticeText",
                                                                              c.noticeText);
        r("noticeVisibleDuration", c.noticeVisibleDuration);
    });
}

}  // namespace arena
