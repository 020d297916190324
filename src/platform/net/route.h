// Where a room lives when the master sends a client elsewhere: the "host:port" form of a room
// process's address, read with bounds.
#pragma once

#include <cstdint>
#include <string>

namespace arena::net {

// "HOST:PORT" (port 1 to 65535, host not empty) into its parts; false for anything else.
bool ParseHostPort(const std::string& text, std::string& host, uint16_t& port);

}  // namespace arena::net
