/*
 * Splits an address at its last colon and checks the port, writing the outputs only on success.
 */
#include "platform/net/route.h"

#include <charconv>

#include "platform/net/protocol.h"

namespace arena::net {

bool ParseHostPort(const std::string& text, std::string& host, uint16_t& port) {
    if (text.size() > kMaxTemplateBytes) return false;
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
    unsigned value = 0;
    const char* begin = text.data() + colon + 1;
    const char* end = text.data() + text.size();
    auto [at, ec] = std::from_chars(begin, end, value);
    // "5055x" stops before the end and "65536" fits an unsigned but no port, so both are refused.
    if (ec != std::errc() || at != end || value < 1 || value > 65535) return false;
    host = text.substr(0, colon);
    port = static_cast<uint16_t>(value);
    return true;
}

}  // namespace arena::net
