// Records the game as it is played, the player's or the autopilot's, into a recording file.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/modes/Mode.h"
#include "app/modes/RecordingFile.h"
#include "replay/Recorder.h"

namespace app {

class TRecordMode final : public IMode {
public:
    // Records into `file`; `name` is the file's name in messages.
    TRecordMode(std::unique_ptr<TRecordingFile> file, std::string name);

    void Start(const TModeContext& context) override;
    void Input(const scene::TInput& input) override;
    void PauseKey() override;
    void Stepped() override;
    void Tick() override;
    // Writes the last check, and waits a while for the file to take it.
    void Finish() override;
    bool Failed() const override { return Failed_; }

private:
    template <class TWriteLines>
    void Write(TWriteLines&& write);
    void ReportFailure();

    std::unique_ptr<TRecordingFile> File_;
    std::string Name_;
    std::optional<TModeContext> Context_;
    std::unique_ptr<replay::TRecorder> Recorder_;
    bool Failed_ = false;
};

}  // namespace app
