// The room service over ENet (UDP): the client transport and the server host that runs the
// server logic for `arena-server`. Channel 0 is reliable and ordered, channel 1 unreliable and
// sequenced. No ENet type appears here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/net/server/server_logic.h"
#include "platform/net/transport.h"

namespace arena::net {

std::shared_ptr<ClientTransport> MakeEnetClientTransport();

// ENet's most peers on one host (its protocol's peer id space).
inline constexpr size_t kMaxEnetPeers = 4095;
// What unfinished and undelivered messages of one peer may hold in ENet's buffers; past it ENet
// leaves the sender's data unacknowledged, so the sender resends later.
inline constexpr size_t kMaxWaitingDataBytes = 4 * kMaxMessageBytes;
// What may wait in ENet's queues to one peer; a peer that does not take it (it stops
// acknowledging, or acknowledges just enough to stay connected) is closed past it.
inline constexpr size_t kMaxQueuedBytes = 128 * kMaxMessageBytes;
// How long a handshake waits for the peer to prove its address. The server answers each
// connection request once, with fewer bytes than the request, and never repeats the answer.
inline constexpr uint32_t kHandshakeTimeoutMs = 2000;

class EnetServer {
public:
    struct Options {
        std::string host = "127.0.0.1";
        uint16_t port = 5055;    // 0: any free port (see port())
        size_t maxPeers = 4000;  // 1 to kMaxEnetPeers
        // Peers (half-open ones included) from one IP address at once.
        size_t maxPeersPerAddress = 32;
        // Connection requests one IP address may make: sustained rate and burst.
        double handshakesPerSecond = 8, handshakeBurst = 32;
        // ENet commands (messages, acknowledgements, pings) the connected peers of one IP
        // address may send: sustained rate and burst. Datagrams past it are dropped unread, so
        // a flood costs the server its reading, not ENet's work for every command; an honest
        // sender resends what was reliable. Room for a few dozen busy players behind one NAT.
        double commandsPerAddressPerSecond = 20000, commandBurstPerAddress = 40000;
        // Seconds between socket passes when traffic is light (shorter under load). What one pass
        // relays leaves in one flush, so a peer gets what all its room sent meanwhile in one
        // datagram (as many as the MTU needs) instead of one per sender. 0: a pass per arrival.
        double passInterval = 1.0 / 30;
    };
    // Null, with the reason in error, when the address cannot be bound.
    static std::unique_ptr<EnetServer> Start(const Options& options, ServerConfig config,
                                             std::string* error);
    ~EnetServer();

    uint16_t port() const;
    // Waits up to timeoutMs for the next pass (for traffic, unpaced); a pass handles all the
    // traffic there is, ticks the logic and flushes.
    void Service(int timeoutMs);
    ServerLogic& logic();
    // Seconds since the server started, on the clock the logic sees.
    double Now() const;

private:
    struct Impl;
    explicit EnetServer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace arena::net
