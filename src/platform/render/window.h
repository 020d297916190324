// The game's window with an OpenGL 3.3 core context, and its event pump. Headless runs make
// no window at all.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/math.h"

namespace arena {

class Window {
public:
    // Null, with the reason in error, when no window can be made (no display, no GL).
    static std::unique_ptr<Window> Open(const std::string& title, int width, int height,
                                        std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Handles pending window events; false once the user asked to close the window.
    bool PumpEvents();
    void Clear(Color color);
    void Present();
    int width() const;
    int height() const;
    // The back buffer as RGBA rows from the top (read before Present).
    std::vector<uint8_t> ReadPixels() const;
    // Writes the back buffer to a PNG file; false, with the reason in error, when it cannot.
    bool SavePng(const std::string& path, std::string& error) const;

private:
    struct Impl;
    explicit Window(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace arena
