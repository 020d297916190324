#include "platform/net/enet_transport.h"

#include <enet/enet.h>
#include <enet/time.h>

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/net/lane_order.h"

namespace arena::net {

namespace {

constexpr size_t kChannels = LaneOrder::kChannels;
// What a client holds between flushes before it hands the messages to ENet anyway.
constexpr size_t kMaxHeldSendBytes = 64 * 1024;
// What the server's socket may hold between two passes (ENet's own is 256 KiB).
constexpr size_t kServerReceiveBufferBytes = 4 << 20;
// Times one pass reads the socket when connections and disconnections stop ENet's reads.
constexpr int kMaxSocketReads = 64;
// Datagrams a paced server lets wait in its socket between passes under load.
constexpr double kPassDatagrams = 32;
// Free peer slots kept inside the range ENet walks (see FitPeerRange).
constexpr size_t kSparePeerSlots = 32;
// How far past what a peer has delivered its messages may run on one channel (see
// RunsTooFarAhead).
constexpr uint16_t kMaxReliableAhead = 1024;

// An established session, on both ends: ENet gives up on the other side once a reliable packet
// has gone unacknowledged through 32 round-trip time-outs and at least 8 s, or for 10 s in any
// case. Mobile links lose several seconds at a time (a cell change, a lift) and must not lose
// the match with them; a client that is really gone leaves its room within 10 s. The client's
// own silence time-out (ClientSettings) matches the 8 s.
constexpr enet_uint32 kSessionTimeoutLimit = 32;
constexpr enet_uint32 kSessionTimeoutMinimumMs = 8000;
constexpr enet_uint32 kSessionTimeoutMaximumMs = 10000;

// ENet's packet throttle drops unreliable packets whenever the round trip rises above its mean,
// which on a jittery link starves the state stream far below what the link carries. The state
// stream is small and already rate-limited by its sender, so the throttle is held fully open:
// it rises to the top at once and never falls.
void ConfigureSession(ENetPeer* peer) {
    enet_peer_timeout(peer, kSessionTimeoutLimit, kSessionTimeoutMinimumMs,
                      kSessionTimeoutMaximumMs);
    enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL,
                                 ENET_PEER_PACKET_THROTTLE_SCALE, 0);
}

// ENet doubles a reliable packet's retransmission time-out on every attempt. After an outage
// that leaves each packet sent in it seconds apart from its next attempt, so a link that is back
// still waits (and a loss then can end the session). While the other side is being heard from,
// a packet's wait is brought back to the current round-trip time-out: what an outage held up
// is sent again at once, and a live link retransmits at the pace of its round trip.
void ReviveRetransmissions(ENetPeer* peer, enet_uint32 now) {
    if (peer->state != ENET_PEER_STATE_CONNECTED ||
        ENET_TIME_DIFFERENCE(now, peer->lastReceiveTime) > 250)
        return;
    enet_uint32 rto = peer->roundTripTime + 4 * peer->roundTripTimeVariance;
    for (ENetListIterator it = enet_list_begin(&peer->sentReliableCommands);
         it != enet_list_end(&peer->sentReliableCommands); it = enet_list_next(it)) {
        auto* command = reinterpret_cast<ENetOutgoingCommand*>(it);
        if (command->roundTripTimeout > 2 * rto &&
            ENET_TIME_DIFFERENCE(now, command->sentTime) >= rto)
            command->roundTripTimeout = rto;
    }
}

void EnsureEnet() {
    // Library start-up, once per process; not game state.
    static std::once_flag once;
    std::call_once(once, [] {
        if (enet_initialize() == 0) std::atexit(enet_deinitialize);
    });
}

enet_uint32 FlagsOf(LaneOrder::Route route) {
    return route.channel == LaneOrder::kStateChannel ? 0 : ENET_PACKET_FLAG_RELIABLE;
}

// Puts the barrier an object lane is due, if any, ahead of what follows on it.
void SendBarrier(ENetPeer* peer, LaneOrder& order, LaneOrder::Route route) {
    std::array<uint8_t, LaneOrder::kBarrierBytes> barrier;
    if (!order.BarrierDue(route, barrier)) return;
    ENetPacket* packet = enet_packet_create(barrier.data(), barrier.size(), FlagsOf(route));
    if (packet && enet_peer_send(peer, route.channel, packet) < 0) enet_packet_destroy(packet);
}

// Sends an ENet packet made for this route; true when the peer took it.
bool SendOn(ENetPeer* peer, LaneOrder& order, LaneOrder::Route route, ENetPacket* packet) {
    SendBarrier(peer, order, route);
    if (enet_peer_send(peer, route.channel, packet) < 0) return false;
    order.Sent(route);
    return true;
}

void SendPacket(ENetPeer* peer, LaneOrder& order, std::span<const uint8_t> bytes, Channel channel) {
    LaneOrder::Route route = LaneOrder::RouteOf(bytes, channel);
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), FlagsOf(route));
    // A peer that is going away refuses the packet, which then is still ours to free.
    if (packet && !SendOn(peer, order, route, packet)) enet_packet_destroy(packet);
}

class EnetConnection : public ClientConnection {
public:
    EnetConnection(const std::string& host, uint16_t port) {
        EnsureEnet();
        host_ = enet_host_create(nullptr, 1, kChannels, 0, 0);
        ENetAddress address{};
        address.port = port;
        if (!host_ || enet_address_set_host(&address, host.c_str()) != 0) {
            Fail();
            return;
        }
        host_->maximumPacketSize = kMaxMessageBytes;
        peer_ = enet_host_connect(host_, &address, kChannels, 0);
        if (!peer_) Fail();
    }
    ~EnetConnection() override {
        if (peer_) enet_peer_reset(peer_);
        if (host_) enet_host_destroy(host_);
    }

    // Held until Flush, so that what a frame (or several, at the send rate) queues leaves in as
    // few datagrams as the MTU allows: ENet would otherwise send it on the next Poll.
    void Send(std::span<const uint8_t> bytes, Channel channel) override {
        if (!peer_ || !connected_) return;
        held_.push_back(Held{channel, std::vector<uint8_t>(bytes.begin(), bytes.end())});
        heldBytes_ += bytes.size();
        // A caller that never flushes still gets its messages out, in MTU-sized batches.
        if (heldBytes_ >= kMaxHeldSendBytes) Release();
    }
    // One socket pass per round of polls: once the events a pass gathered are handed out, the
    // next poll answers "nothing more" without reading the socket again, so a caller's
    // `while (Poll(ev))` costs one read (and one empty one) however many events it drains.
    bool Poll(TransportEvent& event) override {
        if (events_.empty()) {
            if (drained_) {
                drained_ = false;
                return false;
            }
            Pump();
            if (events_.empty()) return false;
        }
        event = std::move(events_.front());
        events_.pop_front();
        drained_ = events_.empty();
        return true;
    }
    void Flush() override {
        Release();
        if (host_) enet_host_flush(host_);
    }
    void Disconnect() override {
        if (!peer_) return;
        held_.clear();
        heldBytes_ = 0;
        if (connected_) {
            // Tell the server, then drop the peer: nothing more is read from it.
            enet_peer_disconnect_now(peer_, 0);
            enet_host_flush(host_);
        } else {
            enet_peer_reset(peer_);
        }
        peer_ = nullptr;
        connected_ = false;
        TransportEvent e;
        e.kind = TransportEvent::Kind::Disconnected;
        e.reason = TransportEvent::Reason::Closed;
        events_.push_back(std::move(e));
    }
    uint64_t BytesReceived() const override { return host_ ? host_->totalReceivedData : 0; }
    uint64_t BytesSent() const override { return host_ ? host_->totalSentData : 0; }
    int WaitHandle() const override { return host_ ? static_cast<int>(host_->socket) : -1; }

private:
    void Fail() {
        if (peer_) enet_peer_reset(peer_);
        peer_ = nullptr;
        TransportEvent e;
        e.kind = TransportEvent::Kind::Disconnected;
        e.reason = TransportEvent::Reason::ConnectFailed;
        events_.push_back(std::move(e));
    }
    void Pump() {
        if (!host_ || !peer_) return;
        // The time of the last pass is close enough for a heuristic, and spares a clock read.
        if (connected_) ReviveRetransmissions(peer_, host_->serviceTime);
        // One pass reads all the socket holds; what it gathered is then taken without further
        // socket calls, except after a connection or disconnection, where ENet stops reading.
        ENetEvent ev;
        int got = enet_host_service(host_, &ev, 0);
        while (peer_ && got > 0) {
            const bool stopped =
                ev.type == ENET_EVENT_TYPE_CONNECT || ev.type == ENET_EVENT_TYPE_DISCONNECT;
            switch (ev.type) {
                case ENET_EVENT_TYPE_CONNECT: {
                    connected_ = true;
                    ConfigureSession(peer_);
                    TransportEvent e;
                    e.kind = TransportEvent::Kind::Connected;
                    events_.push_back(std::move(e));
                    break;
                }
                case ENET_EVENT_TYPE_RECEIVE: {
                    std::span<const uint8_t> data(ev.packet->data, ev.packet->dataLength);
                    std::vector<std::vector<uint8_t>> released;
                    auto verdict = order_.Receive(ev.channelID, data, released);
                    // A broken framing reaches the client as a message that does not decode.
                    if (verdict == LaneOrder::Verdict::Broken) data = {};
                    if (verdict != LaneOrder::Verdict::Held)
                        Received(std::vector<uint8_t>(data.begin(), data.end()));
                    enet_packet_destroy(ev.packet);
                    for (auto& bytes : released)
                        Received(std::move(bytes));
                    break;
                }
                case ENET_EVENT_TYPE_DISCONNECT: {
                    TransportEvent e;
                    e.kind = TransportEvent::Kind::Disconnected;
                    if (!connected_) {
                        e.reason = TransportEvent::Reason::ConnectFailed;
                    } else if (ev.data == 0) {
                        e.reason = TransportEvent::Reason::Timeout;
                    } else {
                        e.reason = TransportEvent::Reason::Closed;
                    }
                    e.code = ev.data;
                    events_.push_back(std::move(e));
                    peer_ = nullptr;  // ENet resets the peer itself after this event
                    connected_ = false;
                    break;
                }
                case ENET_EVENT_TYPE_NONE:
                    break;
            }
            if (peer_)
                got =
                    stopped ? enet_host_service(host_, &ev, 0) : enet_host_check_events(host_, &ev);
        }
    }

    // Hands what Send held to ENet, in order.
    void Release() {
        if (peer_ && connected_) {
            for (Held& h : held_)
                SendPacket(peer_, order_, h.bytes, h.channel);
        }
        held_.clear();
        heldBytes_ = 0;
    }

    void Received(std::vector<uint8_t> bytes) {
        TransportEvent e;
        e.kind = TransportEvent::Kind::Received;
        e.data = std::move(bytes);
        events_.push_back(std::move(e));
    }

    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
    bool connected_ = false;
    bool drained_ = false;  // the last poll handed out the last event of a socket pass
    LaneOrder order_;
    std::deque<TransportEvent> events_;
    struct Held {
        Channel channel;
        std::vector<uint8_t> bytes;
    };
    std::vector<Held> held_;
    size_t heldBytes_ = 0;
};

class EnetClientTransport : public ClientTransport {
public:
    std::unique_ptr<ClientConnection> Connect(const std::string& host, uint16_t port) override {
        return std::make_unique<EnetConnection>(host, port);
    }
};

}  // namespace

std::shared_ptr<ClientTransport> MakeEnetClientTransport() {
    return std::make_shared<EnetClientTransport>();
}

struct EnetServer::Impl : ServerOutput {
    ENetHost* host = nullptr;
    size_t slots = 0;  // the peer slots the host was made with
    std::unique_ptr<ServerLogic> logic;
    std::unordered_map<PeerId, ENetPeer*> peers;
    std::unordered_map<PeerId, LaneOrder> orders;
    PeerId nextPeer = 1;
    double nextRevive = 0, nextPass = 0;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    Options options;
    // Connection requests per IP address (token buckets), and whether a request went through
    // since the last look at the half-open peers.
    struct Bucket {
        double tokens = 0, last = 0;
        // Takes n tokens if there are as many after refilling at `rate` up to `burst`.
        bool Take(double n, double now, double rate, double burst) {
            tokens = std::min(burst, tokens + (now - last) * rate);
            last = now;
            if (tokens < n) return false;
            tokens -= n;
            return true;
        }
        bool FullAgain(double now, double rate, double burst) const {
            return tokens + (now - last) * rate >= burst;
        }
    };
    std::unordered_map<uint32_t, Bucket> handshakes, commands;
    bool handshakesPending = false;
    double lastQueueScan = 0;

    // The server being serviced on this thread, for ENet's intercept callback (which carries no
    // user pointer).
    static Impl*& Servicing() {
        thread_local Impl* current = nullptr;
        return current;
    }
    static int ENET_CALLBACK Intercept(ENetHost* host, ENetEvent*) {
        Impl* self = Servicing();
        return self && self->host == host ? self->FilterDatagram() : 0;
    }
    // Sees every datagram before ENet does; 1 drops it. Connection requests: per-address rate,
    // and a repeated request gets its half-open peer's answer again (each request gets one
    // answer). Datagrams to half-open peers: see AnswerAgain.
    int FilterDatagram() {
        const uint8_t* data = host->receivedData;
        size_t length = host->receivedDataLength;
        if (length < 2) return 0;
        uint16_t peerField = 0;
        std::memcpy(&peerField, data, 2);
        peerField = ntohs(peerField);
        uint16_t peerId =
            peerField & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
        size_t header = (peerField & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? 4 : 2;
        if (peerId < host->peerCount) {
            ENetPeer& peer = host->peers[peerId];
            if (peer.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT) AnswerAgain(peer, peerField);
            size_t count = 0;
            if (RunsTooFarAhead(peer, header, count)) return 1;
            // Charged to the peer's address only when the datagram is the peer's own (its
            // address and session, as ENet checks them), so nobody drains another's budget.
            const auto session =
                static_cast<uint8_t>((peerField & ENET_PROTOCOL_HEADER_SESSION_MASK) >>
                                     ENET_PROTOCOL_HEADER_SESSION_SHIFT);
            if (peer.state == ENET_PEER_STATE_CONNECTED &&
                peer.address.host == host->receivedAddress.host &&
                peer.address.port == host->receivedAddress.port &&
                session == peer.incomingSessionID &&
                !TakeFrom(commands, peer.address.host, static_cast<double>(count), Now(),
                          options.commandsPerAddressPerSecond, options.commandBurstPerAddress))
                return 1;
            return 0;
        }
        if (peerId != ENET_PROTOCOL_MAXIMUM_PEER_ID) return 0;
        if (length < header + sizeof(ENetProtocolConnect)) return 0;  // ENet refuses it itself
        ENetProtocolConnect connect;
        std::memcpy(&connect, data + header, sizeof connect);
        if ((connect.header.command & ENET_PROTOCOL_COMMAND_MASK) != ENET_PROTOCOL_COMMAND_CONNECT)
            return 0;
        double now = Now();
        uint32_t address = host->receivedAddress.host;
        if (!TakeFrom(handshakes, address, 1, now, options.handshakesPerSecond,
                      options.handshakeBurst))
            return 1;
        for (size_t i = 0; i < host->peerCount; ++i) {
            ENetPeer& peer = host->peers[i];
            // The same request again (the client's resend, its answer late or lost): the answer
            // goes again, the same one, so whichever of them the client takes, its
            // acknowledgement finds this peer.
            if (peer.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT &&
                peer.address.host == address && peer.address.port == host->receivedAddress.port &&
                peer.connectID == connect.connectID) {
                SendAnswerAgain(peer);
                return 1;
            }
        }
        handshakesPending = true;
        // ENet seats the new peer in the lowest free slot of its range: one more slot keeps one
        // free however many requests a pass takes.
        host->peerCount = std::min(slots, host->peerCount + 1);
        return 0;
    }
    // ENet walks every slot of its range (host->peerCount) several times a pass, to send, to
    // time out, to seat a new peer; with thousands of slots and a pass per arrival the walks
    // cost more than the traffic. Peers are seated in the lowest free slot, so the slots in use
    // gather at the bottom: the range ends a few free slots past the highest one in use, and
    // every slot beyond it is free (reset), so no walk misses a peer.
    void FitPeerRange() {
        size_t top = host->peerCount;
        while (top > 0 && host->peers[top - 1].state == ENET_PEER_STATE_DISCONNECTED)
            --top;
        host->peerCount = std::min(slots, top + kSparePeerSlots);
    }
    // A half-open peer that sends on its session has had the answer (the peer id and session
    // come with it), but its acknowledgement was lost: it thinks itself connected, and what it
    // sends is refused until the peer is dropped. Its address is proven, so the answer goes again
    // at once (re-pinned after the pass, see PinHandshakes); its acknowledgement then completes
    // the handshake.
    void AnswerAgain(ENetPeer& peer, uint16_t peerField) {
        const auto session = static_cast<uint8_t>((peerField & ENET_PROTOCOL_HEADER_SESSION_MASK) >>
                                                  ENET_PROTOCOL_HEADER_SESSION_SHIFT);
        if (peer.address.host != host->receivedAddress.host ||
            peer.address.port != host->receivedAddress.port || session != peer.incomingSessionID)
            return;
        SendAnswerAgain(peer);
    }
    // Makes a half-open peer's answer due now (ENet resends it on its next send), and its
    // handshake time-out count from then; PinHandshakes pins it again once it is out.
    void SendAnswerAgain(ENetPeer& peer) {
        ForEachAnswer(peer, [&](ENetOutgoingCommand& command) {
            command.sentTime = host->serviceTime;
            command.roundTripTimeout = 0;
            peer.earliestTimeout = 0;
            peer.nextTimeout = host->serviceTime;
            handshakesPending = true;
        });
    }
    // Visits the handshake answers (verify-connect commands) a half-open peer has sent.
    template <class Visit>
    static void ForEachAnswer(ENetPeer& peer, Visit visit) {
        for (ENetListIterator c = enet_list_begin(&peer.sentReliableCommands);
             c != enet_list_end(&peer.sentReliableCommands); c = enet_list_next(c)) {
            auto* command = reinterpret_cast<ENetOutgoingCommand*>(c);
            if ((command->command.header.command & ENET_PROTOCOL_COMMAND_MASK) ==
                ENET_PROTOCOL_COMMAND_VERIFY_CONNECT)
                visit(*command);
        }
    }
    // Takes n tokens from an address's bucket (a new address starts full); false when short.
    bool TakeFrom(std::unordered_map<uint32_t, Bucket>& buckets, uint32_t address, double n,
                  double now, double rate, double burst) {
        if (buckets.size() > 4 * kMaxEnetPeers) {
            // Forget addresses whose bucket is full again; they start full anyway.
            std::erase_if(buckets,
                          [&](const auto& kv) { return kv.second.FullAgain(now, rate, burst); });
        }
        auto [it, fresh] = buckets.try_emplace(address, Bucket{burst, now});
        return it->second.Take(n, now, rate, burst);
    }
    // Whether a datagram for a connected peer carries a message more than kMaxReliableAhead
    // sequence numbers past what the peer has delivered. ENet keeps such messages waiting for the
    // gap before them at a cost its waiting-data bound does not count (a few hundred bytes per
    // one-byte message); dropped, they are resent by an honest sender once the gap is filled.
    // Counts the datagram's commands on the way (as far as it reads them).
    bool RunsTooFarAhead(ENetPeer& peer, size_t at, size_t& count) const {
        if (peer.state != ENET_PEER_STATE_CONNECTED) return false;
        const uint8_t* data = host->receivedData;
        size_t length = host->receivedDataLength;
        auto u16 = [&](size_t offset) {
            uint16_t v;
            std::memcpy(&v, data + offset, 2);
            return ntohs(v);
        };
        while (at + sizeof(ENetProtocolCommandHeader) <= length) {
            ++count;
            uint8_t command = data[at] & ENET_PROTOCOL_COMMAND_MASK;
            uint8_t channel = data[at + 1];
            size_t size = 0, lengthAt = 0;
            switch (command) {
                case ENET_PROTOCOL_COMMAND_ACKNOWLEDGE:
                    size = sizeof(ENetProtocolAcknowledge);
                    break;
                case ENET_PROTOCOL_COMMAND_DISCONNECT:
                    size = sizeof(ENetProtocolDisconnect);
                    break;
                case ENET_PROTOCOL_COMMAND_PING:
                    size = sizeof(ENetProtocolPing);
                    break;
                case ENET_PROTOCOL_COMMAND_SEND_RELIABLE:
                    size = sizeof(ENetProtocolSendReliable);
                    lengthAt = offsetof(ENetProtocolSendReliable, dataLength);
                    break;
                case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
                    size = sizeof(ENetProtocolSendUnreliable);
                    lengthAt = offsetof(ENetProtocolSendUnreliable, dataLength);
                    break;
                case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
                case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT:
                    size = sizeof(ENetProtocolSendFragment);
                    lengthAt = offsetof(ENetProtocolSendFragment, dataLength);
                    break;
                case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
                    size = sizeof(ENetProtocolSendUnsequenced);
                    lengthAt = offsetof(ENetProtocolSendUnsequenced, dataLength);
                    break;
                case ENET_PROTOCOL_COMMAND_BANDWIDTH_LIMIT:
                    size = sizeof(ENetProtocolBandwidthLimit);
                    break;
                case ENET_PROTOCOL_COMMAND_THROTTLE_CONFIGURE:
                    size = sizeof(ENetProtocolThrottleConfigure);
                    break;
                default:
                    return false;  // ENet refuses the rest itself
            }
            if (at + size > length) return false;
            bool sequenced = command != ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED && lengthAt != 0;
            if (sequenced && channel < peer.channelCount) {
                uint16_t ahead = static_cast<uint16_t>(
                    u16(at + 2) - peer.channels[channel].incomingReliableSequenceNumber);
                if (ahead > kMaxReliableAhead && ahead < 0x8000) return true;
            }
            at += size + (lengthAt ? u16(at + lengthAt) : 0);
        }
        return false;
    }
    // Bytes waiting to go to the peer or to be acknowledged by it; counting stops past the bound.
    static size_t QueuedBytes(ENetPeer& peer) {
        size_t bytes = 0, commands = 0;
        for (ENetList* list : {&peer.outgoingCommands, &peer.sentReliableCommands}) {
            for (ENetListIterator c = enet_list_begin(list); c != enet_list_end(list);
                 c = enet_list_next(c)) {
                // Each command costs its bookkeeping too, so a flood of tiny ones also ends.
                bytes += reinterpret_cast<ENetOutgoingCommand*>(c)->fragmentLength + 64;
                if (bytes > kMaxQueuedBytes || ++commands > kMaxQueuedBytes / 64) return bytes;
            }
        }
        return bytes;
    }
    void CloseSlowReaders() {
        double now = Now();
        if (now - lastQueueScan < 0.25) return;
        lastQueueScan = now;
        std::vector<std::pair<PeerId, ENetPeer*>> slow;
        for (auto& [id, peer] : peers)
            if (QueuedBytes(*peer) > kMaxQueuedBytes) slow.emplace_back(id, peer);
        for (auto& [id, peer] : slow) {
            logic->ClosePeer(id, RefuseCode::RateLimited,
                             "does not take what it is sent (over " +
                                 std::to_string(kMaxQueuedBytes / 1024) + " KiB waiting)");
            // What waits for it is dropped now rather than sent first.
            enet_peer_disconnect_now(peer, static_cast<uint32_t>(RefuseCode::RateLimited));
        }
    }
    // A half-open peer's answer is never resent: the peer is dropped instead when it has not
    // proven its address within the handshake time-out (a client repeats its request).
    void PinHandshakes() {
        if (!handshakesPending) return;
        handshakesPending = false;
        for (size_t i = 0; i < host->peerCount; ++i) {
            ENetPeer& peer = host->peers[i];
            if (peer.state != ENET_PEER_STATE_ACKNOWLEDGING_CONNECT) continue;
            bool sent = false;
            ForEachAnswer(peer, [&](ENetOutgoingCommand& command) {
                sent = true;
                if (command.roundTripTimeout == 0) {
                    handshakesPending = true;  // due again (AnswerAgain), not sent yet
                    return;
                }
                command.roundTripTimeout = kHandshakeTimeoutMs;
                command.roundTripTimeoutLimit = kHandshakeTimeoutMs;
            });
            if (!sent) {
                handshakesPending = true;  // not on the wire yet: look again next pass
                continue;
            }
            enet_peer_timeout(&peer, 1, kHandshakeTimeoutMs, kHandshakeTimeoutMs);
        }
    }

    ~Impl() override {
        if (!host) return;
        host->peerCount = slots;  // every slot is reset and freed
        enet_host_destroy(host);
    }
    double Now() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    void Send(PeerId peer, std::span<const uint8_t> bytes, Channel channel) override {
        auto it = peers.find(peer);
        if (it == peers.end()) return;
        SendPacket(it->second, orders[peer], bytes, channel);
    }
    void SendToMany(std::span<const PeerId> targets, std::span<const uint8_t> bytes,
                    Channel channel) override {
        // One packet, shared by reference among the peers.
        LaneOrder::Route route = LaneOrder::RouteOf(bytes, channel);
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), FlagsOf(route));
        if (!packet) return;
        for (PeerId id : targets) {
            auto it = peers.find(id);
            if (it != peers.end()) SendOn(it->second, orders[id], route, packet);
        }
        if (packet->referenceCount == 0) enet_packet_destroy(packet);
    }
    void Close(PeerId peer, RefuseCode code) override {
        auto it = peers.find(peer);
        if (it == peers.end()) return;
        // Queued messages (the refusal's reason) leave first, then the peer is closed.
        enet_peer_disconnect_later(it->second, static_cast<uint32_t>(code));
        it->second->data = nullptr;
        peers.erase(it);
        orders.erase(peer);
    }
};

EnetServer::EnetServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
EnetServer::~EnetServer() = default;

std::unique_ptr<EnetServer> EnetServer::Start(const Options& options, ServerConfig config,
                                              std::string* error) {
    EnsureEnet();
    if (options.maxPeers < 1 || options.maxPeers > kMaxEnetPeers) {
        if (error) *error = "peer count must be 1 to " + std::to_string(kMaxEnetPeers);
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->options = options;
    ENetAddress address{};
    address.port = options.port;
    if (enet_address_set_host(&address, options.host.c_str()) != 0) {
        if (error) *error = "cannot resolve host \"" + options.host + "\"";
        return nullptr;
    }
    // A few slots beyond the limit, so that one more peer hears "server full" instead of nothing.
    size_t slots = std::min<size_t>(options.maxPeers + 16, ENET_PROTOCOL_MAXIMUM_PEER_ID);
    impl->host = enet_host_create(&address, slots, kChannels, 0, 0);
    if (!impl->host) {
        if (error) *error = "cannot listen on " + options.host + ":" + std::to_string(options.port);
        return nullptr;
    }
    impl->slots = slots;
    impl->FitPeerRange();
    impl->host->maximumPacketSize = kMaxMessageBytes;
    impl->host->maximumWaitingData = kMaxWaitingDataBytes;
    // Room for a burst (thousands of players connecting at once) while a pass is busy; the
    // kernel caps it at net.core.rmem_max.
    enet_socket_set_option(impl->host->socket, ENET_SOCKOPT_RCVBUF,
                           static_cast<int>(kServerReceiveBufferBytes));
    impl->host->duplicatePeers = std::max<size_t>(1, options.maxPeersPerAddress);
    impl->host->intercept = &Impl::Intercept;
    config.maxPeers = options.maxPeers;
    impl->logic = std::make_unique<ServerLogic>(std::move(config), *impl);
    return std::unique_ptr<EnetServer>(new EnetServer(std::move(impl)));
}

uint16_t EnetServer::port() const {
    return impl_->host->address.port;
}
ServerLogic& EnetServer::logic() {
    return *impl_->logic;
}
double EnetServer::Now() const {
    return impl_->Now();
}

void EnetServer::Service(int timeoutMs) {
    Impl& s = *impl_;
    // Passes are paced (see Options::passInterval): until the next one is due, datagrams wait in
    // the socket, so that one pass relays what several senders sent to each peer in one datagram
    // (their acknowledgements with it).
    const bool paced = s.options.passInterval > 0;
    if (paced) {
        const double wait = s.nextPass - s.Now();
        if (wait > 0) {
            const double most = std::max(0, timeoutMs) / 1000.0;
            std::this_thread::sleep_for(std::chrono::duration<double>(std::min(wait, most)));
            if (wait > most) return;
        }
    }
    const double passStart = s.Now();
    const enet_uint32 receivedBefore = s.host->totalReceivedPackets;
    ENetEvent ev;
    // One socket pass (which also sends what is queued), then the events it gathered without
    // further socket calls: what the handlers queue leaves in one flush at the end, so each
    // peer gets one datagram per pass instead of one per message. Bounded, so that a flood of
    // traffic still lets the logic tick.
    auto readSocket = [&](enet_uint32 waitMs) {
        s.FitPeerRange();
        Impl::Servicing() = &s;
        int events = enet_host_service(s.host, &ev, waitMs);
        Impl::Servicing() = nullptr;
        s.PinHandshakes();
        return events;
    };
    int got = readSocket(paced ? 0 : static_cast<enet_uint32>(timeoutMs));
    // ENet stops reading the socket at a connection or a disconnection, which it hands over one
    // at a time: after one, the socket is read on once the events gathered are handled, so that
    // a burst of players connecting is not taken one a pass.
    bool readOn = false;
    int reads = 1;
    for (int handled = 0; got > 0 && handled < 8192; ++handled) {
        readOn =
            readOn || ev.type == ENET_EVENT_TYPE_CONNECT || ev.type == ENET_EVENT_TYPE_DISCONNECT;
        switch (ev.type) {
            case ENET_EVENT_TYPE_CONNECT: {
                ConfigureSession(ev.peer);
                PeerId id = s.nextPeer++;
                s.peers[id] = ev.peer;
                ev.peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
                s.logic->OnPeerConnected(id, s.Now());
                break;
            }
            case ENET_EVENT_TYPE_RECEIVE: {
                if (ev.peer->data) {
                    PeerId id = static_cast<PeerId>(reinterpret_cast<uintptr_t>(ev.peer->data));
                    std::span<const uint8_t> data(ev.packet->data, ev.packet->dataLength);
                    std::vector<std::vector<uint8_t>> released;
                    auto verdict = s.orders[id].Receive(ev.channelID, data, released);
                    // A broken framing goes to the logic as a message that does not decode,
                    // which closes the peer the way any malformed message does.
                    if (verdict == LaneOrder::Verdict::Broken) data = {};
                    if (verdict != LaneOrder::Verdict::Held) s.logic->OnPacket(id, data, s.Now());
                    for (auto& bytes : released) {
                        if (!s.peers.count(id)) break;  // closed by what came before
                        s.logic->OnPacket(id, bytes, s.Now());
                    }
                }
                enet_packet_destroy(ev.packet);
                break;
            }
            case ENET_EVENT_TYPE_DISCONNECT: {
                if (ev.peer->data) {
                    PeerId id = static_cast<PeerId>(reinterpret_cast<uintptr_t>(ev.peer->data));
                    s.peers.erase(id);
                    s.orders.erase(id);
                    ev.peer->data = nullptr;
                    s.logic->OnPeerDisconnected(id);
                }
                break;
            }
            case ENET_EVENT_TYPE_NONE:
                break;
        }
        got = enet_host_check_events(s.host, &ev);
        if (got == 0 && readOn && reads < kMaxSocketReads) {
            readOn = false;
            ++reads;
            got = readSocket(0);
        }
    }
    s.logic->Tick(s.Now());
    s.CloseSlowReaders();
    double now = s.Now();
    if (now >= s.nextRevive) {
        s.nextRevive = now + 0.1;
        const enet_uint32 clock = enet_time_get();
        for (auto& [id, peer] : s.peers)
            ReviveRetransmissions(peer, clock);
    }
    enet_host_flush(s.host);
    if (paced) {
        // The busier the socket, the sooner the next pass: about kPassDatagrams wait in it
        // between passes under load, far below what its buffer holds.
        const double received = s.host->totalReceivedPackets - receivedBefore;
        const double share = received > kPassDatagrams ? kPassDatagrams / received : 1.0;
        s.nextPass = passStart + s.options.passInterval * share;
    }
}

}  // namespace arena::net
