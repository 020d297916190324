/*
 * Turns the connection events of SimpleRoomNetworkManager into visible progress and passes them on
 * through events of its own. Awake claims the single instance and subscribes, pairing a start
 * event that shows an object with an end event that hides it. Disconnects and errors go through
 * HideAll, since they can end whichever step is running. OnDestroy removes the listeners by their
 * position in listeners_.
 */
#include "network/screens/ui_network_loading.h"

#include "network/screens/persistent_instance.h"
#include "network/simple_room_network_manager.h"
#include "ui/widget_values.h"

namespace arena {

UINetworkLoading* UINetworkLoading::Singleton() {
    return PersistentInstance<UINetworkLoading>::Get();
}

void UINetworkLoading::HideAll() {
    SetActive(connectingObject, false);
    SetActive(joiningLobbyObject, false);
    SetActive(joiningRoomObject, false);
}

void UINetworkLoading::Awake() {
    if (!PersistentInstance<UINetworkLoading>::Claim(*this)) return;
    auto& e = SimpleRoomNetworkManager::events();
    // One step: an indicator shown or hidden, then the own event.
    auto step = [](Ref<GameObject>* indicator, bool shown, Event<>* own) {
        // The pointers lead to members of this component and are read when the event fires, so an
        // indicator assigned after Awake still counts. They hold only until OnDestroy removes the
        // listeners.
        return [indicator, shown, own] {
            SetActive(*indicator, shown);
            own->Invoke();
        };
    };
    // The order here is the index order OnDestroy uses; a listener inserted in the middle shifts
    // the ones after it.
    listeners_ = {
        e.onConnectingToMaster.AddListener(step(&connectingObject, true, &onConnectingToMaster)),
        e.onConnectedToMaster.AddListener(step(&connectingObject, false, &onConnectedToMaster)),
        e.onJoiningLobby.AddListener(step(&joiningLobbyObject, true, &onJoiningLobby)),
        e.onJoinedLobby.AddListener(step(&joiningLobbyObject, false, &onJoinedLobby)),
        e.onJoiningRoom.AddListener(step(&joiningRoomObject, true, &onJoiningRoom)),
        e.onJoinedRoom.AddListener(step(&joiningRoomObject, false, &onJoinedRoom)),
        e.onDisconnected.AddListener([this] {
            HideAll();
            onDisconnected.Invoke();
        }),
        e.onConnectionError.AddListener([this](net::DisconnectCause cause) {
            HideAll();
            onConnectionError.Invoke(net::DisconnectCauseName(cause));
        }),
        e.onRoomConnectError.AddListener([this](int16_t, const std::string& message) {
            HideAll();
            onRoomConnectError.Invoke(message);
        }),
    };
}

void UINetworkLoading::OnDestroy() {
    // Empty when Awake lost the claim and returned early.
    if (listeners_.empty()) return;
    auto& e = SimpleRoomNetworkManager::events();
    e.onConnectingToMaster.RemoveListener(listeners_[0]);
    e.onConnectedToMaster.RemoveListener(listeners_[1]);
    e.onJoiningLobby.RemoveListener(listeners_[2]);
    e.onJoinedLobby.RemoveListener(listeners_[3]);
    e.onJoiningRoom.RemoveListener(listeners_[4]);
    e.onJoinedRoom.RemoveListener(listeners_[5]);
    e.onDisconnected.RemoveListener(listeners_[6]);
    e.onConnectionError.RemoveListener(listeners_[7]);
    e.onRoomConnectError.RemoveListener(listeners_[8]);
}

}  // namespace arena
