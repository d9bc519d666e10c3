/*
 * Plays a recorded script through a timeline at a chosen multiple of its recorded pace, and tells
 * in the window and on the standard streams how it went. A turn of the loop takes the lines that
 * have arrived, turns the loop's clock into a target in the recording's time, plays up to it and
 * redraws the texts; WaitMs does the same conversion backwards to find when the next step is due.
 * Both rest on the pair BaseMs_ and LoopBaseMs_, which has to be set anew whenever the speed
 * changes or the play jumps. Start must come before Tick, PauseKey and PlayOut, which use the
 * timeline unchecked.
 */
#include "app/modes/ReplayMode.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <sstream>
#include <utility>

namespace app {

namespace {

// A replay that falls behind its recording by more than this catches up no further: it goes on
// at its pace from where it is rather than in a burst of steps.
constexpr std::uint64_t kReplayMaxLagMs = 250;
// Lines, or steps of a line that repeats its step, run in one turn of the loop at most, so that
// frames are drawn, and a close or an end signal is seen, while a replay catches up.
constexpr std::size_t kReplayRunsPerTurn = 256;
// Lines taken from the reading in one turn at most.
constexpr std::size_t kLinesPerTurn = 4096;
// How often the loop looks for more of a recording that is still coming.
constexpr int kFeedPollMs = 20;
// How far Back and Forward move, in the recording's time, so the distance does not depend on the
// speed.
constexpr std::uint64_t kSeekMs = 5000;

// `text` in lines of at most `width` bytes, broken between words: the overlay does not wrap.
std::string Wrapped(const std::string& text, std::size_t width) {
    // A word joins the line while the line, a space and the word fit: with a width of 5, "aa" and
    // "bb" share a line (2 + 1 + 2). A word longer than the width is not split and gets an
    // overlong line of its own.
    std::string out, line;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += line + '\n';
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        at = end + 1;
    }
    return out + line;
}

}  // namespace

// Part seconds are cut off, not rounded: 65999 ms gives "1:05", and 3725000 ms gives "1:02:05".
std::string ClockText(std::uint64_t ms) {
    const std::uint64_t s = ms / 1000;
    char text[32];
    if (s >= 3600)
        std::snprintf(
            text, sizeof text, "%llu:%02llu:%02llu", static_cast<unsigned long long>(s / 3600),
            static_cast<unsigned long long>(s / 60 % 60), static_cast<unsigned long long>(s % 60));
    else
        std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(s / 60),
                      static_cast<unsigned long long>(s % 60));
    return text;
}

// Relies on `quarters` being one of kSpeeds: of those only 1 and 2 are no multiple of 4, so the
// last case stands for 1.
std::string SpeedText(int quarters) {
    if (quarters % 4 == 0) return std::to_string(quarters / 4) + "x";
    return quarters == 2 ? "1/2x" : "1/4x";
}

// A negative `fd` makes no feed, and TakeLines then plays from the lines in Held_ instead.
TReplayMode::TReplayMode(int fd, std::string name, int quarters)
    : Feed_(fd >= 0 ? std::make_unique<TRecordingFeed>(fd) : nullptr),
      Name_(std::move(name)),
      Quarters_(quarters) {}

std::unique_ptr<TReplayMode> TReplayMode::LastGame(const std::string& text) {
    std::unique_ptr<TReplayMode> mode(new TReplayMode(-1, "the last game"));
    mode->LastGame_ = true;
    std::istringstream in(text);
    replay::TScriptReader reader(in, true);
    for (;;) {
        auto next = reader.Next();
        if (auto* line = std::get_if<replay::TScriptLine>(&next)) {
            mode->Held_.push_back(std::move(*line));
            continue;
        }
        // The lines before the error are kept, and the error goes to the timeline after them, so
        // the play still runs up to the faulty line.
        if (auto* error = std::get_if<replay::TLineError>(&next)) mode->HeldError_ = *error;
        return mode;
    }
}

// The window may be gone by now: the texts are hidden by HideOverlay.
TReplayMode::~TReplayMode() = default;

// Does nothing before Start or without a window. A later Show puts the texts back, so this belongs
// after the replay's last turn.
void TReplayMode::HideOverlay() {
    if (!Context_ || !Context_->Window) return;
    Context_->Window->Overlay().Show(Corner_, false);
    Context_->Window->Overlay().Show(Middle_, false);
}

void TReplayMode::Start(const TModeContext& context) {
    Context_.emplace(context);
    // The first form is the one the program made on this clock, as the headless driver's is.
    bool first = true;
    // The timeline keeps references into this object through the timers and the callback; it is
    // declared after Timers_ and Context_, and so is destroyed before them.
    Timeline_ = std::make_unique<replay::TTimeline>(Timers_, context.Game.State,
                                                    [this, first]() mutable -> scene::TForm& {
                                                        if (std::exchange(first, false))
                                                            return Context_->Form;
                                                        // The clock goes back to 0 before the form is made
                                                        // again, so that the new form does not start at the
                                                        // time the old one had reached.
                                                        Timers_.SetCounter(0);
                                                        return Context_->RemakeForm();
                                                    });
    LoopBaseMs_ = context.NowMs();
    if (context.Window) {
        context.Window->FollowForm();
        TOverlay& overlay = context.Window->Overlay();
        Corner_ = overlay.Add(TOverlay::TText::StatusLine(""));
        // Below the result, which the end of a recording often shows.
        Middle_ = overlay.Add(
            {.Text = "", .X = 0.5, .Y = 0.7, .Size = 1.0 / 18, .MinPixels = 12, .Dims = true});
    }
    // The held lines are all taken first, so EndMs is the end of the whole recording; from there
    // PreviousGame goes back to where the last game starts. Seeking_ keeps Audible false
    // meanwhile, and Rebase keeps the time spent here from counting as lag.
    if (LastGame_) {
        TakeLines();
        const bool seeking = std::exchange(Seeking_, true);
        Timeline_->PlayTo(Timeline_->EndMs());
        Timeline_->PreviousGame();
        ShownFromMs_ = Timeline_->TimeMs();
        Seeking_ = seeking;
        Rebase();
    }
    Tick();
}

// Held lines are handed over in one call, and Held_ is cleared so that a later call does not
// append them again.
bool TReplayMode::TakeLines() {
    if (!Feed_) {
        for (replay::TScriptLine& line : Held_) Timeline_->Append(std::move(line));
        Held_.clear();
        Timeline_->EndInput(HeldError_);
        return true;
    }
    for (replay::TScriptLine& line : Feed_->Take(kLinesPerTurn)) Timeline_->Append(std::move(line));
    // Ended is asked only after Take, as it also needs the queue to be empty; the InputEnded test
    // lets the end be passed on once.
    if (!Timeline_->InputEnded() && Feed_->Ended()) Timeline_->EndInput(Feed_->Error());
    return Timeline_->InputEnded();
}

// At 8x (32 quarters), 20 ms of the loop's clock move the target by 20 * 32 / 4 = 160 ms.
std::uint64_t TReplayMode::TargetMs() const {
    return BaseMs_ + (Context_->NowMs() - LoopBaseMs_) * static_cast<std::uint64_t>(Quarters_) / 4;
}

void TReplayMode::Rebase() {
    BaseMs_ = Timeline_->TimeMs();
    LoopBaseMs_ = Context_->NowMs();
}

void TReplayMode::Tick() {
    TakeLines();
    const std::uint64_t target = TargetMs();
    // The play can stop short of the target for two reasons, told apart below: no line is left to
    // play, or the bound on runs in a turn was reached.
    if (Timeline_->PlayTo(target, kReplayRunsPerTurn) || Timeline_->AtEnd()) {
        StarvedSince_.reset();
    } else if (Timeline_->LinesPlayed() >= Timeline_->LinesRead()) {
        // The recording is still coming: the play waits for it where it is.
        if (!StarvedSince_) StarvedSince_ = Context_->NowMs();
        // Done on each turn of the wait, so that the time waited does not pile up into a burst
        // when lines arrive; StarvedSince_ keeps the moment the wait began.
        Rebase();
    } else if (target > Timeline_->TimeMs() + kReplayMaxLagMs) {
        // Keeps 250 ms of the lag and gives up the rest: with the play at 10000 and the target at
        // 10900, the target becomes 10250.
        BaseMs_ = Timeline_->TimeMs() + kReplayMaxLagMs;
        LoopBaseMs_ = Context_->NowMs();
    }
    FollowSize();
    Show();
}

int TReplayMode::WaitMs() const {
    // Start sets Context_ and Timeline_ together, so the first test guards the timeline as well.
    // While paused or at the end there is no step to wake for.
    if (!Context_ || Paused_ || Timeline_->AtEnd()) return -1;
    const std::optional<std::uint64_t> due = Timeline_->NextDueMs();
    if (!due) return kFeedPollMs;
    // The base can lie past the due step once Tick has limited the lag; the unsigned difference
    // below would wrap.
    if (*due <= BaseMs_) return 0;
    const std::uint64_t quarters = static_cast<std::uint64_t>(Quarters_);
    // The inverse of TargetMs, rounded up so the loop does not wake too early. For a step 10 ms
    // ahead at 8x, (40 + 31) / 32 gives 2 ms, when the target has moved 16; rounded down, 1 ms
    // would move it only 8.
    const std::uint64_t at = LoopBaseMs_ + ((*due - BaseMs_) * 4 + quarters - 1) / quarters;
    const std::uint64_t now = Context_->NowMs();
    return at > now ? static_cast<int>(
                          std::min<std::uint64_t>(at - now, std::numeric_limits<int>::max()))
                    : 0;
}

// Rebasing as the pause ends keeps the time spent paused out of the target.
void TReplayMode::PauseKey() {
    Paused_ = !Paused_;
    Rebase();
    Show();
}

// Takes the lines that have arrived before `seek` runs, so that it can reach them. The window is
// not refreshed here: ViewerKey does that afterwards.
template <class F>
void TReplayMode::Seek(F&& seek) {
    TakeLines();
    // Clears Seeking_ on leaving the scope, also when `seek` throws; otherwise the replay would
    // stay silent.
    struct TSilent {
        bool& Seeking;
        ~TSilent() { Seeking = false; }
    } silent{Seeking_ = true};
    seek();
    Rebase();
    StarvedSince_.reset();
}

void TReplayMode::PlayOut() {
    // EndMs is read inside the callback, after Seek has taken new lines, which may have moved the
    // end.
    Seek([this] { Timeline_->PlayTo(Timeline_->EndMs()); });
}

// Returns whether the key belongs to the replay, not whether it changed anything: Slower at the
// lowest speed still returns true.
bool TReplayMode::ViewerKey(TViewerKey key) {
    if (!Timeline_) return false;
    replay::TTimeline& timeline = *Timeline_;
    const auto* speed = std::find(std::begin(kSpeeds), std::end(kSpeeds), Quarters_);
    switch (key) {
        case TViewerKey::None:
        case TViewerKey::Watch:
        case TViewerKey::Leave:
        case TViewerKey::Ghost: return false;
        case TViewerKey::Slower:
            // Must come before the speed changes, because TargetMs applies the current speed to
            // all the time since the base. Ten seconds played at 1x would otherwise count as
            // twenty on a change to 2x.
            Rebase();
            if (speed != std::begin(kSpeeds)) Quarters_ = *(speed - 1);
            break;
        case TViewerKey::Faster:
            Rebase();
            if (speed + 1 < std::end(kSpeeds)) Quarters_ = *(speed + 1);
            break;
        case TViewerKey::Step:
            if (Paused_) Seek([&] { timeline.StepOnce(); });
            break;
        case TViewerKey::Back:
            // Taking off no more than the current time keeps the unsigned subtraction from
            // wrapping: from 12000 it goes to 7000, from 3000 to 0.
            Seek(
                [&] { timeline.SeekTo(timeline.TimeMs() - std::min(timeline.TimeMs(), kSeekMs)); });
            break;
        case TViewerKey::Forward:
            Seek([&] { timeline.SeekTo(std::min(timeline.TimeMs() + kSeekMs, timeline.EndMs())); });
            break;
        case TViewerKey::PreviousGame: Seek([&] { timeline.PreviousGame(); }); break;
        case TViewerKey::NextGame: Seek([&] { timeline.NextGame(); }); break;
        case TViewerKey::Start: Seek([&] { timeline.SeekTo(0); }); break;
        case TViewerKey::Overlay: OverlayShown_ = !OverlayShown_; break;
    }
    FollowSize();
    Show();
    return true;
}

// The form is asked of the timeline anew, since a seek may have had it made again. The window is
// touched only when the size differs from the one last seen.
void TReplayMode::FollowSize() {
    const scene::TForm& form = Timeline_->Form();
    if (form.ClientWidth() == Width_ && form.ClientHeight() == Height_) return;
    Width_ = form.ClientWidth();
    Height_ = form.ClientHeight();
    if (Context_->Window) Context_->Window->FollowForm();
}

int TReplayMode::Status() const {
    if (!Timeline_) return 0;
    // A fault outranks checks that differed, so a replay with both gives 2.
    if (Timeline_->FaultReached()) return 2;
    return Timeline_->Mismatches().empty() ? 0 : 1;
}

void TReplayMode::Show() {
    const replay::TTimeline& timeline = *Timeline_;
    // Comes before the window test, so the end is also reported when there is no window.
    if (timeline.AtEnd()) AnnounceEnd();
    if (!Context_->Window) return;
    std::string corner;
    if (OverlayShown_) {
        // A seek can go back before the last game's start; the time then shows as 0:00 instead of
        // wrapping. With a start at 90000, a play at 60000 shows 0:00 and one at 100000 shows
        // 0:10.
        const std::uint64_t from = std::min(ShownFromMs_, timeline.TimeMs());
        corner = (LastGame_ ? "The last game " : "Replay ") + ClockText(timeline.TimeMs() - from);
        if (timeline.InputEnded()) corner += " / " + ClockText(timeline.EndMs() - ShownFromMs_);
        corner += "   " + SpeedText(Quarters_) + "   game " + std::to_string(timeline.Game());
    }
    TOverlay& overlay = Context_->Window->Overlay();
    const std::string middle = OverlayShown_ ? MiddleText() : "";
    overlay.SetText(Corner_, corner);
    overlay.Show(Corner_, !corner.empty());
    overlay.SetText(Middle_, middle);
    overlay.Show(Middle_, !middle.empty());
}

std::string TReplayMode::MiddleText() const {
    const replay::TTimeline& timeline = *Timeline_;
    // Tested before AtEnd, so that the fault is shown rather than the plain end text.
    if (timeline.FaultReached())
        return "The recording stops at line " + std::to_string(timeline.Fault()->Line) + ":\n" +
               Wrapped(timeline.Fault()->Message, 36);
    if (timeline.AtEnd())
        return LastGame_ ? "End of the replay\nR or Escape: back to the result"
                         : "End of the replay";
    // Waits shorter than kWaitShownMs are not shown, which keeps the text from flickering on a
    // pipe with small gaps.
    if (StarvedSince_ && Context_->NowMs() - *StarvedSince_ >= kWaitShownMs)
        return "waiting for the recording";
    return "";
}

void TReplayMode::Finish() {
    // Once the end is announced the differing checks have been printed, and closing must not print
    // them again.
    if (Timeline_ && !Announced_ && !LastGame_) TellMismatches();
}

void TReplayMode::TellMismatches() {
    for (const replay::TLineError& mismatch : Timeline_->Mismatches())
        std::fprintf(stderr, "plumwick: %s: line %ld: %s\n", Name_.c_str(), mismatch.Line,
                     mismatch.Message.c_str());
}

void TReplayMode::AnnounceEnd() {
    // Show calls this on each redraw at the end, and the flag makes it print once, even if the
    // viewer seeks back and reaches the end again.
    if (std::exchange(Announced_, true) || LastGame_) return;
    const replay::TTimeline& timeline = *Timeline_;
    TellMismatches();
    if (timeline.FaultReached())
        std::fprintf(stderr, "plumwick: %s: line %ld: %s\n", Name_.c_str(), timeline.Fault()->Line,
                     timeline.Fault()->Message.c_str());
    std::string checks;
    // A case of its own, since with no checks the list of mismatches is empty too and would read
    // as "every check held (0)".
    if (timeline.Checks() == 0)
        checks = "no check played";
    else if (timeline.Mismatches().empty())
        checks = "every check held (" + std::to_string(timeline.Checks()) + ")";
    else
        checks = std::to_string(timeline.Mismatches().size()) + " of " +
                 std::to_string(timeline.Checks()) + " checks differed";
    std::string stop;
    if (timeline.FaultReached())
        stop = ", stopped before line " + std::to_string(timeline.Fault()->Line);
    std::printf("end of the replay: %llu steps played, %s%s\n",
                static_cast<unsigned long long>(timeline.Steps()), checks.c_str(), stop.c_str());
    // Standard output is usually buffered in full when it is not a terminal; the flush lets a
    // reader see the line while the window stays open.
    std::fflush(stdout);
}

}  // namespace app
