/*
 * Draws a world's widgets through a private ImGui context, used only for its font atlas, draw list
 * and OpenGL back end. Create loads the fonts and builds the atlas; each Draw then lays out the
 * UI, walks its draw items in order, turns them into vertices and submits these when OpenGL is in
 * use. Widgets live in canvas units with y up, and the conversion to pixels with y down happens
 * here, using the scale of the item being drawn. Text layouts and textures are kept between
 * frames. Code that uses ImGui must first make the private context current and afterwards put the
 * caller's back.
 */
#include "platform/ui/ui_renderer.h"

#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_freetype.h>
#include <stb_image.h>

#include <algorithm>
#include <cfloat>
#include <map>
#include <set>
#include <unordered_map>

#include <backends/imgui_impl_opengl3.h>

#include "platform/engine/log.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text_layout.h"
#include "platform/ui/ui_system.h"

namespace arena {

namespace {

// Baked pixel sizes: text picks the smallest one at least as large as it needs, so glyphs are
// scaled down, never up (except past the largest).
constexpr float FONT_SIZES[] = {14, 20, 28, 40, 56, 80, 112};
constexpr int FONT_SIZE_COUNT = sizeof(FONT_SIZES) / sizeof(FONT_SIZES[0]);
// Pairs of first and last character, ended by 0. ImGui keeps the pointer and reads it when the
// atlas is built, so the array must outlive that call.
const ImWchar GLYPH_RANGES[] = {0x0020, 0x00FF, 0x0100, 0x017F, 0x2010, 0x2027, 0x2030, 0x203A,
                                0x2190, 0x2193, 0x2212, 0x2212, 0x25A0, 0x25CF, 0};

// Clamping comes first, because a channel outside 0..1 has no place in the packed bytes. The
// item's alpha then scales the colour's own.
ImU32 ToImColor(Color c, float alpha) {
    c = glm::clamp(c, Color(0), Color(1));
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.x, c.y, c.z, c.w * alpha));
}

}  // namespace

// The content directory wins over the system's fonts. The error_code overload makes an unreadable
// path count as absent instead of throwing, and an empty result means that no file was found.
std::filesystem::path FindUIFont(const std::filesystem::path& contentDir, bool bold) {
    const char* name = bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
    std::error_code ec;
    std::vector<std::filesystem::path> candidates;
    if (!contentDir.empty()) candidates.push_back(contentDir / "fonts" / name);
    candidates.push_back(std::filesystem::path("/usr/share/fonts/truetype/dejavu") / name);
    for (const auto& p : candidates)
        if (std::filesystem::is_regular_file(p, ec)) return p;
    return {};
}

struct UIRenderer::Impl {
    Options options;
    ImGuiContext* context = nullptr;
    // The first index is the weight, 1 being bold. The bold row stays null when no bold file was
    // found, and FontFor then uses the regular one.
    ImFont* fonts[2][FONT_SIZE_COUNT] = {};
    bool trueType = false;
    bool backendReady = false;
    std::map<std::string, GLuint> textures;
    // Sprites that could not be read, remembered so that each is tried and logged once and not on
    // every frame.
    std::set<std::string> failedTextures;
    size_t vertices = 0;

    // A text's lines are worked out again only when something they depend on changed: most
    // texts read the same from frame to frame, and measuring words is the costly part. Entries
    // of texts not drawn in a frame are dropped after it.
    struct CachedLayout {
        std::string text;
        float fontSize = 0, lineSpacing = 0, scale = 0;
        Color color{0};
        bool bold = false, richText = false, wrap = false;
        TextAnchor alignment = TextAnchor::UpperLeft;
        Rect rect;
        TextLayout layout;
        uint64_t drawn = 0;

        // Compares everything LayoutText reads from the text, plus the scale, which decides the
        // baked font that measures the words. A new field that affects the layout must be added
        // here and in Layout, or texts will keep stale lines.
        bool Matches(const Text& t, const Rect& r, float s) const {
            return text == t.text && fontSize == t.fontSize && lineSpacing == t.lineSpacing &&
                   scale == s && color == t.drawColor() && bold == t.bold &&
                   richText == t.richText && wrap == t.wrap && alignment == t.alignment &&
                   rect.x == r.x && rect.y == r.y && rect.width == r.width &&
                   rect.height == r.height;
        }
    };
    // Keyed by address. Should a new Text take the address of a destroyed one, Matches still
    // compares the contents before the lines are used again.
    std::unordered_map<const Text*, CachedLayout> layouts;
    uint64_t drawCount = 0;

    // Scratch, per frame.
    ImDrawList* list = nullptr;
    float height = 0;
    float scale = 1;
    UIMesh mesh;

    // The order matters: the back end keeps its data in the ImGui context, so it shuts down before
    // that is destroyed. Deleting the textures needs the OpenGL context to be current. Create also
    // ends here when it fails halfway, hence the checks.
    ~Impl() {
        if (!context) return;
        ImGui::SetCurrentContext(context);
        if (backendReady) ImGui_ImplOpenGL3_Shutdown();
        for (auto& [name, id] : textures)
            glDeleteTextures(1, &id);
        ImGui::DestroyContext(context);
    }

    // The half pixel of tolerance lets 20.4 pixels use the size baked at 20, while 21 takes 28.
    // Above 112.5 no size qualifies and the largest is scaled up.
    ImFont* FontFor(float pixels, bool bold) const {
        int weight = bold && fonts[1][0] ? 1 : 0;
        for (int i = 0; i < FONT_SIZE_COUNT; ++i)
            if (FONT_SIZES[i] >= pixels - 0.5f) return fonts[weight][i];
        return fonts[weight][FONT_SIZE_COUNT - 1];
    }

    // With a height of 720 and a scale of 2, the canvas point (10, 20) lands on pixel (20, 680).
    ImVec2 ToScreen(Vector2 canvasPoint) const {
        return ImVec2(canvasPoint.x * scale, height - canvasPoint.y * scale);
    }

    // Loads a sprite on first use and keeps it for the renderer's lifetime. A result of 0 means no
    // texture, and the caller then draws in plain colour: for an empty name, without OpenGL, or
    // for an image that cannot be read. A name that IsSafeContentPath refuses is never opened.
    GLuint Texture(const std::string& sprite) {
        if (sprite.empty() || !options.submitToGL) return 0;
        if (auto it = textures.find(sprite); it != textures.end()) return it->second;
        if (failedTextures.contains(sprite)) return 0;
        std::filesystem::path path = options.contentDir / sprite;
        int w = 0, h = 0, n = 0;
        unsigned char* pixels =
            IsSafeContentPath(sprite) ? stbi_load(path.c_str(), &w, &h, &n, 4) : nullptr;
        if (!pixels) {
            Debug::LogWarning("Cannot read the image " + path.string() + "; drawing its colour");
            failedTextures.insert(sprite);
            return 0;
        }
        GLuint id = 0;
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        // No mipmaps are uploaded, and the default minifying filter needs them: without this line
        // the texture would be incomplete and not sample properly.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        stbi_image_free(pixels);
        textures[sprite] = id;
        return id;
    }

    // Writes a mesh in canvas units; untextured meshes use the atlas's white pixel.
    void DrawMesh(const UIMesh& m, Vector2 offset, float alpha, GLuint texture) {
        if (m.indices.empty()) return;
        if (texture)
            list->PushTextureID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture)));
        ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
        // The reservation must match the number of indices and vertices written below exactly.
        list->PrimReserve(static_cast<int>(m.indices.size()), static_cast<int>(m.vertices.size()));
        // Read after PrimReserve, which may restart the numbering when 16-bit indices run out, and
        // before the vertices, since each PrimWriteVtx advances the counter.
        auto base = static_cast<ImDrawIdx>(list->_VtxCurrentIdx);
        for (uint32_t i : m.indices)
            list->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
        // Meshes are mostly one colour: convert it once.
        Color lastColor(-1);
        ImU32 packed = 0;
        for (const UIVertex& v : m.vertices) {
            ImVec2 uv = texture ? ImVec2(v.uv.x, v.uv.y) : white;
            if (v.color != lastColor) {
                lastColor = v.color;
                packed = ToImColor(v.color, alpha);
            }
            list->PrimWriteVtx(ToScreen(v.position + offset), uv, packed);
        }
        if (texture) list->PopTextureID();
        vertices += m.vertices.size();
    }

    // Measures at the pixel size that will be drawn and converts back, so wrapping agrees with the
    // glyphs on screen: size 16 at scale 1.5 is measured at 24 pixels, and the result is divided
    // by 1.5.
    float Measure(std::string_view text, float size, bool bold) const {
        float pixels = size * scale;
        ImFont* font = FontFor(pixels, bold);
        ImVec2 s = font->CalcTextSizeA(pixels, FLT_MAX, 0, text.data(), text.data() + text.size());
        return s.x / scale;
    }

    // Returns the cached lines, worked out again when an input has changed. A drawn value of 0
    // marks an entry just created, since Draw raises drawCount before the first item. The
    // reference survives the adding of other entries and holds until ForgetLayoutsNotDrawn.
    const TextLayout& Layout(const Text& t) {
        CachedLayout& cached = layouts[&t];
        const Rect& rect = t.rect();
        if (cached.drawn == 0 || !cached.Matches(t, rect, scale)) {
            cached.text = t.text;
            cached.fontSize = t.fontSize;
            cached.lineSpacing = t.lineSpacing;
            cached.scale = scale;
            cached.color = t.drawColor();
            cached.bold = t.bold;
            cached.richText = t.richText;
            cached.wrap = t.wrap;
            cached.alignment = t.alignment;
            cached.rect = rect;
            cached.layout = LayoutText(t, rect, [this](std::string_view s, float size, bool b) {
                return Measure(s, size, b);
            });
        }
        cached.drawn = drawCount;
        return cached.layout;
    }

    // Must run after the last item of the frame: an entry not yet stamped with the current
    // drawCount is erased.
    void ForgetLayoutsNotDrawn() {
        std::erase_if(layouts,
                      [this](const auto& entry) { return entry.second.drawn != drawCount; });
    }

    void DrawText(const Text& t, float alpha) {
        const TextLayout& layout = Layout(t);
        float pixels = t.fontSize * scale;
        // Shares the line's extra height between above and below: a line of 24 with size 20 moves
        // the glyphs down by 2.
        float pad = (layout.lineHeight - t.fontSize) * 0.5f;
        for (const TextRun& run : layout.runs) {
            ImFont* font = FontFor(pixels, run.bold);
            ImVec2 at = ToScreen(run.topLeft - Vector2(0, pad));
            // Whole pixel positions keep the glyphs from being blurred by sampling between pixels.
            list->AddText(font, pixels, ImVec2(std::round(at.x), std::round(at.y)),
                          ToImColor(run.color, alpha), run.text.data(),
                          run.text.data() + run.text.size());
            // An estimate of four vertices per byte, so spaces and characters of several bytes
            // raise it above what is really drawn.
            vertices += run.text.size() * 4;
        }
    }

    // Places the caret and selection on the text's first line by measuring the characters before
    // each index. The Layout call shares its cache entry with DrawText, so the lines are not
    // worked out twice in a frame.
    void DrawCaret(const InputField& field, float alpha) {
        const Text* t = field.textComponent.get();
        if (!t || !t->isActiveAndEnabled()) return;
        const TextLayout& layout = Layout(*t);
        Vector2 lineTop;
        if (!layout.runs.empty()) {
            lineTop = layout.runs.front().topLeft;
        } else {
            // An empty text: the caret sits where the alignment puts an empty line.
            int a = static_cast<int>(t->alignment);
            const Rect& r = t->rect();
            // The same placing as in LayoutText, for a line of no width: in a rectangle 40 high
            // with a line of 24, the middle row puts the top at y + 32.
            lineTop = {
                r.x + r.width * static_cast<float>(a % 3) * 0.5f,
                r.y + r.height - (r.height - layout.lineHeight) * static_cast<float>(a / 3) * 0.5f};
        }
        // Caret positions count characters, not bytes, so the text is cut in decoded form and
        // never inside a multi-byte character.
        std::u32string chars = DecodeUtf8(field.text());
        auto xAt = [&](int index) {
            std::string prefix = EncodeUtf8(chars.substr(0, static_cast<size_t>(index)));
            return lineTop.x + Measure(prefix, t->fontSize, t->bold);
        };
        float top = lineTop.y, bottom = lineTop.y - layout.lineHeight;
        if (field.selectionAnchor() != field.caretPosition()) {
            // The anchor may lie on either side of the caret, depending on which way the selection
            // was made, hence the min and max.
            float a = xAt(field.selectionAnchor()), b = xAt(field.caretPosition());
            list->AddRectFilled(ToScreen({std::min(a, b), top}), ToScreen({std::max(a, b), bottom}),
                                ToImColor(field.selectionColor, alpha));
            // The text goes over its selection again, so it stays readable.
            DrawText(*t, alpha);
        }
        float x = xAt(field.caretPosition());
        ImVec2 a = ToScreen({x, top}), b = ToScreen({x, bottom});
        // Two canvas units wide but at least one pixel, so the caret does not vanish at small
        // scales: at 0.25 it would be half a pixel.
        list->AddRectFilled(ImVec2(std::round(a.x), a.y),
                            ImVec2(std::round(a.x) + std::max(1.0f, scale * 2), b.y),
                            ToImColor(field.caretColor, alpha));
    }

    // Items in a row mostly share their clip: a new one starts a new draw command, so the clip
    // changes only when it differs.
    bool clipSet = false;
    ImVec2 clipMin, clipMax;
    void SetClip(ImVec2 lo, ImVec2 hi) {
        if (clipSet && lo.x == clipMin.x && lo.y == clipMin.y && hi.x == clipMax.x &&
            hi.y == clipMax.y)
            return;
        // The old clip must go first, because the new one is intersected with whatever is on the
        // stack and would otherwise be cut down by the previous item's.
        if (clipSet) list->PopClipRect();
        list->PushClipRect(lo, hi, true);
        clipSet = true;
        clipMin = lo;
        clipMax = hi;
    }
    void EndClip() {
        if (clipSet) list->PopClipRect();
        clipSet = false;
    }

    void DrawItem(const UIDrawItem& item) {
        // Set before anything else: the clip, the text measuring and the caret all convert with
        // it, and items may belong to canvases of different scales.
        scale = item.canvas->scaleFactor();
        SetClip(ToScreen({item.clip.x, item.clip.y + item.clip.height}),
                ToScreen({item.clip.x + item.clip.width, item.clip.y}));
        if (item.kind == UIDrawItem::Kind::Caret) {
            DrawCaret(*item.field, item.alpha);
        } else if (auto* text = dynamic_cast<const Text*>(item.graphic)) {
            DrawText(*text, item.alpha);
        } else if (auto* image = dynamic_cast<const Image*>(item.graphic)) {
            // One mesh serves all items as scratch space, so it is emptied before each use.
            mesh.Clear();
            image->BuildFill(image->rect(), image->drawColor(), mesh);
            DrawMesh(mesh, Vector2(0), item.alpha, Texture(image->sprite));
        } else if (auto* raw = dynamic_cast<const RawImage*>(item.graphic)) {
            const Rect& r = raw->rect();
            ImVec2 lo = ToScreen({r.x, r.y + r.height}), hi = ToScreen({r.x + r.width, r.y});
            ImU32 col = ToImColor(raw->drawColor(), item.alpha);
            if (raw->textureHandle && options.submitToGL) {
                const Rect& uv = raw->uvRect;
                // Render textures store their first row at the bottom.
                list->AddImage(
                    reinterpret_cast<ImTextureID>(static_cast<intptr_t>(raw->textureHandle)), lo,
                    hi, ImVec2(uv.x, uv.y + uv.height), ImVec2(uv.x + uv.width, uv.y), col);
            } else {
                list->AddRectFilled(lo, hi, col);
            }
            vertices += 4;
        } else if (auto* custom = dynamic_cast<const CustomMeshGraphic*>(item.graphic)) {
            mesh.Clear();
            custom->PopulateMesh(mesh);
            const Rect& r = custom->rect();
            auto* rt = custom->GetComponent<RectTransform>();
            Vector2 pivot = rt ? rt->pivot : Vector2(0.5f);
            // The mesh's origin sits at the pivot: a rectangle at (100, 50) of size (40, 20) with
            // pivot 0.5 shifts it by (120, 60).
            DrawMesh(mesh, r.min() + r.size() * pivot, item.alpha, Texture(custom->textureName()));
        }
    }
};

UIRenderer::UIRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is a complete type, as the unique_ptr needs to delete it.
UIRenderer::~UIRenderer() = default;

// On failure returns null with the reason in error. Every way out puts the caller's ImGui context
// back. With submitToGL an OpenGL context must be current.
std::unique_ptr<UIRenderer> UIRenderer::Create(const Options& options, std::string& error) {
    auto impl = std::make_unique<Impl>();
    impl->options = options;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    impl->context = ImGui::CreateContext();
    ImGui::SetCurrentContext(impl->context);
    ImGuiIO& io = ImGui::GetIO();
    // Without file names ImGui writes no settings or log to the working directory.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.Fonts->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    io.Fonts->FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;
    std::filesystem::path regular = FindUIFont(options.contentDir, false);
    std::filesystem::path bold = FindUIFont(options.contentDir, true);
    if (regular.empty()) {
        Debug::LogWarning(
            "No DejaVu font (install fonts-dejavu-core); text uses the built-in font");
        // Only the regular row is filled, so bold text is drawn in the same font. A missing bold
        // file below has the same effect and is no error.
        for (int i = 0; i < FONT_SIZE_COUNT; ++i) {
            ImFontConfig config;
            config.SizePixels = FONT_SIZES[i];
            impl->fonts[0][i] = io.Fonts->AddFontDefault(&config);
        }
    } else {
        for (int weight = 0; weight < 2; ++weight) {
            const std::filesystem::path& file = weight == 0 ? regular : bold;
            if (file.empty()) continue;
            for (int i = 0; i < FONT_SIZE_COUNT; ++i) {
                impl->fonts[weight][i] = io.Fonts->AddFontFromFileTTF(file.c_str(), FONT_SIZES[i],
                                                                      nullptr, GLYPH_RANGES);
                if (!impl->fonts[weight][i]) {
                    error = "cannot load the font " + file.string();
                    ImGui::SetCurrentContext(previous);
                    return nullptr;
                }
            }
        }
        impl->trueType = true;
    }
    // Built here because NewFrame needs a finished atlas even when no OpenGL back end is there to
    // prepare it.
    if (!io.Fonts->Build()) {
        error = "cannot build the font atlas";
        ImGui::SetCurrentContext(previous);
        return nullptr;
    }
    if (options.submitToGL) {
        if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
            error = "the OpenGL 3 back end of the widgets did not start";
            ImGui::SetCurrentContext(previous);
            return nullptr;
        }
        impl->backendReady = true;
    }
    ImGui::SetCurrentContext(previous);
    return std::unique_ptr<UIRenderer>(new UIRenderer(std::move(impl)));
}

// False when the built-in font stands in, though text is still drawn then.
bool UIRenderer::hasFont() const {
    return impl_->trueType;
}

// Counts the last Draw that got past its early return. Text is estimated, and the caret and
// selection rectangles are left out.
size_t UIRenderer::lastVertexCount() const {
    return impl_->vertices;
}

void UIRenderer::Draw(World& world, int width, int height) {
    UISystem* ui = UISystem::Of(world);
    if (!ui || width <= 0 || height <= 0) return;
    World::Scope scope(world);
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(impl_->context);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
    // ImGui insists on a positive time step. A fixed one will do, as the drawing here uses none of
    // its timed behaviour.
    io.DeltaTime = 1.0f / 60.0f;
    if (impl_->options.submitToGL) ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    ui->SetScreenSize(width, height);
    // The screen size must be set before the layout, and the layout must run before drawItems is
    // read.
    ui->Layout();
    // Valid only until the frame ends, so it is fetched anew after each NewFrame. The background
    // list needs no ImGui window.
    impl_->list = ImGui::GetBackgroundDrawList();
    impl_->height = static_cast<float>(height);
    impl_->vertices = 0;
    ++impl_->drawCount;
    for (const UIDrawItem& item : ui->drawItems())
        impl_->DrawItem(item);
    // Balances the clip stack before Render and clears clipSet, so the next frame's first item
    // pushes its own clip onto a fresh list.
    impl_->EndClip();
    impl_->ForgetLayoutsNotDrawn();
    // Ends the frame begun by NewFrame, and so runs without OpenGL too; only the submission is
    // skipped then.
    ImGui::Render();
    if (impl_->options.submitToGL) ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    ImGui::SetCurrentContext(previous);
}

}  // namespace arena
