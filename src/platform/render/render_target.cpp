/*
 * Owns a framebuffer with a colour texture and a depth renderbuffer, and redirects drawing into it
 * between Begin and End. Begin stores the caller's framebuffer and viewport in Impl, and End puts
 * them back. CopyToTexture takes a snapshot by way of CPU memory, and the target keeps ownership
 * of every snapshot it hands out. All of it, the destructor included, needs the GL context
 * current.
 */
#include "platform/render/render_target.h"

#include <epoxy/gl.h>

#include <vector>

namespace arena {

struct RenderTarget::Impl {
    int width = 0, height = 0;
    GLuint framebuffer = 0, color = 0, depth = 0;
    // Textures made by CopyToTexture. The list only grows until the target is destroyed, so a copy
    // taken each frame adds up.
    std::vector<GLuint> copies;
    // One slot, not a stack: a second Begin on the same target before End would overwrite the
    // caller's binding with the target's own. Different targets can nest if they end in reverse
    // order.
    GLint previousFramebuffer = 0;
    GLint previousViewport[4] = {0, 0, 0, 0};
};

RenderTarget::RenderTarget(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::unique_ptr<RenderTarget> RenderTarget::Create(int width, int height, std::string& error) {
    if (width <= 0 || height <= 0) {
        error = "a render target needs a positive size";
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->width = width;
    impl->height = height;
    // Creating a target can happen in the middle of other drawing, so the framebuffer binding is
    // put back below. The 2D texture binding is not kept; it ends up as 0.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGenTextures(1, &impl->color);
    glBindTexture(GL_TEXTURE_2D, impl->color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter expects mipmaps, and this texture has only level 0, so without
    // this it could not be sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glGenRenderbuffers(1, &impl->depth);
    glBindRenderbuffer(GL_RENDERBUFFER, impl->depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
    glGenFramebuffers(1, &impl->framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, impl->framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, impl->color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, impl->depth);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glBindTexture(GL_TEXTURE_2D, 0);
    // Wrapped before the status check so that the failure return runs the destructor, which frees
    // the three GL objects; Impl has no destructor of its own.
    std::unique_ptr<RenderTarget> target(new RenderTarget(std::move(impl)));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        error = "the framebuffer is incomplete (status " + std::to_string(status) + ")";
        return nullptr;
    }
    return target;
}

RenderTarget::~RenderTarget() {
    if (!impl_) return;
    // Handles returned by CopyToTexture stop being valid here, so nothing may show them after the
    // target is gone.
    if (!impl_->copies.empty())
        glDeleteTextures(static_cast<GLsizei>(impl_->copies.size()), impl_->copies.data());
    glDeleteFramebuffers(1, &impl_->framebuffer);
    glDeleteRenderbuffers(1, &impl_->depth);
    glDeleteTextures(1, &impl_->color);
}

int RenderTarget::width() const {
    return impl_->width;
}
int RenderTarget::height() const {
    return impl_->height;
}

void RenderTarget::Begin(Color clear) {
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &impl_->previousFramebuffer);
    glGetIntegerv(GL_VIEWPORT, impl_->previousViewport);
    glBindFramebuffer(GL_FRAMEBUFFER, impl_->framebuffer);
    glViewport(0, 0, impl_->width, impl_->height);
    glClearColor(clear.x, clear.y, clear.z, clear.w);
    // The depth part is cleared only while depth writes are enabled.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void RenderTarget::End() {
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(impl_->previousFramebuffer));
    glViewport(impl_->previousViewport[0], impl_->previousViewport[1], impl_->previousViewport[2],
               impl_->previousViewport[3]);
}

uint64_t RenderTarget::CopyToTexture() {
    // Read every pixel of the picture and upload them into a texture of the same size, leaving
    // the bound framebuffer as it was.
    std::vector<unsigned char> pixels(static_cast<size_t>(impl_->width) *
                                      static_cast<size_t>(impl_->height) * 4);
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    // Binding its own framebuffer lets the copy work both between Begin and End and after End.
    glBindFramebuffer(GL_FRAMEBUFFER, impl_->framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, impl_->width, impl_->height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    GLuint texture = 0;
    glGenTextures(1, &texture);
    if (texture == 0) return 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Rows go up in the order they were read, bottom row first, so the copy has the same
    // orientation as the original.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, impl_->width, impl_->height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    impl_->copies.push_back(texture);
    return texture;
}

}  // namespace arena
