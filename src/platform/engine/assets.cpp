/*
 * Indexes the content folder by file stem and loads assets on demand. The constructor only sorts
 * paths into templates, scenes and assets; nothing is parsed until a name is asked for. LoadAny
 * wraps LoadOrThrow and turns its errors into a log line and null; LoadOrThrow sends media files
 * to LoadFile and hands the parsed JSON of others to the reader found in the registry. Each entry
 * keeps its asset or its failure for the life of the database, so types must be registered before
 * the first load that needs them. Parsed JSON is shared through one cache keyed by path.
 */
#include "platform/engine/assets.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"

namespace arena {

namespace fs = std::filesystem;

namespace {
// Files other than JSON that are assets.
bool IsMediaFile(const fs::path& p) {
    const fs::path ext = p.extension();
    return ext == ".wav" || ext == ".ogg";
}
}  // namespace

// The limit is 128 bytes, not characters. Refusing a leading dot also refuses "." itself, and ".."
// is refused anywhere in the name, so "a..b" fails too.
bool IsSafeContentName(std::string_view name) {
    if (name.empty() || name.size() > 128 || name[0] == '.') return false;
    if (name.find("..") != std::string_view::npos) return false;
    for (char ch : name) {
        // Where char is signed, bytes from 0x80 up are negative and would count as control
        // characters; the cast lets UTF-8 names through.
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f || ch == '/' || ch == '\\' || ch == ':') return false;
    }
    return true;
}

// ---- registry ----------------------------------------------------------------------------------

const ComponentRegistry::ComponentType* ComponentRegistry::FindComponent(
    std::string_view name) const {
    auto it = componentTypes_.find(std::string(name));
    return it == componentTypes_.end() ? nullptr : &it->second;
}

const ComponentRegistry::AssetType* ComponentRegistry::FindAsset(std::string_view name) const {
    auto it = assetTypes_.find(std::string(name));
    return it == assetTypes_.end() ? nullptr : &it->second;
}

const ComponentRegistry::FileAssetType* ComponentRegistry::FindFileAsset(
    std::string_view extension) const {
    auto it = fileAssetTypes_.find(std::string(extension));
    return it == fileAssetTypes_.end() ? nullptr : &it->second;
}

const std::string& ComponentRegistry::NameOf(const Component& component) const {
    // The result is a reference, so the "not registered" answer needs a string that outlives the
    // call.
    static const std::string none;
    auto it = names_.find(std::type_index(typeid(component)));
    return it == names_.end() ? none : it->second;
}

// ---- database ----------------------------------------------------------------------------------

AssetDatabase::AssetDatabase(fs::path root, const ComponentRegistry& registry)
    : root_(std::move(root)), registry_(registry) {
    if (root_.empty()) return;
    std::error_code ec;
    // The error_code overload returns false for a missing folder instead of throwing.
    if (!fs::is_directory(root_, ec)) {
        errors_.push_back("content folder " + root_.string() + " does not exist");
        return;
    }
    std::vector<fs::path> files;
    // Stepping with increment(ec) ends the walk on an error, where ++ would throw.
    for (auto it = fs::recursive_directory_iterator(root_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file() && (it->path().extension() == ".json" || IsMediaFile(it->path())))
            files.push_back(it->path());
    }
    // Directory order is unspecified. Sorting makes the same file win each time two share a name,
    // and keeps the error list in a stable order.
    std::sort(files.begin(), files.end());
    for (const auto& p : files) {
        fs::path rel = fs::relative(p, root_);
        // First folder below the root: "templates/orcs/grunt.json" gives "templates". For a file
        // directly in the root it is the file name itself, which matches neither special folder.
        std::string top = rel.begin() == rel.end() ? "" : rel.begin()->string();
        // Media files count as assets even inside templates/ or scenes/.
        bool media = IsMediaFile(p);
        if (top == "templates" && !media) {
            Index(templates_, p, "template");
        } else if (top == "scenes" && !media) {
            Index(scenes_, p, "scene");
        } else {
            std::string name = p.stem().string();
            // Names ignore folder and extension, so "a/hit.json" and "b/hit.wav" collide. The
            // first in path order keeps the name; later ones are reported and left out.
            auto [it, inserted] = entries_.try_emplace(name);
            if (!inserted) {
                errors_.push_back("duplicate asset name \"" + name +
                                  "\": " + it->second.path.string() + " and " + p.string());
                continue;
            }
            it->second.path = p;
        }
    }
    for (const auto& e : errors_)
        Debug::LogError(e);
}

// Same rule as for assets: the first path keeps the stem and a later one is only reported. Each
// map has its own names, so a template and a scene may share one.
void AssetDatabase::Index(std::unordered_map<std::string, fs::path>& map, const fs::path& p,
                          const char* kind) {
    std::string name = p.stem().string();
    auto [it, inserted] = map.try_emplace(name, p);
    if (!inserted) {
        errors_.push_back(std::string("duplicate ") + kind + " name \"" + name +
                          "\": " + it->second.string() + " and " + p.string());
    }
}

// Tells only that a file was indexed under the name; loading it can still fail.
bool AssetDatabase::HasAsset(std::string_view name) const {
    return entries_.count(std::string(name)) > 0;
}
bool AssetDatabase::HasTemplate(std::string_view name) const {
    return templates_.count(std::string(name)) > 0;
}
bool AssetDatabase::HasScene(std::string_view name) const {
    return scenes_.count(std::string(name)) > 0;
}

fs::path AssetDatabase::TemplatePath(std::string_view name) const {
    auto it = templates_.find(std::string(name));
    return it == templates_.end() ? fs::path() : it->second;
}

fs::path AssetDatabase::ScenePath(std::string_view name) const {
    auto it = scenes_.find(std::string(name));
    return it == scenes_.end() ? fs::path() : it->second;
}

// The maps have no order of their own, so sorting gives callers the same list each time.
static std::vector<std::string> SortedKeys(const std::unordered_map<std::string, fs::path>& map) {
    std::vector<std::string> out;
    for (auto& [k, v] : map)
        out.push_back(k);
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> AssetDatabase::TemplateNames() const {
    return SortedKeys(templates_);
}
std::vector<std::string> AssetDatabase::SceneNames() const {
    return SortedKeys(scenes_);
}

namespace {

// Follows a parse so that an error names the JSON path it stopped at.
class JsonPathTracker {
public:
    // The callback holds a pointer to this tracker, which must therefore outlive the parse and
    // stay where it is.
    Json::parser_callback_t Callback() {
        return [this](int, Json::parse_event_t event, Json& parsed) {
            switch (event) {
                case Json::parse_event_t::object_start:
                    frames_.push_back({false, "", 0});
                    break;
                case Json::parse_event_t::array_start:
                    frames_.push_back({true, "", 0});
                    break;
                case Json::parse_event_t::key:
                    // The key stays in its frame until the next one arrives, so it names the value
                    // being parsed when an error strikes.
                    if (!frames_.empty() && parsed.is_string())
                        frames_.back().key = parsed.get<std::string>();
                    break;
                case Json::parse_event_t::object_end:
                case Json::parse_event_t::array_end:
                    // The closed container's frame must go first: the container then counts as one
                    // finished element of the array around it, if there is one.
                    if (!frames_.empty()) frames_.pop_back();
                    NextElement();
                    break;
                case Json::parse_event_t::value:
                    NextElement();
                    break;
            }
            // True keeps the value; false would make the parser drop it from the result.
            return true;
        };
    }
    // In {"waves": [{"hp": 1}, {"hp": x}]} the parse stops with frames "waves", index 1 and "hp",
    // giving "/waves/1/hp".
    std::string Path() const {
        std::string path;
        for (const Frame& f : frames_)
            path += "/" + (f.isArray ? std::to_string(f.index) : f.key);
        return path;
    }

private:
    struct Frame {
        bool isArray;
        std::string key;
        size_t index;
    };
    // The index counts finished elements, so it is also the position of the one being read. Inside
    // an object there is nothing to advance.
    void NextElement() {
        if (!frames_.empty() && frames_.back().isArray) ++frames_.back().index;
    }
    std::vector<Frame> frames_;
};

}  // namespace

// The reference stays good while other files are added, since an unordered_map does not move its
// elements when it grows. LoadOrThrow depends on that if a reader loads further assets while its
// JSON is in use.
const Json& AssetDatabase::CachedJson(const fs::path& path) {
    auto key = path.string();
    auto it = jsonCache_.find(key);
    if (it != jsonCache_.end()) return it->second;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw LoadError(key, "", "cannot be read");
    std::stringstream text;
    text << in.rdbuf();
    Json j;
    // Declared outside the try so that the handler can still ask where the parse stopped.
    JsonPathTracker where;
    try {
        // The last two arguments make errors throw and let content files contain comments.
        j = Json::parse(text.str(), where.Callback(), true, true);
    } catch (const Json::exception& e) {  // also a number too large for any type (1e999)
        throw LoadError(key, where.Path(), std::string("invalid JSON: ") + e.what());
    }
    // Reached only after a good parse, so a broken file leaves nothing in the cache.
    return jsonCache_.emplace(key, std::move(j)).first->second;
}

const Json& AssetDatabase::TemplateJson(std::string_view name) {
    auto it = templates_.find(std::string(name));
    if (it == templates_.end())
        throw LoadError(root_.string(), "", "no template named \"" + std::string(name) + "\"");
    return CachedJson(it->second);
}

// An unknown name has no file to blame, so the error carries the content root instead.
const Json& AssetDatabase::SceneJson(std::string_view name) {
    auto it = scenes_.find(std::string(name));
    if (it == scenes_.end())
        throw LoadError(root_.string(), "", "no scene named \"" + std::string(name) + "\"");
    return CachedJson(it->second);
}

std::vector<std::string> AssetDatabase::NamesInPathOrder() const {
    std::vector<std::pair<fs::path, std::string>> items;
    for (auto& [name, e] : entries_)
        items.emplace_back(e.path, name);
    std::sort(items.begin(), items.end());
    std::vector<std::string> out;
    for (auto& [p, n] : items)
        out.push_back(n);
    return out;
}

// Returns a pointer the database owns. A first load creates the asset, stores it in its entry and
// then fills it from JSON; a failure is recorded in the entry before it is rethrown.
Asset* AssetDatabase::LoadOrThrow(std::string_view name) {
    auto it = entries_.find(std::string(name));
    if (it == entries_.end())
        throw LoadError(root_.string(), "", "no asset named \"" + std::string(name) + "\"");
    Entry& e = it->second;
    // Must come before the asset check: a JSON asset whose read failed is still stored, and would
    // otherwise be returned half filled.
    if (e.failed) throw LoadError(e.path.string(), e.errorPath, e.error);
    if (e.asset) return e.asset.get();  // loaded, or being loaded (a reference cycle)
    if (IsMediaFile(e.path)) return LoadFile(e, it->first);
    std::string file = e.path.string();
    try {
        const Json& j = CachedJson(e.path);
        if (!j.is_object()) throw LoadError(file, "", "an asset file holds a JSON object");
        auto type = j.find("type");
        if (type == j.end() || !type->is_string())
            throw LoadError(file, "/type", "missing asset type");
        const ComponentRegistry::AssetType* t = registry_.FindAsset(type->get<std::string>());
        if (!t)
            throw LoadError(file, "/type",
                            "unknown asset type \"" + type->get<std::string>() + "\"");
        // Stored before its fields are read. If A refers to B and B back to A, the inner load of A
        // finds this pointer instead of recursing without end; B must not rely on A's fields yet.
        e.asset = t->create();
        e.asset->name_ = it->first;
        e.asset->file_ = file;
        e.asset->typeName_ = t->name;
        LoadContext ctx;
        ctx.file = file;
        // Gives the field readers a way back to this database.
        ctx.assets = this;
        FieldReader reader(j, ctx, "");
        if (t->read) t->read(reader, *e.asset);
        // Throws at the first key the reader did not ask for, so a misspelt field fails the load
        // instead of being ignored.
        for (const auto& key : reader.UnreadKeys({"type"}))
            throw LoadError(file, "/" + key, "unknown field");
        return e.asset.get();
    } catch (const LoadError& error) {
        e.failed = true;
        // The error may come from another file loaded along the way. Its full text is then kept,
        // with no JSON path, because that path would not belong to this file.
        e.error = error.file == file ? error.problem : error.what();
        e.errorPath = error.file == file ? error.jsonPath : "";
        throw;
    }
}

// Lets LoadAll pass over media files no type reads without logging an error for each. JSON files
// pass here even if their type turns out to be unknown.
bool AssetDatabase::HasReader(const std::string& name) const {
    auto it = entries_.find(name);
    if (it == entries_.end()) return false;
    const fs::path& p = it->second.path;
    return !IsMediaFile(p) || registry_.FindFileAsset(p.extension().string()) != nullptr;
}

// Unlike the JSON case, the asset enters its entry only after a successful read, so a failed media
// file leaves no asset behind. Its errorPath stays empty, as there is no JSON to point into.
Asset* AssetDatabase::LoadFile(Entry& e, const std::string& name) {
    std::string file = e.path.string();
    const ComponentRegistry::FileAssetType* t =
        registry_.FindFileAsset(e.path.extension().string());
    try {
        if (!t)
            throw LoadError(file, "",
                            "no asset type reads " + e.path.extension().string() + " files");
        auto asset = t->create();
        asset->name_ = name;
        asset->file_ = file;
        asset->typeName_ = t->name;
        t->read(e.path, *asset);
        e.asset = std::move(asset);
        return e.asset.get();
    } catch (const LoadError& error) {
        e.failed = true;
        e.error = error.file == file ? error.problem : error.what();
        throw;
    }
}

Asset* AssetDatabase::LoadAny(std::string_view name) {
    auto it = entries_.find(std::string(name));
    if (it == entries_.end()) {
        Debug::LogError("No asset named \"" + std::string(name) + "\" in " + root_.string());
        return nullptr;
    }
    // Taken before the call because LoadOrThrow sets the flag itself. A broken asset is thus
    // logged on its first failure and gives a quiet null afterwards.
    bool failedBefore = it->second.failed;
    try {
        return LoadOrThrow(name);
    } catch (const LoadError& error) {
        if (!failedBefore) Debug::LogError(error.what());
        return nullptr;
    }
}

void AssetDatabase::ReportWrongType(std::string_view name, const char* type) const {
    Debug::LogError("Asset \"" + std::string(name) + "\" is not of the asked type (" + type + ")");
}

}  // namespace arena
