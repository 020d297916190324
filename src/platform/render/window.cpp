/*
 * Opens an SDL window with an OpenGL 3.3 core context, feeds its event queue and reads its picture
 * back. Open must succeed before other GL code runs, since it creates the context and makes it
 * current. A frame goes PumpEvents, Clear, drawing, Present; ReadPixels and SavePng belong before
 * Present, while the back buffer still holds the frame.
 */
#include "platform/render/window.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <stb_image_write.h>

#include <algorithm>

namespace arena {

struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    // The context goes before its window, and video shuts down last. Open creates Impl only once
    // video has started, so each start is matched by one quit, on failure paths too.
    ~Impl() {
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Window::~Window() = default;

std::unique_ptr<Window> Window::Open(const std::string& title, int width, int height,
                                     std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot start video: ") + SDL_GetError();
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    // These attributes must be set before the window is created, because SDL uses them to choose
    // its pixel format.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    impl->window =
        SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                         height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
    if (!impl->window) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    impl->context = SDL_GL_CreateContext(impl->window);
    if (!impl->context) {
        error = std::string("cannot create an OpenGL 3.3 context: ") + SDL_GetError();
        return nullptr;
    }
    // Asks for vertical sync, so Present may wait for the display. The result is not checked, and
    // a refusal is no error.
    SDL_GL_SetSwapInterval(1);
    return std::unique_ptr<Window>(new Window(std::move(impl)));
}

bool Window::PumpEvents() {
    SDL_Event e;
    bool open = true;
    // Empties the queue even after a request to close, and drops every other event. The answer is
    // not remembered: only the call that sees the close or Ctrl+Escape returns false.
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) open = false;
        if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE &&
            (e.key.keysym.mod & KMOD_CTRL))
            open = false;
    }
    return open;
}

void Window::Clear(Color c) {
    // Set on each clear so that drawing follows a resized window.
    glViewport(0, 0, width(), height());
    glClearColor(c.x, c.y, c.z, c.w);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Window::Present() {
    SDL_GL_SwapWindow(impl_->window);
}

int Window::width() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(impl_->window, &w, &h);
    return w;
}

int Window::height() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(impl_->window, &w, &h);
    return h;
}

std::vector<uint8_t> Window::ReadPixels() const {
    int w = width(), h = height();
    std::vector<uint8_t> bottomUp(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL_BACK names a buffer of the window's own framebuffer, so no render target may be bound
    // here.
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<uint8_t> rows(bottomUp.size());
    size_t stride = static_cast<size_t>(w) * 4;
    // GL returns the bottom row first and image files start at the top, so rows are reversed: with
    // h = 3, output row 0 comes from row 2.
    for (int y = 0; y < h; ++y)
        std::copy_n(bottomUp.begin() + static_cast<long>(static_cast<size_t>(h - 1 - y) * stride),
                    stride, rows.begin() + static_cast<long>(static_cast<size_t>(y) * stride));
    return rows;
}

bool Window::SavePng(const std::string& path, std::string& error) const {
    std::vector<uint8_t> pixels = ReadPixels();
    // Opaque: what the window shows, whatever alpha the drawing left behind.
    for (size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 255;
    if (!stbi_write_png(path.c_str(), width(), height(), 4, pixels.data(), width() * 4)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace arena
