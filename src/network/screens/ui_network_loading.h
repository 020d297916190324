// The progress indicator of connecting, entering the lobby and joining a room: one object per
// step, shown while it runs and cleared by its end or by any error. One instance per world, kept
// across scene loads.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/event.h"
#include "platform/engine/game_object.h"

namespace arena {

class UINetworkLoading : public Behaviour {
public:
    Ref<GameObject> connectingObject;
    Ref<GameObject> joiningLobbyObject;
    Ref<GameObject> joiningRoomObject;
    // Raised after the indicators change, with the manager's event.
    Event<> onConnectingToMaster, onConnectedToMaster, onDisconnected, onJoiningLobby,
        onJoinedLobby, onJoiningRoom, onJoinedRoom;
    Event<const std::string&> onConnectionError;   // the cause's name
    Event<const std::string&> onRoomConnectError;  // the service's message

    static UINetworkLoading* Singleton();

    void Awake() override;
    void OnDestroy() override;

private:
    void HideAll();
    std::vector<int> listeners_;
};

}  // namespace arena
