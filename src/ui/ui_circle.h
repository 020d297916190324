// A ring (or, with fill, a disc) drawn as wedges, the share fillAmount of it from its start:
// a cooldown or a reload shown around an icon.
#pragma once

#include <array>
#include <string>

#include "platform/ui/graphic.h"

namespace arena {

class UICircle : public CustomMeshGraphic {
public:
    bool fill = false;   // a solid disc instead of a ring
    int thickness = 5;   // ring width in canvas units
    int segments = 360;  // wedges in a full circle

    float FillAmount() const { return fillAmount; }
    void SetFillAmount(float value) { fillAmount = value; }  // the mesh is rebuilt every draw
    const std::string& texture() const { return m_Texture; }
    void SetTexture(const std::string& value) {
        if (value != m_Texture) m_Texture = value;
    }
    // The texture drawn: the own one, or none (the plain colour, the engine's white texture).
    const std::string& mainTexture() const { return m_Texture; }
    const std::string& textureName() const override { return mainTexture(); }

    void Start() override;
    void PopulateMesh(UIMesh& mesh) const override;

private:
    std::string m_Texture;
    float fillAmount = 1;
    std::array<UIVertex, 4> uiVertices{};
    std::array<Vector2, 4> uvs{Vector2(0, 1), Vector2(1, 1), Vector2(1, 0), Vector2(0, 0)};
    std::array<Vector2, 4> pos{};
};

}  // namespace arena
