// How a client reaches a server: a connection carries whole messages on the reliable and the
// unreliable channel. Implemented over ENet (enet_transport.h) and in process (local_hub.h).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/net/protocol.h"

namespace arena::net {

struct TransportEvent {
    enum class Kind { Connected, Received, Disconnected };
    enum class Reason { Closed, Timeout, ConnectFailed };
    Kind kind = Kind::Received;
    std::vector<uint8_t> data;       // Received
    Reason reason = Reason::Closed;  // Disconnected
    uint32_t code = 0;               // Disconnected: the RefuseCode the other side closed with
};

class ClientConnection {
public:
    virtual ~ClientConnection() = default;
    virtual void Send(std::span<const uint8_t> bytes, Channel channel) = 0;
    // Takes the next event, in arrival order; false when there is none.
    virtual bool Poll(TransportEvent& event) = 0;
    // Pushes queued sends out now (a socket transport batches until then).
    virtual void Flush() {}
    // Polite close; a Disconnected event follows.
    virtual void Disconnect() = 0;
    // Bytes received so far, protocol overhead included where the transport knows it.
    virtual uint64_t BytesReceived() const = 0;
    virtual uint64_t BytesSent() const = 0;
    // A descriptor that turns readable when there is something to poll, for a program that
    // sleeps until then (-1: none, poll every frame). Other events need polling too: time-outs
    // and retransmissions are handled while polling.
    virtual int WaitHandle() const { return -1; }
};

class ClientTransport {
public:
    virtual ~ClientTransport() = default;
    // Starts connecting; a Connected or a Disconnected(ConnectFailed) event follows.
    virtual std::unique_ptr<ClientConnection> Connect(const std::string& host, uint16_t port) = 0;
};

}  // namespace arena::net
