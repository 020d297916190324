// Command-line options of the programs: every program answers --help, and a bad option prints
// the usage and gives exit code 2.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace arena {

class CommandLine {
public:
    CommandLine(std::string program, std::string summary);

    void Flag(std::string name, std::string help, bool* out);
    void Option(std::string name, std::string valueName, std::string help, std::string* out);
    void Option(std::string name, std::string valueName, std::string help, int* out);
    void Option(std::string name, std::string valueName, std::string help, float* out);
    // A word before the options (e.g. a sub-command); optional ones may be missing.
    void Positional(std::string name, std::string help, std::string* out, bool required = false);

    // nullopt to go on; otherwise the exit code (0 after --help, 2 after an error).
    std::optional<int> Parse(int argc, const char* const* argv);
    std::string Usage() const;

private:
    struct Spec {
        std::string name, valueName, help;
        std::function<bool(const std::string&)> set;  // null for a flag
        bool* flag = nullptr;
    };
    struct PositionalSpec {
        std::string name, help;
        std::string* out;
        bool required;
    };
    std::string program_, summary_;
    std::vector<Spec> options_;
    std::vector<PositionalSpec> positionals_;
};

}  // namespace arena
