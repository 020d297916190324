// Debug log with levels. Messages go to stderr and to every installed sink; tests install a
// LogCapture to assert on what was logged.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace arena {

// Debug: detail for developers (stored lists, connection steps), printed only when asked for;
// Info and up is what a player running the game needs to see.
// Off is only a console level: nothing is printed (sinks still see everything).
enum class LogLevel { Debug, Info, Warning, Error, Off };

struct LogEntry {
    LogLevel level;
    std::string message;
};

namespace Debug {
void LogDebug(std::string_view message);
void Log(std::string_view message);
void LogWarning(std::string_view message);
void LogError(std::string_view message);
void Write(LogLevel level, std::string_view message);
// Below this level nothing is printed to stderr (sinks still see everything). Default: Info.
void SetConsoleLevel(LogLevel level);
LogLevel ConsoleLevel();
}  // namespace Debug

// Collects log entries while it lives (all threads). Nested captures each see every entry.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogEntry> Entries() const;
    // True when some entry of that level contains the text.
    bool Contains(std::string_view text) const;
    bool Contains(LogLevel level, std::string_view text) const;
    size_t Count(std::string_view text) const;
    void Clear();

private:
    struct State;
    State* state_;
};

}  // namespace arena
