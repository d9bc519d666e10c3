// Easing curves and value interpolation, as pure functions from tables.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "anim/Interpolation.h"

namespace {

using anim::TAnimationType;
using anim::TInterpolationType;

// One row of the curve table. Time and Duration share a unit; for a positive Duration the rows
// depend on their ratio, so 0.15 of 0.2 means three quarters of the way.
struct TProgressCase {
    TInterpolationType Interpolation;
    TAnimationType Type;
    float Time;
    float Duration;
    float Expected;
};

// Must stay in the same namespace as the struct, because googletest finds it by argument-dependent
// lookup. The casts print the enumerators as numbers.
void PrintTo(const TProgressCase& c, std::ostream* os) {
    *os << static_cast<int>(c.Interpolation) << '/' << static_cast<int>(c.Type) << " t=" << c.Time
        << " d=" << c.Duration;
}

class ProgressTest : public ::testing::TestWithParam<TProgressCase> {};

TEST_P(ProgressTest, FollowsItsCurve) {
    const auto& c = GetParam();
    // Allows four units in the last place, since quotients such as 0.05f / 0.2f and the cosines
    // are rounded.
    EXPECT_FLOAT_EQ(anim::NormalizedProgress(c.Interpolation, c.Type, c.Time, c.Duration),
                    c.Expected);
}

constexpr auto Lin = TInterpolationType::Linear;
constexpr auto Sin = TInterpolationType::Sinusoidal;
constexpr auto In = TAnimationType::In;
constexpr auto Out = TAnimationType::Out;
constexpr auto InOut = TAnimationType::InOut;

// The linear rows ignore the type: Out at 0.05 / 0.2 gives 0.25 and InOut at 0.15 / 0.2 gives
// 0.75. For a sinusoidal InOut at 0.05, tau is 0.25, so the result is (1 - cos(pi / 4)) / 2 =
// 0.14644661.
INSTANTIATE_TEST_SUITE_P(
    Curves, ProgressTest,
    ::testing::Values(
        TProgressCase{Lin, In, 0, 0.2f, 0}, TProgressCase{Lin, In, 0.1f, 0.2f, 0.5f},
        TProgressCase{Lin, In, 0.2f, 0.2f, 1}, TProgressCase{Lin, Out, 0.05f, 0.2f, 0.25f},
        TProgressCase{Lin, InOut, 0.15f, 0.2f, 0.75f},
        // Duration <= 0 gives 0 whatever the time.
        TProgressCase{Lin, In, 0.1f, 0, 0}, TProgressCase{Sin, InOut, 0.1f, -1, 0},
        // Sinusoidal In: 1 - cos(tau pi / 2).
        TProgressCase{Sin, In, 0, 0.2f, 0}, TProgressCase{Sin, In, 0.1f, 0.2f, 0.29289322f},
        TProgressCase{Sin, In, 0.2f, 0.2f, 1},
        // Sinusoidal Out: sin(tau pi / 2).
        TProgressCase{Sin, Out, 0, 0.2f, 0}, TProgressCase{Sin, Out, 0.1f, 0.2f, 0.70710677f},
        TProgressCase{Sin, Out, 0.2f, 0.2f, 1},
        // Sinusoidal InOut: (1 - cos(pi tau)) / 2.
        TProgressCase{Sin, InOut, 0, 0.2f, 0}, TProgressCase{Sin, InOut, 0.05f, 0.2f, 0.14644661f},
        TProgressCase{Sin, InOut, 0.1f, 0.2f, 0.5f}, TProgressCase{Sin, InOut, 0.2f, 0.2f, 1}));

// Exact equality, unlike the table above. A finished animation lands on its stop value only if
// progress is exactly 1 there, and a rounding error at either end would show up as a value
// slightly off.
TEST(ProgressTest, SinusoidalEndsAreExact) {
    for (auto type : {In, Out, InOut}) {
        EXPECT_EQ(anim::NormalizedProgress(Sin, type, 0, 0.2f), 0.0f);
        EXPECT_EQ(anim::NormalizedProgress(Sin, type, 0.2f, 0.2f), 1.0f);
    }
    EXPECT_EQ(anim::NormalizedProgress(Sin, InOut, 0.1f, 0.2f), 0.5f);
}

// N is the progress already eased, so these rows test the blend alone, without any curve.
struct TFloatCase {
    float Start;
    float Stop;
    float N;
    float Expected;
};
void PrintTo(const TFloatCase& c, std::ostream* os) {
    *os << c.Start << ".." << c.Stop << " n=" << c.N;
}

class FloatValueTest : public ::testing::TestWithParam<TFloatCase> {};

TEST_P(FloatValueTest, IsExact) {
    const auto& c = GetParam();
    // Compared without tolerance, so that N = 0 and N = 1 return the very start and stop that were
    // given.
    EXPECT_EQ(anim::InterpolateFloat(c.Start, c.Stop, c.N), c.Expected);
}

// Halfway from -10 to 100 is -10 + 110 * 0.5 = 45. The 0.1 to 0.7 rows use ends with no exact
// binary form, where adding a rounded difference back to the start need not give the stop.
INSTANTIATE_TEST_SUITE_P(
    Values, FloatValueTest,
    ::testing::Values(TFloatCase{-90, 90, 0, -90}, TFloatCase{-90, 90, 1, 90},
                      TFloatCase{90, -90, 0.5f, 0}, TFloatCase{30, -30, 1, -30},
                      TFloatCase{-10, 100, 0.5f, 45}, TFloatCase{227.5f, 152.5f, 1, 152.5f},
                      TFloatCase{0.1f, 0.7f, 1, 0.7f}, TFloatCase{0.1f, 0.7f, 0, 0.1f},
                      // Rounded once, from double precision.
                      TFloatCase{0, 1, 1.0f / 3, static_cast<float>(1.0 / 3)}));

struct TColorCase {
    scene::TAlphaColor Start;
    scene::TAlphaColor Stop;
    float N;
    scene::TAlphaColor Expected;
};
// Hex is sticky on a stream, hence the switch back to decimal before N.
void PrintTo(const TColorCase& c, std::ostream* os) {
    *os << std::hex << c.Start << ".." << c.Stop << std::dec << " n=" << c.N;
}

class ColorValueTest : public ::testing::TestWithParam<TColorCase> {};

TEST_P(ColorValueTest, TruncatesEachChannel) {
    const auto& c = GetParam();
    EXPECT_EQ(anim::InterpolateColor(c.Start, c.Stop, c.N), c.Expected)
        << std::hex << anim::InterpolateColor(c.Start, c.Stop, c.N);
}

// In the mixed row each byte is blended by itself: alpha 0 + 127 = 0x7F, red 255 - 127 = 0x80,
// green 0x7F, blue 16 + 8 = 0x18. No carry or borrow may pass from one channel to its neighbour.
// Equal ends must give the same colour back at a fractional N too.
INSTANTIATE_TEST_SUITE_P(
    Channels, ColorValueTest,
    ::testing::Values(
        // The flash: black back to the sky's grey.
        TColorCase{0xFF000000, 0xFFE0E0E0, 0, 0xFF000000},
        TColorCase{0xFF000000, 0xFFE0E0E0, 0.5f, 0xFF707070},
        TColorCase{0xFF000000, 0xFFE0E0E0, 1, 0xFFE0E0E0},
        // 224 * 0.3 = 67.2 -> 67 (0x43).
        TColorCase{0xFF000000, 0xFFE0E0E0, 0.3f, 0xFF434343},
        // Falling channels truncate towards zero: 255 + trunc(-255 * 0.5) = 255 - 127 = 128.
        TColorCase{0xFFFFFFFF, 0x00000000, 0.5f, 0x80808080},
        // Channels move independently.
        TColorCase{0x00FF0010, 0xFF00FF20, 0.5f, 0x7F807F18},
        TColorCase{0x12345678, 0x12345678, 0.75f, 0x12345678}));

}  // namespace
