// Colours as the scene stores them, and the geometry every part of the scene uses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "scene/Geometry.h"

namespace scene {

// 32-bit ARGB, alpha in the top byte.
using TAlphaColor = std::uint32_t;

namespace TAlphaColors {
inline constexpr TAlphaColor Black = 0xFF000000;
inline constexpr TAlphaColor White = 0xFFFFFFFF;
inline constexpr TAlphaColor Whitesmoke = 0xFFF5F5F5;
inline constexpr TAlphaColor Brown = 0xFFA52A2A;
inline constexpr TAlphaColor Burlywood = 0xFFDEB887;
inline constexpr TAlphaColor Cornsilk = 0xFFFFF8DC;
inline constexpr TAlphaColor Orange = 0xFFFFA500;
inline constexpr TAlphaColor Null = 0x00000000;
}  // namespace TAlphaColors

// Colour from a stored value: a `cla` name or `x` followed by eight hex digits.
std::optional<TAlphaColor> ParseColor(std::string_view text);
// The stored spelling: the name where the colour has one, `xAARRGGBB` otherwise.
std::string ColorToString(TAlphaColor c);
// Always `xAARRGGBB`.
std::string ColorToHex(TAlphaColor c);

}  // namespace scene
