// What the network benchmarks share: real programs started as child processes (the room service
// and headless participants), their CPU time, and a UDP relay on 127.0.0.1 that counts every
// datagram each way, so traffic is measured as it is on the wire (IPv4 and UDP headers added).
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "wire_breakdown.h"

namespace bench {

using Clock = std::chrono::steady_clock;

// CPU time (user and system) of all the threads of a process so far, in seconds, to a clock tick.
inline double ProcessCpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i)
        fields >> skip;
    unsigned long long user = 0, system = 0;
    fields >> user >> system;
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A child process whose standard output is read line by line.
class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() { Stop(); }

    // With withErrors, the standard error joins the output (the game logs there).
    bool Start(const std::vector<std::string>& argv, bool withErrors = false) {
        int out[2];
        if (pipe(out) != 0) return false;
        pid_ = fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            if (withErrors) dup2(out[1], STDERR_FILENO);
            close(out[0]);
            close(out[1]);
            std::vector<char*> args;
            for (const std::string& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        close(out[1]);
        fd_ = out[0];
        fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
        return true;
    }

    // The next line starting with prefix, waiting at most the given seconds.
    std::optional<std::string> WaitForLine(const std::string& prefix, double seconds) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            size_t nl;
            while ((nl = buffer_.find('\n')) != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                if (line.rfind(prefix, 0) == 0) return line;
            }
            const auto now = Clock::now();
            if (now >= end || fd_ < 0) return std::nullopt;
            pollfd p{fd_, POLLIN, 0};
            const int ms = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count());
            if (poll(&p, 1, ms) <= 0) continue;
            char chunk[4096];
            const ssize_t n = read(fd_, chunk, sizeof chunk);
            if (n <= 0) {
                close(fd_);
                fd_ = -1;
                continue;
            }
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }

    // Reads what the process has written so far and forgets it, so that a chatty process never
    // blocks on a full pipe.
    void Drain() {
        char chunk[4096];
        while (fd_ >= 0) {
            const ssize_t n = read(fd_, chunk, sizeof chunk);
            if (n > 0) continue;
            if (n == 0 || errno != EAGAIN) {
                close(fd_);
                fd_ = -1;
            }
            break;
        }
        buffer_.clear();
    }

    // CPU time (user and system) the process has used so far, in seconds.
    double CpuSeconds() const {
        // schedstat counts nanoseconds on the CPU (of the main thread); stat only clock ticks.
        std::ifstream sched("/proc/" + std::to_string(pid_) + "/schedstat");
        unsigned long long ns = 0;
        if (sched >> ns) return static_cast<double>(ns) * 1e-9;
        return ProcessCpuSeconds(pid_);
    }

    bool Running() const { return pid_ > 0; }

    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            const auto end = Clock::now() + std::chrono::seconds(5);
            while (waitpid(pid_, &status, WNOHANG) == 0) {
                if (Clock::now() >= end) {
                    kill(pid_, SIGKILL);
                    waitpid(pid_, &status, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            pid_ = -1;
        }
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string buffer_;
};

// arena-server on a free port of 127.0.0.1.
class ServerProcess {
public:
    bool Start(const std::vector<std::string>& options) {
        std::vector<std::string> args = {ARENA_SERVER_PATH, "--port", "0", "--log-level",
                                         "warning"};
        args.insert(args.end(), options.begin(), options.end());
        if (!process_.Start(args)) return false;
        auto line = process_.WaitForLine("arena-server listening on", 10);
        if (!line) return false;
        const size_t colon = line->rfind(':');
        port_ = static_cast<uint16_t>(std::atoi(line->c_str() + colon + 1));
        return port_ != 0;
    }
    uint16_t port() const { return port_; }
    double CpuSeconds() const { return process_.CpuSeconds(); }

private:
    ChildProcess process_;
    uint16_t port_ = 0;
};

// Bytes and datagrams one way, with what IPv4 and UDP add to each datagram.
struct WireCount {
    static constexpr uint64_t kHeaderBytes = 20 + 8;
    std::atomic<uint64_t> datagrams{0}, payload{0};
    uint64_t WireBytes() const { return payload + datagrams * kHeaderBytes; }
};

// A client's own UDP port toward the server: the client sends to listenPort(); the relay forwards
// each datagram to the server from a socket of its own and the replies back, counting both ways.
class CountingRelay {
public:
    CountingRelay() = default;
    CountingRelay(const CountingRelay&) = delete;
    CountingRelay& operator=(const CountingRelay&) = delete;
    ~CountingRelay() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (front_ >= 0) close(front_);
        if (back_ >= 0) close(back_);
    }

    bool Start(uint16_t serverPort) {
        front_ = Bound(0);
        back_ = Bound(0);
        if (front_ < 0 || back_ < 0) return false;
        sockaddr_in a{};
        socklen_t len = sizeof a;
        getsockname(front_, reinterpret_cast<sockaddr*>(&a), &len);
        listenPort_ = ntohs(a.sin_port);
        server_ = Loopback(serverPort);
        thread_ = std::thread([this] { Run(); });
        return true;
    }

    uint16_t listenPort() const { return listenPort_; }
    // Tallies what passes each way into these (null: stop), from now on.
    void Record(WireBreakdown* down, WireBreakdown* up) {
        downBreakdown_ = down;
        upBreakdown_ = up;
    }
    const WireCount& toClient() const { return down_; }
    const WireCount& toServer() const { return up_; }

private:
    static sockaddr_in Loopback(uint16_t port) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }

    static int Bound(uint16_t port) {
        int fd = socket(AF_INET, SOCK_DGRAM, 0);
        if (fd < 0) return -1;
        sockaddr_in a = Loopback(port);
        if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }

    void Run() {
        char data[65536];
        pollfd fds[2] = {{front_, POLLIN, 0}, {back_, POLLIN, 0}};
        while (!stop_) {
            if (poll(fds, 2, 20) <= 0) continue;
            if (fds[0].revents & POLLIN) {
                sockaddr_in from{};
                socklen_t len = sizeof from;
                const ssize_t n = recvfrom(front_, data, sizeof data, 0,
                                           reinterpret_cast<sockaddr*>(&from), &len);
                if (n >= 0) {
                    client_ = from;
                    hasClient_ = true;
                    up_.datagrams++;
                    up_.payload += static_cast<uint64_t>(n);
                    if (WireBreakdown* b = upBreakdown_)
                        b->Add({reinterpret_cast<const uint8_t*>(data), static_cast<size_t>(n)});
                    sendto(back_, data, static_cast<size_t>(n), 0,
                           reinterpret_cast<const sockaddr*>(&server_), sizeof server_);
                }
            }
            if (fds[1].revents & POLLIN) {
                const ssize_t n = recv(back_, data, sizeof data, 0);
                if (n >= 0 && hasClient_) {
                    down_.datagrams++;
                    down_.payload += static_cast<uint64_t>(n);
                    if (WireBreakdown* b = downBreakdown_)
                        b->Add({reinterpret_cast<const uint8_t*>(data), static_cast<size_t>(n)});
                    sendto(front_, data, static_cast<size_t>(n), 0,
                           reinterpret_cast<const sockaddr*>(&client_), sizeof client_);
                }
            }
        }
    }

    int front_ = -1, back_ = -1;
    uint16_t listenPort_ = 0;
    sockaddr_in server_{}, client_{};
    bool hasClient_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<WireBreakdown*> downBreakdown_{nullptr}, upBreakdown_{nullptr};
    std::thread thread_;
    WireCount up_, down_;
};

}  // namespace bench
