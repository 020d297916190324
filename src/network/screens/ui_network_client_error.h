// The connection error dialog: a lost or failed connection shows the cause's name, a refused
// room operation the service's message. One instance per world, kept across scene loads, so the
// dialog stays up over the menu a lost match returns to.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/event.h"
#include "platform/engine/game_object.h"

namespace arena {

class UIMessageDialog;

class UINetworkClientError : public Behaviour {
public:
    Ref<UIMessageDialog> messageDialog;
    Event<const std::string&> onConnectionError;
    Event<const std::string&> onRoomConnectError;

    static UINetworkClientError* Singleton();

    void Awake() override;
    void OnDestroy() override;

private:
    std::vector<int> listeners_;
};

}  // namespace arena
