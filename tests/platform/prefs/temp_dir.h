// A fresh folder under the system's temporary directory, removed with everything in it.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace arena::testing_support {

class TempDir {
public:
    // Throws when no folder can be made (a full disk, say): an empty path would send the test's
    // files to the working folder, which every test process of the binary shares.
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "arena-prefs-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace arena::testing_support
