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

class EnetServer {
public:
    struct Options {
        std::string host = "127.0.0.1";
        uint16_t port = 5055;  // 0: any free port (see port())
        size_t maxPeers = 4096;
    };
    // Null, with the reason in error, when the address cannot be bound.
    static std::unique_ptr<EnetServer> Start(const Options& options, ServerConfig config,
                                             std::string* error);
    ~EnetServer();

    uint16_t port() const;
    // Waits up to timeoutMs for traffic, handles all of it, ticks the logic and flushes.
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
