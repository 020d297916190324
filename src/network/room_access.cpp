#include "network/room_access.h"

namespace arena {

net::RoomClient* RoomService() {
    NetworkClient* nc = Network::ClientOrNull();
    return nc ? &nc->room() : nullptr;
}

NetworkClient& EnsureNetwork(World& world) {
    World::Scope scope(world);
    if (NetworkClient* nc = Network::ClientOrNull()) return *nc;
    return NetworkClient::Install(world);
}

bool InRoom() {
    net::RoomClient* c = RoomService();
    return c && c->InRoom();
}

bool IsMasterClient() {
    net::RoomClient* c = RoomService();
    // A world without a network acts as its own master (tools and single-world tests).
    return !c || (c->InRoom() && c->IsMasterClient());
}

bool IsOfflineMode() {
    net::RoomClient* c = RoomService();
    return c && c->OfflineMode();
}

void SetRoomProperty(const std::string& key, net::NetValue value) {
    SetRoomProperties({{key, std::move(value)}});
}

void SetRoomProperties(const net::Properties& properties) {
    net::RoomClient* c = RoomService();
    if (c && c->InRoom()) c->SetRoomProperties(properties);
}

}  // namespace arena
