// The session on a scripted clock, turned as the application's loop turns it: the demo plays
// on from game to game with nothing from outside to wake the loop, and a replay streams its
// recording and runs a long step line a slice at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "anim/ScriptedTimerService.h"
#include "anim/TimerService.h"
#include "app/LoopTimerService.h"
#include "app/modes/DemoMode.h"
#include "app/modes/RecordMode.h"
#include "app/modes/ReplayMode.h"
#include "app/modes/Session.h"
#include "game/PlumwickUnit1.h"
#include "game/Resources.h"
#include "game/Binding.h"
#include "replay/SceneDump.h"
#include "support/TempPath.h"

namespace {

class TLoop {
public:
    // The session runs the modes given, in their order.
    explicit TLoop(std::unique_ptr<app::IMode> first = nullptr,
                   std::unique_ptr<app::IMode> second = nullptr) {
        for (auto* mode : {&first, &second})
            if (*mode) Session.Add(std::move(*mode));
        anim::SetTimerService(Session.Timers() ? Session.Timers() : &Timers);
        Form = PlumwickUnit1::CreatePlumwickForm();
    }
    ~TLoop() {
        Form.reset();
        anim::SetTimerService(nullptr);
    }

    // One turn of the loop: asleep as long as the loop would sleep, then the timers that are
    // due and the session's turn. False when the loop would sleep until something from outside
    // wakes it.
    bool Turn() {
        const int wait = app::SoonerWait(Timers.WaitMs(), Session.WaitMs());
        if (wait < 0) return false;
        Now += static_cast<std::uint64_t>(wait);
        Timers.Latch();
        if (Timers.RunDue() > 0) Session.Stepped();
        Timers.Unlatch();
        Session.Tick();
        return true;
    }

    // Space, on its way from the window to the form; whether the form got it.
    bool Tap() {
        scene::TInput space;
        space.Kind = scene::TInput::TKind::Key;
        space.Key = scene::TKey::Space;
        if (!Session.Input(space)) return false;
        Form->Deliver(space);
        return true;
    }
    std::string Dump() {
        return replay::DumpState(Timers.CounterMs(), PlumwickUnit1::CourseSeed, *Form);
    }

    std::uint64_t Now = 1000;
    app::TLoopTimerService Timers{[this] { return Now; }};
    app::TSession Session{PlumwickUnit1::Binding()};
    std::unique_ptr<PlumwickUnit1::TPlumwickForm> Form;
};

std::unique_ptr<app::IMode> Recording(const std::string& file) {
    return std::make_unique<app::TRecordMode>(std::make_unique<app::TRecordingFile>(file), file);
}

TEST(SessionDemo, PlaysGameAfterGameWithNothingFromOutsideToWakeTheLoop) {
    const std::string file = support::TempPath("session-demo.sim");
    std::filesystem::remove(file);
    TLoop loop(Recording(file), std::make_unique<app::TDemoMode>());
    loop.Session.Start(*loop.Form, loop.Timers);
    // A game of the autopilot lasts some thousands of steps; the cap only ends a loop that
    // runs without sleeping.
    for (int turn = 0; loop.Session.GamesOver() < 3 && turn < 1000000; ++turn)
        ASSERT_TRUE(loop.Turn()) << "the loop sleeps for good after "
                                 << loop.Session.GamesOver() << " games over, at " << loop.Now
                                 << " ms: " << loop.Session.Summary();
    EXPECT_GE(loop.Session.GamesOver(), 3u) << loop.Session.Summary();
    // The next game is under way, not waiting for a press.
    for (int turn = 0; turn < 1000 && loop.Form->StartButton1->Visible(); ++turn)
        ASSERT_TRUE(loop.Turn());
    EXPECT_FALSE(loop.Form->StartButton1->Visible());
    // Every game over is in the recording, which replays.
    loop.Session.Finish();
    EXPECT_FALSE(loop.Session.Failed());
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t overs = 0;
    for (std::size_t at = text.find("# game over\n"); at != std::string::npos;
         at = text.find("# game over\n", at + 1))
        ++overs;
    EXPECT_EQ(overs, loop.Session.GamesOver());
    std::filesystem::remove(file);
}

// A stream of recording lines that counts what has been taken from it: the header, a size,
// then `steps` step lines and the closing check, made as they are read.
class TRecordingSource : public std::streambuf {
public:
    explicit TRecordingSource(std::uint64_t steps) : Steps_(steps) {}
    std::uint64_t Taken = 0;

protected:
    int_type underflow() override {
        if (Line_ > Steps_ + 2) return traits_type::eof();
        Text_ = Line_ == 0 ? "recording 1\nsize 640 480\n"
                : Line_ <= Steps_ ? "step 10\n"
                                  : "expect score 0 best 0 steps 0 trail 0000000000000000\n";
        ++Line_;
        Taken += Text_.size();
        setg(Text_.data(), Text_.data(), Text_.data() + Text_.size());
        return traits_type::to_int_type(Text_[0]);
    }

private:
    std::uint64_t Steps_;
    std::uint64_t Line_ = 0;
    std::string Text_;
};

TEST(SessionReplay, ReadsTheRecordingAsItPlays) {
    TRecordingSource source(10000000);
    auto in = std::make_unique<std::istream>(&source);
    TLoop loop(std::make_unique<app::TReplayMode>(std::move(in), "test.sim"));
    loop.Session.Start(*loop.Form, loop.Timers);
    for (int turn = 0; turn < 100; ++turn) ASSERT_TRUE(loop.Turn());
    // A hundred turns of 10 ms each play about a hundred steps, a few lines ahead at most.
    EXPECT_LT(source.Taken, 64u * 1024u);
    EXPECT_GT(source.Taken, 100u * 8u);
}

TEST(SessionReplay, ALongStepLineRunsASliceATurnAndAClosedWindowStopsIt) {
    auto in = std::make_unique<std::istringstream>(
        "recording 2\nsize 640 480\nstep 0 1000000\n"
        "expect score 0 best 0 steps 0 trail 0000000000000000\n");
    TLoop loop(std::make_unique<app::TReplayMode>(std::move(in), "test.sim"));
    auto& replayTimers = static_cast<anim::TScriptedTimerService&>(*loop.Session.Timers());
    loop.Session.Start(*loop.Form, loop.Timers);
    std::uint64_t expiries = 0;
    replayTimers.CreateTimer(1, [&expiries] { ++expiries; });
    for (int turn = 1; turn <= 3; ++turn) {
        ASSERT_TRUE(loop.Turn());
        // Each turn ends after a slice, with more due at once: the loop comes back to its
        // events (a close, an end signal) between slices.
        EXPECT_GT(expiries, 0u);
        EXPECT_LE(expiries, 1000u * static_cast<std::uint64_t>(turn));
        EXPECT_EQ(loop.Session.WaitMs(), 0);
    }
}

// The pause key holds the game however long it lasts: no step runs and the loop sleeps until
// something wakes it, a press does nothing, and the game goes on from the same state at its
// own pace, with no step over the paused time. The recording holds both presses of the key
// and nothing between them.
TEST(SessionPause, StopsTheStepsAndResumesWithoutAJump) {
    const std::string file = support::TempPath("session-pause.sim");
    std::filesystem::remove(file);
    TLoop loop(Recording(file));
    loop.Session.Start(*loop.Form, loop.Timers);
    std::vector<double> steps;  // the clock's time at every pass of a 10 ms timer
    loop.Timers.CreateTimer(10, [&] { steps.push_back(loop.Timers.GetTick()); });
    ASSERT_TRUE(loop.Tap());
    for (int turn = 0; turn < 30; ++turn) ASSERT_TRUE(loop.Turn());
    const std::size_t before = steps.size();
    ASSERT_GT(before, 10u);

    loop.Session.TogglePause();
    ASSERT_TRUE(loop.Session.Paused());
    const std::string held = loop.Dump();
    EXPECT_FALSE(loop.Turn()) << "the loop wakes while paused";
    loop.Now += 60000;
    EXPECT_FALSE(loop.Tap()) << "a press reached the form while paused";
    EXPECT_FALSE(loop.Turn());
    EXPECT_EQ(steps.size(), before);
    EXPECT_EQ(loop.Dump(), held);

    loop.Session.TogglePause();
    EXPECT_FALSE(loop.Session.Paused());
    EXPECT_EQ(loop.Dump(), held) << "resuming moved the game";
    for (int turn = 0; turn < 10; ++turn) ASSERT_TRUE(loop.Turn());
    ASSERT_GT(steps.size(), before + 5);
    for (std::size_t i = 1; i < steps.size(); ++i)
        EXPECT_LE(steps[i] - steps[i - 1], 0.0105) << "a step of " << steps[i] - steps[i - 1]
                                                   << " s after step " << i;
    EXPECT_TRUE(loop.Tap());

    loop.Session.Finish();
    EXPECT_FALSE(loop.Session.Failed());
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\npause\npause\n"), std::string::npos) << text;
}

// A paused replay stands as a paused game does: it reads and plays nothing however long the
// pause lasts, and then goes on at its recorded pace, not in a burst over the paused time.
TEST(SessionPause, AReplayStandsAndGoesOnAtItsPace) {
    TRecordingSource source(10000000);
    TLoop loop(std::make_unique<app::TReplayMode>(std::make_unique<std::istream>(&source),
                                                  "test.sim"));
    loop.Session.Start(*loop.Form, loop.Timers);
    for (int turn = 0; turn < 50; ++turn) ASSERT_TRUE(loop.Turn());
    loop.Session.TogglePause();
    const std::uint64_t taken = source.Taken;
    EXPECT_FALSE(loop.Turn()) << "the loop wakes while paused";
    loop.Now += 60000;
    EXPECT_FALSE(loop.Turn());
    EXPECT_EQ(source.Taken, taken);
    loop.Session.TogglePause();
    for (int turn = 0; turn < 50; ++turn) ASSERT_TRUE(loop.Turn());
    // Fifty turns of 10 ms each: fifty step lines of 8 bytes, and one read ahead; a replay
    // that made up for the pause would run a quarter of a second more at once.
    EXPECT_GE(source.Taken, taken + 48u * 8u);
    EXPECT_LE(source.Taken, taken + 52u * 8u);
}

}  // namespace
