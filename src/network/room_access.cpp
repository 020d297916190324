/*
 * Answers match code's room questions from the current world's network client. The client is
 * looked up again on each call, so no pointer outlives a change of world.
 */
#include "network/room_access.h"

namespace arena {

RoomService* Rooms() {
    NetworkClient* nc = Network::ClientOrNull();
    return nc ? &nc->rooms() : nullptr;
}

NetworkClient& EnsureNetwork(World& world) {
    // Entered before the lookup, which goes by the current world and not by the argument.
    World::Scope scope(world);
    if (NetworkClient* nc = Network::ClientOrNull()) return *nc;
    return NetworkClient::Install(world);
}

bool InRoom() {
    RoomService* c = Rooms();
    return c && c->InRoom();
}

// A client outside a room gives false, while no client gives true.
bool IsMasterClient() {
    RoomService* c = Rooms();
    // A world without a network acts as its own master (tools and single-world tests).
    return !c || (c->InRoom() && c->IsMasterClient());
}

bool IsOfflineMode() {
    RoomService* c = Rooms();
    return c && c->OfflineMode();
}

void SetRoomProperty(const std::string& key, net::NetValue value) {
    SetRoomProperties({{key, std::move(value)}});
}

void SetRoomProperties(const net::Properties& properties) {
    RoomService* c = Rooms();
    if (c && c->InRoom()) c->SetRoomProperties(properties);
}

}  // namespace arena
