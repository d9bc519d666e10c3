#include "app/Session.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <limits>
#include <utility>

namespace app {

namespace {

// How long the demo lets the result show before it plays on, and waits before the first tap.
constexpr std::uint64_t kDemoResultMs = 2000;
constexpr std::uint64_t kDemoStartMs = 500;
// A replay that falls behind its recording by more than this catches up no further: it goes on
// at the recorded pace from where it is rather than in a burst of steps.
constexpr std::uint64_t kReplayMaxLagMs = 250;
// Lines, or steps of a line that repeats its step, run in one turn of the loop at most, so that
// frames are drawn, and a close or an end signal is seen, while a replay catches up.
constexpr int kReplayLinesPerTurn = 256;
// How long the end of the program waits for the recording's last lines to reach the file.
constexpr int kRecordingDrainMs = 5000;

// The counter's milliseconds one run of a line moves on: a step line runs a step at a time.
std::uint64_t RunMs(const replay::TCommand& command) {
    if (const auto* step = std::get_if<replay::TStepLine>(&command)) return step->Ms;
    if (const auto* advance = std::get_if<replay::TAdvanceLine>(&command)) return advance->Ms;
    return 0;
}

int ClampMs(std::uint64_t ms) {
    return static_cast<int>(std::min<std::uint64_t>(ms, std::numeric_limits<int>::max()));
}

}  // namespace

TSession::TSession(scene::TGameBinding game) : Game_(std::move(game)) {}

TSession::~TSession() = default;

void TSession::Record(std::unique_ptr<TRecordingFile> file, std::string name) {
    File_ = std::move(file);
    FileName_ = std::move(name);
    Recorder_ = std::make_unique<replay::TRecorder>(
        [this](std::string_view text) { return File_->Write(text); }, Game_.State);
}

void TSession::Replay(std::unique_ptr<std::istream> in, std::string name) {
    Replaying_ = true;
    In_ = std::move(in);
    Reader_ = std::make_unique<replay::TScriptReader>(*In_, true);
    FileName_ = std::move(name);
}

void TSession::Demo() { Demo_ = true; }

anim::IFMXTimerService* TSession::Timers() { return Replaying_ ? &ReplayTimers_ : nullptr; }

std::uint64_t TSession::Now() const { return LoopTimers_ ? LoopTimers_->CounterMs() : 0; }

void TSession::Start(TMainWindow& window, scene::TForm& form, TLoopTimerService& timers) {
    Window_ = &window;
    window.OnInput = [this](const TFormInput& input) { return Input(input); };
    window.OnPause = [this] { TogglePause(); };
    Start(form, timers);
}

void TSession::Start(scene::TForm& form, TLoopTimerService& timers) {
    Form_ = &form;
    LoopTimers_ = &timers;
    if (Recorder_) {
        Recorder_->Start(form, Now());
        ReportRecordingFailure();
    }
    if (Replaying_) {
        Driver_ = std::make_unique<replay::TFormDriver>(ReplayTimers_, Game_.State);
        Origin_ = Now();
        if (Window_) Window_->FollowForm();
        PlayDue();
    }
    Over_ = Game_.State(form).Over;
}

bool TSession::Input(const TFormInput& input) {
    // A replay or a demo plays by itself: the player's presses are not the game's.
    return !Paused_ && !Replaying_ && !Demo_ && Record(input);
}

void TSession::TogglePause() {
    if (!Form_) return;
    Paused_ = !Paused_;
    if (Paused_)
        LoopTimers_->Pause();
    else
        LoopTimers_->Resume();
    if (Recorder_) {
        Recorder_->Input(*Form_, replay::TPauseLine{}, Now());
        ReportRecordingFailure();
    }
    if (Window_) Window_->ShowPaused(Paused_);
}

bool TSession::Record(const TFormInput& input) {
    if (!Recorder_ || input.Kind == TFormInput::TKind::Move) return true;
    replay::TCommand line;
    if (input.Kind == TFormInput::TKind::Key) {
        line = replay::TKeyLine{input.Key};
    } else {
        const bool down = input.Kind == TFormInput::TKind::Press;
        line = replay::TButtonLine{down, input.X, input.Y, input.Button,
                                   down && (input.Shift & scene::TShift::ssDouble) != 0};
    }
    Recorder_->Input(*Form_, line, Now());
    ReportRecordingFailure();
    return true;
}

void TSession::Press(scene::TPointF at) {
    LoopTimers_->Latch();
    TFormInput input;
    input.X = at.X;
    input.Y = at.Y;
    Apply(*Form_, input);
    for (const auto kind : {TFormInput::TKind::Press, TFormInput::TKind::Release}) {
        input.Kind = kind;
        input.Shift = kind == TFormInput::TKind::Press ? scene::TShift::ssLeft : 0;
        Record(input);
        Apply(*Form_, input);
    }
    LoopTimers_->Unlatch();
}

void TSession::Stepped() {
    if (!Form_) return;
    if (Recorder_) {
        Recorder_->Step(*Form_, Now());
        ReportRecordingFailure();
    }
    // Between two steps, as the soak's autopilot plays; the result is left to Tick.
    if (Demo_ && !Game_.State(*Form_).Over) {
        if (const auto at = Game_.Autopilot(*Form_)) Press(*at);
    }
}

void TSession::Tick() {
    if (!Form_) return;
    if (Replaying_ && !Paused_) PlayDue();
    if (Demo_ && !Paused_) Pilot();
    const bool over = Game_.State(*Form_).Over;
    if (over && !Over_) ++GamesOver_;
    Over_ = over;
    if (Recorder_) {
        Recorder_->Sync(*Form_, Now());
        ReportRecordingFailure();
    }
}

// Whether the game waits for a press with its clock standing: before the first tap, or while
// the result shows.
bool TSession::Standing() const { return LoopTimers_->WaitMs() < 0 || Game_.State(*Form_).Over; }

// While the clock stands no step asks the autopilot; it presses after a pause of its own.
void TSession::Pilot() {
    if (!Standing()) {
        IdleSince_ = 0;
        return;
    }
    const bool over = Game_.State(*Form_).Over;
    const std::uint64_t now = Now();
    if (IdleSince_ == 0) IdleSince_ = now;
    if (now - IdleSince_ < (over ? kDemoResultMs : kDemoStartMs)) return;
    Press(Game_.Autopilot(*Form_).value_or(Game_.AutopilotTap(*Form_)));
    // The press that dismisses the result leaves the clock standing until the first tap: the
    // pause before that tap starts now, or nothing would wake the loop for it.
    IdleSince_ = Standing() ? now : 0;
}

int TSession::WaitMs() const {
    if (Paused_) return -1;
    if (Replaying_) {
        // A line not read yet is read on the next turn.
        if (!Line_) return ReadOut_ ? -1 : 0;
        const std::uint64_t due = Origin_ + CounterMs_ + RunMs(Line_->Command);
        const std::uint64_t now = Now();
        return due > now ? ClampMs(due - now) : 0;
    }
    // The demo's pause starts on the next turn when the clock stands with none under way.
    if (Demo_ && Form_ && IdleSince_ == 0)
        return Standing() ? 0 : -1;
    if (Demo_ && IdleSince_ != 0) {
        const std::uint64_t wait = Over_ ? kDemoResultMs : kDemoStartMs;
        const std::uint64_t waited = Now() - IdleSince_;
        return waited >= wait ? 0 : ClampMs(wait - waited);
    }
    return -1;
}

bool TSession::NextLine() {
    if (Line_) return true;
    if (ReadOut_) return false;
    auto next = Reader_->Next();
    if (const auto* error = std::get_if<replay::TLineError>(&next)) {
        std::fprintf(stderr, "plumwick: %s: line %ld: %s\n", FileName_.c_str(), error->Line,
                     error->Message.c_str());
        Failed_ = true;
    }
    if (!std::holds_alternative<replay::TScriptLine>(next)) {
        ReadOut_ = true;
        In_.reset();
        return false;
    }
    Line_ = std::move(std::get<replay::TScriptLine>(next));
    StepsDone_ = 0;
    return true;
}

void TSession::PlayDue() {
    for (int run = 0; run < kReplayLinesPerTurn && NextLine(); ++run) {
        const replay::TScriptLine& line = *Line_;
        const std::uint64_t ms = RunMs(line.Command);
        const std::uint64_t due = Origin_ + CounterMs_ + ms;
        const std::uint64_t now = Now();
        if (due > now) return;
        if (now - due > kReplayMaxLagMs) Origin_ += now - due - kReplayMaxLagMs;
        const auto* step = std::get_if<replay::TStepLine>(&line.Command);
        try {
            if (step)
                Driver_->Step(*Form_, step->Ms);
            else
                Driver_->Run(*Form_, line.Command);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "plumwick: %s: line %ld: %s\n", FileName_.c_str(), line.Number,
                         e.what());
            Failed_ = true;
            ReadOut_ = true;
            Line_.reset();
            In_.reset();
            return;
        }
        CounterMs_ += ms;
        // A step line that repeats its step runs a step at a time, each at its own time.
        if (step && ++StepsDone_ < step->Count) continue;
        if (Window_ && std::holds_alternative<replay::TSizeLine>(line.Command))
            Window_->FollowForm();
        Line_.reset();
    }
}

void TSession::Finish() {
    if (Recorder_ && Form_) {
        Recorder_->Finish(*Form_, Now());
        ReportRecordingFailure();
    }
    if (File_ && !RecordingFailed_) {
        if (const auto failure = File_->Close(kRecordingDrainMs)) {
            RecordingFailed_ = true;
            std::fprintf(stderr, "plumwick: cannot write the recording %s: %s\n",
                         FileName_.c_str(), failure->c_str());
        }
    }
}

// A failure of the recorder's write, or one the writer met since: the recording ends there.
void TSession::ReportRecordingFailure() {
    auto failure = Recorder_->TakeFailure();
    if (!failure && File_) failure = File_->TakeFailure();
    if (!failure) return;
    RecordingFailed_ = true;
    Recorder_.reset();
    std::fprintf(stderr, "plumwick: cannot write the recording %s: %s; recording stops\n",
                 FileName_.c_str(), failure->c_str());
}

std::string TSession::Summary() const {
    if (!Form_) return "no game";
    const scene::TGameState state = Game_.State(*Form_);
    return "score " + std::to_string(state.Score) + ", best " + std::to_string(state.Best) +
           " after " + std::to_string(GamesOver_) + " games over";
}

}  // namespace app
