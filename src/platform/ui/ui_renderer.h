// Draws a world's canvases through Dear ImGui's draw lists and its OpenGL 3 back end, with text
// rasterised by FreeType. Needs a current OpenGL context (a Window), except when made without
// one: then it builds the same draw lists and submits nothing (benchmarks measure that).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/world.h"

namespace arena {

// The font file for widgets: the project's content/fonts/<name>, else the system's DejaVu
// (fonts-dejavu-core). Empty when neither is there.
std::filesystem::path FindUIFont(const std::filesystem::path& contentDir, bool bold);

class UIRenderer {
public:
    struct Options {
        std::filesystem::path contentDir;  // where image sprites and a shipped font are found
        bool submitToGL = true;            // false: build the draw lists only
    };
    // Null, with the reason in error, when the GL back end cannot start. A missing font is not
    // an error: a warning is logged and ImGui's built-in font draws the text.
    static std::unique_ptr<UIRenderer> Create(const Options& options, std::string& error);
    ~UIRenderer();
    UIRenderer(const UIRenderer&) = delete;
    UIRenderer& operator=(const UIRenderer&) = delete;

    // Lays out the world's canvases for a window of that size and draws them over what is there.
    void Draw(World& world, int width, int height);
    // Vertices and triangles of the last Draw (a benchmark's measure of work).
    size_t lastVertexCount() const;
    // True when a TrueType font was found and loaded.
    bool hasFont() const;

private:
    struct Impl;
    explicit UIRenderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace arena
