/*
 * Holds the parts of JSON field reading that do not depend on the field's type, which the
 * templates in the header call. A reader pairs one JSON object with its path and remembers the
 * keys asked for, so that UnreadKeys can list the rest. Assets are looked up at once, but object
 * references are queued in the shared LoadContext and assigned only when its deferred functions
 * are run. Failures are thrown as LoadError with the file and the path.
 */
#include "platform/engine/fields.h"

#include <cxxabi.h>
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/engine/assets.h"

namespace arena {

namespace {
// Readable type name for messages, without the leading namespace: arena::Foo becomes Foo. The
// demangled buffer comes from malloc, hence std::free as the deleter; if demangling fails the raw
// name is used.
std::string Demangle(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string s = status == 0 && name ? name.get() : type.name();
    if (s.rfind("arena::", 0) == 0) s = s.substr(7);
    return s;
}
}  // namespace

// The base is built first, from copies, so the moves into the members come after the last use of
// the arguments. An empty path, the root, shows as / in the message only.
LoadError::LoadError(std::string f, std::string p, std::string w)
    : std::runtime_error(f + ": " + (p.empty() ? "/" : p) + ": " + w),
      file(std::move(f)),
      jsonPath(std::move(p)),
      problem(std::move(w)) {}

std::string detail::OutOfRange(const std::string& lo, const std::string& hi,
                               const std::string& found) {
    return "out of range: must be within [" + lo + ", " + hi + "], found " + found;
}

const char* detail::JsonTypeName(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::object:
            return "an object";
        case Json::value_t::array:
            return "an array";
        case Json::value_t::string:
            return "a string";
        case Json::value_t::boolean:
            return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "an integer";
        case Json::value_t::number_float:
            return "a number";
        default:
            return "something else";
    }
}

FieldReader::FieldReader(const Json& object, LoadContext& context, std::string jsonPath)
    : object_(object), context_(context), path_(std::move(jsonPath)) {}

bool FieldReader::Has(std::string_view key) const {
    auto it = object_.is_object() ? object_.find(key) : object_.end();
    bool has = it != object_.end();
    // Asking for a key already counts as reading it. The view is taken from the JSON object's own
    // key, since the caller's key may not live as long as read_.
    if (has) read_.emplace_back(it.key());
    return has;
}

std::string FieldReader::ChildPath(std::string_view key) const {
    return path_ + "/" + std::string(key);
}

void FieldReader::Fail(std::string_view key, std::string_view what) const {
    throw LoadError(context_.file, ChildPath(key), std::string(what));
}

void FieldReader::FailAt(const std::string& jsonPath, std::string_view what) const {
    throw LoadError(context_.file, jsonPath, std::string(what));
}

// Looks at this object's own keys only, so call it after all reads; a key asked for later would
// still be listed.
std::vector<std::string> FieldReader::UnreadKeys(
    std::initializer_list<std::string_view> ignore) const {
    std::vector<std::string> out;
    if (!object_.is_object()) return out;
    for (auto it = object_.begin(); it != object_.end(); ++it) {
        const std::string& k = it.key();
        if (!k.empty() && k[0] == '_') continue;
        if (std::find(ignore.begin(), ignore.end(), k) != ignore.end()) continue;
        if (std::find(read_.begin(), read_.end(), k) != read_.end()) continue;
        out.push_back(k);
    }
    return out;
}

Asset* FieldReader::FindAsset(const std::string& p, const std::string& name,
                              const std::type_info& type, bool (*isType)(const Asset*)) const {
    AssetDatabase* db = context_.assets;
    if (!db) FailAt(p, "asset references need an asset database");
    if (!db->HasAsset(name)) FailAt(p, "no asset named \"" + name + "\"");
    Asset* asset = nullptr;
    try {
        asset = db->LoadOrThrow(name);
    } catch (const LoadError& e) {
        // Rethrown so that the error points at the field holding the reference, with the asset's
        // own error kept inside the text.
        FailAt(p, "asset \"" + name + "\" failed to load (" + e.what() + ")");
    }
    // Read casts the result with static_cast, so the type has to be proved here.
    if (!isType(asset)) {
        FailAt(p, "asset \"" + name + "\" is a " + asset->typeName() + ", not a " + Demangle(type));
    }
    return asset;
}

// Without an asset database no template exists, so Read rejects every non-empty template name.
bool FieldReader::TemplateExists(const std::string& name) const {
    return context_.assets && context_.assets->HasTemplate(name);
}

void FieldReader::DeferRef(const std::string& p, std::string objectPath,
                           std::function<bool(GameObject*)> assign) const {
    // Captures the context and not this reader, because readers of nested objects are gone once
    // their Read returns. The context, and the field that assign writes to, must stay at the same
    // address until the deferred functions have run.
    LoadContext* ctx = &context_;
    ctx->deferred.push_back(
        [ctx, p, objectPath = std::move(objectPath), assign = std::move(assign)] {
            if (!ctx->resolve)
                throw LoadError(ctx->file, p,
                                "object references are only allowed in templates and scenes");
            GameObject* object = ctx->resolve(objectPath);
            if (!object) throw LoadError(ctx->file, p, "no object at path \"" + objectPath + "\"");
            if (!assign(object)) {
                throw LoadError(
                    ctx->file, p,
                    "object \"" + objectPath + "\" has no component of the referenced type");
            }
        });
}

}  // namespace arena
