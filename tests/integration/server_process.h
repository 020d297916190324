// arena-server (or any program) as a child process of a test, its output read line by line.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "wait_for.h"

namespace arena::net {

// A loopback port of the socket type (SOCK_STREAM, SOCK_DGRAM) nobody holds right now.
inline uint16_t FreePort(int type) {
    int fd = socket(AF_INET, type, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    uint16_t port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    close(fd);
    return port;
}

// A TCP port nobody listens on right now (for a Redis of a test's own).
inline uint16_t FreeTcpPort() {
    return FreePort(SOCK_STREAM);
}

// A child process whose output (stdout and stderr) the test reads line by line, and whose
// stdin it may write to.
class Child {
public:
    explicit Child(std::vector<std::string> args) {
        int fds[2], in[2];
        if (pipe(fds) != 0) return;
        if (pipe(in) != 0) {
            close(fds[0]);
            close(fds[1]);
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], STDOUT_FILENO);
            dup2(fds[1], STDERR_FILENO);
            dup2(in[0], STDIN_FILENO);
            close(fds[0]);
            close(fds[1]);
            close(in[0]);
            close(in[1]);
            std::vector<char*> argv;
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(fds[1]);
        close(in[0]);
        out_ = fds[0];
        in_ = in[1];
        fcntl(out_, F_SETFL, O_NONBLOCK);
    }
    ~Child() {
        Kill(SIGTERM);
        if (out_ >= 0) close(out_);
        if (in_ >= 0) close(in_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    // One line to the child's stdin.
    void Write(const std::string& line) {
        std::string text = line + "\n";
        if (in_ >= 0 && write(in_, text.data(), text.size()) < 0) return;
    }
    void Kill(int signal) {
        if (pid_ <= 0) return;
        kill(pid_, signal);
        int status;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    // Lines printed so far.
    const std::vector<std::string>& Lines() {
        char buf[4096];
        ssize_t n;
        while (out_ >= 0 && (n = read(out_, buf, sizeof buf)) > 0) {
            partial_.append(buf, static_cast<size_t>(n));
            size_t nl;
            while ((nl = partial_.find('\n')) != std::string::npos) {
                lines_.push_back(partial_.substr(0, nl));
                partial_.erase(0, nl + 1);
            }
        }
        return lines_;
    }
    pid_t pid() const { return pid_; }
    // The exit code once the child has ended by itself (-1 while it runs or when killed).
    int ExitCode() {
        if (pid_ > 0) {
            int status;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                ended_ = true;
            }
        }
        return exit_;
    }
    bool Ended() {
        ExitCode();
        return ended_ || pid_ <= 0;
    }
    // A line of /proc/PID/status in KiB (VmRSS, VmHWM), 0 when unknown.
    size_t StatusKiB(const std::string& field) const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind(field + ":", 0) == 0) return std::stoul(line.substr(field.size() + 1));
        return 0;
    }
    bool Printed(const std::string& text) {
        for (auto& l : Lines())
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1, in_ = -1;
    int exit_ = -1;
    bool ended_ = false;
    std::string partial_;
    std::vector<std::string> lines_;
};

// The port in the "listening on 127.0.0.1:PORT" line an arena-server or a proxy printed, or 0.
inline uint16_t ListeningPort(Child& child) {
    static constexpr std::string_view kPrefix = "listening on 127.0.0.1:";
    for (auto& line : child.Lines()) {
        auto at = line.find(kPrefix);
        if (at != std::string::npos)
            return static_cast<uint16_t>(std::stoi(line.substr(at + kPrefix.size())));
    }
    return 0;
}

}  // namespace arena::net
