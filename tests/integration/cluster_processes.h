// The pieces of a region as child processes of a test: a redis-server of the test's own and
// arena-server processes in a role on it.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "server_process.h"

namespace arena::net {

// The program's path on PATH, or "" when it is not installed.
inline std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/usr/sbin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

// Starts `program` (a redis-server) on 127.0.0.1:port keeping nothing on disk, with the
// expired-key events the directory listens to; null when it is not ready within 10 s.
inline std::unique_ptr<Child> StartRedis(const std::string& program, uint16_t port,
                                         const std::filesystem::path& dir) {
    auto redis = std::make_unique<Child>(std::vector<std::string>{
        program, "--port", std::to_string(port), "--bind", "127.0.0.1", "--dir", dir.string(),
        "--save", "", "--appendonly", "no", "--notify-keyspace-events", "Ex"});
    if (!WaitFor([&] { return redis->Printed("Ready to accept connections"); }, 10)) return nullptr;
    return redis;
}

// arena-server `program` in region "it" on the Redis at 127.0.0.1:redisPort, with `extra` (its
// role and options); null when it does not listen within 10 s.
inline std::unique_ptr<Child> StartRegionServer(const std::string& program, uint16_t redisPort,
                                                const std::vector<std::string>& extra) {
    std::vector<std::string> args{program,
                                  "--port",
                                  "0",
                                  "--region",
                                  "it",
                                  "--redis",
                                  "127.0.0.1:" + std::to_string(redisPort)};
    args.insert(args.end(), extra.begin(), extra.end());
    auto child = std::make_unique<Child>(args);
    if (!WaitFor([&] { return ListeningPort(*child) != 0; }, 10)) return nullptr;
    return child;
}

}  // namespace arena::net
