// Replays a fuzz target's committed corpus (ARENA_FUZZ_CORPUS, under fuzz/corpus), so every
// build checks what the fuzzer found or was seeded with.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

TEST(FuzzCorpus, EveryInputRunsCleanly) {
    std::filesystem::path dir =
        std::filesystem::path(ARENA_SOURCE_DIR) / "fuzz/corpus" / ARENA_FUZZ_CORPUS;
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().filename().string());
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());  // aborts on a fault
        ++count;
    }
    EXPECT_GT(count, 0u);
}

}  // namespace
