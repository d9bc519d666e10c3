// Plain value types shared by the whole scene framework: points, rectangles, colours and the
// affine transform that maps a control's local coordinates into its parent's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace scene {

struct TPointF {
    float X = 0;
    float Y = 0;
    friend bool operator==(const TPointF&, const TPointF&) = default;
};

// Left/Top/Right/Bottom in 32-bit floats. Deliberately not normalised: a turned control can
// have Right < Left, and the intersection test below keeps that meaning.
struct TRectF {
    float Left = 0;
    float Top = 0;
    float Right = 0;
    float Bottom = 0;

    float Width() const { return Right - Left; }
    float Height() const { return Bottom - Top; }

    // Inclusive on all four sides: rectangles that only touch intersect.
    bool IntersectsWith(const TRectF& r) const {
        return Right >= r.Left && Bottom >= r.Top && r.Right >= Left && r.Bottom >= Top;
    }
    friend bool operator==(const TRectF&, const TRectF&) = default;
};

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

// Row-major 2×3 affine matrix in double precision: (x, y) -> (a x + c y + e, b x + d y + f).
struct TMatrix {
    double A = 1, B = 0, C = 0, D = 1, E = 0, F = 0;

    static TMatrix Identity() { return {}; }
    static TMatrix Translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static TMatrix Scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static TMatrix Rotate(double degrees);

    // (this * m)(p) == this(m(p)): m is applied first.
    TMatrix operator*(const TMatrix& m) const {
        return {A * m.A + C * m.B,     B * m.A + D * m.B,     A * m.C + C * m.D,
                B * m.C + D * m.D,     A * m.E + C * m.F + E, B * m.E + D * m.F + F};
    }
    void Map(double x, double y, double& ox, double& oy) const {
        ox = A * x + C * y + E;
        oy = B * x + D * y + F;
    }
    // Returns false (and leaves `out` alone) when the matrix is singular.
    bool Invert(TMatrix& out) const;
};

}  // namespace scene
