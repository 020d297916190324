/*
 * Carries packets between clients and server logic inside one process, on a clock that Advance()
 * moves. Sends from either side go through State::Later(), which runs a closure at once or queues
 * it until its due time; Advance() then runs what is due and ticks the servers. A connection
 * shares an Inbox with its server's peer table: deliveries to the client land there and Poll()
 * takes them out. Closures run on the caller's stack, so with no delay a server can answer before
 * the client's Send() returns.
 */
#include "platform/net/local_hub.h"

#include <algorithm>
#include <deque>
#include <map>
#include <random>
#include <unordered_map>
#include <vector>

namespace arena::net {

namespace {

// Owned jointly by the client's connection and the server's peer table. Queued closures and
// transports hold weak references, so packets in flight do not keep a dropped connection alive.
// Once open turns false it stays false.
struct Inbox {
    std::deque<TransportEvent> events;
    uint64_t bytesReceived = 0, bytesSent = 0;
    bool open = true;  // false once either side closed
    // When the last reliable delivery of each direction is due: reliable traffic (and the
    // connection's own events) never overtakes itself, whatever the jitter.
    double lastDown = 0, lastUp = 0;
};

struct Delayed {
    double due;
    // Rises with each queued packet and breaks ties, so packets due at the same moment run in the
    // order they were queued.
    uint64_t order;
    std::function<void()> deliver;
};

}  // namespace

struct LocalHub::State : std::enable_shared_from_this<LocalHub::State> {
    struct Server;
    struct Output : ServerOutput {
        State* hub = nullptr;
        Server* server = nullptr;
        void Send(PeerId peer, std::span<const uint8_t> bytes, Channel channel) override;
        void Close(PeerId peer, RefuseCode code) override;
    };
    struct Server {
        // Declared before logic, so it is destroyed after the logic that was given a reference to
        // it.
        std::unique_ptr<Output> output;
        std::unique_ptr<ServerLogic> logic;
        double latency = 0;
        std::unordered_map<PeerId, std::shared_ptr<Inbox>> peers;
    };

    std::map<std::string, std::unique_ptr<Server>> servers;
    double now = 0;
    // Ids are unique across the hub's servers; 0 goes to connections that found no server.
    PeerId nextPeer = 1;
    uint64_t nextOrder = 0;
    std::vector<Delayed> delayed;
    double loss = 0, jitter = 0, duplication = 0, reordering = 0, reorderDelay = 0;
    // Lies before the clock's start at 0, so no outage is on until StartOutage() sets one.
    double outageUntil = -1;
    std::mt19937_64 rng{1};

    static std::string Key(const std::string& host, uint16_t port) {
        return host + ":" + std::to_string(port);
    }
    double Chance() { return std::uniform_real_distribution<double>(0, 1)(rng); }

    // How many times an unreliable packet arrives (0: lost; 2: duplicated); a reliable one
    // always arrives once.
    int Copies(Channel channel) {
        if (channel != Channel::Unreliable) return 1;
        // Each setting is tested before Chance() is called, so one that is off draws no number and
        // leaves the random sequence unchanged for the others.
        if (now < outageUntil || (loss > 0 && Chance() < loss)) return 0;
        return duplication > 0 && Chance() < duplication ? 2 : 1;
    }
    // Runs f once the hub clock passes latency, give or take the jitter; at once when that is
    // no time at all. Reliable deliveries (ordered != null) keep their order and wait out an
    // outage, as a retransmitting transport would; unreliable ones may be held back behind
    // later ones.
    void Later(double latency, double* ordered, std::function<void()> f) {
        double delay = latency;
        // Maps [0, 1) to [-1, 1): latency 0.05 with jitter 0.02 gives a delay from 0.03 up to just
        // under 0.07.
        if (jitter > 0) delay += (Chance() * 2 - 1) * jitter;
        if (!ordered && reordering > 0 && Chance() < reordering) delay += reorderDelay;
        // Jitter larger than the latency could make the delay negative; it is cut to zero so
        // nothing is due in the past.
        double due = now + std::max(0.0, delay);
        if (ordered) {
            // The packet sets off again when the outage ends: with an outage until 12 and latency
            // 0.1, one sent at 10 is due no earlier than 12.1.
            if (now < outageUntil) due = std::max(due, outageUntil + latency);
            // If the previous reliable packet is due at 5.08 and jitter puts this one at 5.03, it
            // moves to 5.08 and the queue order keeps it second.
            due = std::max(due, *ordered);
            *ordered = due;
        }
        if (due <= now) {
            f();
            return;
        }
        delayed.push_back(Delayed{due, nextOrder++, std::move(f)});
    }
    // Runs due closures from the earliest on. It searches the queue afresh after each one, because
    // a closure may call Later() and grow the vector, which would invalidate a kept iterator.
    void DeliverDue() {
        for (;;) {
            auto best = delayed.end();
            for (auto it = delayed.begin(); it != delayed.end(); ++it) {
                if (it->due <= now && (best == delayed.end() || it->due < best->due ||
                                       (it->due == best->due && it->order < best->order)))
                    best = it;
            }
            if (best == delayed.end()) return;
            // Taken out and erased before it runs, since the call may change the queue and must
            // not find itself still in it.
            auto f = std::move(best->deliver);
            delayed.erase(best);
            f();
        }
    }
};

void LocalHub::State::Output::Send(PeerId peer, std::span<const uint8_t> bytes, Channel channel) {
    auto it = server->peers.find(peer);
    if (it == server->peers.end()) return;
    // The bytes are copied into the closure because the caller's span may be gone by the due time.
    // A duplicated packet gets its own copy and its own jitter.
    std::weak_ptr<Inbox> weak = it->second;
    double* ordered = channel == Channel::Unreliable ? nullptr : &it->second->lastDown;
    for (int n = hub->Copies(channel); n > 0; --n) {
        hub->Later(server->latency, ordered,
                   [weak, copy = std::vector<uint8_t>(bytes.begin(), bytes.end())]() mutable {
                       auto inbox = weak.lock();
                       // Checked on delivery, not on sending: packets still on their way when the
                       // connection closes are dropped and not counted as received.
                       if (!inbox || !inbox->open) return;
                       inbox->bytesReceived += copy.size();
                       TransportEvent e;
                       e.kind = TransportEvent::Kind::Received;
                       e.data = std::move(copy);
                       inbox->events.push_back(std::move(e));
                   });
    }
}

// Removes the peer at once, so later packets from it are ignored, while the client hears of it
// after the latency and behind earlier reliable packets. The logic gets no OnPeerDisconnected()
// for a close it asked for itself.
void LocalHub::State::Output::Close(PeerId peer, RefuseCode code) {
    auto it = server->peers.find(peer);
    if (it == server->peers.end()) return;
    // Keeps the inbox alive past the erase, which may drop the last other reference while lastDown
    // is still needed below.
    std::shared_ptr<Inbox> held = it->second;
    std::weak_ptr<Inbox> weak = held;
    server->peers.erase(it);
    hub->Later(server->latency, &held->lastDown, [weak, code] {
        auto inbox = weak.lock();
        // A client that disconnected in the meantime already has its Disconnected event and gets
        // no second one.
        if (!inbox || !inbox->open) return;
        inbox->open = false;
        TransportEvent e;
        e.kind = TransportEvent::Kind::Disconnected;
        e.reason = TransportEvent::Reason::Closed;
        e.code = static_cast<uint32_t>(code);
        inbox->events.push_back(std::move(e));
    });
}

namespace {

class HubConnection : public ClientConnection {
public:
    HubConnection(std::shared_ptr<LocalHub::State> hub, LocalHub::State::Server* server,
                  PeerId peer, std::shared_ptr<Inbox> inbox)
        : hub_(std::move(hub)), server_(server), peer_(peer), inbox_(std::move(inbox)) {}
    // For a failed connection the server is null, but its inbox is already closed, so Disconnect()
    // returns before using it.
    ~HubConnection() override { Disconnect(); }

    void Send(std::span<const uint8_t> bytes, Channel channel) override;
    bool Poll(TransportEvent& event) override {
        if (inbox_->events.empty()) return false;
        event = std::move(inbox_->events.front());
        inbox_->events.pop_front();
        return true;
    }
    void Disconnect() override;
    uint64_t BytesReceived() const override { return inbox_->bytesReceived; }
    uint64_t BytesSent() const override { return inbox_->bytesSent; }

private:
    // Keeps the servers alive even after the LocalHub is gone, which the raw server pointer below
    // relies on.
    std::shared_ptr<LocalHub::State> hub_;
    LocalHub::State::Server* server_;
    PeerId peer_;
    std::shared_ptr<Inbox> inbox_;
};

}  // namespace

namespace {
class HubTransport : public ClientTransport {
public:
    explicit HubTransport(std::shared_ptr<LocalHub::State> hub) : hub_(std::move(hub)) {}
    std::unique_ptr<ClientConnection> Connect(const std::string& host, uint16_t port) override;
    // Ends every open connection made here as a dead link does: the client hears a time-out,
    // the server a peer gone without a word.
    void Sever();

private:
    // The inbox reference is weak so that this record does not keep a connection alive after its
    // client dropped it.
    struct Made {
        std::weak_ptr<Inbox> inbox;
        LocalHub::State::Server* server = nullptr;
        PeerId peer = 0;
    };
    std::shared_ptr<LocalHub::State> hub_;
    std::vector<Made> made_;
};
}  // namespace

void HubConnection::Send(std::span<const uint8_t> bytes, Channel channel) {
    if (!inbox_->open) return;
    // Counted once per call, even if the packet is then lost or duplicated.
    inbox_->bytesSent += bytes.size();
    // A raw pointer, because the closure may be stored in this very State; a shared one would form
    // a cycle and keep the hub alive.
    auto* state = hub_.get();
    auto* server = server_;
    PeerId peer = peer_;
    std::weak_ptr<Inbox> weak = inbox_;
    double* ordered = channel == Channel::Unreliable ? nullptr : &inbox_->lastUp;
    for (int n = state->Copies(channel); n > 0; --n) {
        state->Later(
            server->latency, ordered,
            [state, server, peer, weak, copy = std::vector<uint8_t>(bytes.begin(), bytes.end())] {
                auto inbox = weak.lock();
                // Does not test open: reliable packets sent just before Disconnect() still arrive,
                // because the peer is erased by a later closure in the same order. After a
                // server's Close() or a Sever() the peer is missing and the packet is dropped.
                if (!inbox || !server->peers.count(peer)) return;
                server->logic->OnPacket(peer, copy, state->now);
            });
    }
}

void HubConnection::Disconnect() {
    if (!inbox_->open) return;
    // Set first, so a repeated call, or the destructor after an explicit call, does nothing.
    inbox_->open = false;
    auto* state = hub_.get();
    auto* server = server_;
    PeerId peer = peer_;
    state->Later(server->latency, &inbox_->lastUp, [server, peer] {
        // The erase finds nothing when the server closed this peer first, so the logic is not told
        // about a peer it has already let go.
        if (server->peers.erase(peer)) server->logic->OnPeerDisconnected(peer);
    });
    // The client's own event is queued without waiting for the latency.
    TransportEvent e;
    e.kind = TransportEvent::Kind::Disconnected;
    e.reason = TransportEvent::Reason::Closed;
    inbox_->events.push_back(std::move(e));
}

// Returns a connection even on failure; the outcome comes as an event from Poll().
std::unique_ptr<ClientConnection> HubTransport::Connect(const std::string& host, uint16_t port) {
    auto inbox = std::make_shared<Inbox>();
    auto it = hub_->servers.find(LocalHub::State::Key(host, port));
    if (it == hub_->servers.end()) {
        // Nothing listens there: the connection fails, as a socket's would.
        inbox->open = false;
        TransportEvent e;
        e.kind = TransportEvent::Kind::Disconnected;
        e.reason = TransportEvent::Reason::ConnectFailed;
        inbox->events.push_back(std::move(e));
        return std::make_unique<HubConnection>(hub_, nullptr, 0, inbox);
    }
    auto* server = it->second.get();
    PeerId peer = hub_->nextPeer++;
    server->peers[peer] = inbox;
    // Drops records of connections that no longer exist, so the list does not grow with each
    // reconnect.
    std::erase_if(made_, [](const Made& m) { return m.inbox.expired(); });
    made_.push_back(Made{inbox, server, peer});
    auto* state = hub_.get();
    std::weak_ptr<Inbox> weak = inbox;
    // Connecting takes a full round trip. From clock 0 with latency 0.05 and no jitter, one
    // Advance(0.2) runs the server's half at 0.2; the client's half is then due at 0.25 and needs
    // another Advance(). With no delay both run before Connect() returns.
    state->Later(server->latency, &inbox->lastUp, [state, server, peer, weak] {
        auto inbox = weak.lock();
        if (!inbox || !server->peers.count(peer)) return;
        server->logic->OnPeerConnected(peer, state->now);
        state->Later(server->latency, &inbox->lastDown, [weak] {
            auto inbox = weak.lock();
            if (!inbox || !inbox->open) return;
            TransportEvent e;
            e.kind = TransportEvent::Kind::Connected;
            inbox->events.push_back(std::move(e));
        });
    });
    return std::make_unique<HubConnection>(hub_, server, peer, inbox);
}

// Acts on both ends at once, without latency. Closing the inbox drops packets on their way down,
// and erasing the peer drops those on their way up.
void HubTransport::Sever() {
    for (auto& m : made_) {
        auto inbox = m.inbox.lock();
        if (!inbox || !inbox->open) continue;
        inbox->open = false;
        TransportEvent e;
        e.kind = TransportEvent::Kind::Disconnected;
        e.reason = TransportEvent::Reason::Timeout;
        inbox->events.push_back(std::move(e));
        if (m.server->peers.erase(m.peer)) m.server->logic->OnPeerDisconnected(m.peer);
    }
    made_.clear();
}

LocalHub::LocalHub() : LocalHub(ServerConfig{}) {}

LocalHub::LocalHub(ServerConfig config, const std::string& host, uint16_t port)
    : state_(std::make_shared<State>()) {
    AddServer(std::move(config), host, port);
}

LocalHub::~LocalHub() = default;

ServerLogic& LocalHub::AddServer(ServerConfig config, const std::string& host, uint16_t port,
                                 double latency) {
    auto server = std::make_unique<State::Server>();
    server->output = std::make_unique<State::Output>();
    server->output->hub = state_.get();
    // This address stays valid when the unique_ptr moves into the map, so outputs, connections and
    // closures can keep it.
    server->output->server = server.get();
    server->logic = std::make_unique<ServerLogic>(std::move(config), *server->output);
    server->latency = latency;
    auto& ref = *server->logic;
    state_->servers[State::Key(host, port)] = std::move(server);
    return ref;
}

ServerLogic* LocalHub::Server(const std::string& host, uint16_t port) {
    auto it = state_->servers.find(State::Key(host, port));
    return it == state_->servers.end() ? nullptr : it->second->logic.get();
}

// Applies to packets sent from now on; queued ones keep their due time. An unknown address is
// ignored.
void LocalHub::SetLatency(const std::string& host, uint16_t port, double oneWaySeconds) {
    auto it = state_->servers.find(State::Key(host, port));
    if (it != state_->servers.end()) it->second->latency = oneWaySeconds;
}

// Reseeding also restarts the numbers that jitter, duplication and reordering draw from.
void LocalHub::SetUnreliableLoss(double probability, uint64_t seed) {
    state_->loss = probability;
    state_->rng.seed(seed);
}

void LocalHub::SetJitter(double seconds) {
    state_->jitter = std::max(0.0, seconds);
}

void LocalHub::SetUnreliableDuplication(double probability) {
    state_->duplication = probability;
}

void LocalHub::SetUnreliableReordering(double probability, double holdBackSeconds) {
    state_->reordering = probability;
    state_->reorderDelay = std::max(0.0, holdBackSeconds);
}

// Counts from the current clock and replaces an earlier end, even a later one.
void LocalHub::StartOutage(double seconds) {
    state_->outageUntil = state_->now + seconds;
}

std::shared_ptr<ClientTransport> LocalHub::Transport() {
    return std::make_shared<HubTransport>(state_);
}

void LocalHub::Sever(ClientTransport& transport) {
    if (auto* hub = dynamic_cast<HubTransport*>(&transport)) hub->Sever();
}

// The temporary transport takes its list of connections with it, so Sever() cannot reach this one.
std::unique_ptr<ClientConnection> LocalHub::ConnectRaw(const std::string& host, uint16_t port) {
    return HubTransport(state_).Connect(host, port);
}

// The clock jumps first, so with Advance(1) from 0, packets due at 0.1 and 0.3 run in that order
// but both see the time 1. Servers tick after the deliveries and so act on what has just arrived.
void LocalHub::Advance(double seconds) {
    state_->now += seconds;
    state_->DeliverDue();
    for (auto& [key, server] : state_->servers)
        server->logic->Tick(state_->now);
}

double LocalHub::Now() const {
    return state_->now;
}

}  // namespace arena::net
