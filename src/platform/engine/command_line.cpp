/*
 * Turns argv into values stored through pointers that a program registers beforehand. Flag, Option
 * and Positional record a name, help text and target, so they have to be called before Parse, and
 * the targets must still exist when it runs. Parse walks the arguments once and hands option text
 * to the converter kept with that option, while Usage builds its text from the same records.
 * Values are stored as they are met, so an error later in the line leaves earlier targets changed.
 */
#include "platform/engine/command_line.h"

#include <charconv>
#include <cstdio>
#include <sstream>

namespace arena {

CommandLine::CommandLine(std::string program, std::string summary)
    : program_(std::move(program)), summary_(std::move(summary)) {}

// The converter stays null because Parse tells a flag from a valued option by the out pointer,
// which therefore must not be null.
void CommandLine::Flag(std::string name, std::string help, bool* out) {
    options_.push_back({std::move(name), "", std::move(help), nullptr, out});
}

void CommandLine::Option(std::string name, std::string valueName, std::string help,
                         std::string* out) {
    options_.push_back(
        {std::move(name), std::move(valueName), std::move(help), [out](const std::string& v) {
             *out = v;
             return true;
         }});
}

void CommandLine::Option(std::string name, std::string valueName, std::string help, int* out) {
    options_.push_back(
        {std::move(name), std::move(valueName), std::move(help), [out](const std::string& v) {
             int value = 0;
             auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
             // from_chars stops at the first character that does not fit, so the end check turns
             // down 12abc, where p stops after 12. Empty text and overflow give an error code; in
             // each case *out keeps its old value.
             if (ec != std::errc() || p != v.data() + v.size()) return false;
             *out = value;
             return true;
         }});
}

void CommandLine::Option(std::string name, std::string valueName, std::string help, float* out) {
    options_.push_back(
        {std::move(name), std::move(valueName), std::move(help), [out](const std::string& v) {
             // stof throws for text that is no number or is beyond float's range; the catch turns
             // both into the false that Parse reports as a bad value.
             try {
                 size_t used = 0;
                 float value = std::stof(v, &used);
                 if (used != v.size()) return false;
                 *out = value;
                 return true;
             } catch (...) {
                 return false;
             }
         }});
}

void CommandLine::Positional(std::string name, std::string help, std::string* out, bool required) {
    positionals_.push_back({std::move(name), std::move(help), out, required});
}

std::string CommandLine::Usage() const {
    std::ostringstream s;
    s << "usage: " << program_;
    for (auto& p : positionals_)
        s << (p.required ? " " : " [") << p.name << (p.required ? "" : "]");
    s << " [options]\n" << summary_ << "\n";
    for (auto& p : positionals_)
        s << "  " << p.name << "\n      " << p.help << "\n";
    s << "options:\n  --help\n      show this help and exit\n";
    for (auto& o : options_) {
        s << "  --" << o.name;
        if (!o.valueName.empty()) s << " " << o.valueName;
        s << "\n      " << o.help << "\n";
    }
    return s.str();
}

std::optional<int> CommandLine::Parse(int argc, const char* const* argv) {
    auto fail = [&](const std::string& message) {
        std::fprintf(stderr, "%s: %s\n%s", program_.c_str(), message.c_str(), Usage().c_str());
        return 2;
    };
    size_t positional = 0;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(Usage().c_str(), stdout);
            return 0;
        }
        // A single dash does not make an option: -5 fills the next positional.
        if (arg.rfind("--", 0) != 0) {
            if (positional >= positionals_.size()) return fail("unexpected argument '" + arg + "'");
            *positionals_[positional++].out = arg;
            continue;
        }
        std::string name = arg.substr(2), value;
        bool hasValue = false;
        if (auto eq = name.find('='); eq != std::string::npos) {
            // Only the first = splits, so --out=a=b gives the name out and the value a=b. The
            // value is cut out before name is shortened.
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            hasValue = true;
        }
        const Spec* spec = nullptr;
        for (auto& o : options_) {
            if (o.name == name) spec = &o;
        }
        if (!spec) return fail("unknown option '--" + name + "'");
        if (spec->flag) {
            if (hasValue) return fail("option '--" + name + "' takes no value");
            *spec->flag = true;
            continue;
        }
        if (!hasValue) {
            if (i + 1 >= argc)
                return fail("option '--" + name + "' needs a value (" + spec->valueName + ")");
            // The next word is taken whatever it looks like, so -5 works as a value, and --help in
            // this place is a value too.
            value = argv[++i];
        }
        if (!spec->set(value)) return fail("bad value '" + value + "' for option '--" + name + "'");
    }
    for (size_t p = positional; p < positionals_.size(); ++p) {
        if (positionals_[p].required) return fail("missing " + positionals_[p].name);
    }
    return std::nullopt;
}

}  // namespace arena
