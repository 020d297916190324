// The in-process hub: real server logic without sockets, for tests and offline play. Clients
// (each usually in its own World) connect through Transport(); everything they send reaches
// the server at once and in order, and the server's answers wait in each client's inbox until
// that client polls. A server may be given a latency, packets a jitter, the unreliable channel
// loss, duplication and reordering, and the link an outage; then packets are held until
// Advance() moves the hub's clock past their due time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/net/server/server_logic.h"
#include "platform/net/transport.h"

namespace arena::net {

class LocalHub {
public:
    // With no arguments: one server at 127.0.0.1:5055 with the default configuration.
    LocalHub();
    explicit LocalHub(ServerConfig config, const std::string& host = "127.0.0.1",
                      uint16_t port = 5055);
    ~LocalHub();
    LocalHub(const LocalHub&) = delete;
    LocalHub& operator=(const LocalHub&) = delete;

    // Another server (a region) at host:port. Latency is one way, in hub seconds.
    ServerLogic& AddServer(ServerConfig config, const std::string& host, uint16_t port,
                           double latency = 0);
    ServerLogic* Server(const std::string& host = "127.0.0.1", uint16_t port = 5055);
    void SetLatency(const std::string& host, uint16_t port, double oneWaySeconds);
    // Drops this share of unreliable packets (both ways), from a seeded generator.
    void SetUnreliableLoss(double probability, uint64_t seed = 1);
    // Every packet's latency varies by up to ± this much; reliable ones still arrive in order.
    void SetJitter(double seconds);
    // Delivers this share of unreliable packets twice.
    void SetUnreliableDuplication(double probability);
    // Holds this share of unreliable packets back by holdBackSeconds, behind later ones.
    void SetUnreliableReordering(double probability, double holdBackSeconds = 0.05);
    // Nothing gets through for the next `seconds` of hub time: unreliable packets are lost,
    // reliable ones arrive once it ends, as a retransmitting transport delivers them.
    void StartOutage(double seconds);

    std::shared_ptr<ClientTransport> Transport();
    // Ends the open connections made through `transport` (one of Transport()'s) as a dead link
    // ends them: the client's side times out, the server's loses its peer without a word.
    void Sever(ClientTransport& transport);

    // Moves the hub clock, delivers what is due and ticks every server.
    void Advance(double seconds);
    double Now() const;

    // A bare connection for tests that speak bytes directly (malformed input).
    std::unique_ptr<ClientConnection> ConnectRaw(const std::string& host = "127.0.0.1",
                                                 uint16_t port = 5055);

    struct State;  // shared with the connections, defined in the .cpp

private:
    std::shared_ptr<State> state_;
};

}  // namespace arena::net
