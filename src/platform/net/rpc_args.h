// Typed remote-call arguments: C++ values to wire values and back. Senders pass plain values
// (int, float, bool, byte, string, Vector3, int arrays, object arrays, enums); handlers declare
// the same types as parameters and get them unpacked, or are skipped with a warning when the
// types do not match.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/engine/math.h"
#include "platform/net/net_value.h"

namespace arena {

using net::NetArray;
using net::NetValue;

// Picks the wire type at compile time from the bare C++ type. The order of the branches matters:
// bool and uint8_t are integral too, so they must be tested before the general integer case or
// they would travel as int.
template <class T>
NetValue ToNetValue(const T& value) {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, NetValue>) {
        return value;
    } else if constexpr (std::is_same_v<U, bool>) {
        return NetValue(value);
    } else if constexpr (std::is_same_v<U, uint8_t>) {
        return NetValue(value);
    } else if constexpr (std::is_enum_v<U>) {
        using B = std::underlying_type_t<U>;
        // One-byte enums travel as a byte and wider ones as int32. FromNetValue accepts both forms
        // for an enum, so changing the underlying type's size does not by itself stop the value
        // from being read.
        if constexpr (sizeof(B) == 1) {
            return NetValue(static_cast<uint8_t>(value));
        } else {
            return NetValue(static_cast<int32_t>(value));
        }
    } else if constexpr (std::is_integral_v<U>) {
        // Wider integers are cut to 32 bits: 4294967297 travels as 1. Values have to fit int32 to
        // arrive unchanged.
        return NetValue(static_cast<int32_t>(value));
    } else if constexpr (std::is_floating_point_v<U>) {
        // A double is narrowed to float here, so digits beyond float precision are lost.
        return NetValue(static_cast<float>(value));
    } else if constexpr (std::is_same_v<U, std::string> || std::is_convertible_v<U, const char*>) {
        // A string literal is deduced as a char array, which the convertibility test catches. A
        // char pointer must not be null, since std::string is built from it.
        return NetValue(std::string(value));
    } else if constexpr (std::is_same_v<U, Vector3>) {
        return NetValue(glm::vec3(value));
    } else if constexpr (std::is_same_v<U, std::vector<int32_t>> ||
                         std::is_same_v<U, std::vector<int>>) {
        return NetValue(std::vector<int32_t>(value.begin(), value.end()));
    } else if constexpr (std::is_same_v<U, NetArray>) {
        return NetValue(value);
    } else {
        // The condition depends on U, so it fails only when an unsupported type is really used,
        // not whenever the header is compiled.
        static_assert(sizeof(U) == 0, "this type cannot travel as a remote-call argument");
    }
}

template <class... A>
NetArray ToNetArgs(const A&... args) {
    // A braced list is evaluated left to right, so argument order is kept: (7, 1.5f, "hi") becomes
    // int, float, string. No arguments give an empty array.
    return NetArray{ToNetValue(args)...};
}

// Reads a wire value as T; nullopt when it holds another type. Bytes widen to int and numbers
// to float; nothing else converts.
template <class T>
std::optional<T> FromNetValue(const NetValue& v) {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, NetValue>) {
        return v;
    } else if constexpr (std::is_same_v<U, bool>) {
        // The test is on the pointer, not on the value, so a stored false comes back as a present
        // false rather than as nullopt.
        if (auto* b = v.Get<bool>()) return *b;
        return std::nullopt;
    } else if constexpr (std::is_same_v<U, uint8_t>) {
        // An int is not narrowed to a byte, even when it would fit: 5 sent as int gives nullopt
        // here.
        if (auto* b = v.Get<uint8_t>()) return *b;
        return std::nullopt;
    } else if constexpr (std::is_enum_v<U>) {
        if (auto* b = v.Get<uint8_t>()) return static_cast<U>(*b);
        if (auto* i = v.Get<int32_t>()) return static_cast<U>(*i);
        return std::nullopt;
    } else if constexpr (std::is_integral_v<U>) {
        // The wire int is cast to the declared type, so a narrower parameter wraps: 70000 read as
        // int16_t becomes 4464.
        if (auto* i = v.Get<int32_t>()) return static_cast<U>(*i);
        if (auto* b = v.Get<uint8_t>()) return static_cast<U>(*b);
        return std::nullopt;
    } else if constexpr (std::is_floating_point_v<U>) {
        // Left unset until AsFloat succeeds, so it must not be read on the failing path.
        float f;
        if (v.AsFloat(f)) return static_cast<U>(f);
        return std::nullopt;
    } else if constexpr (std::is_same_v<U, std::string>) {
        if (auto* s = v.Get<std::string>()) return *s;
        return std::nullopt;
    } else if constexpr (std::is_same_v<U, Vector3>) {
        if (auto* p = v.Get<glm::vec3>()) return Vector3(*p);
        return std::nullopt;
    } else if constexpr (std::is_same_v<U, std::vector<int32_t>>) {
        if (auto* a = v.Get<std::vector<int32_t>>()) return *a;
        return std::nullopt;
    } else if constexpr (std::is_same_v<U, NetArray>) {
        if (auto* a = v.Get<NetArray>()) return *a;
        return std::nullopt;
    } else {
        static_assert(sizeof(U) == 0, "this type cannot be read from a remote-call argument");
    }
}

// The name of the C++ parameter type, for mismatch warnings.
template <class T>
const char* NetTypeName() {
    using U = std::remove_cvref_t<T>;
    // Follows the branch order of ToNetValue so that bool and byte are not named "int". Types
    // without a name of their own, NetValue among them, end as "value" instead of failing to
    // compile.
    if constexpr (std::is_same_v<U, bool>)
        return "bool";
    else if constexpr (std::is_same_v<U, uint8_t> || (std::is_enum_v<U> && sizeof(U) == 1))
        return "byte";
    else if constexpr (std::is_integral_v<U> || std::is_enum_v<U>)
        return "int";
    else if constexpr (std::is_floating_point_v<U>)
        return "float";
    else if constexpr (std::is_same_v<U, std::string>)
        return "string";
    else if constexpr (std::is_same_v<U, Vector3>)
        return "vector3";
    else if constexpr (std::is_same_v<U, std::vector<int32_t>>)
        return "int[]";
    else if constexpr (std::is_same_v<U, NetArray>)
        return "object[]";
    else
        return "value";
}

}  // namespace arena
