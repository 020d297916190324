// The dialog for a self-hosted server: address and port fields and a connect button. It opens
// with the manager's stored address, and connects only to a port from 1 to 65535, telling the
// player what is wrong otherwise.
#pragma once

#include <string>

#include "ui/ui_base.h"

namespace arena {

class Button;
class InputField;
class Text;

class UIEnterNetworkAddress : public UIBase {
public:
    Ref<InputField> inputAddress;
    Ref<InputField> inputPort;
    Ref<Button> buttonConnect;  // wired to OnClickConnect (optional)
    Ref<Text> textMessage;      // why nothing was connected (optional)
    std::string messageNoAddress = "Enter the server's address.";
    std::string messageBadPort = "The port is a number from 1 to 65535.";

    // Stores the address and port in the manager and connects; with an empty address or a port
    // that is missing or out of range it shows the reason and connects nothing.
    void OnClickConnect();

    void Awake() override;
    void Show() override;
    void Hide() override { UIBase::Hide(); }
};

// The port a text names, or 0 when it is empty, not a whole number or outside 1 to 65535.
int ParseNetworkPort(const std::string& text);

}  // namespace arena
