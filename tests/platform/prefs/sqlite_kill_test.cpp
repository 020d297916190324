// A writer killed at an arbitrary point leaves a store that opens and holds its last save.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/prefs/preference_store.h"
#include "platform/prefs/temp_dir.h"

namespace arena {
namespace {

using testing_support::TempDir;

constexpr int kKeysPerSave = 20;
// The child stops by itself after this many saves, should the parent never kill it.
constexpr int kChildSaveLimit = 100000;
// Bound on waiting for the child's reports.
constexpr int kPollTimeoutMs = 30000;

// Built by appending: GCC 12 warns falsely (-Wrestrict) on literal + temporary string.
std::string Numbered(const char* prefix, int n) {
    std::string text = prefix;
    text += std::to_string(n);
    return text;
}

std::string KeyOf(int index) {
    return Numbered("key ", index);
}

// Saves counter values first+1, first+2, ... each with every key in the same transaction, and
// reports each value through the pipe once its save returned.
[[noreturn]] void RunWriter(const std::filesystem::path& file, int first, int reportFd) {
    auto store = OpenSqlitePreferenceStore(file);
    if (!store) _exit(2);
    for (int value = first + 1; value <= first + kChildSaveLimit; ++value) {
        for (int k = 0; k < kKeysPerSave; ++k)
            store->SetInt(KeyOf(k), value);
        store->SetString("text", Numbered("value ", value));
        if (!store->Save()) _exit(3);
        if (write(reportFd, &value, sizeof value) != static_cast<ssize_t>(sizeof value)) _exit(4);
    }
    _exit(0);
}

// Reads one reported value; false on end of stream, error or timeout.
bool ReadReport(int fd, int timeoutMs, int& value) {
    size_t got = 0;
    auto* bytes = reinterpret_cast<char*>(&value);
    while (got < sizeof value) {
        pollfd p{fd, POLLIN, 0};
        int ready = poll(&p, 1, timeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        ssize_t n = read(fd, bytes + got, sizeof value - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

TEST(SqliteStoreKill, KilledWriterLeavesTheLastSavedValues) {
    TempDir dir;
    const std::filesystem::path file = PreferenceFileIn(dir.path());
    int stored = 0;
    // Several rounds, so that a later writer also recovers from a killed one.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(Numbered("round ", round));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            RunWriter(file, stored, fds[1]);
        }
        close(fds[1]);

        int lastReported = stored;
        int reports = 0;
        int value = 0;
        bool childAlive = true;
        while (reports < 25 + 10 * round) {
            if (!ReadReport(fds[0], kPollTimeoutMs, value)) {
                childAlive = false;
                break;
            }
            lastReported = value;
            ++reports;
        }
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(childAlive) << "the writer stopped reporting; exit status " << status;
        ASSERT_TRUE(WIFSIGNALED(status));
        // Values that were saved before the kill but not yet read.
        while (ReadReport(fds[0], kPollTimeoutMs, value))
            lastReported = value;
        close(fds[0]);

        auto store = OpenSqlitePreferenceStore(file);
        ASSERT_NE(store, nullptr);
        stored = store->GetInt(KeyOf(0), -1);
        // The save that was running when the kill came may or may not have committed.
        EXPECT_TRUE(stored == lastReported || stored == lastReported + 1)
            << "stored " << stored << ", last reported " << lastReported;
        for (int k = 1; k < kKeysPerSave; ++k)
            EXPECT_EQ(store->GetInt(KeyOf(k), -1), stored) << k;
        EXPECT_EQ(store->GetString("text"), Numbered("value ", stored));
    }
}

}  // namespace
}  // namespace arena
