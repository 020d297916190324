// A one-line text field: focused by a click or the keyboard, it takes typed text at its caret,
// moves the caret and selection with the arrow keys (Shift extends), deletes with Backspace and
// Delete, and ends with Return (submit) or Escape (the text before editing comes back). The
// integer mode takes only digits and a leading minus; characterLimit caps the length.
#pragma once

#include <string>
#include <vector>

#include "platform/input/key_code.h"
#include "platform/ui/selectable.h"

namespace arena {

enum class ContentType { Standard = 0, IntegerNumber = 1 };

// One frame of keyboard input for the focused field.
struct KeyboardInput {
    std::string text;              // typed characters (UTF-8)
    std::vector<KeyCode> pressed;  // keys that went down, in order
    bool shift = false, control = false;
};

class InputField : public Selectable, public IPointerClickHandler {
public:
    Ref<Text> textComponent;   // shows the text
    Ref<Graphic> placeholder;  // shown while the text is empty
    ContentType contentType = ContentType::Standard;
    int characterLimit = 0;  // 0: no limit; counts characters, not bytes
    Color caretColor{0.1f, 0.1f, 0.1f, 1};
    Color selectionColor{0.65f, 0.8f, 1, 0.75f};
    Event<std::string> onValueChanged;
    Event<std::string> onEndEdit;
    Event<std::string> onSubmit;
    unsigned uiKind() const override { return UI_INPUT_FIELD | UI_SELECTABLE; }

    const std::string& text() const { return text_; }
    // Sets the text (filtered and cut to the limit); the caret goes to its end.
    void SetText(std::string value, bool notify = true);
    void SetTextWithoutNotify(std::string value) { SetText(std::move(value), false); }

    bool isFocused() const { return focused_; }
    void ActivateInputField();
    void DeactivateInputField();
    // Caret and selection in characters; the selection runs between the anchor and the caret.
    int caretPosition() const { return caret_; }
    int selectionAnchor() const { return anchor_; }
    void SetCaret(int position, bool extendSelection = false);
    void SelectAll();
    std::string selectedText() const;

    void ProcessKeyboard(const KeyboardInput& input);

    void OnPointerClick(PointerEventData&) override;
    void OnSelect() override;
    void OnDeselect() override;
    void OnSubmitKey() override {}
    bool OnMove(MoveDirection) override { return focused_; }
    void Awake() override;
    void LateUpdate() override;

private:
    void Insert(const std::string& typed);
    void DeleteSelection();
    bool Accepts(uint32_t codepoint, int at) const;
    void Changed();
    void End(bool submit);
    std::u32string chars_;
    std::string text_;
    std::string before_;  // text when editing began
    int caret_ = 0, anchor_ = 0;
    bool focused_ = false;
};

// UTF-8 to code points and back (invalid bytes become U+FFFD).
std::u32string DecodeUtf8(const std::string& text);
std::string EncodeUtf8(const std::u32string& text);

}  // namespace arena
