// Recordings: the lines read back as written, a game recorded as the window plays it replays
// to the same state, and a recording that is cut short, edited or from a newer version is
// never taken for the game it claims.
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "anim/ScriptedTimerService.h"
#include "anim/TimerService.h"
#include "game/Binding.h"
#include "game/PlumwickUnit1.h"
#include "game/Resources.h"
#include "replay/Command.h"
#include "replay/Reader.h"
#include "replay/Recorder.h"
#include "replay/SceneDump.h"
#include "sim/Script.h"
#include "sim/Simulator.h"

namespace replaytest {
namespace {

using PlumwickUnit1::TPlumwickForm;

TEST(RecordingLines, EveryLineARecordingWritesReadsBackToTheSameCommand) {
    using TKind = scene::TInput::TKind;
    const replay::TCommand commands[] = {
        replay::TRecordingLine{},
        replay::TSizeLine{0, 2147483647},
        replay::TStepLine{4294967295u, 1},
        replay::TAdvanceLine{0},
        scene::TInput{
            TKind::Press, {0.1f, -3.4e38f}, scene::TMouseButton::mbX2, scene::TShift::ssDouble},
        scene::TInput{
            TKind::Press, {1.4e-45f, 100.0f}, scene::TMouseButton::mbLeft, scene::TShift::ssLeft},
        scene::TInput{TKind::Release, {123.456f, 1e-7f}, scene::TMouseButton::mbMiddle},
        scene::TInput{TKind::Key, {}, scene::TMouseButton::mbLeft, 0, scene::TKey::Space},
        scene::TInput{TKind::Key, {}, scene::TMouseButton::mbLeft, 0, scene::TKey::Other},
        replay::TPauseLine{},
        replay::TExpectLine{2147483647, 0, 18446744073709551615u, 0xfedcba9876543210u},
        replay::TExpectLine{0, 1, 2},
    };
    for (const replay::TCommand& command : commands) {
        const std::string line = replay::FormatLine(command);
        SCOPED_TRACE(line);
        const replay::TCommand read = replay::ParseLine(line);
        ASSERT_EQ(read.index(), command.index());
        if (const auto* b = std::get_if<scene::TInput>(&command)) {
            const auto& r = std::get<scene::TInput>(read);
            EXPECT_EQ(std::bit_cast<std::uint32_t>(r.Point.X),
                      std::bit_cast<std::uint32_t>(b->Point.X));
            EXPECT_EQ(std::bit_cast<std::uint32_t>(r.Point.Y),
                      std::bit_cast<std::uint32_t>(b->Point.Y));
            EXPECT_EQ(r.Kind, b->Kind);
            EXPECT_EQ(r.Button, b->Button);
            EXPECT_EQ(r.Key, b->Key);
            // A press holds its own button, and the double click when the line says so.
            const scene::TShiftState shift =
                b->Kind == TKind::Press
                    ? scene::ButtonShift(b->Button) | (b->Shift & scene::TShift::ssDouble)
                    : 0;
            EXPECT_EQ(r.Shift, shift);
        } else {
            EXPECT_EQ(replay::FormatLine(read), line);
        }
    }
}

// A game played as the window plays it, recorded as it goes: the clock's counter stands for
// the loop's, and every step, press and size change is handed to the recorder the way the
// program hands them over.
class TWindowGame {
public:
    TWindowGame()
        : Recorder_(
              [this](std::string_view text) -> std::optional<std::string> {
                  // Stored before the failure is decided, so a refused write counts as well. With
                  // FailFrom at 1 the first write succeeds and the second is refused, yet Writes
                  // then holds 2.
                  Writes.emplace_back(text);
                  if (FailFrom >= 0 && static_cast<int>(Writes.size()) > FailFrom)
                      return "No space left on device";
                  return std::nullopt;
              },
              PlumwickUnit1::Binding().State) {
        // Installed before the form is made and taken out after it is destroyed, so the form has
        // this clock for its whole life.
        anim::SetTimerService(&Timers_);
        Form_ = PlumwickUnit1::CreatePlumwickForm();
    }
    ~TWindowGame() {
        // Members are destroyed after this body has run. Without the reset the form would still
        // exist when the service is taken away.
        Form_.reset();
        anim::SetTimerService(nullptr);
    }

    void Start() {
        Timers_.Advance(137);
        Recorder_.Start(*Form_, Now());
    }
    void Step(std::uint32_t ms) {
        if (Timers_.Step(ms)) Recorder_.Step(*Form_, Now());
        Recorder_.Sync(*Form_, Now());
    }
    // `count` steps of no time in one turn of the loop, with nothing else between them.
    void Burst(std::uint32_t count) {
        for (std::uint32_t i = 0; i < count; ++i)
            if (Timers_.Step(0)) Recorder_.Step(*Form_, Now());
        Recorder_.Sync(*Form_, Now());
    }
    void Idle(std::uint32_t ms) { Timers_.Advance(ms); }
    void Press(float x, float y, bool isDouble = false) {
        using TKind = scene::TInput::TKind;
        Input({TKind::Press,
               {x, y},
               scene::TMouseButton::mbLeft,
               scene::TShift::ssLeft | (isDouble ? scene::TShift::ssDouble : 0)});
        Input({TKind::Release, {x, y}});
        Recorder_.Sync(*Form_, Now());
    }
    void Key(scene::TKey key) {
        Input({scene::TInput::TKind::Key, {}, scene::TMouseButton::mbLeft, 0, key});
        Recorder_.Sync(*Form_, Now());
    }
    // The pause key, on or off: the loop's counter stands while paused, so nothing here moves
    // the time.
    void Pause() { Recorder_.Pause(*Form_, Now()); }
    void Resize(std::int32_t w, std::int32_t h) {
        Form_->SetClientSize(w, h);
        Recorder_.Sync(*Form_, Now());
    }
    void Finish() { Recorder_.Finish(*Form_, Now()); }

    // Lets the bird fall until the result shows, in steps of uneven length.
    void PlayToGameOver() {
        static constexpr std::uint32_t kSteps[] = {10, 9, 11, 10, 16, 10, 10, 23, 1, 10};
        // The visible button is the sign that the game is over. The limit ends the loop if that
        // never happens; ten steps add up to 110 ms, so it allows 1,100,000 ms of play.
        for (int i = 0; !Form().StartButton1->Visible() && i < 100000; ++i) Step(kSteps[i % 10]);
    }
    TPlumwickForm& Form() { return *Form_; }
    replay::TRecorder& Recorder() { return Recorder_; }
    std::string Dump() {
        // The counter goes into the dump together with the form, so the dump is taken at the time
        // the play has reached.
        return replay::DumpState(Timers_.Counter(), PlumwickUnit1::CourseSeed, *Form_);
    }
    // The writes joined in order are the text a file would hold, including any refused one.
    std::string Text() const {
        std::string text;
        for (const std::string& w : Writes) text += w;
        return text;
    }

    std::vector<std::string> Writes;
    int FailFrom = -1;
    // How far the loop's 64-bit counter is ahead of the game's 32-bit one, by whole turns of
    // the latter: a jump of the clock that the replay's counter cannot tell from none.
    std::uint64_t Ahead = 0;

private:
    std::uint64_t Now() const { return Timers_.Counter() + Ahead; }

    // As the window hands input over: recorded, then delivered.
    void Input(const scene::TInput& input) {
        Recorder_.Input(*Form_, input, Now());
        Form_->Deliver(input);
    }

    anim::TScriptedTimerService Timers_;
    std::unique_ptr<TPlumwickForm> Form_;
    // Last of the members, so it is destroyed first, while Writes and the clock still exist. Its
    // writer captures this, so a game must not be moved or copied.
    replay::TRecorder Recorder_;
};

// Two games: taps at uneven intervals, a resize, a pause with a resize in it and a key tap
// during the first, a double press that lands on the result button, the second started by
// Enter.
void PlayTwoGames(TWindowGame& game) {
    game.Start();
    game.Idle(1500);
    game.Press(100, 300);
    for (int i = 0; i < 6; ++i) {
        // The rounds grow from 20 to 55 steps, every third one starting with the first being 11 ms
        // long. The first round has 7 steps of 11 and 13 of 10, which makes 207 ms.
        for (int k = 0; k < 20 + 7 * i; ++k) game.Step(k % 3 == 0 ? 11 : 10);
        game.Press(80 + i, 250 - 3 * i);
        if (i == 2) game.Resize(800, 560);
        if (i == 3) {
            // Resizing between the two pause calls puts a size line between two pause lines, which
            // the replay test looks for.
            game.Pause();
            game.Resize(760, 540);
            game.Pause();
        }
        if (i == 4) game.Key(scene::TKey::Space);
    }
    game.PlayToGameOver();
    game.Idle(900);
    // Read after the game is over and the resizes are done, so that the centre is where the button
    // now stands.
    const scene::TRectF r = game.Form().StartButton1->AbsoluteRect();
    game.Press((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2, true);
    game.Idle(400);
    game.Key(scene::TKey::Enter);
    game.Idle(700);
    game.Key(scene::TKey::Up);
    for (int k = 0; k < 30; ++k) game.Step(10);
    game.Press(90, 200);
    game.PlayToGameOver();
}

struct TReplayRun {
    int Status;
    std::string Err;
    // Empty when the script closed the simulator, as there is then no state to dump.
    std::string Dump;
};

TReplayRun Replay(const std::string& text) {
    // A new simulator for each run, so nothing carries over from one replay to the next.
    sim::TSimulator simulator(PlumwickUnit1::Binding());
    std::istringstream in(text);
    std::ostringstream out, err;
    const int status = sim::RunScript(simulator, in, out, err);
    return {status, err.str(), simulator.Closed() ? "" : simulator.Dump()};
}

class RecordingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        TWindowGame game;
        PlayTwoGames(game);
        // Taken before Finish, so it shows the game as it was played. The strings are copied to
        // the heap because the game ends with this function while the tests go on sharing them.
        Played = new std::string(game.Dump());
        game.Finish();
        Writes = new std::vector<std::string>(game.Writes);
        Text = new std::string(game.Text());
    }
    static void TearDownTestSuite() {
        delete Played;
        delete Writes;
        delete Text;
    }
    static std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        std::istringstream in(*Text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // Puts back the line feeds that getline took off, so joining all the lines gives the recorded
    // text again. The count must not exceed the number of lines.
    static std::string Join(const std::vector<std::string>& lines, std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) text += lines[i] + "\n";
        return text;
    }

    static std::string* Played;
    static std::vector<std::string>* Writes;
    static std::string* Text;
};
std::string* RecordingTest::Played = nullptr;
std::vector<std::string>* RecordingTest::Writes = nullptr;
std::string* RecordingTest::Text = nullptr;

TEST_F(RecordingTest, ReplaysToTheSameSceneAndPassesItsChecks) {
    const TReplayRun run = Replay(*Text);
    EXPECT_EQ(run.Status, sim::kExitOk) << run.Err;
    EXPECT_EQ(run.Dump, *Played);
    EXPECT_TRUE(Text->starts_with("recording 2\n")) << Text->substr(0, 40);
    // Both games ended with a check, and the file with one more.
    const std::string firstCheck = "# game over\nexpect score ";
    ASSERT_NE(Text->find(firstCheck), std::string::npos);
    EXPECT_NE(Text->find(firstCheck, Text->find(firstCheck) + 1), std::string::npos);
    EXPECT_TRUE(Text->ends_with("\n")) << *Text;
    EXPECT_NE(Text->find("\nkey space\n"), std::string::npos);
    EXPECT_NE(Text->find(" double\n"), std::string::npos);
    EXPECT_NE(Text->find("\nsize 800 560\n"), std::string::npos);
    EXPECT_NE(Text->find("\npause\nsize 760 540\npause\n"), std::string::npos);
}

// A program killed at any moment leaves the writes before it: every game it finished, which
// replays as it was played.
TEST_F(RecordingTest, WhatWasWrittenBeforeAKillReplaysTheFinishedGames) {
    ASSERT_GE(Writes->size(), 3u);
    std::string text;
    for (std::size_t i = 0; i < Writes->size(); ++i) {
        text += (*Writes)[i];
        SCOPED_TRACE("after write " + std::to_string(i + 1));
        // Success after each write means that each one ends on a complete check line, for
        // otherwise the run would be refused as cut short. This ties the recorder's choice of when
        // to write to the reader's rule.
        const TReplayRun run = Replay(text);
        EXPECT_EQ(run.Status, sim::kExitOk) << run.Err;
    }
}

// A cut anywhere but after a check: after the header, after a press, in play, after the resize,
// in the second game, and one line before the end.
TEST_F(RecordingTest, ACutThatDoesNotEndOnACheckIsRefusedAtTheEnd) {
    const std::vector<std::string> lines = Lines();
    auto after = [&lines](const std::string& prefix, std::size_t from) {
        for (std::size_t i = from; i < lines.size(); ++i)
            if (lines[i].starts_with(prefix)) return i + 1;
        return lines.size();
    };
    const std::size_t firstOver = after("# game over", 0);
    const std::size_t cuts[] = {1,
                                3,
                                after("press ", 0),
                                after("step ", after("press ", 0)) + 50,
                                after("size 800", 0),
                                firstOver + 5,
                                lines.size() - 1};
    for (const std::size_t count : cuts) {
        ASSERT_LT(count, lines.size());
        ASSERT_FALSE(lines[count - 1].starts_with("expect ")) << "cut after line " << count;
        const TReplayRun run = Replay(Join(lines, count));
        EXPECT_EQ(run.Status, sim::kExitError) << "cut after line " << count;
        EXPECT_EQ(run.Err, "plumwick-sim: line " + std::to_string(count + 1) +
                               ": the recording ends without its closing expect line: it was "
                               "cut short\n");
    }
    // A last line cut within itself, wherever: inside its last number, just before its trail,
    // or before the line feed, is cut short too, at that line.
    const std::string text = *Text;
    const std::size_t lastLine = lines.size();
    const std::size_t trail = text.rfind(" trail ");
    ASSERT_NE(trail, std::string::npos);
    for (const std::size_t length :
         {text.size() - 1, text.size() - 2, text.size() - 12, trail, trail - 1}) {
        const TReplayRun run = Replay(text.substr(0, length));
        EXPECT_EQ(run.Status, sim::kExitError)
            << "cut " << text.size() - length << " bytes before the end";
        EXPECT_EQ(run.Err, "plumwick-sim: line " + std::to_string(lastLine) +
                               ": the recording ends without its closing expect line: it was "
                               "cut short\n");
    }
}

// An edit that changes the game fails the first check after it; one that only breaks a line
// fails there. Neither passes.
TEST_F(RecordingTest, AnEditedRecordingFailsWithTheLineAtFault) {
    const std::vector<std::string> lines = Lines();
    auto indexOf = [&lines](const std::string& prefix, std::size_t from = 0) {
        for (std::size_t i = from; i < lines.size(); ++i)
            if (lines[i].starts_with(prefix)) return i;
        return lines.size();
    };
    auto firstCheckAfter = [&](std::size_t i) { return indexOf("expect ", i) + 1; };
    const std::size_t press = indexOf("press ", indexOf("step "));
    const std::size_t step = indexOf("step ", press + 40);
    const std::size_t check = indexOf("expect ");
    const std::size_t size = indexOf("size 800");
    ASSERT_LT(size, lines.size());

    struct TEdit {
        const char* What;
        std::size_t Line;
        std::string Text;
        int Status;
        std::size_t ErrorLine;
    };
    const TEdit edits[] = {
        {"a step of another length", step, "step 40", sim::kExitMismatch, firstCheckAfter(step)},
        {"a tap removed", press, "# no tap", sim::kExitMismatch, firstCheckAfter(press)},
        {"another size", size, "size 640 480", sim::kExitMismatch, firstCheckAfter(size)},
        {"another score", check, "expect score 99 best 0 steps 1 trail 0000000000000000",
         sim::kExitMismatch, check + 1},
        {"a check without its trail", check, "expect score 0 best 0 steps 1", sim::kExitError,
         check + 1},
        {"a shot", press, "shot shot.png", sim::kExitError, press + 1},
        {"a broken line", step, "step 1o", sim::kExitError, step + 1},
        {"a newer version", 0, "recording 3", sim::kExitError, 1},
    };
    for (const TEdit& edit : edits) {
        SCOPED_TRACE(std::string(edit.What) + " at line " + std::to_string(edit.Line + 1) + ": " +
                     lines[edit.Line]);
        std::vector<std::string> edited = lines;
        edited[edit.Line] = edit.Text;
        const TReplayRun run = Replay(Join(edited, edited.size()));
        EXPECT_EQ(run.Status, edit.Status);
        EXPECT_TRUE(
            run.Err.starts_with("plumwick-sim: line " + std::to_string(edit.ErrorLine) + ": "))
            << run.Err;
    }
}

// A recording of the first version, written by the program before the second: it verifies by
// its own trail, step by step, and the same edits fail it.
TEST(RecordingVersions, AKeptFirstVersionRecordingStillVerifies) {
    const char* dir = std::getenv("PLUMWICK_SOURCE_DIR");
    std::ifstream file(dir ? std::string(dir) + "/tests/sim/demo_v1.sim"
                           : std::string(__FILE__).substr(0, std::string(__FILE__).rfind('/')) +
                                 "/demo_v1.sim");
    ASSERT_TRUE(file) << "the fixture demo_v1.sim";
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    ASSERT_EQ(lines.front(), "recording 1");
    auto join = [](const std::vector<std::string>& from) {
        std::string text;
        for (const std::string& line : from) text += line + "\n";
        return text;
    };
    const TReplayRun run = Replay(join(lines));
    EXPECT_EQ(run.Status, sim::kExitOk) << run.Err;

    // A step of another length in play fails the closing check; the same file read as the
    // second version fails its first.
    std::size_t press = 0;
    while (press < lines.size() && !lines[press].starts_with("press ")) ++press;
    ASSERT_LT(press + 200, lines.size());
    std::vector<std::string> edited = lines;
    ASSERT_TRUE(edited[press + 100].starts_with("step ")) << edited[press + 100];
    edited[press + 100] = "step 20";
    std::vector<std::string> relabelled = lines;
    relabelled[0] = "recording 2";
    const std::pair<std::vector<std::string>, std::size_t> cases[] = {{edited, lines.size()},
                                                                      {relabelled, 4}};
    for (const auto& [bad, line] : cases) {
        const TReplayRun failed = Replay(join(bad));
        EXPECT_EQ(failed.Status, sim::kExitMismatch) << failed.Err;
        EXPECT_TRUE(
            failed.Err.starts_with("plumwick-sim: line " + std::to_string(line) + ": expect: "))
            << failed.Err;
    }
}

// A clock that jumps a long way ahead writes one line, not one for every 2^32 ms; a burst of
// steps in one turn of the loop is written out in blocks as it grows. Both replay.
TEST(RecordingWrites, AClockJumpWritesOneLineAndAStepBurstIsWrittenAsItGrows) {
    TWindowGame game;
    game.Start();
    game.Press(100, 300);
    for (int i = 0; i < 20; ++i) game.Step(10);
    game.Ahead += std::uint64_t{5} << 32;
    game.Step(10);
    game.Ahead += std::uint64_t{1} << 40;
    game.Idle(7);
    game.Press(100, 300);
    game.Step(10);
    const std::size_t writes = game.Writes.size();
    game.Burst(700000);
    const std::string played = game.Dump();
    game.Finish();
    const std::string text = game.Text();
    EXPECT_EQ(text.find("advance 4294967295"), std::string::npos);
    EXPECT_NE(text.find("\nstep 10\nadvance 7\npress 100 300\n"), std::string::npos);
    // The burst: a block written before its end, none much above 4 MiB.
    EXPECT_GE(game.Writes.size(), writes + 2);
    for (const std::string& write : game.Writes) EXPECT_LE(write.size(), 4u * 1024 * 1024 + 256);
    const TReplayRun run = Replay(text);
    EXPECT_EQ(run.Status, sim::kExitOk) << run.Err;
    EXPECT_TRUE(run.Dump == played);
}

TEST(RecordingWrites, AFailedWriteIsToldOnceAndEndsTheRecordingWhileTheGameGoesOn) {
    TWindowGame game;
    // Lets one write through and refuses the next, so the failure falls after the recording has
    // begun.
    game.FailFrom = 1;
    game.Start();
    game.Press(100, 300);
    game.PlayToGameOver();
    // The refused write is the second one counted. The same count at the end of the test shows
    // that no further write was tried.
    ASSERT_EQ(game.Writes.size(), 2u);
    // Taking the failure also clears it, as the second call near the end finds none.
    const auto failure = game.Recorder().TakeFailure();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(*failure, "No space left on device");
    EXPECT_FALSE(game.Recorder().Recording());
    // Input and steps keep going to the recorder after it has stopped, which it must bear without
    // writing or failing anew.
    game.Idle(500);
    game.Key(scene::TKey::Enter);
    game.Press(100, 300);
    game.PlayToGameOver();
    game.Finish();
    EXPECT_EQ(game.Writes.size(), 2u);
    EXPECT_FALSE(game.Recorder().TakeFailure().has_value());
    EXPECT_TRUE(game.Form().StartButton1->Visible());
}

// What the window's replay refuses before its window opens, each at its line.
TEST(RecordingReader, RefusesWhatIsNoWholeRecordingAtItsLine) {
    const std::string check = "expect score 0 best 0 steps 0 trail 0123456789abcdef\n";
    struct TCase {
        std::string Text;
        long Line;
        std::string Message;
    };
    const TCase cases[] = {
        {"", 1, "the recording is empty"},
        {"# nothing\n\n", 3, "the recording is empty"},
        {"size 640 480\n", 1, "not a recording: its first command is no 'recording' line"},
        {"recording 1\nsize 640 480\nrecording 1\n", 3,
         "recording: only the first command may say that the script is a recording"},
        {"recording 1\ndump\n" + check, 2, "dump: a recording holds no such command"},
        {"recording 1\nshot a.png\n" + check, 2, "shot: a recording holds no such command"},
        {"recording 1\nstep 10\n", 3,
         "the recording ends without its closing expect line: it was cut short"},
        {"recording 1\n" + check.substr(0, check.size() - 1), 2,
         "the recording ends without its closing expect line: it was cut short"},
        {"recording 1\nexpect score 0 best 0\n", 2,
         "expect: missing 'steps' (expect score N best M steps K [trail HASH])"},
        {"recording 1\nkey tab\n", 2,
         "key: unknown key 'tab' (enter, space, escape, left, up, right, down or other)"},
        {"recording 7\n", 1,
         "recording: version 7 is not one this program reads (1 to 2; the recording is from a "
         "newer Plumwick)"},
        {"recording 1\n" + std::string(70000, '#') + "\n" + check, 2,
         "the line is longer than 65536 bytes"},
        // Between two pause lines only a size may change.
        {"recording 2\nsize 640 480\npause\nsize 10 10\npress 1 2\npause\n" + check, 5,
         "press: the game is paused; a pause line resumes it"},
        {"recording 2\npause\npause\npause\nadvance 5\npause\n" + check, 5,
         "advance: the game is paused; a pause line resumes it"},
        {"recording 1\npause\nstep 10\n" + check, 3,
         "step: the game is paused; a pause line resumes it"},
        // No more steps than bytes by any line, beyond a first million from version 2 on:
        // here 22 bytes and 37.
        {"recording 1\nstep 0 23\n" + check, 2,
         "step: the recording would run 23 steps by this line, more than a recording of 22 "
         "bytes runs (in version 1, one for each byte)"},
        {"recording 2\nstep 0 1000000\nstep 0 38\n" + check, 3,
         "step: the recording would run 1000038 steps by this line, more than a recording of "
         "37 bytes runs (1000000 and one for each byte)"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text.substr(0, 80));
        std::istringstream in(c.Text);
        const auto error = replay::CheckRecording(in);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->Line, c.Line);
        EXPECT_EQ(error->Message, c.Message);
    }
    std::istringstream whole("recording 1\n# a comment\nsize 10 10\n" + check);
    replay::TScriptReader reader(whole, true);
    std::vector<long> numbers;
    for (auto next = reader.Next(); std::holds_alternative<replay::TScriptLine>(next);
         next = reader.Next())
        numbers.push_back(std::get<replay::TScriptLine>(next).Number);
    EXPECT_EQ(numbers, (std::vector<long>{1, 3, 4}));
    EXPECT_TRUE(std::holds_alternative<std::nullopt_t>(reader.Next()));
    // Just within both rules: a size while paused, and every step the bytes allow.
    for (const std::string& text :
         {"recording 1\nstep 0 22\n" + check, "recording 2\nstep 0 1000000\nstep 0 37\n" + check,
          "recording 2\npause\nsize 10 10\npause\nstep 10\n" + check}) {
        std::istringstream in(text);
        const auto error = replay::CheckRecording(in);
        EXPECT_FALSE(error.has_value()) << text << error->Message;
    }
}

}  // namespace
}  // namespace replaytest
