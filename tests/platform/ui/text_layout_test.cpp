// Text markup, wrapping and alignment with the headless width estimate, and image fills.
#include <gtest/gtest.h>

#include "platform/ui/text_layout.h"

namespace arena::test {
namespace {

// Every character 10 units wide, so widths are easy to read.
float TenEach(std::string_view s, float, bool) {
    return static_cast<float>(s.size()) * 10;
}

// A text of size 20 (lines 24 apart).
struct TestText : Text {
    explicit TestText(std::string s, TextAnchor a = TextAnchor::UpperLeft) {
        text = std::move(s);
        fontSize = 20;
        alignment = a;
    }
};

TEST(TextLayout, ColourMarkupMakesRunsAndUnknownTagsStayText) {
    TestText t("Kills <color=#ff0000>12</color> <b>best</b> <size=3>x");
    TextLayout l = LayoutText(t, {0, 0, 1000, 100}, TenEach);
    ASSERT_EQ(l.runs.size(), 5u);
    EXPECT_EQ(l.runs[0].text, "Kills ");
    EXPECT_EQ(l.runs[1].text, "12");
    EXPECT_EQ(l.runs[1].color, Color(1, 0, 0, 1));
    EXPECT_FLOAT_EQ(l.runs[1].topLeft.x, 60);
    EXPECT_EQ(l.runs[3].text, "best");
    EXPECT_TRUE(l.runs[3].bold);
    EXPECT_EQ(l.runs[4].text, " <size=3>x");
    EXPECT_EQ(StripMarkup("a<color=red>b</color>c"), "abc");
    t.richText = false;
    EXPECT_EQ(LayoutText(t, {0, 0, 1000, 100}, TenEach).runs[0].text, t.text);
}

// A player's name placed in marked-up text shows as typed, markup, <lt> and all, inside the
// colour around it.
TEST(TextLayout, EscapedTextShowsItsMarkupLiterally) {
    for (std::string name : {"<color=red>Admin</color>", "<b>x", "a<lt>b", "<", "plain"}) {
        EXPECT_EQ(StripMarkup(EscapeMarkup(name)), name);
        TestText t("<color=#E69F00>" + EscapeMarkup(name) + "</color>", TextAnchor::UpperLeft);
        TextLayout l = LayoutText(t, {0, 0, 10000, 100}, TenEach);
        ASSERT_EQ(l.runs.size(), 1u) << name;
        EXPECT_EQ(l.runs[0].text, name);
        EXPECT_FALSE(l.runs[0].color == t.drawColor());
    }
}

TEST(TextLayout, WrapsAtWordsAndAligns) {
    // 10 units a character in a 100-wide box: "alpha beta" fits, "gamma" goes below.
    TestText t("alpha beta gamma", TextAnchor::MiddleCenter);
    TextLayout l = LayoutText(t, {0, 0, 100, 200}, TenEach);
    ASSERT_EQ(l.lines, 2);
    ASSERT_EQ(l.runs.size(), 2u);
    EXPECT_EQ(l.runs[0].text, "alpha beta");
    EXPECT_EQ(l.runs[1].text, "gamma");
    // Two lines of 24 in a 200-high box, centred: the first line's top at 100 + 24.
    EXPECT_FLOAT_EQ(l.runs[0].topLeft.y, 124);
    EXPECT_FLOAT_EQ(l.runs[1].topLeft.x, 25);
    t.wrap = false;
    EXPECT_EQ(LayoutText(t, {0, 0, 100, 200}, TenEach).lines, 1);
    TestText lines("a\nb", TextAnchor::LowerRight);
    TextLayout two = LayoutText(lines, {0, 0, 100, 100}, TenEach);
    EXPECT_EQ(two.lines, 2);
    EXPECT_FLOAT_EQ(two.runs[1].topLeft.y, 24);
    EXPECT_FLOAT_EQ(two.runs[1].topLeft.x, 90);
}

TEST(TextLayout, HexColours) {
    EXPECT_EQ(ParseHexColor("#ff8000"), Color(1, 128.0f / 255, 0, 1));
    EXPECT_EQ(ParseHexColor("#00000080"), Color(0, 0, 0, 128.0f / 255));
    EXPECT_EQ(ParseHexColor("#fff"), Color(1));
    EXPECT_EQ(ParseHexColor("white"), Color(1));
    EXPECT_FALSE(ParseHexColor("#ggg"));
    EXPECT_FALSE(ParseHexColor("ff0000"));
}

float Area(const UIMesh& m) {
    float a = 0;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        Vector2 p = m.vertices[m.indices[i]].position, q = m.vertices[m.indices[i + 1]].position,
                r = m.vertices[m.indices[i + 2]].position;
        a += std::abs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) * 0.5f;
    }
    return a;
}

TEST(ImageFill, HorizontalAndRadialCoverTheirShare) {
    Image image;
    image.type = ImageType::Filled;
    Rect r{0, 0, 200, 100};
    struct Case {
        FillMethod method;
        float amount;
    } cases[] = {{FillMethod::Horizontal, 0.3f},
                 {FillMethod::Vertical, 0.5f},
                 {FillMethod::Radial360, 0.25f},
                 {FillMethod::Radial360, 1.0f},
                 {FillMethod::Horizontal, 0.0f}};
    for (const Case& c : cases) {
        image.fillMethod = c.method;
        image.fillAmount = c.amount;
        UIMesh mesh;
        image.BuildFill(r, Color(1), mesh);
        // A radial quarter from the bottom, clockwise, is the lower-left quarter of the box.
        float expected = 20000 * c.amount;
        EXPECT_NEAR(Area(mesh), expected, 1) << static_cast<int>(c.method) << " " << c.amount;
    }
    // Horizontal from the right edge.
    image.fillMethod = FillMethod::Horizontal;
    image.fillOrigin = 1;
    image.fillAmount = 0.25f;
    UIMesh mesh;
    image.BuildFill(r, Color(1), mesh);
    EXPECT_FLOAT_EQ(mesh.vertices[0].position.x, 150);
}

}  // namespace
}  // namespace arena::test
