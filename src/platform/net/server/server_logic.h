// The room service's rules, free of sockets and of the engine: master role (lobby, room list,
// matchmaking, counts) and rooms (actors, properties, master client, relay, cached objects,
// level). `arena-server` drives it from ENet; the in-process hub and offline mode drive it
// directly. Every message from a peer is decoded with bounds here; a bad one closes that peer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/net/protocol.h"
#include "platform/net/server/room_router.h"

namespace arena::net {

using PeerId = uint32_t;

enum class ServerLogLevel { Debug, Info, Warning, Error };
const char* ServerLogLevelName(ServerLogLevel level);

// Where the logic's outgoing traffic goes (a socket host, the hub's queues).
class ServerOutput {
public:
    virtual ~ServerOutput() = default;
    virtual void Send(PeerId peer, std::span<const uint8_t> bytes, Channel channel) = 0;
    // The same bytes to several peers (a transport may share one buffer among them).
    virtual void SendToMany(std::span<const PeerId> peers, std::span<const uint8_t> bytes,
                            Channel channel) {
        for (PeerId p : peers)
            Send(p, bytes, channel);
    }
    // Closes the peer once what was sent to it has left. The logic forgets the peer at once;
    // a later OnPeerDisconnected for it is harmless.
    virtual void Close(PeerId peer, RefuseCode code) = 0;
};

struct ServerConfig {
    std::string appId = "arena";
    std::string region = "local";
    size_t maxPeers = 4000;
    double roomListInterval = 1.0;  // seconds between room list pushes to the lobby
    double statsInterval = 1.0;     // seconds between count pushes
    double helloTimeout = 10.0;     // seconds a peer may stay connected without a valid Hello
    // Per-peer rate limit (token buckets): sustained rate and the burst allowed on top.
    // The master client speaks for every bot and world item of its room: it may send far more than
    // one player, so the limit only stops floods.
    double messagesPerSecond = 2000, messageBurst = 4000;
    double bytesPerSecond = 256 * 1024, byteBurst = 512 * 1024;
    // State bounds, so that whatever the server accepts it can always send: a change past one is
    // refused with the reason to its sender. Sizes are encoded bytes (docs/protocol.md).
    size_t maxRoomPropertyBytes = 16 * 1024;
    size_t maxPlayerPropertyBytes = 1024;
    size_t maxLobbyValueBytes = 512;  // a room's lobby-visible properties
    // The creation cache a joiner is sent: per room, and per owner (a player, or the room).
    size_t maxCachedObjectsPerRoom = 2048, maxCachedBytesPerRoom = 1024 * 1024;
    size_t maxCachedObjectsPerActor = 256, maxCachedBytesPerActor = 128 * 1024;
    // The longest reconnect grace a room may ask for (seconds).
    uint16_t maxReconnectGrace = 120;
    // Room entries (create, join, join random) per peer: sustained rate and burst.
    double roomEntriesPerSecond = 0.5, roomEntryBurst = 8;
    // Log lines about one peer's refused operations: sustained rate and burst; the rest are
    // counted and the count logged with the next line that passes.
    double peerLogsPerSecond = 1, peerLogBurst = 10;
    // Receives every log line; empty: lines go to stderr at Info and above.
    std::function<void(ServerLogLevel, const std::string&)> log;
    ServerLogLevel logLevel = ServerLogLevel::Info;
    // Rooms in other processes (room_router.h); null: every room lives here.
    RoomRouter* router = nullptr;
};

class ServerLogic {
public:
    ServerLogic(ServerConfig config, ServerOutput& output);
    ~ServerLogic();
    ServerLogic(const ServerLogic&) = delete;
    ServerLogic& operator=(const ServerLogic&) = delete;

    // `now` is the caller's clock in seconds; it only needs to be monotonic.
    void OnPeerConnected(PeerId peer, double now);
    // The peer's connection ended without the server closing it: a player in a room whose
    // reconnect grace is not 0 stays there, inactive, until it comes back or the grace ends.
    void OnPeerDisconnected(PeerId peer);
    void OnPacket(PeerId peer, std::span<const uint8_t> bytes, double now);
    // Room list and count pushes, Hello time-outs, the end of reconnect graces.
    void Tick(double now);
    // Closes a peer for a reason found outside the logic (the transport's own bounds): logged,
    // told, and gone from its room like any closed peer.
    void ClosePeer(PeerId peer, RefuseCode code, const std::string& reason);

    AppStats Stats() const;
    std::vector<std::string> RoomNames() const;
    // Every room held here, as a room process reports it to the directory.
    std::vector<RoomSummary> RoomSummaries() const;
    // The router's rooms changed: the lobby's list and counts are pushed again.
    void RoomsChanged();
    const ServerConfig& config() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace arena::net
