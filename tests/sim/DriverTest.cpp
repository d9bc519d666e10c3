// The commands' effects on a small form: mouse delivery through hit testing, the scripted
// clock, resizing, start-up and closing.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "SmallForm.h"
#include "anim/AniThread.h"
#include "anim/ScriptedTimerService.h"
#include "anim/TimerService.h"

namespace simtest {
namespace {

class DriverTest : public ::testing::Test {
protected:
    DriverTest() : Simulator(SmallGame(Log)) {}

    TSmallForm& Form() { return static_cast<TSmallForm&>(*Simulator.Form()); }
    // Runs the lines, each of which must succeed.
    void Run(const std::string& script) {
        std::istringstream in(script);
        std::ostringstream out;
        std::string line;
        while (std::getline(in, line))
            ASSERT_EQ(Simulator.Execute(line, out), std::nullopt) << line;
    }

    TSmallFormLog Log;
    sim::TSimulator Simulator;
};

TEST_F(DriverTest, PressesReachTheTopmostHitTestableControlWithEveryButton) {
    // The field is at (20.5, 30); its wing is not hit-testable, so the press under it still
    // reaches the field. The caption label at the origin is not hit-testable either.
    Run("press 30.5 40\n"
        "release 30.5 40\n"
        "press 175 85 right\n"
        "press 220 129.5 middle\n"
        "click 21 31");
    EXPECT_EQ(Log.Presses, (std::vector<std::string>{"left 10 10", "right 154 55", "middle 199 99",
                                                     "left 0 1"}));
    // Outside the field the press lands on the sky, which logs nothing.
    Run("press 230 140");
    EXPECT_EQ(Log.Presses.size(), 4u);
    EXPECT_EQ(Log.Clicks, 0);
}

TEST_F(DriverTest, AButtonClicksOnALeftReleaseOverItAfterThePressWentToIt) {
    const struct {
        const char* Script;
        int Clicks;
    } kCases[] = {
        {"click 345 345", 1},
        {"press 345 345\nrelease 389 389", 1},
        {"press 345 345\nrelease 100 100", 0},  // released elsewhere
        {"press 100 100\nrelease 345 345", 0},  // pressed elsewhere
        {"press 345 345 right\nrelease 345 345 right", 0},
        {"press 345 345 middle\nrelease 345 345 middle", 0},
        {"press 345 345", 0},  // not released yet
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.Script);
        TSmallFormLog log;
        sim::TSimulator simulator(SmallGame(log));
        std::istringstream in(c.Script);
        std::ostringstream out;
        std::string line;
        while (std::getline(in, line)) ASSERT_EQ(simulator.Execute(line, out), std::nullopt);
        EXPECT_EQ(log.Clicks, c.Clicks);
    }
}

TEST_F(DriverTest, AHiddenButtonTakesNoPressAndTheSkyBelowGetsIt) {
    Form().Go->SetVisible(false);
    Run("click 345 345");
    EXPECT_EQ(Log.Clicks, 0);
    Form().Go->SetVisible(true);
    Run("click 345 345");
    EXPECT_EQ(Log.Clicks, 1);
}

TEST_F(DriverTest, StartsWithTheCounterAtZeroAndNoClock) {
    EXPECT_EQ(Simulator.Timers().Counter(), 0u);
    EXPECT_EQ(anim::TimerService(), &Simulator.Timers());
    EXPECT_EQ(anim::CurrentAniThread(), nullptr);
    EXPECT_EQ(Form().ClientWidth(), 400);
    EXPECT_EQ(Form().ClientHeight(), 420);
}

TEST(DriverStartUp, AClockLeftBehindByEarlierCodeIsGoneAtStart) {
    anim::TScriptedTimerService other;
    other.SetCounter(5000);
    anim::SetTimerService(&other);
    anim::AniThread();
    ASSERT_NE(anim::CurrentAniThread(), nullptr);
    TSmallFormLog log;
    sim::TSimulator simulator(SmallGame(log));
    EXPECT_EQ(anim::CurrentAniThread(), nullptr);
    EXPECT_EQ(anim::TimerService(), &simulator.Timers());
}

TEST_F(DriverTest, StepsWithoutATimerOnlyMoveTheCounter) {
    Run("step 10 3\nstep 0\nadvance 7");
    EXPECT_EQ(Simulator.Timers().Counter(), 37u);
    EXPECT_EQ(anim::CurrentAniThread(), nullptr);
    EXPECT_EQ(Simulator.Timers().CreateCount(), 0);
}

TEST_F(DriverTest, EachStepIsOneExpiryAfterTheCounterMoved) {
    // The button starts the 0.1 s beat at counter 0: the clock measures from there.
    Run("click 345 345");
    anim::TFloatAnimation& beat = *Form().Beat;
    ASSERT_TRUE(beat.Running());
    ASSERT_TRUE(Simulator.Timers().HasTimer());

    Run("step 10");
    EXPECT_FLOAT_EQ(beat.CurrentTime(), 0.01f);
    // An advance moves time without a step; the next expiry measures all of it.
    Run("advance 25");
    EXPECT_FLOAT_EQ(beat.CurrentTime(), 0.01f);
    Run("step 5");
    EXPECT_FLOAT_EQ(beat.CurrentTime(), 0.04f);
    // Two expiries in the same millisecond: the second measures nothing.
    Run("step 0");
    EXPECT_FLOAT_EQ(beat.CurrentTime(), 0.04f);
    // COUNT repeats the whole step, each expiry measuring its own 10 ms.
    Run("step 10 5");
    EXPECT_NEAR(beat.CurrentTime(), 0.09f, 1e-6f);
    EXPECT_TRUE(beat.Running());
    // The pass ends, after which the clock has nothing left and its timer is gone.
    Run("step 10 2");
    EXPECT_FALSE(beat.Running());
    EXPECT_EQ(Form().Wing->EndAngle(), 123456792.0f);
    EXPECT_FALSE(Simulator.Timers().HasTimer());
    EXPECT_EQ(Simulator.Timers().Counter(), 110u);
}

TEST_F(DriverTest, TheCounterWrapsAt32Bits) {
    Run("advance 4294967290\nstep 10");
    EXPECT_EQ(Simulator.Timers().Counter(), 4u);
    Run("step 4294967295");
    EXPECT_EQ(Simulator.Timers().Counter(), 3u);
}

TEST_F(DriverTest, SizeResizesTheClientAreaAndRealignsAtOnce) {
    Run("size 300 200");
    EXPECT_EQ(Form().ClientWidth(), 300);
    EXPECT_EQ(Form().ClientHeight(), 200);
    EXPECT_EQ(Form().Sky->AbsoluteRect(), (scene::TRectF{0, 0, 300, 200}));
    Run("size 0 0");
    EXPECT_EQ(Form().Sky->AbsoluteRect(), (scene::TRectF{0, 0, 0, 0}));
}

TEST_F(DriverTest, CloseStopsTheClockAndFreesTheForm) {
    Run("click 345 345\nstep 10");
    ASSERT_TRUE(Simulator.Timers().HasTimer());
    Run("close");
    EXPECT_TRUE(Simulator.Closed());
    EXPECT_EQ(Simulator.Form(), nullptr);
    EXPECT_TRUE(Log.Freed);
    EXPECT_FALSE(Simulator.Timers().HasTimer());
    EXPECT_EQ(anim::CurrentAniThread(), nullptr);
    EXPECT_EQ(anim::TimerService(), nullptr);
    std::ostringstream out;
    EXPECT_EQ(Simulator.Execute("dump", out), "the window is closed");
    EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace simtest
