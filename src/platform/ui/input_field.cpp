/*
 * Edits a line of text as code points and publishes it as UTF-8. While focused, ProcessKeyboard
 * changes chars_, and Changed then encodes it into text_ and tells the listeners; SetText updates
 * both at once. Caret and anchor are indexes into chars_, so code that shortens it must move them
 * too. ActivateInputField starts a session by saving the text, End closes it, and LateUpdate
 * copies text_ to the widget.
 */
#include "platform/ui/input_field.h"

#include <algorithm>

#include "platform/ui/ui_system.h"

namespace arena {

// ---- UTF-8 -------------------------------------------------------------------------------------

std::u32string DecodeUtf8(const std::string& text) {
    std::u32string out;
    size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the sequence length; 0 marks a byte that cannot start
        // one, such as a stray continuation byte.
        int length = b < 0x80           ? 1
                     : (b >> 5) == 0x6  ? 2
                     : (b >> 4) == 0xE  ? 3
                     : (b >> 3) == 0x1E ? 4
                                        : 0;
        char32_t cp = length == 1   ? b
                      : length == 2 ? (b & 0x1F)
                      : length == 3 ? (b & 0x0F)
                                    : (b & 0x07);
        bool ok = length > 0 && i + static_cast<size_t>(length) <= text.size();
        for (int k = 1; ok && k < length; ++k) {
            auto c = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            ok = (c & 0xC0) == 0x80;
            // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 0xE9.
            cp = (cp << 6) | (c & 0x3F);
        }
        // Surrogates and values past the Unicode range are refused even when the bytes are well
        // formed.
        if (ok && (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (!ok) {
            out.push_back(0xFFFD);
            // Skips one byte, not the claimed length, so a good character after a broken lead
            // survives: C3 41 gives U+FFFD and then A.
            ++i;
        } else {
            out.push_back(cp);
            i += static_cast<size_t>(length);
        }
    }
    return out;
}

std::string EncodeUtf8(const std::u32string& text) {
    std::string out;
    for (char32_t cp : text) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// ---- the field ---------------------------------------------------------------------------------

void InputField::Awake() {
    Selectable::Awake();
    // A text authored on the text component is the field's starting text.
    if (text_.empty() && textComponent) SetTextWithoutNotify(textComponent->text);
}

bool InputField::Accepts(uint32_t cp, int at) const {
    if (cp < 0x20 || cp == 0x7F) return false;  // control characters never enter a one-line field
    if (contentType == ContentType::IntegerNumber) {
        // A digit may not go before the minus: with "-5" and the caret at 0, a 3 would make "3-5".
        if (cp >= '0' && cp <= '9') return !(at == 0 && !chars_.empty() && chars_[0] == '-');
        if (cp == '-') return at == 0 && (chars_.empty() || chars_[0] != '-');
        return false;
    }
    return true;
}

void InputField::SetText(std::string value, bool notify) {
    std::u32string incoming = DecodeUtf8(value);
    chars_.clear();
    for (char32_t cp : incoming) {
        if (characterLimit > 0 && static_cast<int>(chars_.size()) >= characterLimit) break;
        // Tested against what has been kept so far, so integer mode turns "12-3" into "123".
        // Refused characters do not count toward the limit.
        if (Accepts(cp, static_cast<int>(chars_.size()))) chars_.push_back(cp);
    }
    std::string filtered = EncodeUtf8(chars_);
    bool changed = filtered != text_;
    text_ = std::move(filtered);
    caret_ = anchor_ = static_cast<int>(chars_.size());
    if (changed && notify) onValueChanged.Invoke(text_);
}

void InputField::SetCaret(int position, bool extendSelection) {
    // Callers may step past either end; Left at position 0 asks for -1 and stays at 0.
    caret_ = std::clamp(position, 0, static_cast<int>(chars_.size()));
    if (!extendSelection) anchor_ = caret_;
}

void InputField::SelectAll() {
    anchor_ = 0;
    caret_ = static_cast<int>(chars_.size());
}

std::string InputField::selectedText() const {
    // The caret may lie on either side of the anchor, so the two are ordered first.
    int lo = std::min(anchor_, caret_), hi = std::max(anchor_, caret_);
    return EncodeUtf8(chars_.substr(static_cast<size_t>(lo), static_cast<size_t>(hi - lo)));
}

void InputField::DeleteSelection() {
    int lo = std::min(anchor_, caret_), hi = std::max(anchor_, caret_);
    chars_.erase(static_cast<size_t>(lo), static_cast<size_t>(hi - lo));
    caret_ = anchor_ = lo;
}

void InputField::Insert(const std::string& typed) {
    for (char32_t cp : DecodeUtf8(typed)) {
        if (anchor_ != caret_) {
            // Typing over a selection replaces it, if the character may go there at all.
            std::u32string saved = chars_;
            int savedCaret = caret_, savedAnchor = anchor_;
            // Removed before the test because the answer depends on what remains: with "-5" fully
            // selected, a new minus fits only once the old one is gone. A refused character puts
            // text and selection back.
            DeleteSelection();
            if (!Accepts(cp, caret_)) {
                chars_ = saved;
                caret_ = savedCaret;
                anchor_ = savedAnchor;
                continue;
            }
        }
        // Checked after the selection is gone, so a full field can still be typed over.
        if (characterLimit > 0 && static_cast<int>(chars_.size()) >= characterLimit) continue;
        if (!Accepts(cp, caret_)) continue;
        chars_.insert(chars_.begin() + caret_, cp);
        caret_ = anchor_ = caret_ + 1;
    }
}

void InputField::Changed() {
    std::string now = EncodeUtf8(chars_);
    // Keys that alter nothing, such as Backspace at the start, raise no event.
    if (now == text_) return;
    text_ = std::move(now);
    onValueChanged.Invoke(text_);
}

void InputField::ProcessKeyboard(const KeyboardInput& input) {
    if (!focused_ || !IsInteractable()) return;
    for (KeyCode key : input.pressed) {
        // Read again for each key, since an earlier one in the same frame may have deleted text.
        int length = static_cast<int>(chars_.size());
        switch (key) {
            case KeyCode::Left:
                // Without Shift an arrow collapses the selection to its edge instead of moving:
                // with 1 to 3 selected, Left goes to 1 and Right to 3.
                if (anchor_ != caret_ && !input.shift)
                    SetCaret(std::min(anchor_, caret_));
                else
                    SetCaret(caret_ - 1, input.shift);
                break;
            case KeyCode::Right:
                if (anchor_ != caret_ && !input.shift)
                    SetCaret(std::max(anchor_, caret_));
                else
                    SetCaret(caret_ + 1, input.shift);
                break;
            case KeyCode::Home:
                SetCaret(0, input.shift);
                break;
            case KeyCode::End:
                SetCaret(length, input.shift);
                break;
            case KeyCode::A:
                if (input.control) SelectAll();
                break;
            case KeyCode::Backspace:
                // With nothing selected, the character before the caret is selected first, so both
                // cases share one deletion.
                if (anchor_ == caret_ && caret_ > 0) anchor_ = caret_ - 1;
                DeleteSelection();
                Changed();
                break;
            case KeyCode::Delete:
                if (anchor_ == caret_ && caret_ < length) anchor_ = caret_ + 1;
                DeleteSelection();
                Changed();
                break;
            case KeyCode::Return:
            case KeyCode::KeypadEnter:
                End(true);
                // Leaves at once, so later keys and the typed text of this frame are dropped.
                return;
            case KeyCode::Escape:
                // The text before editing comes back.
                SetText(before_);
                // Comes after the restore, so onEndEdit receives the old text.
                End(false);
                return;
            default:
                break;
        }
    }
    // Text typed with Control held is ignored, so a select-all does not also insert a letter. Keys
    // come first: a Backspace in the same frame deletes before the new text goes in.
    if (!input.control && !input.text.empty()) {
        Insert(input.text);
        Changed();
    }
}

void InputField::End(bool submit) {
    if (!focused_) return;
    // Cleared before the events, so a listener that deactivates the field does not end it twice.
    focused_ = false;
    if (submit) onSubmit.Invoke(text_);
    onEndEdit.Invoke(text_);
}

void InputField::ActivateInputField() {
    if (focused_ || !IsInteractable()) return;
    // Set before the selection call below, so an OnSelect arriving from it returns early instead
    // of starting over.
    focused_ = true;
    before_ = text_;
    SelectAll();
    if (UISystem* ui = UISystem::Of(world()); ui && ui->selectedObject() != &gameObject())
        ui->SetSelectedGameObject(&gameObject());
}

void InputField::DeactivateInputField() {
    End(false);
}

void InputField::OnPointerClick(PointerEventData&) {
    // A click on a field already in use leaves its caret and selection alone.
    if (!focused_) ActivateInputField();
}

void InputField::OnSelect() {
    ActivateInputField();
}

void InputField::OnDeselect() {
    // Losing the selection keeps the edited text but does not submit it.
    End(false);
}

void InputField::LateUpdate() {
    Selectable::LateUpdate();
    if (Text* t = textComponent.get()) {
        t->text = text_;
        // Typed markup such as <b> must appear as written.
        t->richText = false;
    }
    if (Graphic* p = placeholder.get()) p->SetEnabled(text_.empty());
}

}  // namespace arena
