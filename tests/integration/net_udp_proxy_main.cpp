// net_udp_proxy: the seeded UDP proxy (udp_proxy.h) as its own process for the integration
// tests. It prints "proxy listening on 127.0.0.1:PORT" and then reads commands from stdin, one a
// line: "outage SECONDS" blacks the link out, "quit" ends it (as does the end of stdin).
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "udp_proxy.h"

using namespace arena::testing;

// Exits with 2 for a bad command line, 1 when the proxy has no socket, and 0 on quit or the end of
// stdin. A single loop waits, takes at most one byte of a command and then pumps the proxy.
int main(int argc, char** argv) {
    LinkConditions link;
    int serverPort = 0;
    uint64_t seed = 1;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Each option takes a value, so this check comes first and keeps argv[++i] below within
        // the arguments.
        if (i + 1 >= argc) {
            std::fprintf(stderr, "%s needs a value\n", a.c_str());
            return 2;
        }
        double v = std::atof(argv[++i]);
        if (a == "--server-port") {
            serverPort = static_cast<int>(v);
        } else if (a == "--seed") {
            seed = static_cast<uint64_t>(v);
        } else if (a == "--loss") {
            link.loss = v;
        } else if (a == "--delay-ms") {
            link.delayMs = v;
        } else if (a == "--jitter-ms") {
            link.jitterMs = v;
        } else if (a == "--duplicate") {
            link.duplicate = v;
        } else if (a == "--reorder") {
            link.reorder = v;
        } else {
            std::fprintf(stderr,
                         "usage: net_udp_proxy --server-port N [--seed N] [--loss P] "
                         "[--delay-ms MS] [--jitter-ms MS] [--duplicate P] [--reorder P]\n");
            return 2;
        }
    }
    // atof gives 0 for text it cannot read, so a non-numeric port ends here just like a missing
    // one.
    if (serverPort <= 0 || serverPort > 65535) {
        std::fprintf(stderr, "net_udp_proxy: --server-port is required\n");
        return 2;
    }
    UdpProxy proxy(static_cast<uint16_t>(serverPort), link, seed);
    if (!proxy.ok()) {
        std::fprintf(stderr, "net_udp_proxy: cannot open a socket\n");
        return 1;
    }
    std::printf("proxy listening on 127.0.0.1:%u\n", proxy.port());
    // A piped stdout is fully buffered, so without the flush a parent waiting for the port would
    // not see this line.
    std::fflush(stdout);
    std::string command;
    for (;;) {
        std::vector<pollfd> fds{{STDIN_FILENO, POLLIN, 0}};
        for (int s : proxy.Sockets())
            fds.push_back({s, POLLIN, 0});
        int due = proxy.NextDueMs();
        // A negative due means nothing is held. Otherwise 400 waits 50 ms and 7 waits 7, so a held
        // datagram goes out on time.
        poll(fds.data(), fds.size(), due < 0 ? 50 : std::min(due, 50));
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            char c;
            // Bytes left unread make the next poll return at once. With the writing end closed,
            // read gives 0 and the process ends.
            ssize_t n = read(STDIN_FILENO, &c, 1);
            if (n <= 0) return 0;
            if (c != '\n') {
                command += c;
            } else {
                if (command == "quit") return 0;
                if (command.rfind("outage ", 0) == 0) {
                    proxy.Blackout(std::atof(command.c_str() + 7));
                    std::printf("outage %s s\n", command.c_str() + 7);
                    std::fflush(stdout);
                }
                command.clear();
            }
        }
        proxy.Pump();
    }
}
