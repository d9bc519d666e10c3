// Ghosts: the best game of a recording replayed beside the game in play, step for step from
// its first tap, on a game of its own that changes nothing of the one in play.
#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/Binding.h"
#include "game/PlumwickUnit1.h"
#include "ghost/Ghost.h"
#include "replay/Command.h"
#include "replay/Trail.h"
#include "sim/Simulator.h"
#include "support/TempPath.h"

namespace simtest {
namespace {

using PlumwickUnit1::TPlumwickForm;

struct TPose {
    float X, Y, Angle;
    bool operator==(const TPose&) const = default;
};

TPose PoseOf(const scene::TForm& form) {
    const auto& bird = *static_cast<const TPlumwickForm&>(form).LayoutBird;
    return {bird.Position().X(), bird.Position().Y(), bird.RotationAngle()};
}

// A recording written by playing: the lines run on a simulator as they are added, ending with
// the check a recording closes with.
class TRecordingMaker {
public:
    TRecordingMaker() : Simulator_(Game_) { Add("recording 1"), Add("size 640 480"); }

    void Add(const std::string& line) {
        Lines_ += line + "\n";
        std::ostringstream out;
        ASSERT_EQ(Simulator_.Execute(line, out), std::nullopt) << line;
    }
    void Tap(scene::TPointF p) {
        Add("press " + replay::FormatLine(replay::TClickLine{p.X, p.Y}).substr(6) + " left");
        Add("release " + replay::FormatLine(replay::TClickLine{p.X, p.Y}).substr(6) + " left");
    }
    // A game from its first tap, the autopilot pressing for `steps` steps, then no press until
    // the bird is down: the bird's pose after every step.
    std::vector<TPose> Game(int steps) {
        std::vector<TPose> poses;
        Tap(Game_.AutopilotTap(*Simulator_.Form()));
        for (int i = 0; Game_.State(*Simulator_.Form()).Playing; ++i) {
            if (i < steps)
                if (const auto p = Game_.Autopilot(*Simulator_.Form())) Tap(*p);
            Add("step 10");
            poses.push_back(PoseOf(*Simulator_.Form()));
        }
        return poses;
    }
    void DismissResult() {
        for (int i = 0; i < 60; ++i) Add("step 10");
        Tap(*Game_.Autopilot(*Simulator_.Form()));
    }
    std::int32_t Score() const { return Game_.State(*Simulator_.Form()).Score; }
    // The lines so far with their closing check, written to `path`.
    void Write(const std::filesystem::path& path) {
        const binding::TGameState state = Game_.State(*Simulator_.Form());
        const replay::TExpectLine check{state.Score, state.Best, Simulator_.Driver().Steps(),
                                        Simulator_.Driver().TrailAt(*Simulator_.Form())};
        std::ofstream(path) << Lines_ << replay::FormatLine(check) << "\n";
    }

private:
    binding::TGameBinding Game_ = PlumwickUnit1::Binding();
    sim::TSimulator Simulator_;
    std::string Lines_;
};

class GhostTest : public ::testing::Test {
protected:
    GhostTest() {
        // A short game of no points, then a longer one with points: the best.
        TRecordingMaker maker;
        maker.Game(0);
        FirstScore = maker.Score();
        maker.DismissResult();
        Best = maker.Game(400);
        BestScore = maker.Score();
        maker.Write(Recording);
    }
    ~GhostTest() override { std::filesystem::remove(Recording); }

    // Runs `lines` on `simulator`, each of which must succeed.
    static void Run(sim::TSimulator& simulator, const std::string& lines, std::ostream& out) {
        std::istringstream in(lines);
        std::string line;
        while (std::getline(in, line))
            ASSERT_EQ(simulator.Execute(line, out), std::nullopt) << line;
    }

    const std::filesystem::path Recording = support::TempPath("ghost.sim");
    std::vector<TPose> Best;
    std::int32_t FirstScore = 0, BestScore = 0;
};

TEST_F(GhostTest, TheBestGameOfARecordingIsItsHighestScore) {
    ASSERT_GT(BestScore, FirstScore);
    std::ifstream in(Recording);
    const auto best = ghost::BestGame(in, PlumwickUnit1::Binding());
    ASSERT_TRUE(std::holds_alternative<ghost::TGame>(best));
    EXPECT_EQ(std::get<ghost::TGame>(best).Score, BestScore);
    EXPECT_EQ(std::get<ghost::TGame>(best).Presses.front().Step, 0u);

    // A recording that ends in the middle of a game: that game counts as far as it went.
    TRecordingMaker cut;
    cut.Game(0);
    cut.DismissResult();
    cut.Tap({100, 300});
    for (int i = 0; i < 5; ++i) cut.Add("step 10");
    const auto path = support::TempPath("cut.sim");
    cut.Write(path);
    std::ifstream cutIn(path);
    const auto partial = ghost::BestGame(cutIn, PlumwickUnit1::Binding());
    std::filesystem::remove(path);
    ASSERT_TRUE(std::holds_alternative<ghost::TGame>(partial));
    EXPECT_EQ(std::get<ghost::TGame>(partial).Presses.front().Step, 0u);

    std::istringstream broken("recording 1\nsize 640 480\nstep 10\n");
    EXPECT_TRUE(std::holds_alternative<replay::TLineError>(
        ghost::BestGame(broken, PlumwickUnit1::Binding())));
}

TEST_F(GhostTest, TheGhostBirdIsTheRecordedBirdAtEveryStepFromTheFirstTap) {
    // The game in play is another: it waits, then taps twice and falls.
    sim::TSimulator simulator(PlumwickUnit1::Binding());
    std::ostringstream out;
    Run(simulator, "ghost " + Recording.string() + "\nstep 10 37\n", out);
    EXPECT_EQ(simulator.Ghost(), nullptr);
    Run(simulator, "click 100 300\n", out);
    ASSERT_NE(simulator.Ghost(), nullptr);
    for (std::size_t step = 0; step < Best.size(); ++step) {
        if (step == 30) Run(simulator, "click 100 300\n", out);
        Run(simulator, "step 10\n", out);
        if (step + 1 == Best.size()) break;
        ASSERT_NE(simulator.Ghost(), nullptr) << "step " << step;
        ASSERT_EQ(PoseOf(*simulator.Ghost()->Form()), Best[step]) << "step " << step;
        // It touches nothing of the player's: the player's bird has fallen long ago.
        if (step > 300) {
            EXPECT_FALSE(PoseOf(*simulator.Form()) == Best[step]);
        }
    }
    // Its game over, the ghost leaves the field.
    EXPECT_EQ(simulator.Ghost(), nullptr);
}

// The game it raced dismissed, the ghost goes with it: the next game waits for its first tap
// without a bird of the last one standing where that game left it, and that tap brings the
// ghost back from its start.
TEST_F(GhostTest, TheGhostLeavesWithTheResultAndComesBackAtTheNextFirstTap) {
    sim::TSimulator simulator(PlumwickUnit1::Binding());
    std::ostringstream out;
    Run(simulator, "ghost " + Recording.string() + "\nclick 100 300\n", out);
    for (int i = 0; i < 1000 && !PlumwickUnit1::Binding().State(*simulator.Form()).Over; ++i)
        Run(simulator, "step 10\n", out);
    ASSERT_TRUE(PlumwickUnit1::Binding().State(*simulator.Form()).Over);
    ASSERT_NE(simulator.Ghost(), nullptr) << "the best game outlasts a game of one tap";

    Run(simulator, "click 320 240\n", out);
    ASSERT_FALSE(PlumwickUnit1::Binding().State(*simulator.Form()).Over) << "the result stays";
    EXPECT_EQ(simulator.Ghost(), nullptr);
    Run(simulator, "step 10 20\n", out);
    EXPECT_EQ(simulator.Ghost(), nullptr);

    Run(simulator, "click 100 300\nstep 10\n", out);
    ASSERT_NE(simulator.Ghost(), nullptr);
    EXPECT_EQ(PoseOf(*simulator.Ghost()->Form()), Best[0]);
}

TEST_F(GhostTest, TheGameIsTheSameWithAGhostAndWithout) {
    const std::string play =
        "dump\nclick 100 300\nstep 10 20\nclick 100 300\nstep 10 50\ndump\nsize 500 700\n"
        "step 10 300\ndump\nstep 10 100\nclick 320 240\nstep 10 5\nclick 100 300\n"
        "step 10 200\ndump\n";
    // One simulator at a time: each installs the process's timer service.
    std::ostringstream with, without;
    {
        sim::TSimulator a(PlumwickUnit1::Binding());
        Run(a, "ghost " + Recording.string() + "\n" + play, with);
    }
    {
        sim::TSimulator b(PlumwickUnit1::Binding());
        Run(b, play, without);
    }
    // Line by line, the first difference shown where it starts.
    std::istringstream w(with.str()), wo(without.str());
    std::string x, y;
    for (int line = 1; std::getline(w, x) && std::getline(wo, y); ++line) {
        std::size_t at = 0;
        while (at < x.size() && at < y.size() && x[at] == y[at]) ++at;
        ASSERT_EQ(x, y) << "dump " << line << " differs at ["
                        << x.substr(at > 60 ? at - 60 : 0, 160) << "]";
    }
    EXPECT_EQ(with.str().size(), without.str().size());

    // The recording itself, raced by a ghost of its best game: its checks, trail and all, hold.
    sim::TSimulator raced(PlumwickUnit1::Binding());
    std::ostringstream out;
    ASSERT_EQ(raced.Execute("ghost " + Recording.string(), out), std::nullopt);
    std::ifstream in(Recording);
    std::string line, last;
    while (std::getline(in, line)) {
        ASSERT_EQ(raced.Execute(line, out), std::nullopt) << line;
        last = line;
    }
    EXPECT_TRUE(last.starts_with("expect ") && last.find(" trail ") != std::string::npos);
}

TEST_F(GhostTest, AShotShowsTheGhostTranslucentOverTheGameAndNothingElseChanges) {
    const auto withPng = support::TempPath("with.png"), withoutPng = support::TempPath("no.png");
    const std::string play = "click 100 300\nstep 10 120\n";
    std::ostringstream out;
    scene::TRectF box;
    {
        sim::TSimulator a(PlumwickUnit1::Binding());
        Run(a, "ghost " + Recording.string() + "\n" + play + "shot " + withPng.string() + "\n",
            out);
        ASSERT_NE(a.Ghost(), nullptr);
        box = static_cast<const TPlumwickForm*>(a.Ghost()->Form())->LayoutBird->AbsoluteRect();
    }
    {
        sim::TSimulator b(PlumwickUnit1::Binding());
        Run(b, play + "shot " + withoutPng.string() + "\n", out);
    }
    cairo_surface_t* with = cairo_image_surface_create_from_png(withPng.c_str());
    cairo_surface_t* without = cairo_image_surface_create_from_png(withoutPng.c_str());
    std::filesystem::remove(withPng);
    std::filesystem::remove(withoutPng);
    int inside = 0, outside = 0;
    const int width = cairo_image_surface_get_width(with);
    for (int y = 0; y < cairo_image_surface_get_height(with); ++y)
        for (int x = 0; x < width; ++x) {
            const auto* p = reinterpret_cast<const std::uint32_t*>(
                cairo_image_surface_get_data(with) + y * cairo_image_surface_get_stride(with));
            const auto* q =
                reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(without) +
                                                       y * cairo_image_surface_get_stride(without));
            if ((p[x] & 0xffffff) == (q[x] & 0xffffff)) continue;
            // The bird's box, and a pixel around it for its antialiased edge; the wing
            // reaches beyond its layout.
            const bool near = x >= box.Left - 30 && x <= box.Right + 30 && y >= box.Top - 30 &&
                              y <= box.Bottom + 30;
            ++(near ? inside : outside);
        }
    cairo_surface_destroy(with);
    cairo_surface_destroy(without);
    EXPECT_GT(inside, 200);
    EXPECT_EQ(outside, 0);
}

}  // namespace
}  // namespace simtest
