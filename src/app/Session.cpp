#include "app/Session.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <limits>
#include <utility>

#include "game/Autopilot.h"

namespace app {

namespace {

// How long the demo lets the result show before it plays on, and waits before the first tap.
constexpr std::uint64_t kDemoResultMs = 2000;
constexpr std::uint64_t kDemoStartMs = 500;
// A replay that falls behind its recording by more than this catches up no further: it goes on
// at the recorded pace from where it is rather than in a burst of steps.
constexpr std::uint64_t kReplayMaxLagMs = 250;
// Lines run in one turn of the loop at most, so that frames are drawn while a replay catches up.
constexpr int kReplayLinesPerTurn = 256;

// The counter's milliseconds a line moves on.
std::uint64_t LineMs(const replay::TCommand& command) {
    if (const auto* step = std::get_if<replay::TStepLine>(&command))
        return std::uint64_t{step->Ms} * step->Count;
    if (const auto* advance = std::get_if<replay::TAdvanceLine>(&command)) return advance->Ms;
    return 0;
}

int ClampMs(std::uint64_t ms) {
    return static_cast<int>(std::min<std::uint64_t>(ms, std::numeric_limits<int>::max()));
}

}  // namespace

TSession::TSession(replay::TGameProbe probe) : Probe_(std::move(probe)) {}

TSession::~TSession() {
    if (File_) std::fclose(File_);
}

void TSession::Record(std::FILE* file, std::string name) {
    File_ = file;
    FileName_ = std::move(name);
    Recorder_ = std::make_unique<replay::TRecorder>(
        [this](std::string_view text) -> std::optional<std::string> {
            if (std::fwrite(text.data(), 1, text.size(), File_) != text.size() ||
                std::fflush(File_) != 0)
                return std::strerror(errno);
            return std::nullopt;
        },
        Probe_);
}

void TSession::Replay(std::vector<replay::TScriptLine> lines, std::string name) {
    Replaying_ = true;
    Lines_ = std::move(lines);
    FileName_ = std::move(name);
}

void TSession::Demo() { Demo_ = true; }

anim::IFMXTimerService* TSession::Timers() { return Replaying_ ? &ReplayTimers_ : nullptr; }

std::uint64_t TSession::Now() const { return LoopTimers_ ? LoopTimers_->CounterMs() : 0; }

void TSession::Start(TMainWindow& window, scene::TForm& form, TLoopTimerService& timers) {
    Window_ = &window;
    Form_ = &form;
    LoopTimers_ = &timers;
    window.OnInput = [this](const TFormInput& input) {
        // A replay or a demo plays by itself: the player's presses are not the game's.
        return !Replaying_ && !Demo_ && Input(input);
    };
    if (Recorder_) {
        Recorder_->Start(form, Now());
        ReportRecordingFailure();
    }
    if (Replaying_) {
        Driver_ = std::make_unique<replay::TFormDriver>(ReplayTimers_, Probe_);
        Origin_ = SDL_GetTicks64();
        window.FollowForm();
        PlayDue();
    }
    Over_ = Probe_(form).Over;
}

bool TSession::Input(const TFormInput& input) {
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
        Input(input);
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
    if (Demo_ && !Probe_(*Form_).Over) {
        if (const auto at = PlumwickUnit1::AutopilotPress(
                static_cast<const PlumwickUnit1::TPlumwickForm&>(*Form_)))
            Press(*at);
    }
}

void TSession::Tick() {
    if (!Form_) return;
    if (Replaying_) PlayDue();
    if (Demo_) Pilot();
    const bool over = Probe_(*Form_).Over;
    if (over && !Over_) ++GamesOver_;
    Over_ = over;
    if (Recorder_) {
        Recorder_->Sync(*Form_, Now());
        ReportRecordingFailure();
    }
}

// While the clock stands (before the first tap, and once the result shows) no step asks the
// autopilot; it presses after a pause of its own.
void TSession::Pilot() {
    const bool over = Probe_(*Form_).Over;
    if (LoopTimers_->WaitMs() >= 0 && !over) {
        IdleSince_ = 0;
        return;
    }
    const std::uint64_t now = SDL_GetTicks64();
    if (IdleSince_ == 0) IdleSince_ = now;
    if (now - IdleSince_ < (over ? kDemoResultMs : kDemoStartMs)) return;
    IdleSince_ = 0;
    const auto& form = static_cast<const PlumwickUnit1::TPlumwickForm&>(*Form_);
    Press(PlumwickUnit1::AutopilotPress(form).value_or(PlumwickUnit1::AutopilotTapPoint(form)));
}

int TSession::WaitMs() const {
    if (Replaying_) {
        if (Next_ >= Lines_.size()) return -1;
        const std::uint64_t due = Origin_ + CounterMs_ + LineMs(Lines_[Next_].Command);
        const std::uint64_t now = SDL_GetTicks64();
        return due > now ? ClampMs(due - now) : 0;
    }
    if (Demo_ && IdleSince_ != 0) {
        const std::uint64_t wait = Over_ ? kDemoResultMs : kDemoStartMs;
        const std::uint64_t waited = SDL_GetTicks64() - IdleSince_;
        return waited >= wait ? 0 : ClampMs(wait - waited);
    }
    return -1;
}

void TSession::PlayDue() {
    for (int run = 0; run < kReplayLinesPerTurn && Next_ < Lines_.size(); ++run) {
        const replay::TScriptLine& line = Lines_[Next_];
        const std::uint64_t ms = LineMs(line.Command);
        const std::uint64_t due = Origin_ + CounterMs_ + ms;
        const std::uint64_t now = SDL_GetTicks64();
        if (due > now) return;
        if (now - due > kReplayMaxLagMs) Origin_ += now - due - kReplayMaxLagMs;
        try {
            Driver_->Run(*Form_, line.Command);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "plumwick: %s: line %ld: %s\n", FileName_.c_str(), line.Number,
                         e.what());
            Failed_ = true;
            Next_ = Lines_.size();
            return;
        }
        CounterMs_ += ms;
        ++Next_;
        if (std::holds_alternative<replay::TSizeLine>(line.Command)) Window_->FollowForm();
    }
}

void TSession::Finish() {
    if (Recorder_ && Form_) {
        Recorder_->Finish(*Form_, Now());
        ReportRecordingFailure();
    }
    if (File_) {
        const bool closed = std::fclose(File_) == 0;
        File_ = nullptr;
        if (!closed && !RecordingFailed_)
            std::fprintf(stderr, "plumwick: cannot write the recording %s: %s\n",
                         FileName_.c_str(), std::strerror(errno));
    }
}

void TSession::ReportRecordingFailure() {
    const auto failure = Recorder_->TakeFailure();
    if (!failure) return;
    RecordingFailed_ = true;
    std::fprintf(stderr, "plumwick: cannot write the recording %s: %s; recording stops\n",
                     FileName_.c_str(), failure->c_str());
}

std::string TSession::Summary() const {
    if (!Form_) return "no game";
    const replay::TGameState state = Probe_(*Form_);
    return "score " + std::to_string(state.Score) + ", best " + std::to_string(state.Best) +
           " after " + std::to_string(GamesOver_) + " games over";
}

}  // namespace app
