// The replay that seeks: wherever it is taken, forward, back, by games or a step at a time, the
// scene is the one the headless driver has after the same lines, and the checks it plays are
// told once each, held or not.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "anim/AniThread.h"
#include "anim/ScriptedTimerService.h"
#include "anim/TimerService.h"
#include "game/Binding.h"
#include "game/PlumwickUnit1.h"
#include "replay/Reader.h"
#include "replay/Recorder.h"
#include "replay/SceneDump.h"
#include "replay/Timeline.h"
#include "sim/Simulator.h"
#include "support/AutopilotRecording.h"

namespace timelinetest {
namespace {

// `games` games recorded as the window records them, steps of uneven length.
std::string Record(int games, int playSteps) {
    // The lambda gives 9, 10, 11 and then 9 again for successive values of i.
    return support::RecordAutopilotGames(games, playSteps, [](int i) { return 9 + i % 3; });
}

// Reads until the reader returns anything other than a line. The end of the input and an error
// both finish the list, so a recording that went bad would show only as a shorter list.
std::vector<replay::TScriptLine> Lines(const std::string& text) {
    std::istringstream in(text);
    replay::TScriptReader reader(in, true);
    std::vector<replay::TScriptLine> lines;
    for (;;) {
        auto next = reader.Next();
        if (auto* line = std::get_if<replay::TScriptLine>(&next))
            lines.push_back(std::move(*line));
        else
            return lines;
    }
}

// What the headless driver has after the first `count` lines, for each count asked for: its
// scene, steps and trail.
std::map<std::size_t, std::string> References(const std::vector<replay::TScriptLine>& lines,
                                              std::set<std::size_t> counts) {
    // One simulator serves all the counts. The set hands them over in ascending order without
    // duplicates, so counts of 40, 3 and 40 become 3 and 40, and the driver only ever moves
    // forward. No count may exceed the number of lines.
    sim::TSimulator simulator(PlumwickUnit1::Binding());
    std::ostringstream out;
    std::map<std::size_t, std::string> states;
    std::size_t run = 0;
    for (const std::size_t count : counts) {
        // run keeps its value between counts, so each line is run once. A line that fails is
        // recorded as a test failure and the run goes on.
        for (; run < count; ++run)
            if (const auto error = simulator.Run(lines[run].Command, out))
                ADD_FAILURE() << "line " << lines[run].Number << ": " << *error;
        // The text has the same layout as TViewer::State, so that the two can be compared as plain
        // strings.
        states[count] = simulator.Dump() + " steps " + std::to_string(simulator.Driver().Steps()) +
                        " trail " + std::to_string(simulator.Driver().StepTrail());
    }
    return states;
}

std::string Reference(const std::vector<replay::TScriptLine>& lines, std::size_t count) {
    return References(lines, {count})[count];
}

// A timeline on a clock and a form of its own, as the window's replay has it.
class TViewer {
public:
    explicit TViewer(const std::vector<replay::TScriptLine>& lines,
                     std::optional<replay::TLineError> error = std::nullopt) {
        // The clock is installed for the whole process, and this has to come before the first form
        // is made. Only one viewer or simulator should be in use at a time.
        anim::SetTimerService(&Timers_);
        Timeline =
            std::make_unique<replay::TTimeline>(Timers_, Game_.State, [this]() -> scene::TForm& {
                // The old form goes first, then the animation thread, and only then is the clock
                // set back to 0 and a new form made, so nothing of the old scene meets the new
                // clock. The reference returned is good until the next rebuild.
                Form_.reset();
                anim::ShutdownAniThread();
                Timers_.SetCounter(0);
                Form_ = Game_.MakeForm({});
                return *Form_;
            });
        for (const replay::TScriptLine& line : lines) Timeline->Append(line);
        Timeline->EndInput(std::move(error));
    }
    // The order matters. Timeline is declared before the other members and would by itself be
    // destroyed after them, although it uses the clock and the form. It is therefore released here
    // first, then the form, and the clock is uninstalled while it still exists.
    ~TViewer() {
        Timeline.reset();
        Form_.reset();
        anim::SetTimerService(nullptr);
    }
    std::string State() const {
        return replay::DumpState(Timers_.Counter(), PlumwickUnit1::CourseSeed, *Form_) + " steps " +
               std::to_string(Timeline->Steps()) + " trail " + std::to_string(Timeline->Trail());
    }

    std::unique_ptr<replay::TTimeline> Timeline;

private:
    binding::TGameBinding Game_ = PlumwickUnit1::Binding();
    anim::TScriptedTimerService Timers_;
    std::unique_ptr<scene::TForm> Form_;
};

class TimelineTest : public ::testing::Test {
protected:
    // The recording is made once and shared by the tests of this suite. Each of them parses its
    // own list of lines, so changing a line in one does not affect another.
    static void SetUpTestSuite() { Text = new std::string(Record(4, 700)); }
    static void TearDownTestSuite() { delete Text; }
    static std::string* Text;
};
std::string* TimelineTest::Text = nullptr;

TEST_F(TimelineTest, EverySeekLandsOnTheSceneTheHeadlessDriverHasThere) {
    const std::vector<replay::TScriptLine> lines = Lines(*Text);
    // Two of the moves below are named for starting from a kept trail, the second from a later
    // one, which a short recording could not provide.
    ASSERT_GT(lines.size(), 3 * replay::TTimeline::kKeepEvery);
    struct TMove {
        const char* Name;
        std::function<void(replay::TTimeline&)> Do;
    };
    // The moves are played one after the other on the same timeline, so each starts where the last
    // one ended. Adding or reordering moves changes the indices and game numbers checked at the
    // end.
    const TMove moves[] = {
        {"play to 12 s", [](auto& t) { t.PlayTo(12000); }},
        {"back to 3 s", [](auto& t) { t.SeekTo(3000); }},
        {"three steps",
         [](auto& t) {
             for (int i = 0; i < 3; ++i) t.StepOnce();
         }},
        {"forward to 25 s", [](auto& t) { t.SeekTo(25000); }},
        {"back to 11.5 s, from the first kept trail", [](auto& t) { t.SeekTo(11500); }},
        {"next game", [](auto& t) { t.NextGame(); }},
        {"next game again", [](auto& t) { t.NextGame(); }},
        {"previous game", [](auto& t) { t.PreviousGame(); }},
        {"a step into it, then the game before",
         [](auto& t) {
             // One step into game 3 is still close to its start, so going back leads to game 2.
             t.StepOnce();
             t.PreviousGame();
         }},
        {"4 s into it, then its start",
         [](auto& t) {
             // Four seconds into game 2, going back leads only to the start of game 2. The
             // expected numbers show it: this move and the one before both end in game 2.
             t.PlayTo(t.TimeMs() + 4000);
             t.PreviousGame();
         }},
        {"past the end", [](auto& t) { t.SeekTo(t.EndMs() + 60000); }},
        {"next game at the end", [](auto& t) { t.NextGame(); }},
        {"a second back from the end, from a later kept trail",
         [](auto& t) { t.SeekTo(t.EndMs() - 1000); }},
        {"the start", [](auto& t) { t.SeekTo(0); }},
    };
    std::vector<int> games;
    std::vector<std::size_t> played;
    std::vector<std::string> states;
    {
        // The block ends the viewer's life, and with it its hold on the timer service, before the
        // reference driver is built.
        TViewer viewer(lines);
        for (const TMove& move : moves) {
            move.Do(*viewer.Timeline);
            played.push_back(viewer.Timeline->LinesPlayed());
            games.push_back(viewer.Timeline->Game());
            states.push_back(viewer.State());
        }
    }
    // The driver has a clock of its own: it plays once the viewer is gone.
    auto expected = References(lines, {played.begin(), played.end()});
    // References are looked up by the number of lines played, so two moves that end at the same
    // line share one.
    for (std::size_t i = 0; i < std::size(moves); ++i)
        EXPECT_EQ(states[i], expected[played[i]]) << moves[i].Name;
    EXPECT_EQ(played[10], lines.size());
    EXPECT_EQ(played[11], lines.size());
    EXPECT_EQ(played[13], 3u);  // the recording, size and check lines of time 0
    // There are four recorded games, and at the end of the input the number is 5.
    EXPECT_EQ(games, (std::vector<int>{2, 1, 1, 3, 2, 3, 4, 3, 2, 2, 5, 5, 4, 1}));
}

TEST_F(TimelineTest, EachCheckIsToldOnceHeldOrNot) {
    std::vector<replay::TScriptLine> lines = Lines(*Text);
    std::size_t checks = 0;
    long tampered = 0;
    for (replay::TScriptLine& line : lines)
        if (auto* expect = std::get_if<replay::TExpectLine>(&line.Command))
            if (++checks == 3) {
                *expect->Trail ^= 1;
                tampered = line.Number;
            }
    TViewer viewer(lines);
    replay::TTimeline& timeline = *viewer.Timeline;
    // The recording is played through twice with a return to the start between. Every check is
    // passed two times, yet the count must equal the number of check lines and the mismatch must
    // be listed once. A failed check is no fault, so the play still reaches the end.
    timeline.PlayTo(timeline.EndMs());
    timeline.SeekTo(0);
    timeline.PlayTo(timeline.EndMs());
    EXPECT_TRUE(timeline.AtEnd());
    EXPECT_FALSE(timeline.Fault());
    EXPECT_EQ(timeline.Checks(), checks);
    ASSERT_EQ(timeline.Mismatches().size(), 1u);
    EXPECT_EQ(timeline.Mismatches()[0].Line, tampered);
    EXPECT_NE(timeline.Mismatches()[0].Message.find("expect: the game is at"), std::string::npos);
}

TEST_F(TimelineTest, APlayStopsAtTheLineAtFaultAndNoSeekPassesIt) {
    const std::vector<replay::TScriptLine> all = Lines(*Text);
    const std::size_t cut = all.size() / 2;
    // A recording cut inside a line, as the reader reports it; and a step while paused.
    std::vector<replay::TScriptLine> paused(all.begin(), all.begin() + cut);
    const long number = paused.back().Number;
    // The pause itself is a good line and the step after it is the fault, so cut + 1 lines are
    // played and the fault is at number + 2. The second pause would resume the game but must not
    // be reached.
    paused.push_back({number + 1, replay::TPauseLine{}});
    paused.push_back({number + 2, replay::TStepLine{10, 1}});
    paused.push_back({number + 3, replay::TPauseLine{}});
    struct TCase {
        const char* Name;
        std::vector<replay::TScriptLine> Lines;
        std::optional<replay::TLineError> Error;
        std::size_t Good;
        long Line;
    };
    const TCase cases[] = {
        {"cut", {all.begin(), all.begin() + cut}, replay::CutShort(number + 1), cut, number + 1},
        {"step while paused", paused, std::nullopt, cut + 1, number + 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Worked out before the viewer exists, because the simulator and the viewer each need the
        // clock to themselves.
        const std::string expected = Reference(c.Lines, c.Good);
        TViewer viewer(c.Lines, c.Error);
        replay::TTimeline& timeline = *viewer.Timeline;
        // Every way of moving forward is tried against the fault, by games, by seeking and by
        // playing, each aiming beyond it. The state must be the one after the last good line.
        timeline.NextGame();
        timeline.NextGame();
        timeline.SeekTo(timeline.EndMs() + 10000);
        timeline.PlayTo(timeline.EndMs() + 10000);
        EXPECT_TRUE(timeline.FaultReached());
        ASSERT_TRUE(timeline.Fault());
        EXPECT_EQ(timeline.Fault()->Line, c.Line);
        EXPECT_EQ(timeline.LinesPlayed(), c.Good);
        EXPECT_EQ(viewer.State(), expected);
    }
}

}  // namespace
}  // namespace timelinetest
