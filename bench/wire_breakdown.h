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

// Add walks each datagram once and sums its bytes under labels in bytes_, Payload sorts the
// message bytes by kind, and Print turns the sums into rates. The public methods that touch the
// tallies take mutex_, while the private ones expect it to be held already, as it is not
// recursive. A datagram with a 4-byte ENet header and one reliable command carrying 10 bytes gives
// 28 + 4 + 6 + 10 = 48.
class WireBreakdown {
public:
    static constexpr size_t kIpUdpBytes = 20 + 8;

    // Counts from now on, or stops. Method numbers are learned from every datagram seen.
    void Count(bool on) {
        std::lock_guard lock(mutex_);
        // Nothing is cleared, so switching counting on again adds to the earlier sums.
        counting_ = on;
    }

    // Takes the method numbers from another breakdown (the other way of the same client).
    void NamesFrom(const WireBreakdown* other) { namesFrom_ = other; }

    // One datagram as it came off the socket (without IPv4 and UDP headers).
    void Add(std::span<const uint8_t> d) {
        std::lock_guard lock(mutex_);
        if (counting_) ++datagrams_;
        Count("IPv4+UDP headers", kIpUdpBytes);
        if (d.size() < 2) return Count("ENet: other", d.size());
        uint16_t peer = 0;
        std::memcpy(&peer, d.data(), 2);
        peer = ntohs(peer);
        size_t at = (peer & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? 4 : 2;
        Count("ENet: datagram header", std::min(at, d.size()));
        if (peer & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED)
            return Count("ENet: compressed", d.size() - at);
        // Commands lie back to back, and one is read only if the common command header fits; a
        // shorter remainder is counted after the loop.
        while (at + sizeof(ENetProtocolCommandHeader) <= d.size()) {
            const uint8_t command = d[at] & ENET_PROTOCOL_COMMAND_MASK;
            // lengthAt stays 0 for commands without a payload. A real dataLength never sits at
            // offset 0, as the command header comes before it.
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
                    // Connection control commands and unknown numbers end the walk: their size is
                    // not worked out here, so the next command cannot be found.
                    return Count("ENet: other", d.size() - at);
            }
            if (at + header > d.size()) return Count("ENet: other", d.size() - at);
            size_t length = 0;
            if (lengthAt) {
                uint16_t l = 0;
                std::memcpy(&l, d.data() + at + lengthAt, 2);
                // A length beyond the datagram is cut to what is there, so the subspan below stays
                // within d: a field of 500 with 20 bytes left gives 20.
                length = std::min<size_t>(ntohs(l), d.size() - at - header);
            }
            if (command == ENET_PROTOCOL_COMMAND_ACKNOWLEDGE) {
                Count("ENet: acknowledgements", header);
            } else if (command == ENET_PROTOCOL_COMMAND_PING) {
                Count("ENet: pings", header);
            } else {
                Count("ENet: command headers", header);
                // Acknowledgements and pings are left out, and each fragment of a large message
                // counts as one.
                if (counting_) ++messages_;
                // Called even while not counting, since Payload also learns the method names.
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
        // seconds must be above 0. For 125000 bytes in 10 seconds the rate is 125000 * 8 / 1000 /
        // 10 = 100 kbit/s.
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
    void Count(const std::string& what, size_t bytes) {
        if (counting_) bytes_[what] += bytes;
    }

    // A call carries either the method's name, with number 0, or a number to look up. The other
    // breakdown is asked first, then the table here, and an unknown number such as 7 shows as #7.
    std::string Name(const std::string& name, size_t number) const {
        if (number == 0) return name;
        if (namesFrom_) {
            // Taken while this breakdown's own mutex is held, so the links must not form a circle:
            // two breakdowns naming each other could wait on each other forever.
            std::lock_guard lock(namesFrom_->mutex_);
            auto it = namesFrom_->methods_.find(number);
            if (it != namesFrom_->methods_.end()) return it->second;
        }
        auto it = methods_.find(number);
        return it != methods_.end() ? it->second : "#" + std::to_string(number);
    }

    void Payload(std::span<const uint8_t> p, bool fragment) {
        // A fragment is only a piece of a message, so it cannot be decoded or given a kind.
        if (fragment) return Count("fragments of large messages", p.size());
        if (p.empty()) return;
        if (p[0] == 0) return Count("lane barriers", p.size());
        auto decoded = arena::net::Decode(p);
        if (!decoded.message) return Count("undecodable", p.size());
        const auto& m = *decoded.message;
        // The names are learned whether or not counting is on; the message then falls through to
        // the last line and is counted under its own name. With first 5 and two names, numbers 5
        // and 6 are set.
        if (auto* names = std::get_if<arena::net::MethodNames>(&m)) {
            for (size_t i = 0; i < names->names.size(); ++i)
                methods_[names->first + i] = names->names[i];
        }
        if (auto* rpc = std::get_if<arena::net::RpcEvent>(&m)) {
            return Count("call " + Name(rpc->method, rpc->methodIndex), p.size());
        }
        if (auto* rpc = std::get_if<arena::net::Rpc>(&m))
            return Count("call " + Name(rpc->method, rpc->methodIndex), p.size());
        // Splits a message into the object state it carries and all the rest: 100 bytes with
        // states of 30 and 40 give 70 and 30.
        auto states = [&](const std::vector<arena::net::SerializeEntry>& entries) {
            size_t state = 0;
            for (auto& e : entries)
                state += e.state.size();
            Count("states: object state bytes", state);
            Count("states: message framing", p.size() - state);
        };
        if (auto* s = std::get_if<arena::net::SerializeEvent>(&m)) return states(s->entries);
        if (auto* s = std::get_if<arena::net::SerializeEvents>(&m)) {
            // The events are gathered first, so that the message's size is split once and not once
            // per event.
            std::vector<arena::net::SerializeEntry> all;
            for (auto& e : s->events)
                all.insert(all.end(), e.entries.begin(), e.entries.end());
            return states(all);
        }
        if (auto* s = std::get_if<arena::net::Serialize>(&m)) return states(s->entries);
        Count(arena::net::MessageName(m), p.size());
    }

    mutable std::mutex mutex_;
    std::map<std::string, uint64_t> bytes_;
    uint64_t datagrams_ = 0, messages_ = 0;
    bool counting_ = false;
    // The room's method numbers, as the server tells them to the client watched.
    std::map<size_t, std::string> methods_;
    // Not owned, so it must outlive this breakdown; null leaves only the numbers learned here.
    const WireBreakdown* namesFrom_ = nullptr;
};

}  // namespace bench
