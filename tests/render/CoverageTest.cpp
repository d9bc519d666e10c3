// Coverage must be the area of the outline inside each pixel, to the rounding of 8 bits,
// wherever the outline lies against the mask.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "render/Coverage.h"

using namespace scene;
using namespace render;

namespace {

using TPolygon = std::vector<TPointD>;

struct TMask {
    int Width = 0, Height = 0, Stride = 0;
    std::vector<unsigned char> Bytes;
    // Bytes that Write left alone (found by writing over two different fillings).
    std::vector<bool> Left;
    TBoxI Box;
    int At(int x, int y) const { return Bytes[static_cast<std::size_t>(y * Stride + x)]; }
    bool LeftAlone(int x, int y) const { return Left[static_cast<std::size_t>(y * Stride + x)]; }
};

TMask Cover(TCoverage& coverage, int w, int h, const std::vector<TPolygon>& polygons) {
    TMask m{w, h, w + 3, {}, {}, {}};
    std::vector<unsigned char> other;
    for (unsigned char fill : {0x5A, 0xA5}) {
        other.swap(m.Bytes);
        m.Bytes.assign(static_cast<std::size_t>(m.Stride * h), fill);
        coverage.Reset(w, h);
        for (const TPolygon& p : polygons) coverage.AddPolygon(p.data(), p.size());
        m.Box = coverage.Bounds();
        coverage.Write(m.Bytes.data() + m.Box.Y0 * m.Stride + m.Box.X0, m.Stride);
    }
    for (std::size_t i = 0; i < m.Bytes.size(); ++i)
        m.Left.push_back(m.Bytes[i] == 0xA5 && other[i] == 0x5A);
    return m;
}

TMask Cover(int w, int h, const std::vector<TPolygon>& polygons) {
    TCoverage coverage;
    return Cover(coverage, w, h, polygons);
}

// The exact area of a polygon inside the pixel square at (px, py): the polygon cut to each
// side of the square in turn, then the area by the shoelace formula. Cutting a polygon that
// is not convex this way can leave edges running back along a side, which add no area.
double AreaInPixel(const TPolygon& poly, int px, int py) {
    TPolygon p = poly, next;
    auto cut = [&](auto inside, auto cross) {
        next.clear();
        for (std::size_t i = 0; i < p.size(); ++i) {
            const TPointD& a = p[i];
            const TPointD& b = p[(i + 1) % p.size()];
            if (inside(a)) next.push_back(a);
            if (inside(a) != inside(b)) next.push_back(cross(a, b));
        }
        p.swap(next);
    };
    auto atX = [](double x) {
        return [x](const TPointD& a, const TPointD& b) {
            return TPointD{x, a.Y + (b.Y - a.Y) * (x - a.X) / (b.X - a.X)};
        };
    };
    auto atY = [](double y) {
        return [y](const TPointD& a, const TPointD& b) {
            return TPointD{a.X + (b.X - a.X) * (y - a.Y) / (b.Y - a.Y), y};
        };
    };
    cut([&](const TPointD& q) { return q.X >= px; }, atX(px));
    cut([&](const TPointD& q) { return q.X <= px + 1; }, atX(px + 1));
    cut([&](const TPointD& q) { return q.Y >= py; }, atY(py));
    cut([&](const TPointD& q) { return q.Y <= py + 1; }, atY(py + 1));
    double twice = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const TPointD& a = p[i];
        const TPointD& b = p[(i + 1) % p.size()];
        twice += a.X * b.Y - b.X * a.Y;
    }
    return twice / 2;
}

// A star-shaped polygon (every point seen from the centre), so never crossing itself, with
// sharp and shallow edges; its turning is random.
TPolygon Star(std::mt19937& rng, double cx, double cy, double reach) {
    std::uniform_real_distribution<double> unit(0, 1);
    const int n = 3 + static_cast<int>(unit(rng) * 14);
    std::vector<double> angles;
    for (int i = 0; i < n; ++i) angles.push_back(unit(rng) * 2 * std::numbers::pi);
    std::sort(angles.begin(), angles.end());
    TPolygon p;
    for (double a : angles) {
        const double r = reach * (0.1 + 0.9 * unit(rng));
        p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    if (unit(rng) < 0.5) std::reverse(p.begin(), p.end());
    return p;
}

TPolygon Rect(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// Whether the mask shows the area of the polygons (signed areas per pixel, summed over
// polygons) everywhere to within one step: inside the box returned every pixel is written,
// outside it nothing is, and nothing there is covered.
::testing::AssertionResult Shows(const TMask& m, const std::vector<TPolygon>& polygons) {
    for (int y = 0; y < m.Height; ++y) {
        for (int x = 0; x < m.Stride; ++x) {
            const bool inBox = x >= m.Box.X0 && x < m.Box.X1 && y >= m.Box.Y0 && y < m.Box.Y1;
            if (inBox == m.LeftAlone(x, y))
                return ::testing::AssertionFailure()
                       << "pixel " << x << "," << y
                       << (inBox ? " in the box left alone" : " outside the box written");
            if (x >= m.Width) continue;
            double area = 0;
            for (const TPolygon& p : polygons) area += AreaInPixel(p, x, y);
            const int want = static_cast<int>(std::lround(std::min(std::fabs(area), 1.0) * 255));
            const int got = inBox ? m.At(x, y) : 0;
            if (std::abs(got - want) > 1)
                return ::testing::AssertionFailure()
                       << "pixel " << x << "," << y << " is " << got << ", area " << want;
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(Coverage, KnownShapes) {
    struct TCase {
        const char* Name;
        std::vector<TPolygon> Polygons;
    };
    const double pi = std::numbers::pi;
    TPolygon circle;
    for (int i = 0; i < 64; ++i)
        circle.push_back({10 + 6 * std::cos(i * pi / 32), 8 + 6 * std::sin(i * pi / 32)});
    TPolygon hole;
    for (int i = 64; i-- > 0;)
        hole.push_back({10 + 3 * std::cos(i * pi / 32), 8 + 3 * std::sin(i * pi / 32)});
    const TCase cases[] = {
        {"on whole pixels", {Rect(2, 3, 7, 9)}},
        {"on half pixels", {Rect(2.5, 3.5, 7.5, 9.5)}},
        {"thinner than a pixel", {Rect(4.25, 1, 4.5, 12)}},
        {"a sliver nearly level across the mask", {{{-3, 5.1}, {23, 5.6}, {23, 6.2}, {-3, 5.3}}}},
        {"all of the mask and beyond", {Rect(-100, -50, 300, 70)}},
        {"left of the mask", {Rect(-9, 2, -1, 7)}},
        {"right of the mask", {Rect(21, 2, 40, 7)}},
        {"above and below it", {Rect(3, -9, 8, -0.5), Rect(3, 16, 8, 30)}},
        {"reaching out on every side", {{{-5, 8}, {10, -6}, {27, 8}, {10, 22}}}},
        {"a ring", {circle, hole}},
        {"two apart", {Rect(1, 1, 4, 4), Rect(12.5, 9.25, 18, 14)}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_TRUE(Shows(Cover(20, 15, c.Polygons), c.Polygons));
    }
    // Exact values where the answer is plain: a full pixel, half a pixel, a quarter.
    const TMask half = Cover(20, 15, {Rect(2.5, 3.5, 7.5, 9.5)});
    EXPECT_EQ(half.At(4, 5), 255);
    EXPECT_EQ(half.At(2, 5), 128);
    EXPECT_EQ(half.At(2, 3), 64);
    EXPECT_EQ(half.At(8, 5), 0);
    const TMask all = Cover(20, 15, {Rect(-100, -50, 300, 70)});
    EXPECT_EQ(all.Box, (TBoxI{0, 0, 20, 15}));
    EXPECT_EQ(all.At(19, 14), 255);
}

TEST(Coverage, RandomPolygonsAnywhereAgainstTheMask) {
    std::mt19937 rng(2026);
    std::uniform_real_distribution<double> where(-15, 45), reach(0.3, 30);
    for (int i = 0; i < 300; ++i) {
        std::vector<TPolygon> polygons{Star(rng, where(rng), where(rng), reach(rng))};
        if (i % 3 == 0) polygons.push_back(Star(rng, where(rng), where(rng), reach(rng)));
        // Overlapping polygons turning the same way add up past full, which the exact sum
        // in the check does not clamp pixel by pixel in the same way: keep them apart.
        if (polygons.size() == 2) {
            bool apart = true;
            for (int y = 0; y < 24 && apart; ++y)
                for (int x = 0; x < 32 && apart; ++x)
                    apart =
                        AreaInPixel(polygons[0], x, y) == 0 || AreaInPixel(polygons[1], x, y) == 0;
            if (!apart) polygons.pop_back();
        }
        SCOPED_TRACE(i);
        ASSERT_TRUE(Shows(Cover(32, 24, polygons), polygons));
    }
}

TEST(Coverage, UnusablePointsAndEmptyMasksCoverNothing) {
    const double nan = std::nan(""), inf = HUGE_VAL;
    // Points that are no numbers, or too far out to compute with, leave the polygon out.
    for (const TPolygon& p : std::vector<TPolygon>{
             {{1, 1}, {nan, 5}, {8, 8}},
             {{1, 1}, {inf, 5}, {8, 8}},
             {{1, 1}, {9, 1e300}, {8, 8}},
             {{1, 1}, {9, 9}},
             {},
         }) {
        const TMask m = Cover(12, 12, {p});
        EXPECT_TRUE(std::all_of(m.Left.begin(), m.Left.end(), [](bool left) { return left; }));
        EXPECT_EQ(m.Box, TBoxI{});
    }
    // A polygon without area covers nothing, though its edges were walked.
    for (const TPolygon& p :
         std::vector<TPolygon>{{{2, 2}, {6, 6}, {10, 10}}, {{3, 1}, {3, 9}, {3, 4}}}) {
        const TMask m = Cover(12, 12, {p});
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) EXPECT_TRUE(m.LeftAlone(x, y) || m.At(x, y) == 0);
    }
    TCoverage coverage;
    for (const auto& [w, h] : {std::pair{0, 10}, std::pair{10, 0}, std::pair{-4, -4}}) {
        const TPolygon p = Rect(0, 0, 5, 5);
        coverage.Reset(w, h);
        coverage.AddPolygon(p.data(), p.size());
        unsigned char byte = 0xA5;
        EXPECT_EQ(coverage.Bounds(), TBoxI{});
        coverage.Write(&byte, 1);
        EXPECT_EQ(byte, 0xA5);
    }
}

TEST(Coverage, LeavesNothingBehindForTheNextMask) {
    // One object, used again and again at other sizes, as the painter uses it.
    TCoverage reused;
    std::mt19937 rng(9);
    for (const auto& [w, h] : {std::pair{40, 30}, std::pair{13, 50}, std::pair{40, 30},
                               std::pair{7, 3}, std::pair{60, 60}}) {
        const TMask before = Cover(reused, 40, 30, {Rect(-5, -5, 50, 40), Star(rng, 20, 15, 25)});
        (void)before;
        const std::vector<TPolygon> polygons{Star(rng, w / 2.0, h / 2.0, w / 3.0)};
        const TMask again = Cover(reused, w, h, polygons);
        const TMask fresh = Cover(w, h, polygons);
        EXPECT_EQ(again.Box, fresh.Box);
        EXPECT_EQ(again.Bytes, fresh.Bytes);
    }
}

}  // namespace
