// Fuzz target for the room service's decoder: any bytes either decode to a message that
// encodes back to the same bytes, or are refused with a reason. Never a crash, never a read
// past the buffer. Built by scripts/fuzz (libFuzzer); the committed corpus is replayed by
// net_tests.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/net/protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace arena::net;
    DecodeResult result = Decode(std::span<const uint8_t>(data, size));
    if (!result.message) {
        if (result.error.empty()) {
            std::fprintf(stderr, "refused without a reason\n");
            std::abort();
        }
        return 0;
    }
    std::vector<uint8_t> again;
    if (!Encode(*result.message, again)) {
        std::fprintf(stderr, "decoded %s does not encode\n", MessageName(*result.message));
        std::abort();
    }
    // Hello of another version stops reading early by design; every other kind is exact.
    bool otherHello = std::holds_alternative<Hello>(*result.message) &&
                      std::get<Hello>(*result.message).version != kProtocolVersion;
    if (!otherHello && (again.size() != size || !std::equal(again.begin(), again.end(), data))) {
        std::fprintf(stderr, "%s does not encode back to its bytes\n",
                     MessageName(*result.message));
        std::abort();
    }
    return 0;
}
