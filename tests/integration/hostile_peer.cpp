#include "hostile_peer.h"

#include <arpa/inet.h>
#include <enet/enet.h>

#include <array>
#include <cstring>
#include <mutex>

namespace arena::net::hostile {

namespace {

void EnsureEnet() {
    static std::once_flag once;
    std::call_once(once, [] { enet_initialize(); });
}

// Takes a numeric address, so no name lookup happens. ENet keeps the port in host byte order, and
// port 0 in a bind lets the system pick a free one.
ENetAddress Loopback(const std::string& host, uint16_t port) {
    ENetAddress a{};
    enet_address_set_host_ip(&a, host.c_str());
    a.port = port;
    return a;
}

}  // namespace

EnetSession::EnetSession(const std::string& bindHost) {
    EnsureEnet();
    ENetAddress local = Loopback(bindHost, 0);
    // One peer slot is enough for a client; the two zeros leave the bandwidth unlimited. A failed
    // create gives null, which Connect() and Pump() check for.
    host_ = enet_host_create(&local, 1, LaneOrder::kChannels, 0, 0);
}

EnetSession::~EnetSession() {
    // A reset tells the server nothing: unless Disconnect() ran first, it sees the peer fall
    // silent. It comes before the destroy because the peer lives in the host's memory.
    if (peer_) enet_peer_reset(peer_);
    if (host_) enet_host_destroy(host_);
}

void EnetSession::Connect(uint16_t port) {
    if (!host_) return;
    ENetAddress server = Loopback("127.0.0.1", port);
    peer_ = enet_host_connect(host_, &server, LaneOrder::kChannels, 0);
}

// Each of the two waits has its own limit, so a call can take up to twice the given seconds.
// Pump() is the step of both, as nothing else would move the handshake or collect the Welcome.
bool EnetSession::Join(uint16_t port, const std::string& nickname, double seconds) {
    Connect(port);
    if (!WaitFor([&] { return connected_ || closed_; }, seconds, [&] { Pump(); }) || closed_)
        return false;
    Send(Hello{kProtocolVersion, "arena", nickname, nickname});
    return WaitFor([&] { return Count<Welcome>() > 0 || closed_; }, seconds, [&] { Pump(); }) &&
           !closed_;
}

void EnetSession::Send(const Message& message, Channel channel) {
    if (!peer_ || !connected_) return;
    auto bytes = Encode(message);
    // Framed the way the client transport frames it: a barrier first where one is due.
    LaneOrder::Route route = LaneOrder::RouteOf(bytes, channel);
    std::array<uint8_t, LaneOrder::kBarrierBytes> barrier;
    if (order_.BarrierDue(route, barrier)) {
        ENetPacket* b =
            enet_packet_create(barrier.data(), barrier.size(), ENET_PACKET_FLAG_RELIABLE);
        // ENet owns a packet once it is queued; when the send fails it is still ours to destroy.
        if (enet_peer_send(peer_, route.channel, b) < 0) enet_packet_destroy(b);
    }
    order_.Sent(route);
    ENetPacket* packet = enet_packet_create(
        bytes.data(), bytes.size(), channel == Channel::Reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (enet_peer_send(peer_, route.channel, packet) < 0) enet_packet_destroy(packet);
}

// Goes around Encode and order_, so the bytes reach the channel exactly as given, with no barrier
// and no record in the lane order.
void EnetSession::SendRaw(uint8_t channel, std::span<const uint8_t> bytes) {
    if (!peer_ || !connected_) return;
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    if (enet_peer_send(peer_, channel, packet) < 0) enet_packet_destroy(packet);
}

void EnetSession::Pump() {
    if (!host_ || !peer_) return;
    ENetEvent ev;
    while (peer_ && enet_host_service(host_, &ev, 0) > 0) {
        if (ev.type == ENET_EVENT_TYPE_CONNECT) {
            connected_ = true;
        } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
            // Only a view into the packet, so the packet is destroyed after the last use of it
            // below.
            std::span<const uint8_t> data(ev.packet->data, ev.packet->dataLength);
            std::vector<std::vector<uint8_t>> released;
            if (order_.Receive(ev.channelID, data, released) == LaneOrder::Verdict::Deliver) {
                auto d = Decode(data);
                if (d.message) messages_.push_back(std::move(*d.message));
            }
            // An arrival can let go of messages held back earlier; they are stored after the
            // arrival itself, in the order released.
            for (auto& bytes : released) {
                auto d = Decode(bytes);
                if (d.message) messages_.push_back(std::move(*d.message));
            }
            enet_packet_destroy(ev.packet);
        } else if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
            // Set only when the connection ends from the other side or times out; Disconnect()
            // raises no event and leaves it alone. The peer is already reset by ENet, so the
            // pointer is dropped, which also ends the loop.
            closed_ = true;
            connected_ = false;
            closeCode_ = ev.data;
            peer_ = nullptr;
        }
    }
    enet_host_flush(host_);
}

void EnetSession::Disconnect() {
    if (!peer_) return;
    enet_peer_disconnect_now(peer_, 0);
    enet_host_flush(host_);
    peer_ = nullptr;
    connected_ = false;
}

// Counts whole datagrams as ENet received them, protocol headers and acknowledgements included,
// not just decoded messages.
uint64_t EnetSession::bytesReceived() const {
    return host_ ? host_->totalReceivedData : 0;
}

std::string EnetSession::LastFailure() const {
    for (auto it = messages_.rbegin(); it != messages_.rend(); ++it)
        if (auto* f = std::get_if<OperationFailed>(&*it)) return f->message;
    return {};
}

// Skips sequence number 1 for good, so the server keeps waiting for it and cannot deliver what
// follows. After 65535 the counter wraps to 0, and the next call returns 2.
uint16_t EnetSession::NextGapSequence() {
    // Around the wrap the numbers start again at 2: a 1 would fill the gap and let the whole
    // flood through in order.
    if (nextSequence_ < 2) nextSequence_ = 2;
    return nextSequence_++;
}

// Each command opens a new message: it claims 32 fragments and a total of kMaxMessageBytes but
// brings only fragment 0 with one byte. Start and own sequence number are equal because the
// fragment number is 0.
size_t EnetSession::SendUnfinishedFragments(size_t count) {
    return SendCommands(count, sizeof(ENetProtocolSendFragment) + 1, [&](uint8_t* at) {
        ENetProtocolSendFragment f{};
        uint16_t seq = NextGapSequence();
        f.header.command = static_cast<uint8_t>(ENET_PROTOCOL_COMMAND_SEND_FRAGMENT) |
                           static_cast<uint8_t>(ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE);
        f.header.channelID = 1;
        f.header.reliableSequenceNumber = htons(seq);
        f.startSequenceNumber = htons(seq);
        f.dataLength = htons(1);
        f.fragmentCount = htonl(32);
        f.totalLength = htonl(static_cast<uint32_t>(kMaxMessageBytes));
        std::memcpy(at, &f, sizeof f);
        at[sizeof f] = 17;
    });
}

// Each command is a complete one-byte message, numbered past the gap so that it has to wait for
// its turn.
size_t EnetSession::SendOutOfOrderMessages(size_t count) {
    return SendCommands(count, sizeof(ENetProtocolSendReliable) + 1, [&](uint8_t* at) {
        ENetProtocolSendReliable r{};
        r.header.command = static_cast<uint8_t>(ENET_PROTOCOL_COMMAND_SEND_RELIABLE) |
                           static_cast<uint8_t>(ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE);
        r.header.channelID = 1;
        r.header.reliableSequenceNumber = htons(NextGapSequence());
        r.dataLength = htons(1);
        std::memcpy(at, &r, sizeof r);
        at[sizeof r] = 2;  // JoinLobby, were it ever delivered
    });
}

// Writes to the socket behind ENet's back, so nothing here is queued, tracked or resent. Returns
// the bytes handed to the socket; a datagram that fails still uses up its commands. `write` must
// fill exactly commandBytes, and one command must fit beside the header.
size_t EnetSession::SendCommands(size_t count, size_t commandBytes,
                                 const std::function<void(uint8_t*)>& write) {
    if (!peer_ || !connected_) return 0;
    size_t sent = 0;
    while (count > 0) {
        // As many commands as one datagram holds, on this session's connection.
        uint8_t datagram[1400];
        ENetProtocolHeader header;
        // The peer and session numbers the server assigned make it match the datagram to this
        // connection. The flag announces sentTime, which ENet requires for commands that ask for
        // an acknowledgement.
        header.peerID = htons(static_cast<uint16_t>(
            peer_->outgoingPeerID | ENET_PROTOCOL_HEADER_FLAG_SENT_TIME |
            (peer_->outgoingSessionID << ENET_PROTOCOL_HEADER_SESSION_SHIFT)));
        header.sentTime = htons(static_cast<uint16_t>(enet_time_get()));
        std::memcpy(datagram, &header, sizeof header);
        size_t at = sizeof header;
        // A fragment command takes 24 + 1 bytes, so after the 4-byte header 55 fit: 4 + 55 * 25 =
        // 1379.
        for (; count > 0 && at + commandBytes <= sizeof datagram; --count, at += commandBytes)
            write(datagram + at);
        ENetBuffer buffer{};
        buffer.data = datagram;
        buffer.dataLength = at;
        if (enet_socket_send(host_->socket, &peer_->address, &buffer, 1) > 0) sent += at;
    }
    return sent;
}

RawUdp::RawUdp(const std::string& bindHost) {
    EnsureEnet();
    socket_ = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    ENetAddress local = Loopback(bindHost, 0);
    enet_socket_bind(socket_, &local);
    // Lets Drain() stop when nothing is waiting instead of blocking.
    enet_socket_set_option(socket_, ENET_SOCKOPT_NONBLOCK, 1);
}

RawUdp::~RawUdp() {
    if (socket_ >= 0) enet_socket_destroy(socket_);
}

// Builds the first datagram of an ENet handshake by hand and never answers the reply, so the
// handshake stays half done. Returns the datagram's size, or 0 when the send fails.
size_t RawUdp::SendConnect(uint16_t port, uint32_t connectId) {
    uint8_t datagram[sizeof(ENetProtocolHeader) + sizeof(ENetProtocolConnect)];
    ENetProtocolHeader header;
    // The maximum peer ID means that the sender has no peer slot on the server yet.
    header.peerID = htons(static_cast<uint16_t>(ENET_PROTOCOL_MAXIMUM_PEER_ID) |
                          static_cast<uint16_t>(ENET_PROTOCOL_HEADER_FLAG_SENT_TIME));
    header.sentTime = htons(static_cast<uint16_t>(enet_time_get()));
    ENetProtocolConnect c{};
    c.header.command = static_cast<uint8_t>(ENET_PROTOCOL_COMMAND_CONNECT) |
                       static_cast<uint8_t>(ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE);
    c.header.channelID = 0xFF;
    c.header.reliableSequenceNumber = htons(1);
    c.outgoingPeerID = htons(0);
    c.incomingSessionID = 0xFF;
    c.outgoingSessionID = 0xFF;
    c.mtu = htonl(1400);
    c.windowSize = htonl(ENET_PROTOCOL_MAXIMUM_WINDOW_SIZE);
    c.channelCount = htonl(2);
    c.packetThrottleInterval = htonl(ENET_PEER_PACKET_THROTTLE_INTERVAL);
    c.packetThrottleAcceleration = htonl(ENET_PEER_PACKET_THROTTLE_ACCELERATION);
    c.packetThrottleDeceleration = htonl(ENET_PEER_PACKET_THROTTLE_DECELERATION);
    // Not byte-swapped: ENet treats it as an opaque value and only echoes and compares it.
    c.connectID = connectId;
    std::memcpy(datagram, &header, sizeof header);
    std::memcpy(datagram + sizeof header, &c, sizeof c);
    ENetAddress server = Loopback("127.0.0.1", port);
    ENetBuffer buffer{};
    buffer.data = datagram;
    buffer.dataLength = sizeof datagram;
    return enet_socket_send(socket_, &server, &buffer, 1) > 0 ? sizeof datagram : 0;
}

// Empties the socket and adds to the running totals, so call it before reading them. The contents
// are ignored.
void RawUdp::Drain() {
    uint8_t data[4096];
    for (;;) {
        ENetBuffer buffer{};
        buffer.data = data;
        buffer.dataLength = sizeof data;
        ENetAddress from{};
        int n = enet_socket_receive(socket_, &from, &buffer, 1);
        if (n <= 0) return;
        ++datagramsReceived;
        bytesReceived += static_cast<uint64_t>(n);
    }
}

}  // namespace arena::net::hostile
