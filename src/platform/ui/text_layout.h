// Text broken into lines and coloured runs inside a rectangle: the markup of a Text widget is
// read, words wrap at the width, and lines are aligned. The measure comes from the font that
// draws it; headless, an estimate stands in, so the same code runs everywhere.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/graphic.h"

namespace arena {

// "#rgb", "#rrggbb" or "#rrggbbaa", or a few names (white, black, red, green, blue, yellow,
// orange, cyan, magenta, grey); nothing for anything else.
std::optional<Color> ParseHexColor(std::string_view text);

struct TextRun {
    std::string text;
    Vector2 topLeft{0};  // canvas units, y up: the top of its line
    float width = 0;
    Color color{1};
    bool bold = false;
};

struct TextLayout {
    std::vector<TextRun> runs;
    float lineHeight = 0;
    int lines = 0;
    Vector2 size{0};  // of the widest line and all lines
};

// Width of a text at a size in canvas units.
using MeasureText = std::function<float(std::string_view text, float size, bool bold)>;
// The estimate for headless runs: a little over half the size per character.
float EstimateTextWidth(std::string_view text, float size, bool bold);

TextLayout LayoutText(const Text& text, const Rect& rect, const MeasureText& measure);

// The text with every '<' written as the tag <lt>, so markup shows as it is typed: for names
// and other text from players placed in marked-up text.
std::string EscapeMarkup(std::string_view text);

// The text without its markup (what a reader sees).
std::string StripMarkup(std::string_view text);

}  // namespace arena
