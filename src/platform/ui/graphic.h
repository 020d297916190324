// Drawable widgets. A graphic fills its rectangle in a colour (an image, optionally textured and
// partly filled; a raw image showing a texture the program made; text; or a custom mesh). Each
// one with raycastTarget set catches pointers over its rectangle, subject to hit filters on its
// object and above.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_node.h"

namespace arena {

// True for a relative path of plain names ("icons/gold.png"): no "..", no absolute path, no
// backslash or control character, so a content file cannot point outside the content folder.
bool IsSafeContentPath(std::string_view path);

// Triangles a graphic builds in canvas units (the UI system maps them to pixels).
struct UIVertex {
    Vector2 position{0};
    Color color{1};
    Vector2 uv{0};
};
struct UIMesh {
    std::vector<UIVertex> vertices;
    std::vector<uint32_t> indices;
    void Clear() {
        vertices.clear();
        indices.clear();
    }
    void AddVertex(Vector2 position, Color color, Vector2 uv) {
        vertices.push_back({position, color, uv});
    }
    void AddTriangle(uint32_t a, uint32_t b, uint32_t c) {
        indices.insert(indices.end(), {a, b, c});
    }
};

// A component that may refuse a pointer hit on its object's widgets (and those below).
// (A component that is also a graphic cannot be a filter: each has its own UINode.)
class IRaycastFilter : public UINode {
public:
    unsigned uiKind() const override { return UI_FILTER; }
    // screenPoint in pixels from the lower-left corner; camera is unused by the built-in filters.
    virtual bool IsRaycastLocationValid(Vector2 screenPoint, const void* camera) = 0;
};

class Graphic : public Behaviour, public UINode {
public:
    unsigned uiKind() const override { return UI_GRAPHIC; }
    Color color{1};
    bool raycastTarget = true;

    // The colour drawn: color times the tint a selectable sets (its normal/hover/pressed look).
    Color drawColor() const { return color * tint; }
    Color tint{1};
    // The rectangle the last layout gave it, in its canvas's units.
    const Rect& rect() const { return rect_; }
    // Hit test in canvas units (the whole rectangle by default).
    virtual bool Raycast(Vector2 canvasPoint) const { return rect().Contains(canvasPoint); }
    // Tell the UI system that the widget list changed (defined in ui_system.cpp).
    void OnEnable() override;
    void OnDisable() override;

protected:
    friend class UISystem;
    friend struct UILayoutWalk;
    Rect rect_;
};

enum class ImageType { Simple = 0, Filled = 1 };
enum class FillMethod { Horizontal = 0, Vertical = 1, Radial360 = 2 };

class Image : public Graphic {
public:
    // An image file under the content folder ("icons/gold.png"), or empty for a plain colour.
    std::string sprite;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    // Horizontal: 0 left, 1 right; vertical: 0 bottom, 1 top; radial: 0 bottom, 1 right, 2 top,
    // 3 left.
    int fillOrigin = 0;
    float fillAmount = 1;
    bool fillClockwise = true;

    // The filled area as triangles (a rectangle, a cut rectangle or a pie), texture coordinates
    // across the whole rectangle.
    void BuildFill(const Rect& r, Color c, UIMesh& out) const;
};

// Shows a texture the program made (a render texture): its native handle and the part shown.
class RawImage : public Graphic {
public:
    uint64_t textureHandle = 0;  // an OpenGL texture name; 0 draws the colour only
    Rect uvRect{0, 0, 1, 1};
};

enum class TextAnchor {
    UpperLeft = 0,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

// Text in one font at a size, aligned in its rectangle, wrapped at its width when wrap is set.
// With richText, <color=#rrggbb>, <color=#rrggbbaa>, <color=name>, </color>, <b> and </b> mark
// up runs and <lt> is a literal '<' (see EscapeMarkup); anything else is shown as written. Numbers
// come formatted by the caller.
class Text : public Graphic {
public:
    Text() { raycastTarget = false; }
    std::string text;
    float fontSize = 24;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;
    bool richText = true;
    bool bold = false;
    float lineSpacing = 1;
};

// A graphic whose triangles a subclass builds (a ring, a pie, a line).
class CustomMeshGraphic : public Graphic {
public:
    // Positions relative to the rectangle's pivot point, in canvas units.
    virtual void PopulateMesh(UIMesh& mesh) const = 0;
    // An image file under the content folder drawn across the mesh's texture coordinates.
    virtual const std::string& textureName() const;
};

}  // namespace arena
