// Reading configured fields of components and assets from JSON. Every failure names the file,
// the JSON path and what is wrong. A struct type becomes readable as a nested JSON object by
// declaring, next to it, `void ReadFields(FieldReader& r, MyStruct& s)` that reads each field.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/game_object.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace arena {

using Json = nlohmann::json;

class Asset;
class AssetDatabase;

class LoadError : public std::runtime_error {
public:
    LoadError(std::string file, std::string jsonPath, std::string what);
    const std::string file, jsonPath, problem;
};

// The name of a template (checked to exist when loaded).
struct TemplateName {
    std::string name;
    bool empty() const { return name.empty(); }
    friend bool operator==(const TemplateName&, const TemplateName&) = default;
};

// What a load needs beyond the JSON: where assets come from, how object paths of the scene or
// template being built resolve, and the reference fix-ups to run once every object exists.
struct LoadContext {
    std::string file;
    AssetDatabase* assets = nullptr;
    // Object at a path of the scene or template being built ("." is the template root).
    std::function<GameObject*(std::string_view path)> resolve;
    std::vector<std::function<void()>> deferred;
};

class FieldReader {
public:
    FieldReader(const Json& object, LoadContext& context, std::string jsonPath);

    // Reads key into value when present; a missing key keeps the default.
    template <class T>
    FieldReader& operator()(std::string_view key, T& value);
    template <class T>
    FieldReader& Required(std::string_view key, T& value);
    // Reads key like operator() and fails, naming the range, unless lo <= value <= hi.
    template <class T>
    FieldReader& Range(std::string_view key, T& value, T lo, T hi);
    // The same for every element of a list of numbers.
    template <class T>
    FieldReader& Range(std::string_view key, std::vector<T>& values, T lo, T hi);
    bool Has(std::string_view key) const;
    const Json& json() const { return object_; }
    const std::string& path() const { return path_; }
    LoadContext& context() const { return context_; }
    [[noreturn]] void Fail(std::string_view key, std::string_view what) const;
    [[noreturn]] void FailAt(const std::string& jsonPath, std::string_view what) const;

    // Keys of this object that no read asked for (keys starting with '_' are comments).
    std::vector<std::string> UnreadKeys(std::initializer_list<std::string_view> ignore) const;

    // Reading one JSON value (used by operator(); call it for custom element types).
    template <class T>
    void Read(const Json& j, const std::string& jsonPath, T& out) const;

private:
    std::string ChildPath(std::string_view key) const;
    Asset* FindAsset(const std::string& jsonPath, const std::string& name,
                     const std::type_info& type, bool (*isType)(const Asset*)) const;
    bool TemplateExists(const std::string& name) const;
    void DeferRef(const std::string& jsonPath, std::string objectPath,
                  std::function<bool(GameObject*)> assign) const;

    const Json& object_;
    LoadContext& context_;
    std::string path_;
    mutable std::vector<std::string_view> read_;  // keys of object_ (they live as long as it)
};

namespace detail {
template <class T>
struct IsVector : std::false_type {};
template <class U, class A>
struct IsVector<std::vector<U, A>> : std::true_type {};
template <class T>
struct IsRef : std::false_type {};
template <class U>
struct IsRef<Ref<U>> : std::true_type {
    using Type = U;
};
template <class T>
struct IsStringMap : std::false_type {};
template <class U>
struct IsStringMap<std::map<std::string, U>> : std::true_type {};
template <class T>
concept HasReadFields = requires(FieldReader& r, T& t) {
    ReadFields(r, t);
};
const char* JsonTypeName(const Json& j);
// The text of a number for messages: integers without a fraction.
template <class T>
std::string NumberText(T value) {
    if constexpr (std::is_floating_point_v<T>) {
        std::string text = std::to_string(value);
        if (text.find('.') != std::string::npos) {
            text.erase(text.find_last_not_of('0') + 1);
            if (text.back() == '.') text.pop_back();
        }
        return text;
    } else {
        return std::to_string(value);
    }
}
// "out of range: must be within [lo, hi]" and what was found.
std::string OutOfRange(const std::string& lo, const std::string& hi, const std::string& found);
// A JSON integer read into T, failing when it does not fit (no silent wrap-around).
template <class T>
T FittingInteger(const FieldReader& r, const Json& j, const std::string& p) {
    using Limits = std::numeric_limits<T>;
    bool fits;
    if (j.is_number_unsigned()) {
        fits = j.get<uint64_t>() <= static_cast<uint64_t>(Limits::max());
    } else {
        const int64_t v = j.get<int64_t>();
        fits = v >= static_cast<int64_t>(Limits::min());
        if constexpr (sizeof(T) < sizeof(int64_t)) fits = fits && v <= int64_t{Limits::max()};
    }
    if (!fits) {
        r.FailAt(
            p, OutOfRange(std::to_string(Limits::min()), std::to_string(Limits::max()), j.dump()));
    }
    return j.get<T>();
}
// A JSON number read into T, failing when it is not finite in T (1e300 in a float).
template <class T>
T FiniteNumber(const FieldReader& r, const Json& j, const std::string& p) {
    const double value = j.get<double>();
    if (!std::isfinite(value) ||
        std::abs(value) > static_cast<double>(std::numeric_limits<T>::max()))
        r.FailAt(p, OutOfRange(NumberText(-std::numeric_limits<T>::max()),
                               NumberText(std::numeric_limits<T>::max()), j.dump()));
    return static_cast<T>(value);
}
template <int N>
void ReadVector(const FieldReader& r, const Json& j, const std::string& p, float* out) {
    if (!j.is_array() || j.size() != N)
        r.FailAt(p, "expected an array of " + std::to_string(N) + " numbers");
    for (int i = 0; i < N; ++i) {
        if (!j[i].is_number())
            r.FailAt(p, "expected an array of " + std::to_string(N) + " numbers");
        out[i] = FiniteNumber<float>(r, j[i], p + "/" + std::to_string(i));
    }
}
}  // namespace detail

template <class T>
FieldReader& FieldReader::operator()(std::string_view key, T& value) {
    auto it = object_.find(key);
    if (it != object_.end()) {
        read_.emplace_back(it.key());
        Read(*it, ChildPath(key), value);
    }
    return *this;
}

template <class T>
FieldReader& FieldReader::Required(std::string_view key, T& value) {
    if (!Has(key)) Fail(key, "is required");
    return (*this)(key, value);
}

template <class T>
FieldReader& FieldReader::Range(std::string_view key, T& value, T lo, T hi) {
    (*this)(key, value);
    if (Has(key) && (value < lo || value > hi)) {
        Fail(key, detail::OutOfRange(detail::NumberText(lo), detail::NumberText(hi),
                                     detail::NumberText(value)));
    }
    return *this;
}

template <class T>
FieldReader& FieldReader::Range(std::string_view key, std::vector<T>& values, T lo, T hi) {
    (*this)(key, values);
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i] < lo || values[i] > hi) {
            FailAt(ChildPath(key) + "/" + std::to_string(i),
                   detail::OutOfRange(detail::NumberText(lo), detail::NumberText(hi),
                                      detail::NumberText(values[i])));
        }
    }
    return *this;
}

template <class T>
void FieldReader::Read(const Json& j, const std::string& p, T& out) const {
    using detail::JsonTypeName;
    if constexpr (std::is_same_v<T, bool>) {
        if (!j.is_boolean()) FailAt(p, std::string("expected a boolean, found ") + JsonTypeName(j));
        out = j.get<bool>();
    } else if constexpr (std::is_enum_v<T>) {
        if (!j.is_number_integer())
            FailAt(p, std::string("expected an integer, found ") + JsonTypeName(j));
        out = static_cast<T>(detail::FittingInteger<std::underlying_type_t<T>>(*this, j, p));
    } else if constexpr (std::is_integral_v<T>) {
        if (!j.is_number_integer())
            FailAt(p, std::string("expected an integer, found ") + JsonTypeName(j));
        out = detail::FittingInteger<T>(*this, j, p);
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!j.is_number()) FailAt(p, std::string("expected a number, found ") + JsonTypeName(j));
        out = detail::FiniteNumber<T>(*this, j, p);
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!j.is_string()) FailAt(p, std::string("expected a string, found ") + JsonTypeName(j));
        out = j.get<std::string>();
    } else if constexpr (std::is_same_v<T, Vector2>) {
        detail::ReadVector<2>(*this, j, p, &out.x);
    } else if constexpr (std::is_same_v<T, Vector3>) {
        detail::ReadVector<3>(*this, j, p, &out.x);
    } else if constexpr (std::is_same_v<T, Vector4>) {
        detail::ReadVector<4>(*this, j, p, &out.x);
    } else if constexpr (std::is_same_v<T, Quaternion>) {
        Vector3 euler;
        detail::ReadVector<3>(*this, j, p, &euler.x);  // Euler degrees
        out = Math::Euler(euler);
    } else if constexpr (std::is_same_v<T, TemplateName>) {
        if (!j.is_string())
            FailAt(p, std::string("expected a template name, found ") + JsonTypeName(j));
        std::string name = j.get<std::string>();
        if (!name.empty() && !TemplateExists(name)) FailAt(p, "no template named \"" + name + "\"");
        out.name = name;
    } else if constexpr (detail::IsVector<T>::value) {
        if (!j.is_array()) FailAt(p, std::string("expected an array, found ") + JsonTypeName(j));
        T result;
        result.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i)
            Read(j[i], p + "/" + std::to_string(i), result[i]);
        out = std::move(result);
    } else if constexpr (detail::IsStringMap<T>::value) {
        if (!j.is_object()) FailAt(p, std::string("expected an object, found ") + JsonTypeName(j));
        T result;
        for (auto it = j.begin(); it != j.end(); ++it)
            Read(it.value(), p + "/" + it.key(), result[it.key()]);
        out = std::move(result);
    } else if constexpr (std::is_pointer_v<T> &&
                         std::is_base_of_v<Asset, std::remove_cv_t<std::remove_pointer_t<T>>>) {
        using A = std::remove_cv_t<std::remove_pointer_t<T>>;
        if (j.is_null()) {
            out = nullptr;
            return;
        }
        if (!j.is_string())
            FailAt(p, std::string("expected an asset name, found ") + JsonTypeName(j));
        out = static_cast<A*>(FindAsset(p, j.get<std::string>(), typeid(A), [](const Asset* a) {
            return dynamic_cast<const A*>(a) != nullptr;
        }));
    } else if constexpr (detail::IsRef<T>::value) {
        using U = typename detail::IsRef<T>::Type;
        if (j.is_null()) {
            out.reset();
            return;
        }
        if (!j.is_string())
            FailAt(p, std::string("expected an object path, found ") + JsonTypeName(j));
        T* target = &out;
        DeferRef(p, j.get<std::string>(), [target](GameObject* object) {
            if constexpr (std::is_same_v<U, GameObject>) {
                *target = Ref<GameObject>(object);
                return true;
            } else {
                U* c = object->template GetComponent<U>();
                *target = Ref<U>(c);
                return c != nullptr;
            }
        });
    } else if constexpr (detail::HasReadFields<T>) {
        if (!j.is_object()) FailAt(p, std::string("expected an object, found ") + JsonTypeName(j));
        FieldReader nested(j, context_, p);
        ReadFields(nested, out);
    } else {
        static_assert(sizeof(T) == 0, "no way to read this field type from JSON");
    }
}

}  // namespace arena
