// The course: the generator's sequence, the gaps WayMaker draws and the pipes it sizes, on
// the stored field and on fields too low for the gap, and the course that Reset lays out.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "support/GameFixture.h"

namespace gametest {
namespace {

using PlumwickUnit1::CourseRandom;
using PlumwickUnit1::CourseSeed;

std::uint32_t NextState(std::uint32_t s) { return s * 134775813u + 1u; }

// The state whose draw yields `state`: the generator run one step backwards.
std::uint32_t StateBefore(std::uint32_t state) {
    // The multiplier's inverse modulo 2^32, by Newton's iteration.
    std::uint32_t inverse = 134775813u;
    for (int i = 0; i < 5; ++i) inverse *= 2u - 134775813u * inverse;
    return (state - 1u) * inverse;
}

// How many draws lead from state `from` to state `to` (-1 when more than 1000).
int DrawsBetween(std::uint32_t from, std::uint32_t to) {
    for (int n = 0; n <= 1000; ++n, from = NextState(from))
        if (from == to) return n;
    return -1;
}

// The top pipe heights of the fifteen columns on a field 480 high, left to right.
constexpr double TopPipes480[] = {12.23, 68.04,  90.97,  105.89, 54.75, 123.35, 140.77, 156.78,
                                  97.61, 121.94, 108.90, 101.97, 55.02, 109.42, 153.92};

class CourseTest : public GameFixture {
protected:
    // Columns from left to right.
    std::vector<scene::TLayout*> ColumnsByX() const {
        auto columns = Columns();
        std::sort(columns.begin(), columns.end(), [](scene::TLayout* a, scene::TLayout* b) {
            return a->Position().X() < b->Position().X();
        });
        return columns;
    }
    void ResetOnField(int width, int height) {
        Form->SetClientSize(width, height);
        Form->Reset();
    }
};

TEST_F(CourseTest, GeneratorFromZeroGivesTheKnownStatesAndValues) {
    struct Row {
        std::uint32_t State;
        float Value;
    };
    const Row rows[] = {{1, 2.3283064e-10f},       {134775814, 0.031379938f},
                        {3698175007, 0.86104846f}, {870078620, 0.20258096f},
                        {1172187917, 0.27292126f}, {2884733762, 0.67165440f},
                        {1368768587, 0.31869128f}, {694906232, 0.16179547f}};
    CourseSeed = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.State);
        const double v = CourseRandom();
        EXPECT_EQ(CourseSeed, row.State);
        EXPECT_EQ(v, std::ldexp(static_cast<double>(row.State), -32));
        EXPECT_FLOAT_EQ(static_cast<float>(v), row.Value);
    }
}

TEST_F(CourseTest, ResetLaysOutTheSameCourseOnAField480High) {
    // The form's creation already ran Reset; run it again after the course has been spoilt.
    for (scene::TLayout* c : Columns()) Pipe(*c, 0).SetHeight(1);
    CourseSeed = 99;
    Form->Reset();

    const auto columns = ColumnsByX();
    ASSERT_EQ(columns, Columns());
    for (std::size_t k = 0; k < columns.size(); ++k) {
        SCOPED_TRACE(k);
        const float top = Pipe(*columns[k], 0).Height();
        EXPECT_NEAR(top, TopPipes480[k], 0.005);
        EXPECT_EQ(Pipe(*columns[k], 1).Height(), static_cast<float>(330.0 - top));
        EXPECT_EQ(columns[k]->Tag(), 0);
    }
    // The seeding draw and 26 for the columns.
    EXPECT_EQ(DrawsBetween(0, CourseSeed), 27);
}

TEST_F(CourseTest, EachGapIsDrawnNearTheGapBeforeIt) {
    const float gaps[] = {0.031379938f, 0.20258096f, 0.27292126f, 0.31869128f, 0.16179547f};
    const int draws[] = {1, 2, 1, 2, 1, 1, 1, 2, 4, 2, 2, 4, 1, 1, 1};

    CourseSeed = 0;
    Form->SetTagFloat(static_cast<float>(CourseRandom()));
    EXPECT_EQ(CourseSeed, 1u);
    EXPECT_EQ(Form->TagFloat(), std::ldexp(1.0f, -32));

    const auto columns = Columns();
    for (std::size_t k = 0; k < columns.size(); ++k) {
        SCOPED_TRACE(k);
        const std::uint32_t before = CourseSeed;
        const float t = Form->TagFloat();
        Form->WayMaker(*columns[k]);
        EXPECT_EQ(DrawsBetween(before, CourseSeed), draws[k]);
        const float r = Form->TagFloat();
        if (k < std::size(gaps)) {
            EXPECT_FLOAT_EQ(r, gaps[k]);
        }
        EXPECT_LT(std::fabs(static_cast<double>(r) - t), 0.3125);
        EXPECT_NEAR(Pipe(*columns[k], 0).Height(), TopPipes480[k], 0.005);
    }
}

TEST_F(CourseTest, ADrawOnABoundIsRejectedAndOneJustInsideTaken) {
    // On the field 480 high D is 0.3125; with t = 0.5 the window is (0.1875, 0.8125).
    struct Row {
        float T;
        std::uint32_t State;  // the crafted draw is State / 2^32
        bool Taken;
    };
    const Row rows[] = {
        {0.5f, 805306368u, false},         // exactly 0.1875
        {0.5f, 805306368u + 64u, true},    // 0.1875 + 2^-26, the next float above
        {0.5f, 3489660928u, false},        // exactly 0.8125
        {0.5f, 3489660928u - 256u, true},  // 0.8125 - 2^-24, the next float below
        {0.9f, 4294967295u, true},         // 1 - 2^-32 rounds to 1.0, inside (0.5875, 1.2125)
    };
    scene::TLayout& column = *Form->LayoutHindernis;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.State);
        const float draw = static_cast<float>(std::ldexp(static_cast<double>(row.State), -32));
        Form->SetTagFloat(row.T);
        CourseSeed = StateBefore(row.State);
        column.SetTag(1);
        Form->WayMaker(column);
        EXPECT_EQ(Form->TagFloat() == draw, row.Taken);
        EXPECT_EQ(CourseSeed == row.State, row.Taken);
        EXPECT_EQ(column.Tag(), 0);
    }
    // The gap value 1.0 puts the gap as low as it goes.
    EXPECT_EQ(Form->TagFloat(), 1.0f);
    EXPECT_EQ(Pipe(column, 0).Height(), 328);
    EXPECT_EQ(Pipe(column, 1).Height(), 2);
}

// Cases where rounding at the wrong place shows: a top pipe whose sum 2 + T rounds, so that
// the bottom pipe must be measured from the unrounded sum, and a product r × (H − G − 4) that
// a double product would round twice.
TEST_F(CourseTest, PipeHeightsRoundOnceWhereStored) {
    struct Row {
        int FieldHeight;
        std::uint32_t State;
        float Top, Bottom;
    };
    const Row rows[] = {
        // T = 254 + 2^-16; 2 + T rounds to 256, and 410 - (2 + T) - 150 = 4 - 2^-16.
        {410, 4261413120u, 256.0f, 4.0f - std::ldexp(1.0f, -16)},
        {2147364736, 2430974720u, 1215420032.0f, 931944576.0f},
    };
    scene::TLayout& column = *Form->LayoutHindernis;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.FieldHeight);
        Form->SetClientSize(640, row.FieldHeight);
        const float draw = static_cast<float>(std::ldexp(static_cast<double>(row.State), -32));
        Form->SetTagFloat(draw);
        CourseSeed = StateBefore(row.State);
        Form->WayMaker(column);
        ASSERT_EQ(Form->TagFloat(), draw);
        EXPECT_EQ(Pipe(column, 0).Height(), row.Top);
        EXPECT_EQ(Pipe(column, 1).Height(), row.Bottom);
    }
}

TEST_F(CourseTest, FieldsTooLowForTheGapTakeEveryDraw) {
    // Gap values of the first seven columns of a game when every draw is taken.
    const double gaps[] = {0.031379938, 0.86104846, 0.20258096, 0.27292126,
                           0.67165440,  0.31869128, 0.16179547};

    ResetOnField(640, 100);
    EXPECT_EQ(DrawsBetween(0, CourseSeed), 16);
    auto columns = Columns();
    EXPECT_NEAR(Pipe(*columns[0], 0).Height(), 0.31, 0.005);
    EXPECT_EQ(Pipe(*columns[0], 1).Height(), 0);
    for (std::size_t k = 1; k < std::size(gaps); ++k) {
        SCOPED_TRACE(k);
        ASSERT_GT(gaps[k], 1.0 / 27);
        ASSERT_LT(gaps[k], 26.0 / 27);
        EXPECT_EQ(Pipe(*columns[k], 0).Height(), 0);
        EXPECT_EQ(Pipe(*columns[k], 1).Height(), 0);
    }

    ResetOnField(640, 154);
    for (scene::TLayout* c : Columns()) {
        EXPECT_EQ(Pipe(*c, 0).Height(), 2);
        EXPECT_EQ(Pipe(*c, 1).Height(), 2);
    }
}

// G ÷ H has no value on a field 0 high: the whole range is taken as the window.
TEST_F(CourseTest, FieldZeroHighTakesTheFirstDrawAndStoresNoNaN) {
    ResetOnField(640, 0);
    EXPECT_EQ(DrawsBetween(0, CourseSeed), 16);
    // The last gap value is the draw that led to the present state.
    EXPECT_EQ(Form->TagFloat(),
              static_cast<float>(std::ldexp(static_cast<double>(CourseSeed), -32)));
    for (scene::TLayout* c : Columns()) {
        EXPECT_EQ(Pipe(*c, 0).Height(), 0);
        EXPECT_EQ(Pipe(*c, 1).Height(), 0);
    }
    // A bird of no height leaves a window of no width, which would admit nothing.
    Form->SetClientSize(640, 480);
    Form->LayoutBird->SetHeight(0);
    const std::uint32_t before = CourseSeed;
    Form->WayMaker(*Form->LayoutHindernis);
    EXPECT_EQ(DrawsBetween(before, CourseSeed), 1);
    EXPECT_FALSE(std::isnan(Form->TagFloat()));
}

TEST_F(CourseTest, WayMakerLeavesPositionsAlone) {
    scene::TLayout& column = *Columns()[3];
    const scene::TPointF at = column.Position().Point();
    const float otherTop = Pipe(*Columns()[4], 0).Height();
    column.SetTag(1);
    Form->WayMaker(column);
    EXPECT_EQ(column.Position().Point(), at);
    EXPECT_EQ(column.Width(), 50);
    EXPECT_EQ(column.Tag(), 0);
    EXPECT_EQ(Pipe(*Columns()[4], 0).Height(), otherTop);
}

TEST_F(CourseTest, ResetLaysTheCourseOutFromTheFieldsRightEdge) {
    const struct {
        int Width, Height;
        float BirdX, BirdY;
    } fields[] = {{640, 480, 295, 227.5f}, {801, 361, 375.5f, 168}, {640, 480, 295, 227.5f}};
    for (const auto& f : fields) {
        SCOPED_TRACE(f.Width);
        // A column out of place must not matter.
        Columns()[5]->Position().SetX(-400);
        ResetOnField(f.Width, f.Height);
        const auto columns = Columns();
        for (std::size_t k = 0; k < columns.size(); ++k)
            EXPECT_EQ(columns[k]->Position().X(), static_cast<float>(f.Width + 280 * k)) << k;
        EXPECT_EQ(Form->LayoutBird->Position().Point(), (scene::TPointF{f.BirdX, f.BirdY}));
    }
}

TEST_F(CourseTest, LastColumnIsOrangeAndFifteenthFromTheLeft) {
    scene::TLayout* orange = Columns().back();
    for (int game = 0; game < 2; ++game) {
        const auto columns = ColumnsByX();
        ASSERT_EQ(columns.back(), orange);
        for (scene::TLayout* c : columns)
            for (std::size_t i = 0; i < 2; ++i) {
                auto& pipe = static_cast<scene::TShape&>(Pipe(*c, i));
                ASSERT_EQ(pipe.Fill().Kind(), scene::TBrushKind::Gradient);
                const auto& points = pipe.Fill().Gradient().Points();
                ASSERT_EQ(points.size(), 2u);
                EXPECT_EQ(points[0].Color, c == orange ? 0xFFFFA500u : 0xFF428EA6u);
                EXPECT_EQ(points[1].Color, 0xFF6FEED3u);
            }
        // Send the orange column round the course, then start again.
        Tap();
        orange->Position().SetX(-51);
        Step();
        ASSERT_EQ(orange->Position().X(), 4150);
        Form->Reset();
    }
}

class TwoGamesTest : public CourseTest {
protected:
    scene::TLayout* Leftmost() const { return ColumnsByX().front(); }
    // The top pipes of one game: the fifteen of Reset from left to right, then those of
    // `recycled` columns, each sent from the left edge to the far end of the course in turn.
    std::vector<float> PlayAndRecordGaps(int recycled) {
        std::vector<float> gaps;
        for (scene::TLayout* c : ColumnsByX()) gaps.push_back(Pipe(*c, 0).Height());
        Tap();
        for (int i = 0; i < recycled; ++i) {
            scene::TLayout* c = Leftmost();
            c->Position().SetX(-51);
            Step();
            EXPECT_EQ(c->Position().X(), 4150);
            gaps.push_back(Pipe(*c, 0).Height());
        }
        return gaps;
    }
};

TEST_F(TwoGamesTest, TwoGamesShowTheSameGapsRecycledColumnsIncluded) {
    const std::vector<float> first = PlayAndRecordGaps(20);

    // Let the bird fall to the bottom, spoil the generator, and start the next game from the
    // button.
    ASSERT_TRUE(StepUntilOver());
    CourseSeed = 777;
    Form->SetTagFloat(0.77f);
    Form->WayMaker(*Form->LayoutHindernis);
    ClickStartButton();
    ASSERT_FALSE(Over());

    const std::vector<float> second = PlayAndRecordGaps(20);
    EXPECT_EQ(first, second);
    // Recycled columns continue the sequence rather than repeat it.
    EXPECT_NE(std::vector<float>(first.begin(), first.begin() + 15),
              std::vector<float>(first.begin() + 15, first.begin() + 30));
}

}  // namespace
}  // namespace gametest
