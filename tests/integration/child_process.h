// Helpers for the integration tests: a child process whose output the test reads line by line
// and whose stdin it may write to, and a bounded wait for a condition.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace arena::testing {

// Forks a program with its stdin and its merged stdout and stderr on pipes, and collects what it
// prints as whole lines. Nothing reads in the background: the queries go through Lines(), which
// drains the pipe without blocking, so a test polls them from WaitFor. The object owns the child
// and its pipe ends, and its destructor sends SIGTERM and waits for the exit.
class ChildProcess {
public:
    explicit ChildProcess(std::vector<std::string> args) {
        int out[2], in[2];
        if (pipe(out) != 0) return;
        if (pipe(in) != 0) {
            close(out[0]);
            close(out[1]);
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            dup2(out[1], STDERR_FILENO);
            dup2(in[0], STDIN_FILENO);
            for (int fd : {out[0], out[1], in[0], in[1]})
                close(fd);
            std::vector<char*> argv;
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            // execv does not search PATH, so args[0] must be a path. It returns only on failure,
            // and _exit then skips the exit handlers copied from the parent.
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        close(in[0]);
        out_ = out[0];
        in_ = in[1];
        // An empty pipe now makes read return -1, which ends the loop in Lines() instead of
        // stalling the test.
        fcntl(out_, F_SETFL, O_NONBLOCK);
    }
    ~ChildProcess() {
        Kill(SIGTERM);
        if (out_ >= 0) close(out_);
        if (in_ >= 0) close(in_);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Waits for the child to exit, so the signal must be one that ends it. With pid_ at -1 a later
    // call, such as the destructor's, does nothing.
    void Kill(int signal) {
        if (pid_ <= 0) return;
        kill(pid_, signal);
        int status;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    void Write(const std::string& line) {
        std::string text = line + "\n";
        if (in_ >= 0 && write(in_, text.data(), text.size()) < 0) return;
    }
    // Lines printed so far.
    const std::vector<std::string>& Lines() {
        char buf[4096];
        ssize_t n;
        while (out_ >= 0 && (n = read(out_, buf, sizeof buf)) > 0) {
            partial_.append(buf, static_cast<size_t>(n));
            size_t nl;
            // Of "ab", a newline and "cd", "ab" becomes a line and "cd" stays in partial_ until
            // its newline comes.
            while ((nl = partial_.find('\n')) != std::string::npos) {
                lines_.push_back(partial_.substr(0, nl));
                partial_.erase(0, nl + 1);
            }
        }
        return lines_;
    }
    // The first line that starts with the prefix, or empty.
    std::string LineStarting(const std::string& prefix) {
        for (auto& l : Lines())
            if (l.rfind(prefix, 0) == 0) return l;
        return {};
    }
    bool Printed(const std::string& text) {
        for (auto& l : Lines())
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1, in_ = -1;
    std::string partial_;
    std::vector<std::string> lines_;
};

inline bool WaitFor(const std::function<bool()>& condition, double seconds,
                    const std::function<void()>& step = {}) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (step) step();
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last check after the deadline: with 0 seconds the condition is still tested once, though
    // step never runs.
    return condition();
}

}  // namespace arena::testing
