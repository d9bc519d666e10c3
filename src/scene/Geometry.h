// The geometry shared by the scene and its drawing: points, rectangles, device boxes and the
// affine transform that maps a control's local coordinates into its parent's.
//
// Points and rectangles come in two precisions that mean different things: the float ones are
// the scene's own stored values, in units; the double ones are computed positions (in device
// pixels or in a control's coordinates) that keep every bit a transform gives them.
#pragma once

#include <algorithm>

namespace scene {

// A point of either precision.
template <class T>
struct TPoint {
    T X = 0;
    T Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

// Left/Top/Right/Bottom of either precision. Deliberately not normalised: a turned control can
// have Right < Left, and the intersection test keeps that meaning, while an area with no
// extent (Right <= Left or Bottom <= Top) is empty to a union.
template <class T>
struct TRect {
    T Left = 0;
    T Top = 0;
    T Right = 0;
    T Bottom = 0;

    T Width() const { return Right - Left; }
    T Height() const { return Bottom - Top; }

    // Inclusive on all four sides: rectangles that only touch intersect.
    bool IntersectsWith(const TRect& r) const {
        return Right >= r.Left && Bottom >= r.Top && r.Right >= Left && r.Bottom >= Top;
    }
    // As an area, Left/Top inclusive and Right/Bottom exclusive.
    bool Empty() const { return !(Right > Left && Bottom > Top); }
    // The smallest rectangle holding both areas; an empty one adds nothing.
    TRect Union(const TRect& r) const {
        if (r.Empty()) return *this;
        if (Empty()) return r;
        return {std::min(Left, r.Left), std::min(Top, r.Top), std::max(Right, r.Right),
                std::max(Bottom, r.Bottom)};
    }
    friend bool operator==(const TRect&, const TRect&) = default;
};

// In units, as the scene stores them.
using TPointF = TPoint<float>;
using TRectF = TRect<float>;
// Computed, in double precision.
using TPointD = TPoint<double>;
using TRectD = TRect<double>;

// A box of whole device pixels: [X0, X1) × [Y0, Y1).
struct TBoxI {
    int X0 = 0;
    int Y0 = 0;
    int X1 = 0;
    int Y1 = 0;

    bool Empty() const { return X1 <= X0 || Y1 <= Y0; }
    int Width() const { return X1 - X0; }
    int Height() const { return Y1 - Y0; }
    TBoxI Intersect(const TBoxI& b) const {
        return {std::max(X0, b.X0), std::max(Y0, b.Y0), std::min(X1, b.X1), std::min(Y1, b.Y1)};
    }
    friend bool operator==(const TBoxI&, const TBoxI&) = default;
};

// Row-major 2×3 affine matrix in double precision: (x, y) -> (a x + c y + e, b x + d y + f).
struct TMatrix {
    double A = 1, B = 0, C = 0, D = 1, E = 0, F = 0;

    static TMatrix Identity() { return {}; }
    static TMatrix Translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static TMatrix Scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static TMatrix Rotate(double degrees);

    // (this * m)(p) == this(m(p)): m is applied first.
    TMatrix operator*(const TMatrix& m) const {
        return {A * m.A + C * m.B, B * m.A + D * m.B,     A * m.C + C * m.D,
                B * m.C + D * m.D, A * m.E + C * m.F + E, B * m.E + D * m.F + F};
    }
    void Map(double x, double y, double& ox, double& oy) const {
        ox = A * x + C * y + E;
        oy = B * x + D * y + F;
    }
    // Returns false (and leaves `out` alone) when the matrix is singular.
    bool Invert(TMatrix& out) const;
    // All six coefficients equal; a NaN equals nothing.
    friend bool operator==(const TMatrix&, const TMatrix&) = default;
};

}  // namespace scene
