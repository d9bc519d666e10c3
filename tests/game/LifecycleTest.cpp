// The life of a game: the state after start-up, GameOver's text and the best score, the
// button that starts the next game, and a fall that runs on across Reset.
#include <string>

#include "support/GameFixture.h"

namespace gametest {
namespace {

class LifecycleTest : public GameFixture {
protected:
    // Scores `points` columns by setting them, cleared of pipes, in the path of the held
    // bird, then drops the bird to the bottom.
    void PlayGame(int points) {
        StartHeldGame();
        const auto columns = Columns();
        for (int k = 0; k < points; ++k) {
            ClearPipes(*columns[k]);
            columns[k]->Position().SetX(295);
            Step();
        }
        Form->LayoutBird->Position().SetY(470);
        Step();
    }
};

TEST_F(LifecycleTest, StartUpWaitsForTheFirstTap) {
    EXPECT_EQ(Score(), 0);
    EXPECT_EQ(Form->LayoutWorld->Tag(), 0);
    EXPECT_TRUE(Form->LayoutWorld->HitTest());
    EXPECT_EQ(Form->MaxPointsLabel1->Text(), "Your Best Score: 0");
    EXPECT_EQ(Form->PointsLabel2->Text(), "Current Score:0");
    EXPECT_FALSE(Over());
    ASSERT_EQ(Form->LayoutWorld->ChildrenCount(), 16u);
    EXPECT_EQ(Form->LayoutWorld->Children(15), Form->LayoutBird);
    EXPECT_EQ(Form->LayoutBird->Position().Point(), (scene::TPointF{295, 227.5f}));
    EXPECT_EQ(Form->LayoutBird->RotationAngle(), 0);
    EXPECT_EQ(Form->FluegelPie1->EndAngle(), 90);
    // Nothing runs, so there is no clock and nothing moves until a tap.
    EXPECT_FALSE(Running());
    EXPECT_FALSE(Timers.HasTimer());
}

TEST_F(LifecycleTest, GameOverShowsTheScoreAndTheEarlierBestAndKeepsTheGreater) {
    const struct {
        std::int32_t Best, Score;
        const char* Text;
        std::int32_t BestAfter;
    } rows[] = {
        {0, 3, "Game Over\nScore: 3\nBest:0\n- - - -\nClick me", 3},
        {3, 3, "Game Over\nScore: 3\nBest:3\n- - - -\nClick me", 3},
        {5, 0, "Game Over\nScore: 0\nBest:5\n- - - -\nClick me", 5},
        {3, 4, "Game Over\nScore: 4\nBest:3\n- - - -\nClick me", 4},
        {12, 123, "Game Over\nScore: 123\nBest:12\n- - - -\nClick me", 123},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Text);
        Form->LayoutWorld->SetTag(row.Best);
        Form->Reset();
        Form->StartButton1->SetTag(row.Score);
        Form->GameOver();
        EXPECT_EQ(Form->StartButton1->Text(), row.Text);
        EXPECT_TRUE(Over());
        EXPECT_FALSE(Form->LayoutWorld->HitTest());
        EXPECT_EQ(Form->LayoutMessage->Children(2), Form->StartButton1);
        EXPECT_EQ(Form->LayoutWorld->Tag(), row.BestAfter);
        // The label shows the new best only from the next game on.
        EXPECT_EQ(Form->MaxPointsLabel1->Text(), "Your Best Score: " + std::to_string(row.Best));
        ClickStartButton();
        EXPECT_EQ(Form->MaxPointsLabel1->Text(),
                  "Your Best Score: " + std::to_string(row.BestAfter));
        EXPECT_EQ(Form->PointsLabel2->Text(), "Current Score:0");
    }
}

TEST_F(LifecycleTest, BestScoreSurvivesGames) {
    PlayGame(3);
    ASSERT_TRUE(Over());
    EXPECT_EQ(Form->StartButton1->Text(), "Game Over\nScore: 3\nBest:0\n- - - -\nClick me");
    ClickStartButton();
    EXPECT_EQ(Form->MaxPointsLabel1->Text(), "Your Best Score: 3");

    PlayGame(2);
    ASSERT_TRUE(Over());
    EXPECT_EQ(Form->StartButton1->Text(), "Game Over\nScore: 2\nBest:3\n- - - -\nClick me");
    ClickStartButton();
    EXPECT_EQ(Form->MaxPointsLabel1->Text(), "Your Best Score: 3");
}

TEST_F(LifecycleTest, ClickHidesTheButtonAndTheNextGameWaitsForItsFirstTap) {
    Tap();
    ASSERT_TRUE(StepUntilOver());
    EXPECT_FALSE(Running());

    ClickStartButton();
    EXPECT_FALSE(Over());
    EXPECT_TRUE(Form->LayoutWorld->HitTest());
    EXPECT_EQ(Score(), 0);
    EXPECT_EQ(Form->LayoutHindernis->Position().X(), 640);
    EXPECT_EQ(Form->LayoutBird->Position().Point(), (scene::TPointF{295, 227.5f}));
    EXPECT_EQ(Form->FluegelPie1->EndAngle(), 90);

    Step(30);
    EXPECT_EQ(Form->LayoutHindernis->Position().X(), 640);
    EXPECT_EQ(Form->LayoutBird->Position().Point(), (scene::TPointF{295, 227.5f}));

    Tap();
    EXPECT_TRUE(Running());
    EXPECT_EQ(Form->LayoutHindernis->Position().X(), 637);
}

TEST_F(LifecycleTest, FallStillTurningRunsOnAcrossReset) {
    Tap();
    Step(50);  // the nose-over has begun
    ASSERT_TRUE(Form->FloatAnimationSturz->Running());
    Form->LayoutBird->Position().SetY(470);
    Step();
    ASSERT_TRUE(Over());

    ClickStartButton();
    EXPECT_EQ(Form->LayoutBird->RotationAngle(), 0);
    Step();
    const float angle = Form->LayoutBird->RotationAngle();
    EXPECT_GT(angle, 0);
    EXPECT_TRUE(Form->FloatAnimationSturz->Running());
    EXPECT_EQ(BirdY(), 227.5f);  // no tick moves the bird yet

    // The first tap's tick moves the bird by the angle the fall left, then the tap levels it.
    Tap();
    EXPECT_FALSE(Form->FloatAnimationSturz->Running());
    EXPECT_EQ(Form->LayoutBird->RotationAngle(), -10);
    EXPECT_FLOAT_EQ(BirdY(), 227.5f + angle / 10);
    EXPECT_FLOAT_EQ(Form->FloatAnimationFliegen->StopValue(), 227.5f + angle / 10 - 75);
}

}  // namespace
}  // namespace gametest
