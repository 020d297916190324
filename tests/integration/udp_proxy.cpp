/*
 * Relays UDP datagrams between clients and one server on loopback, spoiling the link with seeded
 * loss, delay, jitter, duplication and reordering. Each client gets an upstream socket of its own,
 * so the server sees separate addresses and a reply can be traced back to its client. Pump reads
 * both sides, Forward decides each datagram's fate and queues its copies, and Pump then sends
 * those that are due. Nothing moves between calls to Pump, so the caller has to keep calling it.
 */
#include "udp_proxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>

namespace arena::testing {

namespace {

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

int OpenSocket(uint16_t port) {
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0) return -1;
    sockaddr_in a = Loopback(port);
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(s);
        return -1;
    }
    // Pump reads until a socket is empty, and a blocking socket would hang it there.
    fcntl(s, F_SETFL, O_NONBLOCK);
    int size = 1 << 20;
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    return s;
}

uint64_t KeyOf(const sockaddr_in& a) {
    // The shift leaves the low 16 bits to the port, so no two clients share a key.
    return (static_cast<uint64_t>(a.sin_addr.s_addr) << 16) | a.sin_port;
}

}  // namespace

UdpProxy::UdpProxy(uint16_t serverPort, LinkConditions conditions, uint64_t seed, uint16_t port)
    : server_(Loopback(serverPort)), conditions_(conditions), rng_(seed) {
    listen_ = OpenSocket(port);
    if (listen_ < 0) return;
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    // With port 0 the system picks the port, so it has to be asked for.
    getsockname(listen_, reinterpret_cast<sockaddr*>(&bound), &length);
    port_ = ntohs(bound.sin_port);
}

UdpProxy::~UdpProxy() {
    if (listen_ >= 0) close(listen_);
    for (auto& [key, s] : upstream_)
        close(s);
}

double UdpProxy::Now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void UdpProxy::Blackout(double seconds) {
    // A later call replaces the end time: 5 s followed at once by 1 s lasts about 1 s.
    blackoutUntil_ = Now() + seconds;
}

bool UdpProxy::InBlackout() const {
    return Now() < blackoutUntil_;
}

int UdpProxy::UpstreamFor(const sockaddr_in& client) {
    auto [it, fresh] = upstream_.try_emplace(KeyOf(client), -1);
    if (fresh) {
        it->second = OpenSocket(0);
        if (it->second >= 0) clientOf_[it->second] = client;
    }
    return it->second;
}

void UdpProxy::Forward(int socket, const sockaddr_in& to, const uint8_t* data, size_t size) {
    ++counts_.in;
    std::uniform_real_distribution<double> unit(0, 1);
    // Draw every choice for every datagram, so one seed gives one pattern whatever the settings.
    double lost = unit(rng_), twice = unit(rng_), late = unit(rng_);
    double jitter[2] = {unit(rng_), unit(rng_)};
    if (InBlackout() || lost < conditions_.loss) {
        ++counts_.dropped;
        return;
    }
    int copies = twice < conditions_.duplicate ? 2 : 1;
    if (copies == 2) ++counts_.duplicated;
    double now = Now();
    for (int c = 0; c < copies; ++c) {
        // Maps a draw from 0..1 to -1..1: with delay 40, jitter 10 and a draw of 0.25 this gives
        // 35 ms.
        double ms = conditions_.delayMs + (jitter[c] * 2 - 1) * conditions_.jitterMs;
        if (late < conditions_.reorder) ms += conditions_.reorderMs;
        Held h{now + std::max(0.0, ms) / 1000.0, order_++, socket, to,
               std::vector<uint8_t>(data, data + size)};
        held_.push(std::move(h));
    }
}

void UdpProxy::Pump() {
    if (listen_ < 0) return;
    uint8_t buffer[65536];
    sockaddr_in from{};
    socklen_t length = sizeof from;
    ssize_t n;
    // An empty datagram returns 0 and is still relayed; -1 ends the loop.
    while ((n = recvfrom(listen_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from),
                         &length)) >= 0) {
        int up = UpstreamFor(from);
        // Counts from 1 across all clients; erasing the number makes it drop one datagram, without
        // using up random draws.
        if (dropToServer_.erase(++toServer_)) {
            ++counts_.in;
            ++counts_.dropped;
        } else if (up >= 0) {
            Forward(up, server_, buffer, static_cast<size_t>(n));
        }
        length = sizeof from;
    }
    for (auto& [s, client] : clientOf_) {
        // Replies leave through listen_, so clients see them come from the address they sent to.
        while ((n = recv(s, buffer, sizeof buffer, 0)) >= 0)
            Forward(listen_, client, buffer, static_cast<size_t>(n));
    }
    double now = Now();
    while (!held_.empty() && held_.top().due <= now) {
        const Held& h = held_.top();
        // A blackout also swallows what was on the way when it began.
        if (!InBlackout()) {
            sendto(h.socket, h.bytes.data(), h.bytes.size(), 0,
                   reinterpret_cast<const sockaddr*>(&h.to), sizeof h.to);
            ++counts_.sent;
        }
        held_.pop();
    }
}

int UdpProxy::NextDueMs() const {
    if (held_.empty()) return -1;
    // Rounded up, so 0.3 ms becomes 1 and the caller does not spin; overdue gives 0.
    return std::max(0, static_cast<int>(std::ceil((held_.top().due - Now()) * 1000.0)));
}

std::vector<int> UdpProxy::Sockets() const {
    std::vector<int> all{listen_};
    for (auto& [s, client] : clientOf_)
        all.push_back(s);
    return all;
}

}  // namespace arena::testing
