#include "network/screens/network_screen_types.h"

#include "network/screens/ui_match_making.h"
#include "network/screens/ui_room_game_create.h"
#include "network/screens/ui_waiting_room.h"

namespace arena {

void RegisterNetworkScreenTypes(ComponentRegistry& registry) {
    RegisterRoomGameCreateTypes(registry);
    RegisterWaitingRoomTypes(registry);
    RegisterMatchMakingTypes(registry);
}

}  // namespace arena
