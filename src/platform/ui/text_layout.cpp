/*
 * Turns a marked-up string into placed, coloured pieces of text that a renderer can draw one after
 * another. LayoutText has ParseMarkup cut the string into spans of one style, cuts the spans into
 * words, spaces and line breaks, packs those into lines and then places the lines by the
 * alignment. Fonts are reached only through the measure callback, and nothing is kept between
 * calls. Escaping and stripping depend on the tags that the parser knows.
 */
#include "platform/ui/text_layout.h"

#include <algorithm>
#include <cctype>

namespace arena {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct Span {
    std::string text;
    Color color;
    bool bold;
};

// Splits marked-up text into spans of one colour and weight. Unknown or malformed tags stay
// as text.
std::vector<Span> ParseMarkup(std::string_view s, Color base, bool bold, bool rich) {
    std::vector<Span> spans;
    // The bottom entry is the base colour and is never popped, so back() is valid throughout.
    std::vector<Color> colors{base};
    int boldDepth = bold ? 1 : 0;
    std::string current;
    // A span takes the style in force at the moment it is flushed, so a tag must flush before it
    // changes the colour or the weight.
    auto flush = [&] {
        if (!current.empty()) spans.push_back({current, colors.back(), boldDepth > 0});
        current.clear();
    };
    size_t i = 0;
    while (i < s.size()) {
        if (rich && s[i] == '<') {
            size_t close = s.find('>', i);
            if (close != std::string_view::npos) {
                std::string_view tag = s.substr(i + 1, close - i - 1);
                bool known = true;
                if (tag.starts_with("color=")) {
                    auto c = ParseHexColor(tag.substr(6));
                    if (c) {
                        flush();
                        // The tag's alpha is scaled by the base's, so a faded text fades its
                        // coloured parts too: #ffffff80 over a base alpha of 0.5 gives 128 / 255 *
                        // 0.5, about 0.25.
                        colors.push_back(Color(Vector3(*c), c->w * base.w));
                    } else {
                        known = false;
                    }
                } else if (tag == "/color" && colors.size() > 1) {
                    flush();
                    colors.pop_back();
                } else if (tag == "b") {
                    flush();
                    ++boldDepth;
                } else if (tag == "/b" && boldDepth > 0) {
                    flush();
                    --boldDepth;
                } else if (tag == "lt") {
                    current.push_back('<');
                } else {
                    known = false;
                }
                if (known) {
                    i = close + 1;
                    continue;
                }
            }
        }
        // Of a refused tag only the '<' is copied here, and reading goes on right behind it. A
        // stray '<' therefore does not swallow a real tag that starts before the same '>'.
        current.push_back(s[i]);
        ++i;
    }
    flush();
    return spans;
}

// Counts characters by skipping UTF-8 continuation bytes (10xxxxxx): an accented letter stored in
// two bytes counts as 1.
size_t Utf8Length(std::string_view s) {
    size_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

std::optional<Color> ParseHexColor(std::string_view t) {
    struct Named {
        std::string_view name;
        Color color;
    };
    static constexpr Named NAMES[] = {
        {"white", {1, 1, 1, 1}},        {"black", {0, 0, 0, 1}},
        {"red", {1, 0, 0, 1}},          {"green", {0, 0.5f, 0, 1}},
        {"blue", {0, 0, 1, 1}},         {"yellow", {1, 0.92f, 0.016f, 1}},
        {"orange", {1, 0.65f, 0, 1}},   {"cyan", {0, 1, 1, 1}},
        {"magenta", {1, 0, 1, 1}},      {"grey", {0.5f, 0.5f, 0.5f, 1}},
        {"gray", {0.5f, 0.5f, 0.5f, 1}}};
    for (const Named& n : NAMES)
        if (n.name == t) return n.color;
    if (t.empty() || t[0] != '#') return std::nullopt;
    t.remove_prefix(1);
    std::vector<float> channels;
    if (t.size() == 3) {
        for (char c : t) {
            int d = HexDigit(c);
            if (d < 0) return std::nullopt;
            // A single digit stands for itself written twice: 8 becomes 136 (0x88) and f becomes
            // 255.
            channels.push_back(static_cast<float>(d * 17) / 255.0f);
        }
        channels.push_back(1);
    } else if (t.size() == 6 || t.size() == 8) {
        for (size_t i = 0; i < t.size(); i += 2) {
            int hi = HexDigit(t[i]), lo = HexDigit(t[i + 1]);
            if (hi < 0 || lo < 0) return std::nullopt;
            channels.push_back(static_cast<float>(hi * 16 + lo) / 255.0f);
        }
        if (channels.size() == 3) channels.push_back(1);
    } else {
        return std::nullopt;
    }
    return Color(channels[0], channels[1], channels[2], channels[3]);
}

// Ten characters at size 20 come to 110 units, or 120 in bold.
float EstimateTextWidth(std::string_view text, float size, bool bold) {
    return static_cast<float>(Utf8Length(text)) * size * (bold ? 0.6f : 0.55f);
}

// Only '<' can open a tag, so it alone is replaced. ParseMarkup writes the restored '<' straight
// into its output without reading it again, so it cannot start a tag. With rich text off, the
// replacement itself would show.
std::string EscapeMarkup(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '<')
            out += "<lt>";
        else
            out.push_back(c);
    }
    return out;
}

std::string StripMarkup(std::string_view text) {
    std::string out;
    for (const Span& s : ParseMarkup(text, Color(1), false, true))
        out += s.text;
    return out;
}

TextLayout LayoutText(const Text& text, const Rect& rect, const MeasureText& measure) {
    TextLayout out;
    float size = std::max(1.0f, text.fontSize);
    out.lineHeight = size * 1.2f * std::max(0.1f, text.lineSpacing);
    std::vector<Span> spans = ParseMarkup(text.text, text.drawColor(), text.bold, text.richText);

    // Words, spaces and line breaks, each within one span.
    struct Token {
        std::string text;
        size_t span;
        float width;
        bool space, newline;
    };
    std::vector<Token> tokens;
    for (size_t si = 0; si < spans.size(); ++si) {
        const std::string& s = spans[si].text;
        size_t i = 0;
        while (i < s.size()) {
            if (s[i] == '\n') {
                tokens.push_back({"", si, 0, false, true});
                ++i;
                continue;
            }
            bool space = s[i] == ' ' || s[i] == '\t';
            size_t j = i;
            while (j < s.size() && s[j] != '\n' && ((s[j] == ' ' || s[j] == '\t') == space))
                ++j;
            std::string word = s.substr(i, j - i);
            tokens.push_back({word, si, measure(word, size, spans[si].bold), space, false});
            i = j;
        }
    }

    struct Line {
        std::vector<size_t> tokens;
        float width = 0;
    };
    // Starting with one line gives an empty text the height of a line.
    std::vector<Line> lines(1);
    for (size_t t = 0; t < tokens.size(); ++t) {
        const Token& tok = tokens[t];
        if (tok.newline) {
            lines.emplace_back();
            continue;
        }
        Line& line = lines.back();
        // With a width of 100, a word of 60 and a space of 10, a next word of 40 would reach 110:
        // the space is dropped, the line ends at 60 and the word starts a new one. A word wider
        // than the rectangle is not split and sticks out.
        if (text.wrap && !tok.space && !line.tokens.empty() &&
            line.width + tok.width > rect.width) {
            // Spaces at the end of a wrapped line take no room.
            while (!line.tokens.empty() && tokens[line.tokens.back()].space) {
                line.width -= tokens[line.tokens.back()].width;
                line.tokens.pop_back();
            }
            lines.emplace_back();
        }
        // Fetched again because emplace_back may have moved the lines, which leaves the earlier
        // reference dangling.
        Line& target = lines.back();
        // A wrap comes only before a word, so the spaces skipped here are those that follow a
        // '\n'.
        if (tok.space && target.tokens.empty() && lines.size() > 1 && text.wrap) continue;
        target.tokens.push_back(t);
        target.width += tok.width;
    }

    out.lines = static_cast<int>(lines.size());
    float total = out.lineHeight * static_cast<float>(lines.size());
    int a = static_cast<int>(text.alignment);
    // The alignment counts three columns within each of three rows: 5 gives hx 1 (right) and vy
    // 0.5 (middle).
    float hx = static_cast<float>(a % 3) * 0.5f, vy = static_cast<float>(a / 3) * 0.5f;
    // With y up, a height of 100 and lines totalling 40, the middle row puts the top at y + 70.
    // Lines taller than the rectangle stick out above it by the same rule.
    float top = rect.y + rect.height - (rect.height - total) * vy;
    for (size_t li = 0; li < lines.size(); ++li) {
        const Line& line = lines[li];
        out.size.x = std::max(out.size.x, line.width);
        float x = rect.x + (rect.width - line.width) * hx;
        float y = top - out.lineHeight * static_cast<float>(li);
        for (size_t t : line.tokens) {
            const Token& tok = tokens[t];
            const Span& span = spans[tok.span];
            TextRun* last = out.runs.empty() ? nullptr : &out.runs.back();
            // Neighbouring tokens of one style become one run, so a plain line is a single draw
            // call. Comparing y exactly works because a line's tokens all use the same computed
            // value.
            if (last && last->topLeft.y == y && last->color == span.color &&
                last->bold == span.bold) {
                last->text += tok.text;
                last->width += tok.width;
            } else {
                out.runs.push_back({tok.text, {x, y}, tok.width, span.color, span.bold});
            }
            x += tok.width;
        }
    }
    out.size.y = total;
    return out;
}

}  // namespace arena
