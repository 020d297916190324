/*
 * Sets the message first, if a text widget is assigned, then shows the screen.
 */
#include "ui/ui_message_dialog.h"

namespace arena {

void UIMessageDialog::Show(const std::string& message) {
    if (Text* t = textMessage.get()) t->text = message;
    Show();
}

}  // namespace arena
