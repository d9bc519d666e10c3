/*
 * Passes a game's events to a recorder, each with the form and the current time; the recorder's
 * text goes on to the file. Start comes first, since it makes the recorder: without one, the event
 * calls do nothing. Each call then asks for a failure, and the first one found drops the recorder,
 * so that later events are ignored while the game goes on.
 */
#include "app/RecordMode.h"

#include <cstdio>
#include <utility>

namespace app {

namespace {

// How long the end of the program waits for the recording's last lines to reach the file.
constexpr int kRecordingDrainMs = 5000;

}  // namespace

TRecordMode::TRecordMode(std::unique_ptr<TRecordingFile> file, std::string name)
    : File_(std::move(file)), Name_(std::move(name)) {}

void TRecordMode::Start(const TModeContext& context) {
    Context_.emplace(context);
    Recorder_ = std::make_unique<replay::TRecorder>(
        [this](std::string_view text) { return File_->Write(text); }, context.Game.State);
    Recorder_->Start(context.Form, context.NowMs());
    ReportFailure();
}

void TRecordMode::Input(const scene::TInput& input) {
    if (!Recorder_) return;
    Recorder_->Input(Context_->Form, input, Context_->NowMs());
    ReportFailure();
}

void TRecordMode::PauseKey() {
    if (!Recorder_) return;
    Recorder_->Pause(Context_->Form, Context_->NowMs());
    ReportFailure();
}

void TRecordMode::Stepped() {
    if (!Recorder_) return;
    Recorder_->Step(Context_->Form, Context_->NowMs());
    ReportFailure();
}

void TRecordMode::Tick() {
    if (!Recorder_) return;
    Recorder_->Sync(Context_->Form, Context_->NowMs());
    ReportFailure();
}

void TRecordMode::Finish() {
    if (Recorder_) {
        Recorder_->Finish(Context_->Form, Context_->NowMs());
        ReportFailure();
    }
    // Skipped after a failure already reported, so that it is told once.
    if (File_ && !Failed_) {
        if (const auto failure = File_->Close(kRecordingDrainMs)) {
            Failed_ = true;
            std::fprintf(stderr, "plumwick: cannot write the recording %s: %s\n", Name_.c_str(),
                         failure->c_str());
        }
    }
}

// A failure of the recorder's write, or one the writer met since: the recording ends there.
void TRecordMode::ReportFailure() {
    // Recorder_ must be set here: the callers test it or have just made it. The file's own failure
    // is asked for only when the recorder has none.
    auto failure = Recorder_->TakeFailure();
    if (!failure && File_) failure = File_->TakeFailure();
    if (!failure) return;
    Failed_ = true;
    Recorder_.reset();
    std::fprintf(stderr, "plumwick: cannot write the recording %s: %s; recording stops\n",
                 Name_.c_str(), failure->c_str());
}

}  // namespace app
