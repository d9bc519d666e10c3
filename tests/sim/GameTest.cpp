// The game played through the driver, by script, as a player and a window would play it.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "anim/AniThread.h"
#include "game/Autopilot.h"
#include "game/Binding.h"
#include "game/PlumwickUnit1.h"
#include "sim/Script.h"
#include "sim/Simulator.h"
#include "support/Json.h"

namespace simtest {
namespace {

using support::FindNode;
using support::TJson;

class GameTest : public ::testing::Test {
protected:
    // Runs the script, every line of which must succeed, then dumps.
    TJson Play(const std::string& script) {
        std::istringstream in(script + "\ndump");
        std::ostringstream out;
        std::string line;
        while (std::getline(in, line)) {
            const auto error = Simulator.Execute(line, out);
            EXPECT_EQ(error, std::nullopt) << line;
            if (error) break;
        }
        const std::string text = out.str();
        const std::size_t start = text.rfind('\n', text.size() - 2);
        return TJson::parse(text.substr(start == std::string::npos ? 0 : start + 1));
    }

    static const TJson& Node(const TJson& dump, const char* name) {
        const TJson* node = FindNode(dump.at("form"), name);
        if (!node) throw std::runtime_error(std::string("no node ") + name);
        return *node;
    }
    // The columns in child order: the template first, then its fourteen clones.
    static std::vector<const TJson*> Columns(const TJson& dump) {
        std::vector<const TJson*> columns;
        for (const TJson& c : Node(dump, "LayoutWorld").at("children"))
            if (c.at("class").get<std::string>() == "TLayout" &&
                c.at("name").get<std::string>() != "LayoutBird")
                columns.push_back(&c);
        return columns;
    }
    static void ExpectCourseAt(const TJson& dump, float templateX) {
        const auto columns = Columns(dump);
        ASSERT_EQ(columns.size(), 15u);
        for (std::size_t k = 0; k < columns.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ((*columns[k]).at("x").get<float>(),
                      templateX + 280.0f * static_cast<float>(k));
        }
    }
    static void ExpectWaiting(const TJson& dump, int bestScore) {
        ExpectCourseAt(dump, 640);
        const TJson& bird = Node(dump, "LayoutBird");
        EXPECT_EQ(bird.at("x").get<float>(), 295.0f);
        EXPECT_EQ(bird.at("y").get<float>(), 227.5f);
        EXPECT_FALSE(Node(dump, "StartButton1").at("visible").get<bool>());
        EXPECT_TRUE(Node(dump, "LayoutWorld").at("hitTest").get<bool>());
        EXPECT_FALSE(Node(dump, "FloatAnimationFlugelShlag").at("running").get<bool>());
        EXPECT_EQ(Node(dump, "MaxPointsLabel1").at("text").get<std::string>(),
                  "Your Best Score: " + std::to_string(bestScore));
        EXPECT_EQ(Node(dump, "PointsLabel2").at("text").get<std::string>(), "Current Score:0");
    }
    // Steps of 10 ms, a few at a time, until the start button shows; the bound keeps a broken
    // game from looping for ever.
    TJson PlayUntilGameOver() {
        for (int i = 0; i < 100; ++i) {
            TJson dump = Play("step 10 10");
            if (Node(dump, "StartButton1").at("visible").get<bool>()) return dump;
        }
        ADD_FAILURE() << "the game did not end within 10 s";
        return Play("");
    }
    // The centre of a control, from its absolute rectangle, as script coordinates.
    static std::string CentreOf(const TJson& node) {
        const TJson& r = node.at("absoluteRect");
        return std::to_string((r[0].get<float>() + r[2].get<float>()) / 2) + " " +
               std::to_string((r[1].get<float>() + r[3].get<float>()) / 2);
    }

    sim::TSimulator Simulator{PlumwickUnit1::Binding()};
};

TEST_F(GameTest, StartsWaitingForTheFirstTap) {
    const TJson dump = Play("");
    EXPECT_EQ(dump.at("time").get<double>(), 0);
    EXPECT_EQ(dump.at("courseSeed").get<double>(), PlumwickUnit1::CourseSeed);
    EXPECT_EQ(dump.at("form").at("caption").get<std::string>(), "Plumwick");
    EXPECT_EQ(dump.at("form").at("clientWidth").get<double>(), 640);
    EXPECT_EQ(dump.at("form").at("clientHeight").get<double>(), 480);
    EXPECT_EQ(anim::CurrentAniThread(), nullptr);

    const TJson& world = Node(dump, "LayoutWorld");
    ASSERT_EQ(world.at("children").size(), 16u);
    EXPECT_EQ(world.at("children")[0].at("name").get<std::string>(), "LayoutHindernis");
    EXPECT_EQ(world.at("children")[15].at("name").get<std::string>(), "LayoutBird");
    for (std::size_t k = 1; k <= 14; ++k) {
        SCOPED_TRACE(k);
        const TJson& clone = world.at("children")[k];
        EXPECT_EQ(clone.at("name").get<std::string>(), "");
        EXPECT_EQ(clone.at("class").get<std::string>(), "TLayout");
        ASSERT_EQ(clone.at("children").size(), 2u);
        // Only the last clone's pipes start orange.
        const char* colour = k == 14 ? "xFFFFA500" : "xFF428EA6";
        EXPECT_EQ(clone.at("children")[0].at("fillColor").get<std::string>(), colour);
        EXPECT_EQ(clone.at("children")[1].at("fillColor").get<std::string>(), colour);
    }
    ExpectWaiting(dump, 0);
    EXPECT_EQ(Node(dump, "LayoutBird").at("rotationAngle").get<float>(), 0.0f);
    for (const char* name : {"FloatAnimationSturz", "FloatAnimationFliegen", "ColorAnimation1"})
        EXPECT_FALSE(Node(dump, name).at("running").get<bool>()) << name;

    // Nothing moves before the first tap, however long the window waits.
    ExpectCourseAt(Play("step 10 50"), 640);
}

TEST_F(GameTest, TheFirstClickStartsTheGameAndEachStepScrollsTheCourseByThree) {
    // The tap's own frame tick scrolls once at once.
    TJson dump = Play("click 100 100");
    ExpectCourseAt(dump, 637);
    EXPECT_TRUE(Node(dump, "FloatAnimationFlugelShlag").at("running").get<bool>());
    EXPECT_EQ(Node(dump, "LayoutBird").at("rotationAngle").get<float>(), -10.0f);
    ExpectCourseAt(Play("step 10"), 634);
    ExpectCourseAt(Play("step 10 5"), 619);
    // An expiry in the same millisecond processes nothing; a late one is still one tick.
    ExpectCourseAt(Play("step 0"), 619);
    dump = Play("step 100");
    ExpectCourseAt(dump, 616);
    EXPECT_EQ(dump.at("time").get<double>(), 160);
}

TEST_F(GameTest, EveryMouseButtonTaps) {
    for (const char* button : {"left", "right", "middle"}) {
        SCOPED_TRACE(button);
        Simulator.Close();
        sim::TSimulator fresh(PlumwickUnit1::Binding());
        std::ostringstream out;
        ASSERT_EQ(fresh.Execute(std::string("press 100 100 ") + button, out), std::nullopt);
        ASSERT_EQ(fresh.Execute("dump", out), std::nullopt);
        const TJson dump = TJson::parse(out.str());
        EXPECT_TRUE(Node(dump, "FloatAnimationFlugelShlag").at("running").get<bool>());
        ExpectCourseAt(dump, 637);
    }
}

TEST_F(GameTest, AGameLeftAloneEndsWithTheButtonShowingGameOver) {
    Play("click 100 100");
    const TJson over = PlayUntilGameOver();
    const TJson& button = Node(over, "StartButton1");
    EXPECT_EQ(button.at("text").get<std::string>(),
              "Game Over\nScore: 0\nBest:0\n- - - -\nClick me");
    EXPECT_FALSE(Node(over, "LayoutWorld").at("hitTest").get<bool>());
    EXPECT_FALSE(Node(over, "FloatAnimationFlugelShlag").at("running").get<bool>());
    const TJson& bird = Node(over, "LayoutBird").at("absoluteRect");
    EXPECT_GE(std::max(bird[1].get<float>(), bird[3].get<float>()), 445.0f);

    // The course stands, and taps on the play field are not taken any more.
    const float x = Columns(over)[0]->operator[]("x").get<float>();
    const TJson later = Play("step 10 20\nclick 100 100\nstep 10 5");
    EXPECT_EQ((*Columns(later)[0]).at("x").get<float>(), x);
    EXPECT_FALSE(Node(later, "FloatAnimationFlugelShlag").at("running").get<bool>());
}

TEST_F(GameTest, AClickOnTheButtonPreparesTheNextGameWhichWaitsForItsFirstTap) {
    Play("click 100 100");
    const TJson over = PlayUntilGameOver();
    TJson dump = Play("click " + CentreOf(Node(over, "StartButton1")));
    ExpectWaiting(dump, 0);
    ExpectCourseAt(Play("step 10 30"), 640);
    dump = Play("click 100 100\nstep 10");
    ExpectCourseAt(dump, 634);
    EXPECT_TRUE(Node(dump, "FloatAnimationFlugelShlag").at("running").get<bool>());
}

TEST_F(GameTest, AResizeDuringPlayReachesTheFieldAtOnceAndTheBirdAtTheNextStep) {
    Play("click 100 100\nstep 10 3");
    TJson dump = Play("size 800 600");
    EXPECT_EQ(dump.at("form").at("clientWidth").get<double>(), 800);
    const TJson& world = Node(dump, "LayoutWorld");
    EXPECT_EQ(world.at("width").get<float>(), 800.0f);
    EXPECT_EQ(world.at("height").get<float>(), 600.0f);
    const auto& sky = Node(dump, "RectangleHinterGrund").at("absoluteRect");
    EXPECT_EQ(sky[2].get<float>(), 800.0f);
    EXPECT_EQ(sky[3].get<float>(), 600.0f);
    // Columns keep their places and take the new height; the bottom pipe stands on the new
    // bottom edge.
    ExpectCourseAt(dump, 628);
    for (const TJson* column : Columns(dump)) {
        EXPECT_EQ((*column).at("height").get<float>(), 600.0f);
        EXPECT_EQ((*column).at("children")[1].at("absoluteRect")[3].get<float>(), 600.0f);
    }

    dump = Play("step 10");
    ExpectCourseAt(dump, 625);
    EXPECT_EQ(Node(dump, "LayoutBird").at("x").get<float>(), 375.0f);
}

TEST_F(GameTest, ClosingMidGameEndsTheScriptAtOnce) {
    std::istringstream script("click 100 100\nstep 10 5\nclose\nbogus\n");
    std::ostringstream out, err;
    EXPECT_EQ(sim::RunScript(Simulator, script, out, err), sim::kExitOk);
    EXPECT_EQ(err.str(), "");
    EXPECT_TRUE(Simulator.Closed());
    EXPECT_FALSE(Simulator.Timers().HasTimer());
    EXPECT_EQ(anim::CurrentAniThread(), nullptr);
}

TEST_F(GameTest, AShotIsTheFrameAtTheClientSizeTimesTheScale) {
    const auto dir = std::filesystem::temp_directory_path() / "plumwick-shot-test";
    std::filesystem::create_directories(dir);
    for (const int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        const auto file = (dir / ("frame" + std::to_string(scale) + ".png")).string();
        std::ostringstream out;
        ASSERT_EQ(Simulator.Execute("shot " + file + " " + std::to_string(scale), out),
                  std::nullopt);
        cairo_surface_t* png = cairo_image_surface_create_from_png(file.c_str());
        ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
        EXPECT_EQ(cairo_image_surface_get_width(png), 640 * scale);
        EXPECT_EQ(cairo_image_surface_get_height(png), 480 * scale);
        // Open sky below the clouds, left of the bird: the sky's grey.
        const auto* row =
            cairo_image_surface_get_data(png) + 300 * scale * cairo_image_surface_get_stride(png);
        const auto pixel = reinterpret_cast<const std::uint32_t*>(row)[20 * scale];
        EXPECT_EQ(pixel & 0xFFFFFFu, 0xE0E0E0u);
        cairo_surface_destroy(png);
    }
    std::filesystem::remove_all(dir);
}

// The game gives its cues through its binding, in the very command of the script in
// which the game's own state shows it: the tap in its press, a point, the crash and the bottom
// in their clock steps, the result's click in its click; each once. The autopilot plays until
// a point is scored, then the bird is sent up into the top pipe of the column it is in.
TEST(GameEvents, EachComesOutInTheCommandWhereItHappensOnce) {
    using PlumwickUnit1::TCue;
    // A cue, and the number of the script's command it came out in.
    using TSeen = std::pair<TCue, int>;
    std::vector<TSeen> seen;
    int command = 0;
    sim::TSimulator simulator(PlumwickUnit1::Binding(), [&](binding::TCue cue) {
        seen.emplace_back(static_cast<TCue>(cue), command);
    });
    const auto& form = static_cast<const PlumwickUnit1::TPlumwickForm&>(*simulator.Form());

    // What the events must be, from the game's state before and after each command.
    std::vector<TSeen> expected;
    std::ostringstream out;
    const auto run = [&](const std::string& line) {
        const std::int32_t score = form.StartButton1->Tag();
        const bool inPlay = form.LayoutWorld->HitTest();
        const bool over = form.StartButton1->Visible();
        const bool onField = line.starts_with("press") && inPlay && !over;
        ++command;
        ASSERT_EQ(simulator.Execute(line, out), std::nullopt) << line;
        if (onField) expected.emplace_back(TCue::Wing, command);
        for (std::int32_t s = score; s < form.StartButton1->Tag(); ++s)
            expected.emplace_back(TCue::Point, command);
        if (inPlay && !form.LayoutWorld->HitTest() && !form.StartButton1->Visible())
            expected.emplace_back(TCue::Crash, command);
        if (!over && form.StartButton1->Visible()) expected.emplace_back(TCue::Bottom, command);
        if (over && !form.StartButton1->Visible()) expected.emplace_back(TCue::Click, command);
    };
    const auto pointText = [](scene::TPointF p) {
        return std::to_string(p.X) + " " + std::to_string(p.Y);
    };

    run("press " + pointText(PlumwickUnit1::AutopilotTapPoint(form)));
    run("release " + pointText(PlumwickUnit1::AutopilotTapPoint(form)));
    for (int i = 0; i < 5000 && form.StartButton1->Tag() == 0; ++i) {
        if (const auto at = PlumwickUnit1::AutopilotPress(form)) {
            run("press " + pointText(*at));
            run("release " + pointText(*at));
        }
        run("step 10");
    }
    for (int i = 0; i < 5000 && form.LayoutWorld->HitTest(); ++i) {
        run("press " + pointText(PlumwickUnit1::AutopilotTapPoint(form)));
        run("release " + pointText(PlumwickUnit1::AutopilotTapPoint(form)));
        run("step 10");
    }
    for (int i = 0; i < 5000 && !form.StartButton1->Visible(); ++i) run("step 10");
    const auto button = PlumwickUnit1::AutopilotPress(form);
    ASSERT_TRUE(button);
    run("click " + pointText(*button));

    // The script shows every event: taps and points, one crash, one bottom and one click.
    const auto count = [&](TCue cue) { return std::ranges::count(expected, cue, &TSeen::first); };
    EXPECT_GE(count(TCue::Wing), 2);
    EXPECT_GE(count(TCue::Point), 1);
    for (const TCue cue : {TCue::Crash, TCue::Bottom, TCue::Click})
        EXPECT_EQ(count(cue), 1) << "cue " << PlumwickUnit1::CueName(cue);
    EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace simtest
