// A screen that shows one message (the connection error dialog, for one).
#pragma once

#include <string>

#include "platform/ui/graphic.h"
#include "ui/ui_base.h"

namespace arena {

class UIMessageDialog : public UIBase {
public:
    Ref<Text> textMessage;

    using UIBase::Show;
    void Show(const std::string& message);
};

}  // namespace arena
