/*
 * Checks the scene's value types on their own, with no form or control: rectangle overlap, colour
 * text in both directions, and matrix mapping with its inverse. Parsing and inversion report
 * failure through their results, an empty optional or false, so each is tried with input it must
 * refuse.
 */
#include <gtest/gtest.h>

#include "scene/Types.h"

using namespace scene;

TEST(RectF, IntersectsInclusivelyAndKeepsInvertedMeaning) {
    struct Case {
        TRectF a, b;
        bool expected;
    };
    const TRectF unit{0, 0, 10, 10};
    const Case cases[] = {
        {unit, {5, 5, 15, 15}, true},         // overlap
        {unit, {10, 0, 20, 10}, true},        // touching along the right edge
        {unit, {10, 10, 20, 20}, true},       // touching at a corner
        {unit, {10.001f, 0, 20, 10}, false},  // just apart
        {unit, {0, -5, 10, -0.01f}, false},   // above
        // An inverted rectangle (Right < Left) meets only what spans from its Right to its Left.
        {{8, 0, 2, 10}, {3, 0, 7, 10}, false},
        {{8, 0, 2, 10}, {1, 0, 9, 10}, true},
    };
    // The cases fit comparing each Left with the other's Right. For the inverted one, 8 <= 7 fails
    // against 3..7, while 8 <= 9 and 1 <= 2 both hold against 1..9.
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.IntersectsWith(c.b), c.expected)
            << c.b.Left << "," << c.b.Top << "," << c.b.Right << "," << c.b.Bottom;
        // Swapping the operands must not change the answer.
        EXPECT_EQ(c.b.IntersectsWith(c.a), c.expected);
    }
}

TEST(Color, ParsesNamesAndHexAndRejectsTheRest) {
    EXPECT_EQ(ParseColor("claBlack"), 0xFF000000u);
    EXPECT_EQ(ParseColor("claWhitesmoke"), 0xFFF5F5F5u);
    EXPECT_EQ(ParseColor("claBrown"), 0xFFA52A2Au);
    EXPECT_EQ(ParseColor("claBurlywood"), 0xFFDEB887u);
    EXPECT_EQ(ParseColor("claCornsilk"), 0xFFFFF8DCu);
    EXPECT_EQ(ParseColor("claOrange"), 0xFFFFA500u);
    EXPECT_EQ(ParseColor("xFFE0E0E0"), 0xFFE0E0E0u);
    EXPECT_EQ(ParseColor("xff428ea6"), 0xFF428EA6u);
    // In order: empty, unknown name, seven digits, nine digits, a non-hex digit, and no leading x.
    for (const char* bad : {"", "claPurpleish", "xFFE0E0E", "xFFE0E0E0F", "xFFG0E0E0", "FFE0E0E0"})
        EXPECT_FALSE(ParseColor(bad).has_value()) << bad;
    EXPECT_EQ(ColorToHex(0xFF707070), "xFF707070");
    EXPECT_EQ(ColorToString(0xFFA52A2A), "claBrown");
}

TEST(Matrix, RotationIsClockwiseOnScreenAndInvertRoundTrips) {
    double x, y;
    TMatrix::Rotate(90).Map(1, 0, x, y);  // x axis turns onto the downward y axis
    EXPECT_NEAR(x, 0, 1e-12);
    EXPECT_NEAR(y, 1, 1e-12);
    const TMatrix m = TMatrix::Translate(5, -3) * TMatrix::Rotate(33) * TMatrix::Scale(0.3, 2);
    TMatrix inv;
    ASSERT_TRUE(m.Invert(inv));
    double px, py, bx, by;
    m.Map(7, 11, px, py);
    inv.Map(px, py, bx, by);
    EXPECT_NEAR(bx, 7, 1e-9);
    EXPECT_NEAR(by, 11, 1e-9);
    // A zero scale flattens the x axis, so the determinant is 0 * 1 = 0 and no inverse exists.
    EXPECT_FALSE(TMatrix::Scale(0, 1).Invert(inv));
}
