// One player's row in the waiting room: nickname, ready state, and marks for the room's host and
// for the local player.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/net/room_types.h"

namespace arena {

class Text;
class UIWaitingRoom;

class UIWaitingPlayer : public Behaviour {
public:
    Ref<Text> textPlayerName;
    Ref<Text> textPlayerState;
    std::string playerStateReady = "Ready";
    std::string playerStateNotReady = "Not Ready";
    std::vector<Ref<GameObject>> hostObjects;
    std::vector<Ref<GameObject>> owningObjects;

    UIWaitingRoom* Room() const { return room_.get(); }
    const net::NetworkPlayer& Data() const { return data_; }

    // Fills the row from the player (a copy is kept: the room's own records change).
    void SetData(UIWaitingRoom& room, const net::NetworkPlayer& player);

private:
    Ref<UIWaitingRoom> room_;
    net::NetworkPlayer data_;
};

}  // namespace arena
