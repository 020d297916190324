// Short ways for match code to read and write the current room through the world's room
// client: master test, typed room and player properties with fallbacks.
#pragma once

#include <string>

#include "platform/net/network_client.h"

namespace arena {

// The current world's room operations, or null when the world has no network.
RoomService* Rooms();
// The world's network client, installed with default settings when it has none.
NetworkClient& EnsureNetwork(World& world);
bool InRoom();
bool IsMasterClient();
bool IsOfflineMode();

// The room property as T, or the fallback when there is no room, no such key or another type.
template <class T>
T GetRoomProperty(const std::string& key, T fallback) {
    RoomService* client = Rooms();
    const net::NetworkRoom* room = client ? client->CurrentRoom() : nullptr;
    if (!room) return fallback;
    auto it = room->customProperties.find(key);
    if (it == room->customProperties.end()) return fallback;
    const T* value = it->second.Get<T>();
    return value ? *value : fallback;
}

// Writes one key in its own update; does nothing outside a room.
void SetRoomProperty(const std::string& key, net::NetValue value);
void SetRoomProperties(const net::Properties& properties);

template <class T>
T GetPlayerProperty(const net::NetworkPlayer* player, const std::string& key, T fallback) {
    if (!player) return fallback;
    auto it = player->customProperties.find(key);
    if (it == player->customProperties.end()) return fallback;
    const T* value = it->second.Get<T>();
    return value ? *value : fallback;
}

}  // namespace arena
