// arena-server: the self-hosted room service on ENet. By default master and rooms in one
// process; with --role, one region's master or one of its room processes, sharing a directory
// in Redis.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/net/enet_transport.h"
#include "platform/net/route.h"
#include "platform/net/server/cluster_roles.h"

namespace {

// A volatile sig_atomic_t is a type a signal handler may write. The handler does nothing else, and
// the main loop notices the flag between passes and shuts down in ordinary code.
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
    "  --command-rate N     ENet commands (messages, acknowledgements) the connections of one\n"
    "                       IP address may send a second, with a burst of twice that; the\n"
    "                       rest is dropped unread, 100 to 100000000 (default 20000)\n"
    "  --pass-interval MS   milliseconds between passes over the socket when traffic is\n"
    "                       light, 0 to 1000; what a pass relays to a client leaves in one\n"
    "                       datagram; 0: a pass per arrival (default 33)\n"
    "  --log-level LEVEL    debug, info, warning or error (default info)\n"
    "  --role ROLE          master (a region's lobby, room list, matchmaking and join routing)\n"
    "                       or rooms (holds rooms the master sends players to); both need\n"
    "                       Redis. Without it: both in this process, no Redis\n"
    "  --redis HOST:PORT    the region's directory (default 127.0.0.1:6379)\n"
    "  --redis-password-file PATH\n"
    "                       file holding the Redis password (first line)\n"
    "  --public-address HOST:PORT\n"
    "                       rooms: where clients reach this process (default --host:--port)\n"
    "  --heartbeat SECONDS  rooms: how often this process reports to the directory, 0.1 to\n"
    "                       10 (default 1); it is dropped after three missed ones\n"
    "  --help               show this help\n";

// Returns the exit status so that main can report and leave in one statement. Bad command lines
// exit with 2, while failures to start exit with 1.
int Usage(const std::string& error) {
    std::fprintf(stderr, "arena-server: %s\n%s", error.c_str(), kUsage);
    return 2;
}

// Reads a whole decimal number within min and max, and leaves out untouched on failure.
bool ParseInt(const std::string& text, long min, long max, long& out) {
    // Without this test an empty string would pass as 0, because strtol then stops at once on the
    // terminating zero.
    if (text.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    // Trailing characters are refused, so "80x" fails. A number too large for long is clamped by
    // strtol to the end of its range, which lies outside the limits used below.
    if (*end != '\0' || v < min || v > max) return false;
    out = v;
    return true;
}

}  // namespace

// Works in a fixed order: options, password, role, socket, then the service loop. The role has to
// exist before the server starts because the server's configuration points to it, and it is
// attached to the server's logic only afterwards, once there is one.
int main(int argc, char** argv) {
    using namespace arena::net;
    EnetServer::Options options;
    ServerConfig config;
    std::string role, publicAddress, passwordFile;
    RedisEndpoint redis;
    double heartbeat = 1;
    // Options are applied in the order given, so a repeated one replaces the earlier value.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Tested before a value is looked for, since help takes none, and before the "--" check,
        // which "-h" would fail.
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        if (arg.rfind("--", 0) != 0) return Usage("unexpected argument \"" + arg + "\"");
        std::string value;
        // Only the first equals sign separates, so "--region=a=b" sets the region to "a=b".
        auto eq = arg.find('=');
        if (eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        } else {
            if (i + 1 >= argc) return Usage(arg + " needs a value");
            // Moves the loop index past the value so that it is not read as an option. It is taken
            // as it stands, even when it begins with dashes.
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
            // The burst follows the rate: 8 a second allows 32. Without this option both fields
            // keep their defaults from EnetServer::Options.
            options.handshakeBurst = 4.0 * static_cast<double>(n);
        } else if (arg == "--command-rate") {
            if (!ParseInt(value, 100, 100000000, n))
                return Usage("bad command rate \"" + value + "\" (100 to 100000000)");
            options.commandsPerAddressPerSecond = static_cast<double>(n);
            // Twice the rate, so 20000 commands a second allow a burst of 40000.
            options.commandBurstPerAddress = 2.0 * static_cast<double>(n);
        } else if (arg == "--pass-interval") {
            if (!ParseInt(value, 0, 1000, n))
                return Usage("bad pass interval \"" + value + "\" (0 to 1000 ms)");
            // Given in milliseconds and stored in seconds: 33 becomes 0.033.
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
        } else if (arg == "--role") {
            if (value != "master" && value != "rooms") return Usage("bad role \"" + value + "\"");
            role = value;
        } else if (arg == "--redis") {
            if (!ParseHostPort(value, redis.host, redis.port))
                return Usage("bad Redis address \"" + value + "\" (HOST:PORT)");
        } else if (arg == "--redis-password-file") {
            passwordFile = value;
        } else if (arg == "--public-address") {
            // The parts are parsed only to check the form and are then dropped, because the
            // address is passed on whole. RoomClient::FollowRoute reads room addresses with the
            // same function.
            std::string host;
            uint16_t port = 0;
            if (!ParseHostPort(value, host, port))
                return Usage("bad public address \"" + value + "\" (HOST:PORT)");
            publicAddress = value;
        } else if (arg == "--heartbeat") {
            char* end = nullptr;
            heartbeat = std::strtod(value.c_str(), &end);
            // The range is written as a negated "inside" test so that "nan", which strtod accepts,
            // is refused too: each comparison with it is false.
            if (value.empty() || *end != '\0' || !(heartbeat >= 0.1 && heartbeat <= 10))
                return Usage("bad heartbeat \"" + value + "\" (0.1 to 10 seconds)");
        } else {
            return Usage("unknown option " + arg);
        }
    }
    // Checked after the loop because --role may come after the options that depend on it.
    if (role.empty() && (!publicAddress.empty() || !passwordFile.empty()))
        return Usage("--public-address and --redis-password-file need --role");
    if (!passwordFile.empty()) {
        std::ifstream in(passwordFile);
        // Takes the first line without its newline. A file that cannot be opened, an empty file
        // and an empty first line all end the start, so a role never goes on without a password
        // that was asked for.
        if (!in || !std::getline(in, redis.password) || redis.password.empty()) {
            std::fprintf(stderr, "arena-server: cannot read a password from %s\n",
                         passwordFile.c_str());
            return 1;
        }
    }

    // The scale-out role, before the socket: without its directory a role does not start.
    std::unique_ptr<MasterRole> master;
    // At most one of the two roles is set. Both are declared before the server and so are
    // destroyed after it, which keeps the raw router pointer in its configuration valid for the
    // server's whole life.
    std::unique_ptr<RoomsRole> rooms;
    ClusterSettings cluster;
    cluster.region = config.region;
    cluster.redis = redis;
    // The level is captured by value, so copies of this function held by a role do not depend on
    // config.
    cluster.log = [level = config.logLevel](ServerLogLevel l, const std::string& line) {
        if (l >= level)
            std::fprintf(stderr, "[arena-server] %s: %s\n", ServerLogLevelName(l), line.c_str());
    };
    std::string error;
    if (role == "master") {
        master = MasterRole::Start(cluster, 0, &error);
        // The error text is printed as the end of a sentence that begins with the region, so it
        // has to read as its continuation.
        if (!master) {
            std::fprintf(stderr, "arena-server: the master of region %s %s\n",
                         config.region.c_str(), error.c_str());
            return 1;
        }
        // Must be set before EnetServer::Start receives config. Without a role the router keeps
        // the default from ServerConfig.
        config.router = master.get();
    } else if (role == "rooms") {
        RoomsSettings settings;
        // Assigns just the shared ClusterSettings part, after which the fields particular to a
        // room process are filled in.
        static_cast<ClusterSettings&>(settings) = cluster;
        // May still be empty here. The fallback needs the port the server really got, so it is
        // supplied after the server has started.
        settings.publicAddress = publicAddress;
        settings.heartbeatSeconds = heartbeat;
        // Three intervals without a report: a heartbeat of 1 second expires after 3, one of 0.1
        // after 0.3.
        settings.expirySeconds = 3 * heartbeat;
        rooms = RoomsRole::Start(settings, 0, &error);
        if (!rooms) {
            std::fprintf(stderr, "arena-server: the room process %s\n", error.c_str());
            return 1;
        }
        config.router = rooms.get();
    }

    auto server = EnetServer::Start(options, config, &error);
    if (!server) {
        std::fprintf(stderr, "arena-server: %s\n", error.c_str());
        return 1;
    }
    // Installed once the server is up. Until then a signal has its usual effect and ends the
    // process directly.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // Tests and scripts read the chosen port from this line.
    std::printf("arena-server listening on %s:%u region %s\n", options.host.c_str(), server->port(),
                config.region.c_str());
    if (master) {
        master->Attach(server->logic());
        std::printf("arena-server master of region %s, directory at %s\n", config.region.c_str(),
                    redis.Name().c_str());
    }
    if (rooms) {
        // With --port 0 the system chooses the port, so it is asked of the server rather than
        // taken from the options. The address is set before Attach and the first Tick.
        if (publicAddress.empty())
            rooms->SetPublicAddress(options.host + ":" + std::to_string(server->port()));
        rooms->Attach(server->logic());
        std::printf("arena-server room process %s of region %s, directory at %s\n",
                    rooms->id().c_str(), config.region.c_str(), redis.Name().c_str());
    }
    // Output to a pipe or file is buffered, and the loop prints nothing to stdout, so without this
    // flush a waiting script might not see the port until the server stops.
    std::fflush(stdout);
    while (!stopRequested) {
        // The condition groups as (master || rooms), so a process with a role passes the smaller
        // value. The role's Tick waits for this call to return.
        server->Service(master || rooms ? 2 : 5);
        if (master) master->Tick(server->Now());
        if (rooms) rooms->Tick(server->Now());
    }
    // Runs while the server still exists and uses its clock, the same one the ticks were given.
    // Only a room process has this step.
    if (rooms) rooms->Withdraw(server->Now());
    std::printf("arena-server stopped\n");
    return 0;
}
