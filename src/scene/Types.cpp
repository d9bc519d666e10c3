/*
 * Turns colours into the text of a stored layout and back. One table of names is searched first in
 * both directions and hex digits serve for the rest, so ParseColor reads whatever ColorToString
 * writes back to the same value.
 */
#include "scene/Types.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace scene {

namespace {
struct TNamedColor {
    std::string_view Name;
    TAlphaColor Value;
};
// The names a stored layout may use, with their ARGB values.
constexpr TNamedColor kNamedColors[] = {
    {"claBlack", TAlphaColors::Black},           {"claWhite", TAlphaColors::White},
    {"claWhitesmoke", TAlphaColors::Whitesmoke}, {"claBrown", TAlphaColors::Brown},
    {"claBurlywood", TAlphaColors::Burlywood},   {"claCornsilk", TAlphaColors::Cornsilk},
    {"claOrange", TAlphaColors::Orange},         {"claNull", TAlphaColors::Null},
};
}  // namespace

std::optional<TAlphaColor> ParseColor(std::string_view text) {
    for (const auto& c : kNamedColors)
        if (c.Name == text) return c.Value;
    // The size is tested first, so an empty text never reaches text[0], and exactly eight digits
    // fill the 32 bits without losing one.
    if (text.size() != 9 || (text[0] != 'x' && text[0] != 'X' && text[0] != '$'))
        return std::nullopt;
    TAlphaColor v = 0;
    for (char ch : text.substr(1)) {
        int d;
        if (ch >= '0' && ch <= '9')
            d = ch - '0';
        else if (ch >= 'a' && ch <= 'f')
            d = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F')
            d = ch - 'A' + 10;
        else
            return std::nullopt;
        // Earlier digits move up four bits: a final "1A" gives 1, then 16 + 10 = 26.
        v = (v << 4) | static_cast<TAlphaColor>(d);
    }
    return v;
}

std::string ColorToHex(TAlphaColor c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "x%08X", static_cast<unsigned>(c));
    return buf;
}

std::string ColorToString(TAlphaColor c) {
    for (const auto& n : kNamedColors)
        if (n.Value == c) return std::string(n.Name);
    return ColorToHex(c);
}

}  // namespace scene
