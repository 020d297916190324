// Fuzz target for the room service's logic: the input is a sequence of decoded messages from
// four peers (plus clock steps and reconnects) against one server. Whatever state the peers
// build, every reply the server sends must still encode (the logic logs "could not encode"
// otherwise) and decode again. Built by scripts/fuzz (libFuzzer); the committed corpus is
// replayed by net_server_fuzz_tests.
//
// Input records: one byte (low two bits: the peer; next two: what), then
//   0 message: u16 length (little-endian) and that many bytes, fed only when they decode;
//   1 clock: one byte, the tenths of a second to move the clock and tick;
//   2 reconnect: the peer goes and comes back with a new Hello.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "platform/net/server/server_logic.h"

namespace {

using namespace arena::net;

struct CheckingOutput : ServerOutput {
    void Send(PeerId, std::span<const uint8_t> bytes, Channel) override {
        DecodeResult d = Decode(bytes);
        if (!d.message) {
            std::fprintf(stderr, "the server sent bytes that do not decode: %s\n", d.error.c_str());
            std::abort();
        }
    }
    void Close(PeerId, RefuseCode) override {}
};

void Greet(ServerLogic& logic, PeerId peer, double now) {
    logic.OnPeerConnected(peer, now);
    std::string name = "peer" + std::to_string(peer);
    logic.OnPacket(peer, Encode(Hello{kProtocolVersion, "arena", name, name}), now);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckingOutput out;
    ServerConfig config;
    config.logLevel = ServerLogLevel::Error;
    config.log = [](ServerLogLevel, const std::string& line) {
        if (line.find("could not encode") != std::string::npos) {
            std::fprintf(stderr, "%s\n", line.c_str());
            std::abort();
        }
    };
    ServerLogic logic(config, out);
    double now = 0;
    PeerId ids[4] = {1, 2, 3, 4};
    PeerId next = 5;
    for (PeerId id : ids)
        Greet(logic, id, now);
    size_t at = 0;
    while (at < size) {
        uint8_t head = data[at++];
        PeerId& peer = ids[head & 3];
        switch ((head >> 2) & 3) {
            case 0: {
                if (at + 2 > size) return 0;
                size_t length =
                    static_cast<size_t>(data[at]) | (static_cast<size_t>(data[at + 1]) << 8);
                at += 2;
                if (length > size - at) length = size - at;
                std::span<const uint8_t> bytes(data + at, length);
                at += length;
                if (Decode(bytes).message) logic.OnPacket(peer, bytes, now);
                break;
            }
            case 1:
                if (at >= size) return 0;
                now += data[at++] * 0.1;
                logic.Tick(now);
                break;
            case 2:
                logic.OnPeerDisconnected(peer);
                peer = next++;
                Greet(logic, peer, now);
                break;
            default:
                break;
        }
    }
    logic.Tick(now + 10);
    return 0;
}
