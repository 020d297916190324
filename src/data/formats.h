// Display formats shared by every view: "N0" counts and amounts (thousands separated by ",",
// no decimals, half away from zero), zero-padded integers, the "m:ss" clock, "N/A" for a
// missing value, and a small composite formatter for the "{0} ... {1:N0}" message patterns.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace arena::Format {

// Shown for a currency or price that is not configured.
inline constexpr std::string_view NotAvailable = "N/A";

// "N0": 1234567 -> "1,234,567", -1234 -> "-1,234", 2.5 -> "3", -2.5 -> "-3".
std::string N0(int64_t value);
std::string N0(double value);
// "N<decimals>": grouped integer part and exactly `decimals` decimals (0 to 15), half away
// from zero on the exact value of the double.
std::string Number(double value, int decimals);
// "F<decimals>": like Number without grouping.
std::string Fixed(double value, int decimals);
// A custom pattern of zeros ("0", "00", "0000"): at least `digits` digits, zero-padded.
std::string ZeroPadded(int64_t value, int digits);
std::string ZeroPadded(double value, int digits);
// "{0:0}:{1:00}": 2 minutes 5 seconds -> "2:05".
std::string Clock(double minutes, double seconds);
// The clock of a remaining time in seconds: minutes = floor(t / 60), seconds the rest floored.
std::string ClockFromSeconds(double seconds);

// One argument of a composite pattern: an integer, a floating-point number or a text.
struct Arg {
    std::variant<int64_t, double, std::string> value;
    template <class I>
    requires std::is_integral_v<I> Arg(I v) : value(static_cast<int64_t>(v)) {}
    Arg(double v) : value(v) {}
    Arg(float v) : value(static_cast<double>(v)) {}
    Arg(std::string v) : value(std::move(v)) {}
    Arg(std::string_view v) : value(std::string(v)) {}
    Arg(const char* v) : value(std::string(v)) {}
};

// Replaces "{index}" and "{index:spec}" by the argument (spec: N<d>, F<d>, D<d> or a run of
// zeros); "{{" and "}}" are literal braces. A placeholder without an argument stays as written.
std::string Composite(std::string_view pattern, std::initializer_list<Arg> args);

}  // namespace arena::Format
