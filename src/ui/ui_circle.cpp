/*
 * Builds the mesh of a ring or filled disc, or part of one, as a chain of four-cornered segments.
 * Each pass joins the previous edge to the next one, so prevOuter and prevInner carry the shape
 * round.
 */
#include "ui/ui_circle.h"

#include <cmath>

#include "platform/ui/rect_transform.h"

namespace arena {

void UICircle::Start() {
    uvs = {Vector2(0, 1), Vector2(1, 1), Vector2(1, 0), Vector2(0, 0)};
}

void UICircle::PopulateMesh(UIMesh& mesh) const {
    if (segments <= 0) return;
    auto* rt = GetComponent<RectTransform>();
    float pivotX = rt ? rt->pivot.x : 0.5f;
    // Negative, so the arc starts at the left: pivot 0.5 and width 100 give -50, and a thickness
    // of 5 puts the inner edge at -45.
    float outer = -(pivotX * rect().width);
    float inner = outer + static_cast<float>(thickness);
    Vector2 prevOuter(outer, 0), prevInner(inner, 0);
    // With 360 segments a fillAmount of 1 gives 360, a closed shape; 0.5 gives 179; 0 gives -1 and
    // draws nothing.
    int count = static_cast<int>(fillAmount * static_cast<float>(segments + 1)) - 1;
    float step = 360.0f / static_cast<float>(segments);
    Color c = drawColor();
    std::array<Vector2, 4> corners = pos;
    for (int i = 1; i <= count; ++i) {
        float radians = step * static_cast<float>(i) * Math::Deg2Rad;
        float cs = std::cos(radians), sn = std::sin(radians);
        corners[0] = prevOuter;
        corners[1] = Vector2(cs * outer, sn * outer);
        if (fill) {
            // Both inner corners meet at the centre, so one triangle covers the slice.
            corners[2] = Vector2(0);
            corners[3] = Vector2(0);
        } else {
            corners[2] = Vector2(cs * inner, sn * inner);
            corners[3] = prevInner;
        }
        auto base = static_cast<uint32_t>(mesh.vertices.size());
        for (int k = 0; k < 4; ++k)
            mesh.AddVertex(corners[static_cast<size_t>(k)], c, uvs[static_cast<size_t>(k)]);
        mesh.AddTriangle(base, base + 2, base + 1);
        if (!fill) mesh.AddTriangle(base, base + 3, base + 2);
        prevOuter = corners[1];
        prevInner = corners[2];
    }
}

}  // namespace arena
