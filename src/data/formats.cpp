/*
 * Turns numbers into display text and fills numbered placeholders in message patterns. A number is
 * first split into sign, integer digits and rounded fraction digits, and Render then adds padding,
 * grouping and the sign, so the public functions differ mainly in the options they pass. Integers
 * have their own path that avoids double, which keeps large values exact. Composite picks the
 * arguments and ApplySpec maps each spec to one of those functions; a spec it cannot use falls
 * back to the plain form of the number.
 */
#include "data/formats.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

namespace arena::Format {

namespace {

struct Digits {
    bool negative = false;
    std::string integer;   // at least "0"
    std::string fraction;  // exactly the requested decimals
};

// Grouping "1234567" -> "1,234,567".
std::string Group(const std::string& integer) {
    std::string out;
    size_t n = integer.size();
    for (size_t i = 0; i < n; ++i) {
        // Counts from the right: with 7 digits the commas go before positions 1 and 4.
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += integer[i];
    }
    return out;
}

Digits FromInteger(int64_t value) {
    Digits d;
    d.negative = value < 0;
    // Through unsigned so that the most negative value has a magnitude too.
    uint64_t magnitude =
        d.negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    d.integer = std::to_string(magnitude);
    return d;
}

// Rounds half away from zero at `decimals` digits. glibc prints the exact binary value, so the
// extra digits decide a tie exactly for every magnitude that can have a tie at that position.
Digits FromDouble(double value, int decimals) {
    Digits d;
    if (decimals < 0) decimals = 0;
    if (decimals > 15) decimals = 15;
    const int extra = 30;
    // The largest double has 309 integer digits, so 400 plus the decimals also leaves room for the
    // point and the terminator.
    std::vector<char> buffer(400 + decimals + extra);
    int n = std::snprintf(buffer.data(), buffer.size(), "%.*f", decimals + extra, std::fabs(value));
    std::string text(buffer.data(), n > 0 ? static_cast<size_t>(n) : 0);
    size_t dot = text.find('.');
    std::string integer = text.substr(0, dot);
    std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
    fraction.resize(decimals + extra, '0');
    // This is the first dropped digit: 2.5 at 0 decimals gives '5' and rounds up, on the absolute
    // value, hence away from zero.
    bool roundUp = fraction[decimals] >= '5';
    std::string kept = integer + fraction.substr(0, decimals);
    if (roundUp) {
        // Carries through the 9s: 9.96 at 1 decimal keeps "99", becomes "00", and gets a leading
        // 1, so "100" splits into "10" and "0".
        int i = static_cast<int>(kept.size()) - 1;
        while (i >= 0 && kept[i] == '9')
            kept[i--] = '0';
        if (i < 0) {
            kept.insert(kept.begin(), '1');
        } else {
            ++kept[i];
        }
    }
    d.integer = kept.substr(0, kept.size() - decimals);
    d.fraction = kept.substr(kept.size() - decimals);
    size_t firstNonZero = d.integer.find_first_not_of('0');
    d.integer = firstNonZero == std::string::npos ? "0" : d.integer.substr(firstNonZero);
    // A value that rounds to zero shows no sign.
    bool zero = d.integer == "0" && d.fraction.find_first_not_of('0') == std::string::npos;
    d.negative = std::signbit(value) && !zero;
    return d;
}

std::string NonFinite(double value) {
    if (std::isnan(value)) return "NaN";
    return value < 0 ? "-Infinity" : "Infinity";
}

std::string Render(const Digits& d, bool group, int minIntegerDigits = 1) {
    std::string integer = d.integer;
    // The width counts digits without the sign, so -5 at 2 digits gives "-05".
    if (static_cast<int>(integer.size()) < minIntegerDigits)
        integer.insert(0, static_cast<size_t>(minIntegerDigits) - integer.size(), '0');
    std::string out = d.negative ? "-" : "";
    out += group ? Group(integer) : integer;
    if (!d.fraction.empty()) out += "." + d.fraction;
    return out;
}

std::string Shortest(double value) {
    if (!std::isfinite(value)) return NonFinite(value);
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// The fallback applies to a missing count, as in a bare "N"; text with leftovers, such as "2x",
// and negative counts give -1, which the caller treats as an unusable spec.
int ParseCount(std::string_view text, int fallback) {
    if (text.empty()) return fallback;
    int value = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || value < 0) return -1;
    return value;
}

std::string ApplySpec(const Arg& a, std::string_view spec) {
    const auto& arg = a.value;
    // Text ignores its spec, so "{0:N0}" with a string argument prints the string as it is.
    if (const auto* s = std::get_if<std::string>(&arg)) return *s;
    bool isInteger = std::holds_alternative<int64_t>(arg);
    int64_t i = isInteger ? std::get<int64_t>(arg) : 0;
    double x = isInteger ? static_cast<double>(i) : std::get<double>(arg);
    if (spec.empty()) return isInteger ? std::to_string(i) : Shortest(x);
    char kind = spec[0];
    // Tested ahead of the letters: "00" is a width of 2, not a kind with a count.
    if (spec.find_first_not_of('0') == std::string_view::npos) {
        int digits = static_cast<int>(spec.size());
        return isInteger ? ZeroPadded(i, digits) : ZeroPadded(x, digits);
    }
    if (kind == 'N' || kind == 'n') {
        int decimals = ParseCount(spec.substr(1), 2);
        // An integer with no decimals stays int64, because a double cannot hold every whole number
        // beyond 2^53.
        if (decimals >= 0) return isInteger && decimals == 0 ? N0(i) : Number(x, decimals);
    } else if (kind == 'F' || kind == 'f') {
        int decimals = ParseCount(spec.substr(1), 2);
        if (decimals >= 0) return Fixed(x, decimals);
    } else if ((kind == 'D' || kind == 'd') && isInteger) {
        // D needs an integer; with a double it falls through to the shortest form.
        int digits = ParseCount(spec.substr(1), 1);
        if (digits >= 0) return ZeroPadded(i, digits);
    }
    return isInteger ? std::to_string(i) : Shortest(x);
}

}  // namespace

std::string N0(int64_t value) {
    return Render(FromInteger(value), true);
}

std::string N0(double value) {
    return Number(value, 0);
}

std::string Number(double value, int decimals) {
    if (!std::isfinite(value)) return NonFinite(value);
    return Render(FromDouble(value, decimals), true);
}

std::string Fixed(double value, int decimals) {
    if (!std::isfinite(value)) return NonFinite(value);
    return Render(FromDouble(value, decimals), false);
}

std::string ZeroPadded(int64_t value, int digits) {
    return Render(FromInteger(value), false, digits);
}

std::string ZeroPadded(double value, int digits) {
    if (!std::isfinite(value)) return NonFinite(value);
    return Render(FromDouble(value, 0), false, digits);
}

std::string Clock(double minutes, double seconds) {
    return ZeroPadded(minutes, 1) + ":" + ZeroPadded(seconds, 2);
}

std::string ClockFromSeconds(double t) {
    // Both parts are floored before Clock, whose padding rounds: 125.7 gives 2 and 5, so "2:05",
    // while an unfloored 59.7 would show as "0:60".
    double minutes = std::floor(t / 60);
    double seconds = std::floor(t - minutes * 60);
    return Clock(minutes, seconds);
}

std::string Composite(std::string_view pattern, std::initializer_list<Arg> args) {
    std::string out;
    const Arg* argv = args.begin();
    size_t argc = args.size();
    for (size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c == '}' && i + 1 < pattern.size() && pattern[i + 1] == '}') {
            out += '}';
            ++i;
            continue;
        }
        if (c != '{') {
            out += c;
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '{') {
            out += '{';
            ++i;
            continue;
        }
        size_t close = pattern.find('}', i);
        if (close == std::string_view::npos) {
            // Without a closing brace the rest of the pattern is copied unchanged and the scan
            // ends.
            out += pattern.substr(i);
            break;
        }
        std::string_view inside = pattern.substr(i + 1, close - i - 1);
        size_t colon = inside.find(':');
        std::string_view indexText = inside.substr(0, colon);
        std::string_view spec = colon == std::string_view::npos ? "" : inside.substr(colon + 1);
        size_t index = 0;
        auto r = std::from_chars(indexText.data(), indexText.data() + indexText.size(), index);
        // The index must be digits through to its end and name an existing argument; "{x}", or
        // "{2}" with two arguments, is copied with its braces.
        if (indexText.empty() || r.ec != std::errc() ||
            r.ptr != indexText.data() + indexText.size() || index >= argc) {
            out += pattern.substr(i, close - i + 1);
        } else {
            out += ApplySpec(argv[index], spec);
        }
        i = close;
    }
    return out;
}

}  // namespace arena::Format
