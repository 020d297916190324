/*
 * Polls the room service each frame and writes six values into optional text widgets, without
 * listening to events.
 */
#include "network/screens/ui_network_stats.h"

#include "data/formats.h"
#include "network/room_access.h"
#include "ui/widget_values.h"

namespace arena {

namespace {
void Show(const Ref<Text>& text, const std::string& format, const std::string& value) {
    // The value takes the place of {0}, so a ping of 45 with the format "{0} ms" reads "45 ms".
    if (text) SetText(text, Format::Composite(format, {value}));
}

std::string Count(int value) {
    return Format::N0(static_cast<int64_t>(value));
}
}  // namespace

void UINetworkStats::Update() {
    RoomService* rooms = Rooms();
    // Offline mode counts as not connected: the region is then empty and the numbers are 0, so old
    // figures do not linger.
    const bool connected = rooms && rooms->IsConnected() && !rooms->OfflineMode();
    const net::ServiceCounts counts = connected ? rooms->Counts() : net::ServiceCounts{};
    Show(textConnectedRegion, formatConnectedRegion, connected ? rooms->Region() : "");
    Show(textPing, formatPing, Count(connected ? rooms->Ping() : 0));
    Show(textCountOfPlayers, formatCountOfPlayers, Count(counts.players));
    Show(textCountOfPlayersInRoom, formatCountOfPlayersInRoom, Count(counts.playersInRooms));
    Show(textCountOfPlayersOnMaster, formatCountOfPlayersOnMaster, Count(counts.playersOnMaster));
    Show(textCountOfRooms, formatCountOfRooms, Count(counts.rooms));
}

}  // namespace arena
