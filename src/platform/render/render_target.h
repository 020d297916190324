// An offscreen picture to draw into (render-to-texture): a colour texture with 8 bits each for
// red, green, blue and alpha and a 16-bit depth buffer. Needs a current GL context (a Window).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/engine/math.h"

namespace arena {

class RenderTarget {
public:
    // Null, with the reason in error, when the GL driver refuses the framebuffer.
    static std::unique_ptr<RenderTarget> Create(int width, int height, std::string& error);
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    // Draws go here (cleared to the colour) until End, which restores the window's framebuffer
    // and viewport.
    void Begin(Color clear);
    void End();
    // Copies the picture into a new texture of the same size and keeps it (as a render texture is
    // read into a plain 2D texture); its handle, for widgets that show textures. 0 on failure.
    uint64_t CopyToTexture();
    int width() const;
    int height() const;

private:
    struct Impl;
    explicit RenderTarget(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace arena
