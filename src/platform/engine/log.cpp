/*
 * Sends each message to stderr when its level reaches the console threshold, then hands it as an
 * entry to each registered sink. A process-wide hub holds the threshold and raw sink pointers
 * under one mutex; a LogCapture registers its sink there while it lives and stores entries under a
 * mutex of its own. Write takes the hub lock first and a capture's lock second, so code holding a
 * capture's lock must not log.
 */
#include "platform/engine/log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace arena {

namespace {

struct LogHub {
    std::mutex mutex;
    // Not owned: each pointer leads into a LogCapture's State and must leave this list before that
    // State is deleted.
    std::vector<std::function<void(const LogEntry&)>*> sinks;
    LogLevel consoleLevel = LogLevel::Info;
};

LogHub& Hub() {
    // Process-wide output plumbing, not game state.
    static LogHub hub;
    return hub;
}

const char* Prefix(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "debug: ";
        case LogLevel::Info:
            return "";
        case LogLevel::Warning:
            return "warning: ";
        case LogLevel::Error:
        case LogLevel::Off:
            return "error: ";
    }
    return "";
}

}  // namespace

namespace Debug {

void Write(LogLevel level, std::string_view message) {
    LogHub& hub = Hub();
    // Held while the sinks run, so no capture can be destroyed in the middle of a call. The mutex
    // is not recursive, so a sink must not log or create a capture.
    std::lock_guard lock(hub.mutex);
    if (level >= hub.consoleLevel) {
        // A string_view need not end in a null byte, so the length is passed explicitly.
        std::fprintf(stderr, "%s%.*s\n", Prefix(level), static_cast<int>(message.size()),
                     message.data());
    }
    LogEntry entry{level, std::string(message)};
    for (auto* sink : hub.sinks)
        (*sink)(entry);
}

void LogDebug(std::string_view message) {
    Write(LogLevel::Debug, message);
}
void Log(std::string_view message) {
    Write(LogLevel::Info, message);
}
void LogWarning(std::string_view message) {
    Write(LogLevel::Warning, message);
}
void LogError(std::string_view message) {
    Write(LogLevel::Error, message);
}

LogLevel ConsoleLevel() {
    std::lock_guard lock(Hub().mutex);
    return Hub().consoleLevel;
}

void SetConsoleLevel(LogLevel level) {
    std::lock_guard lock(Hub().mutex);
    Hub().consoleLevel = level;
}

}  // namespace Debug

struct LogCapture::State {
    mutable std::mutex mutex;
    std::vector<LogEntry> entries;
    std::function<void(const LogEntry&)> sink;
};

LogCapture::LogCapture() : state_(new State) {
    // Captures the State pointer rather than this; the sink runs on whichever thread logs, hence
    // the lock.
    state_->sink = [s = state_](const LogEntry& e) {
        std::lock_guard lock(s->mutex);
        s->entries.push_back(e);
    };
    std::lock_guard lock(Hub().mutex);
    Hub().sinks.push_back(&state_->sink);
}

LogCapture::~LogCapture() {
    {
        std::lock_guard lock(Hub().mutex);
        auto& sinks = Hub().sinks;
        // Taking the hub lock waits for a Write in progress, and once the pointer is gone no later
        // Write can reach the State deleted below.
        sinks.erase(std::remove(sinks.begin(), sinks.end(), &state_->sink), sinks.end());
    }
    delete state_;
}

std::vector<LogEntry> LogCapture::Entries() const {
    std::lock_guard lock(state_->mutex);
    // Returns a copy, so the caller can walk it while other threads keep logging.
    return state_->entries;
}

bool LogCapture::Contains(std::string_view text) const {
    return Count(text) > 0;
}

bool LogCapture::Contains(LogLevel level, std::string_view text) const {
    std::lock_guard lock(state_->mutex);
    return std::any_of(state_->entries.begin(), state_->entries.end(), [&](const LogEntry& e) {
        return e.level == level && e.message.find(text) != std::string::npos;
    });
}

size_t LogCapture::Count(std::string_view text) const {
    std::lock_guard lock(state_->mutex);
    // Counts matching entries, not occurrences: "a" in an entry "banana" adds one.
    return static_cast<size_t>(std::count_if(
        state_->entries.begin(), state_->entries.end(),
        [&](const LogEntry& e) { return e.message.find(text) != std::string::npos; }));
}

void LogCapture::Clear() {
    std::lock_guard lock(state_->mutex);
    state_->entries.clear();
}

}  // namespace arena
