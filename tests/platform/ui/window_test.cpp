// The widgets in a real window: text drawn where its rectangle is and a button that lights up
// under the pointer, read back from the window's pixels. Skipped when no window can open.
#include <gtest/gtest.h>

#include "platform/render/window.h"
#include "platform/ui/ui_renderer.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/widget_builder.h"

namespace arena::test {
namespace {

constexpr int W = 320, H = 240;

struct Pixel {
    int r, g, b;
};

Pixel At(const std::vector<uint8_t>& rows, int x, int yFromTop) {
    size_t i = (static_cast<size_t>(yFromTop) * W + static_cast<size_t>(x)) * 4;
    return {rows[i], rows[i + 1], rows[i + 2]};
}

// Bright pixels (text) inside a box given from the top-left corner.
int BrightIn(const std::vector<uint8_t>& rows, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (At(rows, x, y).r > 180 && At(rows, x, y).g > 180) ++n;
    return n;
}

TEST(WidgetWindow, TextSitsInItsRectAndTheButtonLightsUpUnderThePointer) {
    std::string error;
    auto window = Window::Open("widgets test", W, H, error);
    if (!window) GTEST_SKIP() << "no window can open here (" << error << ")";
    ASSERT_EQ(window->width(), W);
    auto renderer = UIRenderer::Create({}, error);
    ASSERT_NE(renderer, nullptr) << error;
    EXPECT_TRUE(renderer->hasFont()) << "the DejaVu font (fonts-dejavu-core) is missing";

    World world;
    UISystem& ui = InstallUI(world);
    Canvas& canvas = ui::CreateCanvas(world, "Canvas");
    canvas.referenceResolution = {W, H};
    // Left: a button of a dark blue. Right: white text in the upper-right quarter.
    Button& button = ui::CreateButton(world, "Button", canvas.transform(), {0, 0}, {120, 80},
                                      {20, 20}, "", Color(0.1f, 0.2f, 0.5f, 1));
    button.colors.highlightedColor = Color(2, 2, 2, 1);
    RectTransform& box =
        ui::CreateRect(world, "Box", canvas.transform(), {1, 1}, {140, 60}, {-10, -10});
    ui::CreateText(world, box.transform(), "HELLO", 32, TextAnchor::MiddleCenter);

    auto frame = [&] {
        window->Clear(Color(0, 0, 0, 1));
        renderer->Draw(world, W, H);
        std::vector<uint8_t> rows = window->ReadPixels();
        window->Present();
        return rows;
    };
    std::vector<uint8_t> before = frame();
    // The text's box runs from x 170 to 310 and y 10 to 70 from the top.
    EXPECT_GT(BrightIn(before, 170, 10, 310, 70), 40);
    EXPECT_EQ(BrightIn(before, 0, 80, W, H), 0) << "text outside its rectangle";
    Pixel normal = At(before, 80, H - 60);
    EXPECT_NEAR(normal.b, 128, 12);
    EXPECT_LT(normal.r, 40);

    ui.PointerMove(MOUSE_POINTER_ID, {80, 60});
    std::vector<uint8_t> hovered = frame();
    Pixel lit = At(hovered, 80, H - 60);
    EXPECT_GT(lit.b, normal.b + 80);
    EXPECT_GT(lit.r, normal.r + 20);
    // Away again: back to the normal look.
    ui.PointerMove(MOUSE_POINTER_ID, {300, 200});
    EXPECT_NEAR(At(frame(), 80, H - 60).b, normal.b, 2);
}

}  // namespace
}  // namespace arena::test
