// A seeded UDP proxy on 127.0.0.1 that stands between clients and one server for the
// integration tests and the network benchmarks: each datagram, in either direction, may be lost,
// delayed (with jitter), duplicated or held back behind later ones, and a blackout drops
// everything for a while (a phone changing cell). Single-threaded: Pump() does the work.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <map>
#include <queue>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace arena::testing {

struct LinkConditions {
    double loss = 0;        // share of datagrams dropped, each way
    double delayMs = 0;     // one way
    double jitterMs = 0;    // the delay varies uniformly by ± this much
    double duplicate = 0;   // share of datagrams sent twice
    double reorder = 0;     // share held back behind the ones after them
    double reorderMs = 40;  // how long a held-back datagram waits beyond its delay
};

class UdpProxy {
public:
    // Listens on 127.0.0.1 (port 0: any free one) and forwards to 127.0.0.1:serverPort.
    UdpProxy(uint16_t serverPort, LinkConditions conditions, uint64_t seed, uint16_t port = 0);
    ~UdpProxy();
    UdpProxy(const UdpProxy&) = delete;
    UdpProxy& operator=(const UdpProxy&) = delete;

    bool ok() const { return listen_ >= 0; }
    uint16_t port() const { return port_; }
    void SetConditions(const LinkConditions& conditions) { conditions_ = conditions; }
    // Drops everything in both directions for the next `seconds`.
    void Blackout(double seconds);
    // Drops the n-th datagram on its way to the server (1 up, counted over all clients).
    void DropToServer(uint64_t n) { dropToServer_.insert(n); }
    bool InBlackout() const;

    // Reads what has arrived and sends what is due; never blocks.
    void Pump();
    // Milliseconds until the next held datagram is due (-1: none held).
    int NextDueMs() const;
    // The sockets to wait on (poll) between pumps.
    std::vector<int> Sockets() const;

    struct Counts {
        uint64_t in = 0, dropped = 0, duplicated = 0, sent = 0;
    };
    const Counts& counts() const { return counts_; }

private:
    struct Held {
        double due;
        uint64_t order;
        int socket;
        sockaddr_in to;
        std::vector<uint8_t> bytes;
        bool operator>(const Held& o) const { return due != o.due ? due > o.due : order > o.order; }
    };
    double Now() const;
    void Forward(int socket, const sockaddr_in& to, const uint8_t* data, size_t size);
    int UpstreamFor(const sockaddr_in& client);

    int listen_ = -1;
    uint16_t port_ = 0;
    sockaddr_in server_{};
    LinkConditions conditions_;
    std::mt19937_64 rng_;
    double blackoutUntil_ = -1;
    uint64_t order_ = 0;
    // One socket towards the server per client address, so the server sees each client apart.
    std::map<uint64_t, int> upstream_;
    std::map<int, sockaddr_in> clientOf_;
    std::set<uint64_t> dropToServer_;
    uint64_t toServer_ = 0;
    std::priority_queue<Held, std::vector<Held>, std::greater<Held>> held_;
    Counts counts_;
};

}  // namespace arena::testing
