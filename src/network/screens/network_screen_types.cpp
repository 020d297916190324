/*
 * Binds the lobby and room screens to the keys their fields have in scene content.
 * RegisterNetworkScreenTypes is the entry point: it runs the local lobby registration, then those
 * of the create, waiting and matchmaking panels, all into one registry. The screen headers may
 * only forward-declare their widgets, as ui_enter_network_address.h does, so the widget headers
 * are included here to make those types complete where the references are bound.
 */
#include "network/screens/network_screen_types.h"

#include "network/screens/ui_enter_network_address.h"
#include "network/screens/ui_match_making.h"
#include "network/screens/ui_network_client_error.h"
#include "network/screens/ui_network_loading.h"
#include "network/screens/ui_network_stats.h"
#include "network/screens/ui_room_game_create.h"
#include "network/screens/ui_room_networking.h"
#include "network/screens/ui_select_region.h"
#include "network/screens/ui_waiting_room.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/graphic.h"
#include "platform/ui/input_field.h"
#include "platform/ui/selectable.h"
#include "ui/ui_message_dialog.h"
#include "ui/ui_types.h"

namespace arena {

namespace {

void RegisterLobbyTypes(ComponentRegistry& registry) {
    // The function receives the component by reference and fills its members in place. A member
    // without a key here is not set by this registration, so a new content field needs a line in
    // it as well as a declaration in the class.
    registry.Register<UIRoomNetworking>("UIRoomNetworking", [](FieldReader& r,
                                                               UIRoomNetworking& s) {
        // The fields shared by UIBase screens come from one helper, and the lines after it list
        // just what this screen adds.
        ReadUIBase(r, s);
        r("selectableRegions", s.selectableRegions)("addServiceRegions", s.addServiceRegions);
        r("dropdownRegion", s.dropdownRegion);
        r("uiDisconnected", s.uiDisconnected)("uiConnected", s.uiConnected);
        r("uiEnterNetworkAddress", s.uiEnterNetworkAddress)("uiWaitingRoom", s.uiWaitingRoom);
        r("entryPrefab", s.entryPrefab)("gameListContainer", s.gameListContainer);
        r("emptyListObject", s.emptyListObject);
        r("buttonConnectToMaster", s.buttonConnectToMaster);
        r("buttonConnectToBestCloudServer", s.buttonConnectToBestCloudServer);
        r("buttonConnectToRegion", s.buttonConnectToRegion)("buttonPlayOffline",
                                                            s.buttonPlayOffline);
        r("buttonJoinRandomRoom", s.buttonJoinRandomRoom)("buttonDisconnect", s.buttonDisconnect);
        r("buttonCreateWaitingRoom", s.buttonCreateWaitingRoom);
        r("openWhenConnected", s.openWhenConnected)("hideWhenOpened", s.hideWhenOpened);
        r("disconnectOnHide", s.disconnectOnHide);
    });
    // A list entry is a component of its own, registered apart from the screen that holds
    // entryPrefab and gameListContainer. Its texts, its two room state labels and its join button
    // are read per entry.
    registry.Register<UIRoomNetworkingEntry>(
        "UIRoomNetworkingEntry", [](FieldReader& r, UIRoomNetworkingEntry& e) {
            r("textRoomName", e.textRoomName)("textPlayerName", e.textPlayerName);
            r("textSceneName", e.textSceneName)("textPlayerCount", e.textPlayerCount);
            r("textRoomState", e.textRoomState)("textGameRule", e.textGameRule);
            r("textBotCount", e.textBotCount)("textMatchTime", e.textMatchTime);
            r("textMatchKill", e.textMatchKill)("textMatchScore", e.textMatchScore);
            r("roomStateWaiting", e.roomStateWaiting)("roomStatePlaying", e.roomStatePlaying);
            r("buttonJoin", e.buttonJoin);
        });
    // Keys such as dropdownRegion and buttonConnectToRegion also occur in UIRoomNetworking. The
    // bindings stay independent, because each function fills just the component it is handed.
    registry.Register<UISelectRegion>("UISelectRegion", [](FieldReader& r, UISelectRegion& s) {
        r("regions", s.regions)("textSelectedRegion", s.textSelectedRegion);
        r("selectedRegion", s.selectedRegion)("dropdownRegion", s.dropdownRegion);
        r("buttonConnectToRegion", s.buttonConnectToRegion);
    });
    registry.Register<UIEnterNetworkAddress>(
        "UIEnterNetworkAddress", [](FieldReader& r, UIEnterNetworkAddress& d) {
            ReadUIBase(r, d);
            r("inputAddress", d.inputAddress)("inputPort", d.inputPort);
            r("buttonConnect", d.buttonConnect)("textMessage", d.textMessage);
            // The two refusal messages are content fields as well, so the wording that
            // OnClickConnect shows can be changed without touching code.
            r("messageNoAddress", d.messageNoAddress)("messageBadPort", d.messageBadPort);
        });
    registry.Register<UINetworkLoading>(
        "UINetworkLoading", [](FieldReader& r, UINetworkLoading& l) {
            r("connectingObject", l.connectingObject)("joiningLobbyObject", l.joiningLobbyObject);
            r("joiningRoomObject", l.joiningRoomObject);
        });
    registry.Register<UINetworkClientError>(
        "UINetworkClientError",
        [](FieldReader& r, UINetworkClientError& e) { r("messageDialog", e.messageDialog); });
    // Six formats are read first, then the six texts, paired by name: formatPing goes with
    // textPing. A new figure needs an entry in both groups.
    registry.Register<UINetworkStats>("UINetworkStats", [](FieldReader& r, UINetworkStats& s) {
        r("formatConnectedRegion", s.formatConnectedRegion)("formatPing", s.formatPing);
        r("formatCountOfPlayers", s.formatCountOfPlayers);
        r("formatCountOfPlayersInRoom", s.formatCountOfPlayersInRoom);
        r("formatCountOfPlayersOnMaster", s.formatCountOfPlayersOnMaster);
        r("formatCountOfRooms", s.formatCountOfRooms);
        r("textConnectedRegion", s.textConnectedRegion)("textPing", s.textPing);
        r("textCountOfPlayers", s.textCountOfPlayers);
        r("textCountOfPlayersInRoom", s.textCountOfPlayersInRoom);
        r("textCountOfPlayersOnMaster", s.textCountOfPlayersOnMaster);
        r("textCountOfRooms", s.textCountOfRooms);
    });
}

}  // namespace

// RegisterMatchMakingTypes is defined beside UIMatchMaking, so a field added to that panel is
// bound there and not in this function.
void RegisterNetworkScreenTypes(ComponentRegistry& registry) {
    RegisterLobbyTypes(registry);
    RegisterRoomGameCreateTypes(registry);
    RegisterWaitingRoomTypes(registry);
    RegisterMatchMakingTypes(registry);
}

}  // namespace arena
