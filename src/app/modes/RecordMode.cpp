#include "app/modes/RecordMode.h"

#include <cstdio>
#include <functional>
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

// Hands the recorder what happened at the loop's time, while it records.
template <class TWriteLines>
void TRecordMode::Write(TWriteLines&& write) {
    if (!Recorder_) return;
    std::invoke(std::forward<TWriteLines>(write), *Recorder_, Context_->Form, Context_->NowMs());
    ReportFailure();
}

void TRecordMode::Input(const scene::TInput& input) {
    Write([&input](replay::TRecorder& recorder, const scene::TForm& form, std::uint64_t now) {
        recorder.Input(form, input, now);
    });
}

void TRecordMode::PauseKey() { Write(&replay::TRecorder::Pause); }
void TRecordMode::Stepped() { Write(&replay::TRecorder::Step); }
void TRecordMode::Tick() { Write(&replay::TRecorder::Sync); }

void TRecordMode::Finish() {
    Write(&replay::TRecorder::Finish);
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
    auto failure = Recorder_->TakeFailure();
    if (!failure && File_) failure = File_->TakeFailure();
    if (!failure) return;
    Failed_ = true;
    Recorder_.reset();
    std::fprintf(stderr, "plumwick: cannot write the recording %s: %s; recording stops\n",
                 Name_.c_str(), failure->c_str());
}

}  // namespace app
