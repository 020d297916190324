/*
 * Runs the server address dialog. Show fills the fields from the manager, and a click on connect
 * trims the address, checks both values, stores them in the manager and starts the connection. A
 * refused value leaves the dialog open with a message.
 */
#include "network/screens/ui_enter_network_address.h"

#include <charconv>

#include "network/simple_room_network_manager.h"
#include "platform/ui/graphic.h"
#include "platform/ui/input_field.h"
#include "ui/widget_values.h"

namespace arena {

int ParseNetworkPort(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [at, ec] = std::from_chars(text.data(), end, value);
    // Parsing stops at the first unusable character, so "80a" yields 80 with text left over and is
    // refused; "70000" parses but is out of range. Zero can mean failure because it is no accepted
    // port.
    if (text.empty() || ec != std::errc() || at != end || value < 1 || value > 65535) return 0;
    return value;
}

void UIEnterNetworkAddress::Awake() {
    UIBase::Awake();
    if (InputField* port = inputPort.get()) port->contentType = ContentType::IntegerNumber;
    if (buttonConnect) buttonConnect->onClick.AddListener([this] { OnClickConnect(); });
}

void UIEnterNetworkAddress::Show() {
    UIBase::Show();
    SetText(textMessage, "");
    SimpleRoomNetworkManager* m = SimpleRoomNetworkManager::Singleton();
    if (!m) return;
    if (InputField* address = inputAddress.get()) address->SetTextWithoutNotify(m->masterAddress);
    if (InputField* port = inputPort.get())
        port->SetTextWithoutNotify(std::to_string(m->masterPort));
}

void UIEnterNetworkAddress::OnClickConnect() {
    SimpleRoomNetworkManager* m = SimpleRoomNetworkManager::Singleton();
    if (!m) return;
    std::string address = inputAddress ? inputAddress->text() : m->masterAddress;
    const size_t first = address.find_first_not_of(" \t");
    // For " a.b\t" the first kept index is 1 and the last is 3, giving a length of 3.
    address = first == std::string::npos
                  ? ""
                  : address.substr(first, address.find_last_not_of(" \t") - first + 1);
    if (address.empty()) {
        SetText(textMessage, messageNoAddress);
        return;
    }
    const int port = inputPort ? ParseNetworkPort(inputPort->text()) : m->masterPort;
    if (port == 0) {
        SetText(textMessage, messageBadPort);
        return;
    }
    SetText(textMessage, "");
    // Stored once both checks have passed, and before ConnectToMaster, which takes no arguments.
    m->masterAddress = address;
    m->masterPort = port;
    m->ConnectToMaster();
    Hide();
}

}  // namespace arena
