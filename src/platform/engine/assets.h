// Content: the registry of component and asset types loadable from JSON, and the typed asset
// database over the content folder. An asset is a JSON file {"type": "...", fields...}
// anywhere under content/ except templates/ and scenes/, or a media file (sound: .wav, .ogg)
// read by the type registered for its extension; its name is the file's stem.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/engine/fields.h"

namespace arena {

class Component;

// Base of every data record loaded from content.
class Asset {
public:
    virtual ~Asset() = default;
    const std::string& name() const { return name_; }
    const std::string& file() const { return file_; }
    const std::string& typeName() const { return typeName_; }

private:
    friend class AssetDatabase;
    std::string name_, file_, typeName_;
};

// True for a name that is safe to turn into a content file path: not empty, no path
// separator, no "..", no control characters.
bool IsSafeContentName(std::string_view name);

class ComponentRegistry {
public:
    struct ComponentType {
        std::string name;
        std::function<std::unique_ptr<Component>()> create;
        std::function<void(FieldReader&, Component&)> read;
        // A copy of a component of this type that has not woken yet; empty for a type that
        // cannot be copied.
        std::function<std::unique_ptr<Component>(const Component&)> copy;
        const std::type_info* type = nullptr;
    };
    struct AssetType {
        std::string name;
        std::function<std::unique_ptr<Asset>()> create;
        std::function<void(FieldReader&, Asset&)> read;
    };
    // An asset made from a media file; read throws LoadError for a file it cannot use.
    struct FileAssetType {
        std::string name;
        std::function<std::unique_ptr<Asset>()> create;
        std::function<void(const std::filesystem::path&, Asset&)> read;
    };

    // Registers a component type under its class name with its field reader (may be empty).
    template <class T>
    void Register(std::string name, std::function<void(FieldReader&, T&)> fields = {}) {
        ComponentType type{name,
                           [] {
                               auto c = std::make_unique<T>();
                               detail::NoteOwnHooks(*c);
                               return std::unique_ptr<Component>(std::move(c));
                           },
                           {}};
        if (fields)
            type.read = [fields](FieldReader& r, Component& c) { fields(r, static_cast<T&>(c)); };
        if constexpr (std::is_copy_constructible_v<T>) {
            type.copy = [](const Component& c) {
                return std::unique_ptr<Component>(std::make_unique<T>(static_cast<const T&>(c)));
            };
        }
        type.type = &typeid(T);
        names_[std::type_index(typeid(T))] = name;
        componentTypes_[name] = std::move(type);
    }
    template <class T>
    void RegisterAsset(std::string name, std::function<void(FieldReader&, T&)> fields = {}) {
        AssetType type{name, [] { return std::unique_ptr<Asset>(new T()); }, {}};
        if (fields)
            type.read = [fields](FieldReader& r, Asset& a) { fields(r, static_cast<T&>(a)); };
        assetTypes_[name] = std::move(type);
    }
    // Registers the asset type of media files with that extension (".wav").
    template <class T>
    void RegisterFileAsset(std::string name, const std::string& extension,
                           std::function<void(const std::filesystem::path&, T&)> read) {
        fileAssetTypes_[extension] = FileAssetType{
            name, [] { return std::unique_ptr<Asset>(new T()); },
            [read](const std::filesystem::path& p, Asset& a) { read(p, static_cast<T&>(a)); }};
    }

    const ComponentType* FindComponent(std::string_view name) const;
    const AssetType* FindAsset(std::string_view name) const;
    const FileAssetType* FindFileAsset(std::string_view extension) const;
    // Registered name of a component's dynamic type, or "".
    const std::string& NameOf(const Component& component) const;

private:
    std::unordered_map<std::string, ComponentType> componentTypes_;
    std::unordered_map<std::string, AssetType> assetTypes_;
    std::unordered_map<std::string, FileAssetType> fileAssetTypes_;  // by extension
    std::unordered_map<std::type_index, std::string> names_;
};

class AssetDatabase {
public:
    // Indexes every file under root (an empty root gives an empty database). Duplicate asset
    // names and unreadable files are reported by Errors(), not thrown.
    AssetDatabase(std::filesystem::path root, const ComponentRegistry& registry);

    const std::filesystem::path& root() const { return root_; }

    // The asset of that name and type, loaded on first use. Null, with an error logged, when it
    // is missing, of another type or fails to load.
    template <class T>
    T* Load(std::string_view name) {
        Asset* a = LoadAny(name);
        T* t = dynamic_cast<T*>(a);
        if (a && !t) ReportWrongType(name, typeid(T).name());
        return t;
    }
    // Like Load, but throws LoadError instead of logging.
    Asset* LoadOrThrow(std::string_view name);
    Asset* LoadAny(std::string_view name);
    // Every asset of type T (or derived), ordered by file path. Media files of an extension no
    // type reads are left out.
    template <class T>
    std::vector<T*> LoadAll() {
        std::vector<T*> out;
        for (const auto& name : NamesInPathOrder()) {
            if (!HasReader(name)) continue;
            if (auto* t = dynamic_cast<T*>(LoadAny(name))) out.push_back(t);
        }
        return out;
    }
    bool HasAsset(std::string_view name) const;

    bool HasTemplate(std::string_view name) const;
    bool HasScene(std::string_view name) const;
    // Parsed JSON of a template or scene (cached), or a LoadError naming the file.
    const Json& TemplateJson(std::string_view name);
    const Json& SceneJson(std::string_view name);
    std::filesystem::path TemplatePath(std::string_view name) const;
    std::filesystem::path ScenePath(std::string_view name) const;
    std::vector<std::string> TemplateNames() const;
    std::vector<std::string> SceneNames() const;

    // Problems found while indexing (duplicate names, unreadable files).
    const std::vector<std::string>& Errors() const { return errors_; }

private:
    struct Entry {
        std::filesystem::path path;
        std::unique_ptr<Asset> asset;  // kept even when it failed: others may point at it
        bool failed = false;
        std::string error, errorPath;  // the problem and its JSON path in the asset's file
    };
    void Index(std::unordered_map<std::string, std::filesystem::path>& map,
               const std::filesystem::path& p, const char* kind);
    std::vector<std::string> NamesInPathOrder() const;
    bool HasReader(const std::string& name) const;
    Asset* LoadFile(Entry& entry, const std::string& name);
    void ReportWrongType(std::string_view name, const char* type) const;
    const Json& CachedJson(const std::filesystem::path& path);

    std::filesystem::path root_;
    const ComponentRegistry& registry_;
    std::unordered_map<std::string, Entry> entries_;
    std::unordered_map<std::string, std::filesystem::path> templates_, scenes_;
    std::unordered_map<std::string, Json> jsonCache_;
    std::vector<std::string> errors_;
};

}  // namespace arena
