// How the server logic reaches rooms that live in other processes: the scale-out roles of
// `arena-server` (cluster_roles.h) plug in here. Without a router every room lives in the
// logic's own process and is entered directly, as on one machine.
#pragma once

#include <string>
#include <variant>

#include "platform/net/protocol.h"

namespace arena::net {

// One room as the room process that holds it reports it.
struct RoomSummary {
    RoomListEntry entry;
    bool isVisible = true;
    uint8_t capacity = 0;  // the most players it takes (maxPlayers, or the protocol's most)
};

class RoomRouter {
public:
    virtual ~RoomRouter() = default;

    // The master role: creates and joins are answered with a RoomRoute to a room process.
    virtual bool RoutesEntries() const = 0;
    // Master: where a CreateRoom, JoinRoom or JoinRandomRoom goes, or why it cannot.
    virtual std::variant<RoomRoute, OperationFailed> Route(const Message& request,
                                                           const std::string& userId) = 0;
    // Master: the lobby's room list (what one message holds) and the directory's counts.
    virtual RoomList List() = 0;
    virtual void AddRoomStats(AppStats& stats) = 0;

    // Room process: the CreateRoom or JoinRoom a ticket stands for, or why it is refused.
    virtual std::variant<Message, OperationFailed> Redeem(const std::string& ticket,
                                                          const std::string& userId) = 0;
    // Room process: a peer entered a room through a ticket.
    virtual void Entered(const std::string& room, bool created) = 0;
};

}  // namespace arena::net
