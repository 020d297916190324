// A throw-away content folder for tests: assets and scenes written as JSON into a fresh
// temporary directory, and a world over it with the data types registered and an in-memory
// preference store.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "data/data_types.h"
#include "platform/engine/world.h"
#include "platform/prefs/preference_store.h"

namespace arena::test {

class TestContent {
public:
    TestContent() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "arena-content-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        root_ = pattern;
    }
    ~TestContent() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    TestContent(const TestContent&) = delete;
    TestContent& operator=(const TestContent&) = delete;

    const std::filesystem::path& root() const { return root_; }

    // Writes content/<relativePath> (e.g. "items/weapons/pistol.json").
    void Write(const std::string& relativePath, const nlohmann::json& j) const {
        auto path = root_ / relativePath;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << j.dump(2);
    }

private:
    std::filesystem::path root_;
};

// A world over a content folder (empty path: none) with the data types registered.
inline std::unique_ptr<World> MakeWorld(const std::filesystem::path& contentDir = {},
                                        uint64_t seed = 5489u) {
    WorldOptions options;
    options.contentDir = contentDir;
    options.seed = seed;
    auto world = std::make_unique<World>(options);
    RegisterDataTypes(world->components());
    PlayerPrefs::Use(*world, MakeMemoryPreferenceStore());
    return world;
}

}  // namespace arena::test
