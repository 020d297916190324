// The chat input of a match: the chat key (Return) opens a text field and sends what was typed,
// buttons send emoticons, and on a phone a small button opens the field. Everything goes through
// the local player's ChatterEntity; a refused message keeps the field open with its text, and
// the refusal's notice shows for a few seconds.
#pragma once

#include <vector>

#include "platform/engine/assets.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ref.h"
#include "platform/input/key_code.h"

namespace arena {

class Button;
class InputField;
class Text;

class UIChat : public Behaviour {
public:
    Ref<GameObject> enterChatRoot;  // holds the field, the send and emoticon buttons
    Ref<InputField> enterChatField;
    KeyCode enterChatKey = KeyCode::Return;
    bool enterChatFieldVisible = false;
    Ref<Button> openChatButton;  // the way in on a phone; shown on mobile platforms only
    Ref<Button> sendButton;
    std::vector<Ref<Button>> emoticonButtons;  // the index is the emoticon identifier
    Ref<GameObject> noticeRoot;                // shown while the last refusal is fresh
    Ref<Text> noticeText;
    float noticeVisibleDuration = 3;

    void ShowEnterChatField();
    void HideEnterChatField();
    void SendChatMessage();
    void SendEmoticon(int id);

    void Awake() override;
    void Update() override;

private:
    void FocusField();
    void KeepCaretInView();
    void ClearSelection();
};

void RegisterChatTypes(ComponentRegistry& registry);

}  // namespace arena
