// The frame tick: centring, the bottom test, the move by the nose angle, scoring, the coarse
// and fine pipe tests, the freeze after a collision, and scrolling and recycling the columns.
#include <cmath>
#include <vector>

#include "support/GameFixture.h"

namespace gametest {
namespace {

class TickTest : public GameFixture {
protected:
    TickTest() { StartHeldGame(); }

    std::vector<float> ColumnXs() const {
        std::vector<float> xs;
        for (scene::TLayout* c : Columns()) xs.push_back(c->Position().X());
        return xs;
    }
    // The bird's and the body's rectangles at the bird's present angle and place.
    scene::TRectF BirdRect() const { return Form->LayoutBird->AbsoluteRect(); }
    scene::TRectF BodyRect() const { return Form->Ellipse1->AbsoluteRect(); }
};

// Edges touching count, on either side; the bird rectangle at the tap angle is the one used.
TEST_F(TickTest, ColumnIsScoredOnceOnTheFirstTouchingTick) {
    struct Row {
        const char* Case;
        float (*Left)(scene::TRectF bird);
        bool Scored;
    };
    const Row rows[] = {
        {"left edge on the bird's right", [](scene::TRectF b) { return b.Right; }, true},
        {"left edge just beyond", [](scene::TRectF b) { return b.Right + 0.01f; }, false},
        {"right edge on the bird's left", [](scene::TRectF b) { return b.Left - 50; }, true},
        {"right edge just short", [](scene::TRectF b) { return b.Left - 50.01f; }, false},
    };
    scene::TLayout& column = *Form->LayoutHindernis;
    ClearPipes(column);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Case);
        column.SetTag(0);
        // Left and right of the bird do not depend on its height, which the tick changes.
        column.Position().SetX(row.Left(BirdRect()));
        const std::int32_t before = Score();
        Step();
        EXPECT_EQ(Score() - before, row.Scored ? 1 : 0);
        EXPECT_EQ(column.Tag(), row.Scored ? 1 : 0);
        EXPECT_EQ(Form->PointsLabel2->Text(), "Current Score:" + std::to_string(Score()));
        if (row.Scored) {
            // Still over the column, but it has had its point.
            Step();
            EXPECT_EQ(Score() - before, 1);
        }
    }
}

TEST_F(TickTest, HitColumnIsScoredBeforeTheCollisionEndsTheTick) {
    // The template's bottom pipe, as Reset sized it, reaches up past the bird's body.
    Form->LayoutHindernis->Position().SetX(295);
    Step();
    EXPECT_FALSE(Form->LayoutWorld->HitTest());
    EXPECT_EQ(Score(), 1);
    EXPECT_EQ(Form->PointsLabel2->Text(), "Current Score:1");
}

// The bird's rectangle decides whether the body is tested at all; the body decides the hit.
TEST_F(TickTest, OnlyABodyInsideAHitBirdRectangleCollides) {
    struct Row {
        const char* Case;
        float Angle;
        float (*Left)(scene::TRectF bird, scene::TRectF body);
        bool Collides;
    };
    const Row rows[] = {
        // Nose down by 62 degrees the body reaches further right than the bird rectangle.
        {"pipe meets the body only", 62,
         [](scene::TRectF bird, scene::TRectF body) { return (bird.Right + body.Right) / 2; },
         false},
        {"pipe meets the bird rectangle but not the body", -10,
         [](scene::TRectF, scene::TRectF body) { return body.Right + 5; }, false},
        {"pipe meets both", -10, [](scene::TRectF, scene::TRectF body) { return body.Right - 1; },
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Case);
        Recreate();
        StartHeldGame();
        scene::TLayout& column = *Form->LayoutHindernis;
        Pipe(column, 0).SetHeight(480);
        Pipe(column, 1).SetHeight(0);
        Form->LayoutBird->SetRotationAngle(row.Angle);
        if (row.Angle == 62) {
            ASSERT_GT(BodyRect().Right, BirdRect().Right + 1);
        }
        const float x = row.Left(BirdRect(), BodyRect());
        column.Position().SetX(x);
        Step();
        EXPECT_EQ(Form->LayoutWorld->HitTest(), !row.Collides);
        EXPECT_EQ(column.Position().X(), row.Collides ? x : x - 3);
    }
}

TEST_F(TickTest, CollisionFreezesTheCourseFlashesTheSkyAndTheBirdFallsToGameOver) {
    // A game of its own, not held: the flight runs its course, a fly-up, then the fall.
    Recreate();
    Tap();
    const auto columns = Columns();
    columns[0]->Position().SetX(500);
    columns[1]->Position().SetX(295);  // its bottom pipe reaches the body
    columns[2]->Position().SetX(600);
    std::vector<float> xs = ColumnXs();

    Step();
    ASSERT_FALSE(Form->LayoutWorld->HitTest());
    // The columns before the hit one have scrolled; the hit one and those after it have not.
    xs[0] -= 3;
    EXPECT_EQ(ColumnXs(), xs);
    EXPECT_EQ(Score(), 1);
    EXPECT_EQ(Form->RectangleHinterGrund->Fill().Color(), 0xFF000000u);
    EXPECT_TRUE(Form->ColorAnimation1->Running());

    // Taps go to the sky now.
    const float startValue = Form->FloatAnimationFlugelShlag->StartValue();
    const float target = Form->FloatAnimationFliegen->StopValue();
    Tap();
    EXPECT_EQ(Form->FloatAnimationFliegen->StopValue(), target);
    EXPECT_EQ(Form->FloatAnimationFlugelShlag->StartValue(), startValue);

    Step(20);
    EXPECT_EQ(Form->RectangleHinterGrund->Fill().Color(), 0xFFE0E0E0u);
    ASSERT_TRUE(StepUntilOver());
    EXPECT_FALSE(Running());
    EXPECT_EQ(ColumnXs(), xs);
    EXPECT_EQ(Score(), 1);
    EXPECT_EQ(Form->StartButton1->Text(), "Game Over\nScore: 1\nBest:0\n- - - -\nClick me");
}

// The bottom test takes the bird as it stood before the tick's move.
TEST_F(TickTest, BottomIsTestedBeforeTheMove) {
    struct Row {
        float Angle, Y;
        bool OverAfterFirst, OverAfterSecond;
    };
    const Row rows[] = {
        {0, 455, true, true},         // Bottom exactly on the field's bottom
        {0, 454.99f, false, false},   // level, just above: it never sinks
        {100, 445.04f, false, true},  // 479.99 before the move, 489.99 after it
        {100, 445.06f, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Y);
        Recreate();
        StartHeldGame();
        PlaceBird(row.Y, row.Angle);
        Step();
        EXPECT_EQ(Over(), row.OverAfterFirst);
        if (!row.OverAfterFirst && row.Angle == 100) {
            EXPECT_GT(BirdRect().Bottom, 480);
        }
        Step();
        EXPECT_EQ(Over(), row.OverAfterSecond);
        if (!Over()) continue;
        // No tick follows the one that ended the game.
        EXPECT_FALSE(Running());
        const float y = BirdY();
        Step(5);
        EXPECT_EQ(BirdY(), y);
    }
}

TEST_F(TickTest, BirdMovesByATenthOfItsAnglePerTick) {
    const float rows[] = {-10, 0, 35.5f, 100};
    for (float angle : rows) {
        SCOPED_TRACE(angle);
        PlaceBird(200, angle);
        Step();
        EXPECT_FLOAT_EQ(BirdY(), 200 + angle / 10);
    }
}

TEST_F(TickTest, ColumnLeavingTheFieldIsScrolledOnceMoreThenRecycled) {
    scene::TLayout& column = *Form->LayoutHindernis;
    column.Position().SetX(-50);  // right edge exactly on the field's left edge
    column.SetTag(1);
    const float gap = Form->TagFloat();
    const std::uint32_t seed = PlumwickUnit1::CourseSeed;
    const float other = Columns()[1]->Position().X();

    Step();
    EXPECT_EQ(column.Position().X(), -53);
    EXPECT_EQ(column.Tag(), 1);
    EXPECT_EQ(PlumwickUnit1::CourseSeed, seed);

    Step();
    EXPECT_EQ(column.Position().X(), 4150);
    EXPECT_EQ(column.Tag(), 0);
    EXPECT_NE(PlumwickUnit1::CourseSeed, seed);
    EXPECT_NE(Form->TagFloat(), gap);
    EXPECT_LT(std::fabs(Form->TagFloat() - gap), 0.3125f);
    EXPECT_NEAR(Pipe(column, 0).Height(), 2 + Form->TagFloat() * 326, 1e-3);
    EXPECT_NEAR(Pipe(column, 0).Height() + Pipe(column, 1).Height(), 330, 1e-3);
    EXPECT_EQ(Columns()[1]->Position().X(), other - 6);
}

TEST_F(TickTest, ResizedWindowRecentresTheBirdOnTheNextTick) {
    const struct {
        int Width;
        float BirdX;
    } rows[] = {{800, 375}, {641, 295.5f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Width);
        Form->SetClientSize(row.Width, 480);
        const std::vector<float> xs = ColumnXs();
        // A resize alone does not move the bird.
        EXPECT_NE(Form->LayoutBird->Position().X(), row.BirdX);
        Step();
        EXPECT_EQ(Form->LayoutBird->Position().X(), row.BirdX);
        const std::vector<float> after = ColumnXs();
        for (std::size_t k = 0; k < xs.size(); ++k) EXPECT_EQ(after[k], xs[k] - 3) << k;
    }
    // The far end of the course does not follow the window.
    Form->LayoutHindernis->Position().SetX(-51);
    Step();
    EXPECT_EQ(Form->LayoutHindernis->Position().X(), 4150);
}

}  // namespace
}  // namespace gametest
