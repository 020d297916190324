// arena-server: the self-hosted room service (master and rooms in one process) on ENet.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/net/enet_transport.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;  // set by SIGINT/SIGTERM
void OnSignal(int) {
    stopRequested = 1;
}

const char* kUsage =
    "usage: arena-server [options]\n"
    "The room service: lobby, room list, matchmaking and rooms over UDP.\n"
    "\n"
    "options:\n"
    "  --host ADDRESS       address to listen on (default 127.0.0.1)\n"
    "  --port PORT          UDP port, 0 for any free one (default 5055)\n"
    "  --region NAME        region name told to clients (default local)\n"
    "  --app-id ID          application identifier clients must present (default arena)\n"
    "  --max-peers N        most clients at once, 1 to 4095 (default 4000)\n"
    "  --max-peers-per-address N\n"
    "                       most connections from one IP address, 1 to 4095 (default 32)\n"
    "  --handshake-rate N   connection requests one IP address may make a second, with a\n"
    "                       burst of four times that, 1 to 100000 (default 8, burst 32)\n"
    "  --pass-interval MS   milliseconds between passes over the socket when traffic is\n"
    "                       light, 0 to 1000; what a pass relays to a client leaves in one\n"
    "                       datagram; 0: a pass per arrival (default 33)\n"
    "  --log-level LEVEL    debug, info, warning or error (default info)\n"
    "  --help               show this help\n";

int Usage(const std::string& error) {
    std::fprintf(stderr, "arena-server: %s\n%s", error.c_str(), kUsage);
    return 2;
}

bool ParseInt(const std::string& text, long min, long max, long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || v < min || v > max) return false;
    out = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace arena::net;
    EnetServer::Options options;
    ServerConfig config;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg.rfind("--", 0) != 0) return Usage("unexpected argument \"" + arg + "\"");
        std::string value;
        auto eq = arg.find('=');
        if (eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        } else {
            if (i + 1 >= argc) return Usage(arg + " needs a value");
            value = argv[++i];
        }
        long n = 0;
        if (arg == "--host") {
            options.host = value;
        } else if (arg == "--port") {
            if (!ParseInt(value, 0, 65535, n)) return Usage("bad port \"" + value + "\"");
            options.port = static_cast<uint16_t>(n);
        } else if (arg == "--region") {
            if (value.empty() || value.size() > kMaxNameBytes)
                return Usage("bad region \"" + value + "\"");
            config.region = value;
        } else if (arg == "--app-id") {
            if (value.empty() || value.size() > kMaxNameBytes)
                return Usage("bad application identifier");
            config.appId = value;
        } else if (arg == "--max-peers") {
            if (!ParseInt(value, 1, static_cast<long>(kMaxEnetPeers), n))
                return Usage("bad peer count \"" + value + "\" (1 to " +
                             std::to_string(kMaxEnetPeers) + ")");
            options.maxPeers = static_cast<size_t>(n);
        } else if (arg == "--max-peers-per-address") {
            if (!ParseInt(value, 1, static_cast<long>(kMaxEnetPeers), n))
                return Usage("bad peer count \"" + value + "\" (1 to " +
                             std::to_string(kMaxEnetPeers) + ")");
            options.maxPeersPerAddress = static_cast<size_t>(n);
        } else if (arg == "--handshake-rate") {
            if (!ParseInt(value, 1, 100000, n))
                return Usage("bad handshake rate \"" + value + "\" (1 to 100000)");
            options.handshakesPerSecond = static_cast<double>(n);
            options.handshakeBurst = 4.0 * static_cast<double>(n);
        } else if (arg == "--pass-interval") {
            if (!ParseInt(value, 0, 1000, n))
                return Usage("bad pass interval \"" + value + "\" (0 to 1000 ms)");
            options.passInterval = static_cast<double>(n) / 1000.0;
        } else if (arg == "--log-level") {
            if (value == "debug") {
                config.logLevel = ServerLogLevel::Debug;
            } else if (value == "info") {
                config.logLevel = ServerLogLevel::Info;
            } else if (value == "warning") {
                config.logLevel = ServerLogLevel::Warning;
            } else if (value == "error") {
                config.logLevel = ServerLogLevel::Error;
            } else {
                return Usage("bad log level \"" + value + "\"");
            }
        } else {
            return Usage("unknown option " + arg);
        }
    }

    std::string error;
    auto server = EnetServer::Start(options, config, &error);
    if (!server) {
        std::fprintf(stderr, "arena-server: %s\n", error.c_str());
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // Tests and scripts read the chosen port from this line.
    std::printf("arena-server listening on %s:%u region %s\n", options.host.c_str(), server->port(),
                config.region.c_str());
    std::fflush(stdout);
    while (!stopRequested)
        server->Service(5);
    std::printf("arena-server stopped\n");
    return 0;
}
