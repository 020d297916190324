// Hostile peers of the room service, for the integration tests and the hostile-load benchmark.
// Each one binds its own loopback address (127.0.0.x), so that per-address limits are tried
// apart from the well-behaved client on 127.0.0.1.
//  - EnetSession: a real ENet session speaking the wire format of docs/protocol.md, which can
//    also inject raw ENet datagrams on its connection (unfinished fragmented messages).
//  - RawUdp: a bare socket that sends ENet connection requests and never answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/net/lane_order.h"
#include "platform/net/protocol.h"
#include "wait_for.h"

struct _ENetHost;
struct _ENetPeer;

namespace arena::net::hostile {

class EnetSession {
public:
    explicit EnetSession(const std::string& bindHost);
    ~EnetSession();
    EnetSession(const EnetSession&) = delete;
    EnetSession& operator=(const EnetSession&) = delete;

    // Starts the handshake; Pump() completes it (see connected()).
    void Connect(uint16_t port);
    // Handshake and Hello, waited for up to `seconds`; false when the server did not welcome it.
    bool Join(uint16_t port, const std::string& nickname, double seconds = 10);
    void Send(const Message& message, Channel channel = Channel::Reliable);
    // Bytes as they are, reliable on one transport channel (no barrier framing).
    void SendRaw(uint8_t channel, std::span<const uint8_t> bytes);
    void Pump();
    void Disconnect();
    // Starts `count` fragmented messages of the largest size on channel 1 and finishes none:
    // each costs a few bytes on the wire. Returns the bytes sent.
    size_t SendUnfinishedFragments(size_t count);
    // Sends `count` one-byte messages on channel 1 after a gap that is never filled, so none
    // can be delivered. Returns the bytes sent.
    size_t SendOutOfOrderMessages(size_t count);

    bool connected() const { return connected_; }
    bool closed() const { return closed_; }
    uint32_t closeCode() const { return closeCode_; }
    const std::vector<Message>& messages() const { return messages_; }
    uint64_t bytesReceived() const;
    template <class M>
    size_t Count() const {
        size_t n = 0;
        for (auto& m : messages_)
            n += std::holds_alternative<M>(m) ? 1 : 0;
        return n;
    }
    // The message of the last OperationFailed received, empty when none.
    std::string LastFailure() const;

private:
    _ENetHost* host_ = nullptr;
    _ENetPeer* peer_ = nullptr;
    bool connected_ = false, closed_ = false;
    uint32_t closeCode_ = 0;
    LaneOrder order_;
    size_t SendCommands(size_t count, size_t commandBytes,
                        const std::function<void(uint8_t*)>& write);
    uint16_t nextSequence_ = 2;  // 1 is never sent, so nothing on channel 1 is delivered
    uint16_t NextGapSequence();
    std::vector<Message> messages_;
};

class RawUdp {
public:
    explicit RawUdp(const std::string& bindHost);
    ~RawUdp();
    RawUdp(const RawUdp&) = delete;
    RawUdp& operator=(const RawUdp&) = delete;

    // One ENet connection request to 127.0.0.1:port; returns the bytes sent.
    size_t SendConnect(uint16_t port, uint32_t connectId);
    // Reads what arrived, answering nothing.
    void Drain();
    uint64_t datagramsReceived = 0, bytesReceived = 0;

private:
    int socket_ = -1;
};

}  // namespace arena::net::hostile
