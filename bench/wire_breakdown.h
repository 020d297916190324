// Where the bytes of datagrams go: IPv4 and UDP, ENet's datagram and command headers, its
// acknowledgements, the lane barriers, and the room service's messages by kind (remote calls by
// method name). The network benchmarks feed it what the server sends one client.
#pragma once

#include <enet/enet.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/protocol.h"

namespace bench {

class WireBreakdown {
public:
    static constexpr size_t kIpUdpBytes = 20 + 8;

    // One datagram as it came off the socket (without IPv4 and UDP headers).
    void Add(std::span<const uint8_t> d) {
        std::lock_guard lock(mutex_);
        ++datagrams_;
        Count("IPv4+UDP headers", kIpUdpBytes);
        if (d.size() < 2) return Count("ENet: other", d.size());
        uint16_t peer = 0;
        std::memcpy(&peer, d.data(), 2);
        peer = ntohs(peer);
        size_t at = (peer & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? 4 : 2;
        Count("ENet: datagram header", std::min(at, d.size()));
        if (peer & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED)
            return Count("ENet: compressed", d.size() - at);
        while (at + sizeof(ENetProtocolCommandHeader) <= d.size()) {
            const uint8_t command = d[at] & ENET_PROTOCOL_COMMAND_MASK;
            size_t header = 0, lengthAt = 0;
            switch (command) {
                case ENET_PROTOCOL_COMMAND_ACKNOWLEDGE:
                    header = sizeof(ENetProtocolAcknowledge);
                    break;
                case ENET_PROTOCOL_COMMAND_PING:
                    header = sizeof(ENetProtocolPing);
                    break;
                case ENET_PROTOCOL_COMMAND_SEND_RELIABLE:
                    header = sizeof(ENetProtocolSendReliable);
                    lengthAt = offsetof(ENetProtocolSendReliable, dataLength);
                    break;
                case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
                    header = sizeof(ENetProtocolSendUnreliable);
                    lengthAt = offsetof(ENetProtocolSendUnreliable, dataLength);
                    break;
                case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
                    header = sizeof(ENetProtocolSendUnsequenced);
                    lengthAt = offsetof(ENetProtocolSendUnsequenced, dataLength);
                    break;
                case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
                case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT:
                    header = sizeof(ENetProtocolSendFragment);
                    lengthAt = offsetof(ENetProtocolSendFragment, dataLength);
                    break;
                default:
                    return Count("ENet: other", d.size() - at);
            }
            if (at + header > d.size()) return Count("ENet: other", d.size() - at);
            size_t length = 0;
            if (lengthAt) {
                uint16_t l = 0;
                std::memcpy(&l, d.data() + at + lengthAt, 2);
                length = std::min<size_t>(ntohs(l), d.size() - at - header);
            }
            if (command == ENET_PROTOCOL_COMMAND_ACKNOWLEDGE) {
                Count("ENet: acknowledgements", header);
            } else if (command == ENET_PROTOCOL_COMMAND_PING) {
                Count("ENet: pings", header);
            } else {
                Count("ENet: command headers", header);
                ++messages_;
                Payload(d.subspan(at + header, length),
                        command == ENET_PROTOCOL_COMMAND_SEND_FRAGMENT ||
                            command == ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT);
            }
            at += header + length;
        }
        if (at < d.size()) Count("ENet: other", d.size() - at);
    }

    // Prints the table, per second of `seconds`, the largest parts first.
    void Print(const char* title, double seconds) const {
        std::lock_guard lock(mutex_);
        uint64_t total = 0;
        for (auto& [name, bytes] : bytes_)
            total += bytes;
        std::vector<std::pair<std::string, uint64_t>> rows(bytes_.begin(), bytes_.end());
        std::sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.second > b.second; });
        std::printf("%s: %.1f kbit/s, %.1f datagrams/s, %.1f ENet commands/s\n", title,
                    static_cast<double>(total) * 8 / 1000 / seconds,
                    static_cast<double>(datagrams_) / seconds,
                    static_cast<double>(messages_) / seconds);
        for (auto& [name, bytes] : rows) {
            std::printf(
                "  %-44s %8.2f kbit/s  %5.1f%%\n", name.c_str(),
                static_cast<double>(bytes) * 8 / 1000 / seconds,
                total ? 100.0 * static_cast<double>(bytes) / static_cast<double>(total) : 0.0);
        }
    }

private:
    void Count(const std::string& what, size_t bytes) { bytes_[what] += bytes; }

    void Payload(std::span<const uint8_t> p, bool fragment) {
        if (fragment) return Count("fragments of large messages", p.size());
        if (p.empty()) return;
        if (p[0] == 0) return Count("lane barriers", p.size());
        auto decoded = arena::net::Decode(p);
        if (!decoded.message) return Count("undecodable", p.size());
        const auto& m = *decoded.message;
        if (auto* rpc = std::get_if<arena::net::RpcEvent>(&m))
            return Count("call " + rpc->method, p.size());
        if (auto* s = std::get_if<arena::net::SerializeEvent>(&m)) {
            size_t state = 0;
            for (auto& e : s->entries)
                state += e.state.size();
            Count("states: object state bytes", state);
            return Count("states: message framing", p.size() - state);
        }
        Count(arena::net::MessageName(m), p.size());
    }

    mutable std::mutex mutex_;
    std::map<std::string, uint64_t> bytes_;
    uint64_t datagrams_ = 0, messages_ = 0;
};

}  // namespace bench
