/*
 * Turns a filled image's rectangle into triangles and checks content paths. BuildFill picks a
 * whole quad, a cut quad or a pie fan, and appends it to the mesh it is given without clearing it.
 * Texture coordinates are always taken from the whole rectangle, so a partial fill uncovers the
 * picture instead of squeezing it.
 */
#include "platform/ui/graphic.h"

#include <algorithm>
#include <cmath>

namespace arena {

namespace {

Vector2 UvOf(const Rect& r, Vector2 p) {
    // Positions grow upward but v grows downward, so the top edge gets v 0 and the bottom edge 1.
    // A side of no length gives 0 instead of a division by zero.
    return {r.width > 0 ? (p.x - r.x) / r.width : 0, r.height > 0 ? 1 - (p.y - r.y) / r.height : 0};
}

void AddQuad(UIMesh& out, const Rect& full, const Rect& part, Color c) {
    // The mesh may already hold vertices, so the indices start from its current count.
    auto base = static_cast<uint32_t>(out.vertices.size());
    Vector2 corners[4] = {
        part.min(), {part.x + part.width, part.y}, part.max(), {part.x, part.y + part.height}};
    for (Vector2 p : corners)
        out.AddVertex(p, c, UvOf(full, p));
    out.AddTriangle(base, base + 1, base + 2);
    out.AddTriangle(base, base + 2, base + 3);
}

// Where a ray from the centre at that angle leaves the rectangle.
Vector2 EdgePoint(const Rect& r, float radians) {
    Vector2 c = r.center(), half = r.size() * 0.5f;
    Vector2 d(std::cos(radians), std::sin(radians));
    // The nearer side is where the ray leaves. In a 200 by 100 rectangle at 45 degrees, tx is
    // about 141 and ty about 71, so the exit is 50 right and 50 up from the centre. A ray parallel
    // to a side gets a huge distance, so the other side wins.
    float tx = std::abs(d.x) > 1e-6f ? half.x / std::abs(d.x) : 1e30f;
    float ty = std::abs(d.y) > 1e-6f ? half.y / std::abs(d.y) : 1e30f;
    return c + d * std::min(tx, ty);
}

}  // namespace

bool IsSafeContentPath(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    size_t start = 0;
    // The <= gives a trailing slash one more round with an empty part, so "icons/" is refused like
    // "a//b".
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        for (char c : part)
            if (static_cast<unsigned char>(c) < 0x20 || c == '\\' || c == ':') return false;
        start = end + 1;
    }
    return true;
}

void Image::BuildFill(const Rect& r, Color c, UIMesh& out) const {
    float amount = type == ImageType::Filled ? std::clamp(fillAmount, 0.0f, 1.0f) : 1.0f;
    if (amount <= 0 || r.width <= 0 || r.height <= 0) return;
    if (amount >= 1 || type == ImageType::Simple) {
        AddQuad(out, r, r, c);
        return;
    }
    switch (fillMethod) {
        case FillMethod::Horizontal: {
            // At amount 0.25 a width of 200 leaves 50, starting 150 in when the origin is the
            // right side.
            float w = r.width * amount;
            AddQuad(out, r, {fillOrigin == 1 ? r.x + r.width - w : r.x, r.y, w, r.height}, c);
            return;
        }
        case FillMethod::Vertical: {
            float h = r.height * amount;
            AddQuad(out, r, {r.x, fillOrigin == 1 ? r.y + r.height - h : r.y, r.width, h}, c);
            return;
        }
        case FillMethod::Radial360:
            break;
    }
    // A pie from the origin's side, turning clockwise or not, through the rectangle's corners.
    const float pi = 3.14159265358979f;
    float start = fillOrigin == 1   ? 0
                  : fillOrigin == 2 ? pi * 0.5f
                  : fillOrigin == 3 ? pi
                                    : -pi * 0.5f;
    // Angles grow counter-clockwise, so a clockwise sweep is negative: a quarter from the bottom
    // runs from -pi/2 to -pi, the left side.
    float sweep = amount * 2 * pi * (fillClockwise ? -1.0f : 1.0f);
    std::vector<float> angles{start};
    // The corners' angles inside the sweep, so the pie covers the rectangle's corners exactly.
    Vector2 half = r.size() * 0.5f;
    float cornerAngles[4] = {std::atan2(half.y, half.x), std::atan2(half.y, -half.x),
                             std::atan2(-half.y, -half.x), std::atan2(-half.y, half.x)};
    const int steps = 48;
    for (int i = 1; i <= steps; ++i)
        angles.push_back(start + sweep * static_cast<float>(i) / steps);
    for (float corner : cornerAngles) {
        // atan2 stays within -pi to pi, while a sweep can run past either end. In a square, a
        // clockwise half from the bottom meets the top-left corner, 3pi/4, as -5pi/4.
        for (int turn = -2; turn <= 2; ++turn) {
            float a = corner + static_cast<float>(turn) * 2 * pi;
            if ((sweep < 0 && a < start && a > start + sweep) ||
                (sweep > 0 && a > start && a < start + sweep))
                angles.push_back(a);
        }
    }
    // Sorted along the sweep, so start stays first and neighbouring points form the fan's
    // triangles.
    if (sweep < 0)
        std::sort(angles.begin(), angles.end(), std::greater<float>());
    else
        std::sort(angles.begin(), angles.end());
    auto center = static_cast<uint32_t>(out.vertices.size());
    out.AddVertex(r.center(), c, UvOf(r, r.center()));
    for (float a : angles) {
        Vector2 p = EdgePoint(r, a);
        out.AddVertex(p, c, UvOf(r, p));
    }
    for (uint32_t i = 1; i < angles.size(); ++i)
        out.AddTriangle(center, center + i, center + i + 1);
}

const std::string& CustomMeshGraphic::textureName() const {
    // Static because the caller gets a reference, which must outlive the call.
    static const std::string none;
    return none;
}

}  // namespace arena
