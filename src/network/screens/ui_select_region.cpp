/*
 * Keeps one index into the list of region codes in step between a drop-down, a label and a connect
 * button. Awake fills the drop-down and adds the listeners, Update writes the chosen code to the
 * label, and a click hands that code to the room network manager and starts the connection.
 */
#include "network/screens/ui_select_region.h"

#include "network/simple_room_network_manager.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "ui/widget_values.h"

namespace arena {

namespace {
bool Valid(const std::vector<std::string>& regions, int index) {
    return index >= 0 && index < static_cast<int>(regions.size());
}
}  // namespace

void UISelectRegion::Awake() {
    if (Dropdown* dropdown = dropdownRegion.get()) {
        dropdown->options = regions;
        dropdown->SetValueWithoutNotify(selectedRegion);
        dropdown->onValueChanged.AddListener([this](int index) { OnSelectRegion(index); });
    }
    if (buttonConnectToRegion)
        buttonConnectToRegion->onClick.AddListener([this] { OnClickConnectToRegion(); });
}

void UISelectRegion::Update() {
    if (Valid(regions, selectedRegion))
        SetText(textSelectedRegion, regions[static_cast<size_t>(selectedRegion)]);
}

void UISelectRegion::OnClickConnectToRegion() {
    SimpleRoomNetworkManager* m = SimpleRoomNetworkManager::Singleton();
    if (!m) return;
    if (!Valid(regions, selectedRegion)) {
        m->ConnectToBestCloudServer();
        return;
    }
    // The region is stored first because ConnectToRegion takes no argument and reads it from the
    // manager.
    m->region = regions[static_cast<size_t>(selectedRegion)];
    m->ConnectToRegion();
}

}  // namespace arena
