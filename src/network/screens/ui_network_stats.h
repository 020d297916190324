// Connection statistics: the region, the ping and the service's counts of players and rooms,
// each written into its text through a "{0}" format every frame.
#pragma once

#include <string>

#include "platform/engine/game_object.h"

namespace arena {

class Text;

class UINetworkStats : public Behaviour {
public:
    std::string formatConnectedRegion = "Connected to {0}";
    std::string formatPing = "{0} ms";
    std::string formatCountOfPlayers = "<color=green>ONLINE :</color> {0}";
    std::string formatCountOfPlayersInRoom = "<color=green>ONLINE :</color> {0}";
    std::string formatCountOfPlayersOnMaster = "<color=green>ONLINE :</color> {0}";
    std::string formatCountOfRooms = "<color=green>ROOM :</color> {0}";
    Ref<Text> textConnectedRegion;
    Ref<Text> textPing;
    Ref<Text> textCountOfPlayers;
    Ref<Text> textCountOfPlayersInRoom;
    Ref<Text> textCountOfPlayersOnMaster;
    Ref<Text> textCountOfRooms;

    void Update() override;
};

}  // namespace arena
