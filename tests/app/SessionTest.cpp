// The session on a scripted clock, turned as the application's loop turns it: the demo plays
// on from game to game with nothing from outside to wake the loop, and a replay streams its
// recording and runs a long step line a slice at a time.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "anim/AniThread.h"
#include "anim/ScriptedTimerService.h"
#include "anim/TimerService.h"
#include "app/LoopTimerService.h"
#include "app/modes/DemoMode.h"
#include "app/modes/GhostMode.h"
#include "app/modes/LastGameMode.h"
#include "app/modes/RecordMode.h"
#include "app/modes/ReplayMode.h"
#include "app/modes/Session.h"
#include "game/Binding.h"
#include "game/PlumwickUnit1.h"
#include "game/Resources.h"
#include "replay/Driver.h"
#include "replay/Reader.h"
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
    // Starts the session with a form that can be made anew, as the application's is.
    void Start() {
        Session.Start(
            *Form, Timers,
            [this]() -> scene::TForm& {
                Form.reset();
                anim::ShutdownAniThread();
                Form = PlumwickUnit1::CreatePlumwickForm();
                return *Form;
            },
            [] { return std::unique_ptr<scene::TForm>(PlumwickUnit1::CreatePlumwickForm()); });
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
        ASSERT_TRUE(loop.Turn()) << "the loop sleeps for good after " << loop.Session.GamesOver()
                                 << " games over, at " << loop.Now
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
        EXPECT_LE(steps[i] - steps[i - 1], 0.0105)
            << "a step of " << steps[i] - steps[i - 1] << " s after step " << i;
    EXPECT_TRUE(loop.Tap());

    loop.Session.Finish();
    EXPECT_FALSE(loop.Session.Failed());
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\npause\npause\n"), std::string::npos) << text;
}

// A recording of `games` games of the demo, written by the session as the program writes it.
std::string RecordDemo(const std::string& file, std::uint64_t games) {
    std::filesystem::remove(file);
    {
        TLoop loop(Recording(file), std::make_unique<app::TDemoMode>());
        loop.Session.Start(*loop.Form, loop.Timers);
        for (int turn = 0; loop.Session.GamesOver() < games && turn < 1000000; ++turn)
            if (!loop.Turn()) break;
        loop.Session.Finish();
    }
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The headless driver's scene after the first lines of `text`, with its steps, for each count
// of lines asked for.
std::map<std::size_t, std::string> DriverStates(const std::string& text,
                                                std::set<std::size_t> counts) {
    anim::TScriptedTimerService timers;
    anim::SetTimerService(&timers);
    anim::ShutdownAniThread();
    auto form = PlumwickUnit1::CreatePlumwickForm();
    replay::TFormDriver driver(timers, PlumwickUnit1::Binding().State);
    std::istringstream in(text);
    replay::TScriptReader reader(in, true);
    std::map<std::size_t, std::string> states;
    std::size_t run = 0;
    for (const std::size_t count : counts) {
        for (; run < count; ++run) {
            auto next = reader.Next();
            driver.Run(*form, std::get<replay::TScriptLine>(next).Command);
        }
        states[count] = replay::DumpState(timers.Counter(), PlumwickUnit1::CourseSeed, *form) +
                        " steps " + std::to_string(driver.Steps());
    }
    form.reset();
    anim::SetTimerService(nullptr);
    return states;
}

int OpenFile(const std::string& file) { return open(file.c_str(), O_RDONLY | O_CLOEXEC); }

// The replay as the window has it, on the loop's scripted clock, once it has read all of a
// file (the reading runs on a thread of its own).
struct TViewerLoop {
    TViewerLoop(const std::string& file, int quarters) {
        auto mode = std::make_unique<app::TReplayMode>(OpenFile(file), file, quarters);
        Viewer = mode.get();
        Loop = std::make_unique<TLoop>(std::move(mode));
        Loop->Start();
        for (int i = 0; i < 10000 && !Viewer->TakeLines(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(Viewer->TakeLines());
    }
    // The scene and the steps, as DriverStates gives them.
    std::string State() const {
        const auto& timers = static_cast<anim::TScriptedTimerService&>(*Loop->Session.Timers());
        return replay::DumpState(timers.Counter(), PlumwickUnit1::CourseSeed, *Loop->Form) +
               " steps " + std::to_string(Viewer->Timeline().Steps());
    }
    // Turns the loop until its clock has moved on `ms`.
    void RunFor(std::uint64_t ms) {
        const std::uint64_t until = Loop->Now + ms;
        while (Loop->Now < until)
            if (!Loop->Turn()) break;
    }
    app::TReplayMode* Viewer;
    std::unique_ptr<TLoop> Loop;
};

class SessionViewer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        File = new std::string(support::TempPath("session-viewer.sim"));
        Text = new std::string(RecordDemo(*File, 3));
    }
    static void TearDownTestSuite() {
        std::filesystem::remove(*File);
        delete File;
        delete Text;
    }
    static std::string* File;
    static std::string* Text;
};
std::string* SessionViewer::File = nullptr;
std::string* SessionViewer::Text = nullptr;

// At each speed the recording's time runs at that many times the loop's, from where it was:
// every line due by then has run, and the next one is not due yet.
TEST_F(SessionViewer, PlaysAtItsSpeed) {
    std::vector<std::pair<std::size_t, std::string>> seen;
    for (const int quarters : app::TReplayMode::kSpeeds) {
        SCOPED_TRACE(app::SpeedText(quarters));
        TViewerLoop viewer(*File, quarters);
        const auto& timeline = viewer.Viewer->Timeline();
        auto expectAt = [&](std::uint64_t ms) {
            EXPECT_LE(timeline.TimeMs(), ms);
            ASSERT_TRUE(timeline.NextDueMs());
            EXPECT_GT(*timeline.NextDueMs(), ms);
        };
        const std::uint64_t start = viewer.Loop->Now;
        viewer.RunFor(3000);
        expectAt((viewer.Loop->Now - start) * static_cast<std::uint64_t>(quarters) / 4);
        EXPECT_EQ(viewer.Viewer->Audible(), quarters == app::TReplayMode::kNormalSpeed);
        seen.emplace_back(timeline.LinesPlayed(), viewer.State());
        // Faster from here: the time so far stays, the rest runs at the new speed.
        if (quarters == 32) continue;
        const std::uint64_t at = timeline.TimeMs(), from = viewer.Loop->Now;
        ASSERT_TRUE(viewer.Loop->Session.ViewerKey(app::TViewerKey::Faster));
        EXPECT_EQ(viewer.Viewer->Speed(), quarters * 2);
        viewer.RunFor(1000);
        expectAt(at + (viewer.Loop->Now - from) * static_cast<std::uint64_t>(quarters) / 2);
        seen.emplace_back(timeline.LinesPlayed(), viewer.State());
    }
    // At every speed the scene is the headless driver's after the same lines.
    std::set<std::size_t> counts;
    for (const auto& [lines, state] : seen) counts.insert(lines);
    auto expected = DriverStates(*Text, counts);
    for (const auto& [lines, state] : seen)
        EXPECT_TRUE(state == expected[lines]) << "after " << lines << " lines";
}

// Paused, the replay stands however long the loop runs, and steps at the key; seeks land on
// the headless driver's scene; at the end it says so once, and keys it does not list are left.
TEST_F(SessionViewer, StepsWhilePausedSeeksAndEnds) {
    std::vector<std::pair<std::size_t, std::string>> seen;
    std::string out;
    {
        TViewerLoop viewer(*File, app::TReplayMode::kNormalSpeed);
        app::TSession& session = viewer.Loop->Session;
        const auto& timeline = viewer.Viewer->Timeline();
        auto see = [&] {
            seen.emplace_back(
                timeline.LinesPlayed(),
                replay::DumpState(
                    static_cast<anim::TScriptedTimerService&>(*session.Timers()).Counter(),
                    PlumwickUnit1::CourseSeed, *viewer.Loop->Form) +
                    " steps " + std::to_string(timeline.Steps()));
        };
        viewer.RunFor(7000);
        session.TogglePause();
        const std::uint64_t steps = timeline.Steps();
        EXPECT_FALSE(viewer.Loop->Turn()) << "a paused replay wakes the loop";
        ASSERT_TRUE(session.ViewerKey(app::TViewerKey::Step));
        ASSERT_TRUE(session.ViewerKey(app::TViewerKey::Step));
        EXPECT_EQ(timeline.Steps(), steps + 2);
        see();
        const std::uint64_t at = timeline.TimeMs();
        ASSERT_TRUE(session.ViewerKey(app::TViewerKey::Back));
        EXPECT_GE(timeline.TimeMs() + 20, at - 5000);
        EXPECT_LE(timeline.TimeMs(), at - 5000);
        see();
        session.TogglePause();
        ASSERT_TRUE(session.ViewerKey(app::TViewerKey::Forward));
        ASSERT_TRUE(session.ViewerKey(app::TViewerKey::Forward));
        see();
        ASSERT_TRUE(session.ViewerKey(app::TViewerKey::NextGame));
        EXPECT_EQ(timeline.Game(), 2);
        see();
        viewer.RunFor(4000);
        ASSERT_TRUE(session.ViewerKey(app::TViewerKey::PreviousGame));
        EXPECT_EQ(timeline.Game(), 2);
        see();
        // Again a moment later: the game before.
        viewer.RunFor(500);
        ASSERT_TRUE(session.ViewerKey(app::TViewerKey::PreviousGame));
        EXPECT_EQ(timeline.Game(), 1);
        see();
        EXPECT_FALSE(session.ViewerKey(app::TViewerKey::None));
        testing::internal::CaptureStdout();
        for (int i = 0; i < 5; ++i) ASSERT_TRUE(session.ViewerKey(app::TViewerKey::NextGame));
        EXPECT_TRUE(timeline.AtEnd());
        EXPECT_EQ(viewer.Viewer->MiddleText(), "End of the replay");
        see();
        viewer.RunFor(1000);
        ASSERT_TRUE(session.ViewerKey(app::TViewerKey::Start));
        EXPECT_FALSE(timeline.AtEnd());
        ASSERT_TRUE(session.ViewerKey(app::TViewerKey::NextGame));
        out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(viewer.Viewer->MiddleText(), "");
        EXPECT_EQ(viewer.Viewer->Status(), 0);
    }
    EXPECT_EQ(out.rfind("end of the replay: ", 0), 0u) << out;
    EXPECT_NE(out.find(" steps played, every check held ("), std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    std::set<std::size_t> counts;
    for (const auto& [lines, state] : seen) counts.insert(lines);
    auto expected = DriverStates(*Text, counts);
    for (const auto& [lines, state] : seen)
        EXPECT_TRUE(state == expected[lines]) << "after " << lines << " lines";
}

// A recording cut inside a line plays to its last good step, then shows the line at fault
// and ends with status 2.
TEST_F(SessionViewer, ACutRecordingPlaysToItsLastGoodStep) {
    const std::string cut = support::TempPath("session-viewer-cut.sim");
    const std::size_t at = Text->find("\nstep ", Text->size() / 2);
    { std::ofstream(cut) << Text->substr(0, at + 4); }
    const long lines = std::count(Text->begin(), Text->begin() + at + 1, '\n');
    TViewerLoop viewer(cut, 32);
    for (int i = 0; i < 5; ++i) viewer.Loop->Session.ViewerKey(app::TViewerKey::NextGame);
    const auto& timeline = viewer.Viewer->Timeline();
    EXPECT_EQ(timeline.LinesPlayed(), timeline.LinesRead());
    EXPECT_EQ(viewer.Viewer->Status(), 2);
    EXPECT_EQ(viewer.Viewer->MiddleText().rfind("The recording stops at line " +
                                                    std::to_string(lines + 1) +
                                                    ":\nthe recording "
                                                    "ends without its\n",
                                                0),
              0u)
        << viewer.Viewer->MiddleText();
    std::filesystem::remove(cut);
}

// A step line that repeats a million times runs a slice a turn, so that the loop comes back to
// its events (a close, an end signal) between slices.
TEST(SessionReplay, ALongStepLineRunsASliceATurn) {
    const std::string file = support::TempPath("session-long-step.sim");
    std::ofstream(file) << "recording 2\nsize 640 480\nstep 0 1000000\n"
                           "expect score 0 best 0 steps 0 trail 0000000000000000\n";
    TViewerLoop viewer(file, app::TReplayMode::kNormalSpeed);
    auto& replayTimers = static_cast<anim::TScriptedTimerService&>(*viewer.Loop->Session.Timers());
    std::uint64_t expiries = 0;
    replayTimers.CreateTimer(1, [&expiries] { ++expiries; });
    for (int turn = 1; turn <= 3; ++turn) {
        ASSERT_TRUE(viewer.Loop->Turn());
        EXPECT_GT(expiries, 0u);
        EXPECT_LE(expiries, 1000u * static_cast<std::uint64_t>(turn));
        EXPECT_EQ(viewer.Loop->Session.WaitMs(), 0);
    }
    std::filesystem::remove(file);
}

// A pipe whose writer stalls holds neither the loop, which goes on turning and says it waits,
// nor the end of the replay.
TEST(SessionReplay, AStalledPipeHoldsNeitherTheLoopNorTheEnd) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const std::string start = "recording 1\nsize 640 480\nstep 10\nstep 10\n";
    ASSERT_EQ(write(ends[1], start.data(), start.size()), static_cast<ssize_t>(start.size()));
    {
        auto mode = std::make_unique<app::TReplayMode>(ends[0], "pipe", 4);
        app::TReplayMode* viewer = mode.get();
        TLoop loop(std::move(mode));
        loop.Start();
        for (int turn = 0; turn < 1000 && viewer->Timeline().LinesPlayed() < 4; ++turn) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_TRUE(loop.Turn());
        }
        EXPECT_EQ(viewer->Timeline().LinesPlayed(), 4u);
        for (int turn = 0; turn < 100; ++turn) ASSERT_TRUE(loop.Turn());
        EXPECT_EQ(viewer->MiddleText(), "waiting for the recording");
        EXPECT_LE(loop.Session.WaitMs(), 20);
    }
    close(ends[1]);
}

// A game of taps at even intervals, played to its result, and the loop turned until the
// player's clock stands.
void PlayToResult(TLoop& loop) {
    for (int tap = 0; tap < 6; ++tap) {
        ASSERT_TRUE(loop.Tap());
        for (int turn = 0; turn < 25 + 3 * tap; ++turn) ASSERT_TRUE(loop.Turn());
    }
    for (int turn = 0; turn < 100000 && loop.Turn();) ++turn;
    ASSERT_TRUE(PlumwickUnit1::Binding().State(*loop.Form).Over);
}

// The last game watched from its result, sought in and left, changes nothing of what follows:
// the recording of the session holds the same bytes as that of one which waited as long, and
// the viewer showed that game on a form of its own. Paused while watched and left so, the
// pause was the viewer's: the result stands unpaused, and the recording has no pause.
TEST(SessionLastGame, WatchingItChangesNothingOfTheNextGame) {
    enum TRun { Watched, LeftPaused, Waited };
    std::string texts[3];
    std::uint64_t watchedMs = 0;
    for (const TRun run : {Watched, LeftPaused, Waited}) {
        const bool watch = run != Waited;
        SCOPED_TRACE(run == Watched ? "watched" : run == LeftPaused ? "left paused" : "waited");
        const std::string file = support::TempPath("session-last-game.sim");
        std::filesystem::remove(file);
        {
            auto last = std::make_unique<app::TLastGameMode>();
            app::TLastGameMode* mode = last.get();
            TLoop loop(Recording(file), std::move(last));
            loop.Start();
            PlayToResult(loop);
            const std::string result = loop.Dump();
            const std::uint64_t from = loop.Now;
            if (watch) {
                ASSERT_TRUE(loop.Session.ViewerKey(app::TViewerKey::Watch));
                ASSERT_TRUE(mode->Watching());
                EXPECT_FALSE(loop.Tap()) << "a press reached the player's form";
                const auto& timeline = mode->Viewer()->Timeline();
                EXPECT_EQ(timeline.Game(), 1);
                EXPECT_EQ(timeline.Steps(), 0u);
                // It plays at its pace to its end, where the loop sleeps.
                for (int turn = 0; turn < 100000 && loop.Turn();) ++turn;
                EXPECT_TRUE(timeline.AtEnd());
                // Its end says how to go back.
                EXPECT_EQ(mode->Viewer()->MiddleText(),
                          "End of the replay\nR or Escape: back to the result");
                EXPECT_GT(timeline.Steps(), 0u);
                ASSERT_TRUE(loop.Session.ViewerKey(app::TViewerKey::Forward));
                ASSERT_TRUE(loop.Session.ViewerKey(app::TViewerKey::Back));
                EXPECT_FALSE(timeline.AtEnd());
                for (int turn = 0; turn < 100 && loop.Turn(); ++turn) {
                }
                if (run == LeftPaused) {
                    loop.Session.TogglePause();
                    ASSERT_TRUE(loop.Session.Paused());
                    EXPECT_FALSE(loop.Turn()) << "the paused viewer wakes the loop";
                }
                ASSERT_TRUE(loop.Session.ViewerKey(app::TViewerKey::Leave));
                EXPECT_FALSE(mode->Watching());
                EXPECT_FALSE(loop.Session.Paused()) << "the result stands paused";
                EXPECT_FALSE(loop.Timers.Paused());
                // All but the loop's time, which ran on.
                const std::string now = loop.Dump();
                EXPECT_TRUE(now.substr(now.find(", ")) == result.substr(result.find(", ")))
                    << "the player's form moved while watched";
                watchedMs = loop.Now - from;
            } else {
                loop.Now += watchedMs;
            }
            // Its result dismissed, the next game is played as the first.
            ASSERT_TRUE(loop.Tap());
            for (int turn = 0; turn < 100 && loop.Turn(); ++turn) {
            }
            PlayToResult(loop);
            loop.Session.Finish();
        }
        std::ifstream in(file);
        texts[run].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::filesystem::remove(file);
    }
    EXPECT_GT(watchedMs, 0u);
    EXPECT_NE(texts[Watched].find("# game over"), std::string::npos);
    EXPECT_TRUE(texts[Watched] == texts[Waited]) << "the recordings differ";
    EXPECT_EQ(texts[LeftPaused].find("pause"), std::string::npos) << "the viewer's pause recorded";
    EXPECT_TRUE(texts[LeftPaused] == texts[Waited]) << "the recordings differ";
}

// Paused at its result, the game is the player's: the last game is not watched until the
// pause ends.
TEST(SessionLastGame, NotWatchedFromAPausedResult) {
    auto last = std::make_unique<app::TLastGameMode>();
    app::TLastGameMode* mode = last.get();
    TLoop loop(std::move(last));
    loop.Start();
    PlayToResult(loop);
    loop.Session.TogglePause();
    EXPECT_FALSE(loop.Session.ViewerKey(app::TViewerKey::Watch));
    EXPECT_FALSE(mode->Watching());
    loop.Session.TogglePause();
    EXPECT_TRUE(loop.Session.ViewerKey(app::TViewerKey::Watch));
    EXPECT_TRUE(mode->Watching());
    loop.Session.Finish();
}

}  // namespace

namespace {

// G in play: a ghost of the run's best game races the next game from its first tap, step for
// step, and G again takes it away.
TEST(SessionGhost, TheBestGameOfTheRunRacesTheNextGameStepForStep) {
    auto ghostMode = std::make_unique<app::TGhostMode>();
    app::TGhostMode& ghost = *ghostMode;
    // First, as the program adds it: it counts a step before the autopilot presses after it.
    TLoop loop(std::move(ghostMode), std::make_unique<app::TDemoMode>());
    loop.Session.Start(*loop.Form, loop.Timers);
    const binding::TGameBinding game = PlumwickUnit1::Binding();
    EXPECT_FALSE(ghost.On());
    ASSERT_TRUE(loop.Session.ViewerKey(app::TViewerKey::Ghost));
    EXPECT_TRUE(ghost.On());

    // The first game's bird after each step from its first tap.
    std::vector<std::pair<float, float>> first;
    int checked = 0;
    for (int turn = 0; loop.Session.GamesOver() < 2 && turn < 1000000; ++turn) {
        const int wait = app::SoonerWait(loop.Timers.WaitMs(), loop.Session.WaitMs());
        ASSERT_GE(wait, 0);
        loop.Now += static_cast<std::uint64_t>(wait);
        loop.Timers.Latch();
        const bool stepped = loop.Timers.RunDue() > 0;
        if (stepped) loop.Session.Stepped();
        loop.Timers.Unlatch();
        loop.Session.Tick();
        if (!stepped) continue;
        const auto& bird = *loop.Form->LayoutBird;
        if (loop.Session.GamesOver() == 0 && game.State(*loop.Form).Playing) {
            EXPECT_EQ(ghost.Ghost(), nullptr) << "no best game yet";
            first.emplace_back(bird.Position().X(), bird.Position().Y());
        } else if (const ghost::TGhost* racing = ghost.Ghost()) {
            const auto& shadow =
                *static_cast<const PlumwickUnit1::TPlumwickForm*>(racing->Form())->LayoutBird;
            ASSERT_LE(racing->Steps(), first.size());
            ASSERT_EQ(std::make_pair(shadow.Position().X(), shadow.Position().Y()),
                      first[racing->Steps() - 1])
                << "ghost step " << racing->Steps();
            ++checked;
        }
    }
    // The ghost raced the second game until its own game ended.
    EXPECT_GT(checked, 100);
    EXPECT_GE(static_cast<std::size_t>(checked), first.size() - 2);
    ASSERT_TRUE(loop.Session.ViewerKey(app::TViewerKey::Ghost));
    EXPECT_EQ(ghost.Ghost(), nullptr);
    loop.Session.Finish();
}

// A ghost that outlasts the game it races stands over that game's result, and goes when the
// result is dismissed: the next game waits for its first tap with no bird of the last one
// where that game left it. The first tap brings it back.
TEST(SessionGhost, LeavesWhenTheResultIsDismissed) {
    const std::string file = support::TempPath("session-ghost.sim");
    std::istringstream recording(RecordDemo(file, 1));
    std::filesystem::remove(file);
    auto best = ghost::BestGame(recording, PlumwickUnit1::Binding());
    ASSERT_TRUE(std::holds_alternative<ghost::TGame>(best));
    auto ghostMode = std::make_unique<app::TGhostMode>(std::get<ghost::TGame>(std::move(best)));
    app::TGhostMode& ghost = *ghostMode;
    TLoop loop(std::move(ghostMode));
    loop.Session.Start(*loop.Form, loop.Timers);

    // One tap, and the bird falls: the loop sleeps once the result shows.
    ASSERT_TRUE(loop.Tap());
    for (int turn = 0; turn < 100000 && loop.Turn(); ++turn) {
    }
    ASSERT_TRUE(loop.Form->StartButton1->Visible());
    ASSERT_NE(ghost.Ghost(), nullptr);

    const scene::TRectF button = loop.Form->StartButton1->AbsoluteRect();
    scene::TInput click;
    click.Point = {(button.Left + button.Right) / 2, (button.Top + button.Bottom) / 2};
    for (const auto kind : {scene::TInput::TKind::Press, scene::TInput::TKind::Release}) {
        click.Kind = kind;
        click.Shift = kind == scene::TInput::TKind::Press ? scene::TShift::ssLeft : 0;
        ASSERT_TRUE(loop.Session.Input(click));
        loop.Form->Deliver(click);
    }
    loop.Session.Tick();
    ASSERT_FALSE(loop.Form->StartButton1->Visible());
    EXPECT_EQ(ghost.Ghost(), nullptr);

    ASSERT_TRUE(loop.Tap());
    ASSERT_TRUE(loop.Turn());
    EXPECT_NE(ghost.Ghost(), nullptr);
    loop.Session.Finish();
}

}  // namespace
