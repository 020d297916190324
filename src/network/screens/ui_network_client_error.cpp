/*
 * Forwards two manager events to a message dialog and then to its own events. Awake claims the
 * world's single slot and subscribes; OnDestroy takes the same listeners off again. The ids in
 * listeners_ link the two, in subscription order.
 */
#include "network/screens/ui_network_client_error.h"

#include "network/screens/persistent_instance.h"
#include "network/simple_room_network_manager.h"
#include "ui/ui_message_dialog.h"

namespace arena {

UINetworkClientError* UINetworkClientError::Singleton() {
    return PersistentInstance<UINetworkClientError>::Get();
}

void UINetworkClientError::Awake() {
    if (!PersistentInstance<UINetworkClientError>::Claim(*this)) return;
    auto& e = SimpleRoomNetworkManager::events();
    listeners_ = {
        e.onConnectionError.AddListener([this](net::DisconnectCause cause) {
            UIMessageDialog* dialog = messageDialog.get();
            // Without a dialog the handler ends here, so onConnectionError is not raised either.
            if (!dialog) return;
            const std::string message = net::DisconnectCauseName(cause);
            dialog->Show(message);
            onConnectionError.Invoke(message);
        }),
        e.onRoomConnectError.AddListener([this](int16_t, const std::string& message) {
            UIMessageDialog* dialog = messageDialog.get();
            if (!dialog) return;
            dialog->Show(message);
            onRoomConnectError.Invoke(message);
        }),
    };
}

void UINetworkClientError::OnDestroy() {
    // An instance whose claim failed did not subscribe, so it has no ids to index.
    if (listeners_.empty()) return;
    auto& e = SimpleRoomNetworkManager::events();
    e.onConnectionError.RemoveListener(listeners_[0]);
    e.onRoomConnectError.RemoveListener(listeners_[1]);
}

}  // namespace arena
