// Replays a recording in the window at its recorded pace: the form's clock runs on a scripted
// timer service of the replay's own, which the recording's lines step, each when the loop's
// clock has moved on as far as it did when the line was recorded.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <string>

#include "anim/ScriptedTimerService.h"
#include "app/modes/Mode.h"
#include "replay/Driver.h"
#include "replay/Reader.h"

namespace app {

class TReplayMode final : public IMode {
public:
    // Replays the recording read from `in`, a line at a time as it plays; `name` is its name
    // in messages.
    TReplayMode(std::unique_ptr<std::istream> in, std::string name);

    bool PlayerPlays() const override { return false; }
    anim::IFMXTimerService* Timers() override { return &Timers_; }
    void Start(const TModeContext& context) override;
    void Tick() override;
    int WaitMs() const override;
    bool Failed() const override { return Failed_; }

private:
    bool NextLine();
    void PlayDue();
    void Stop(long line, const std::string& message);
    void CloseInput();

    std::unique_ptr<std::istream> In_;
    std::string Name_;
    std::unique_ptr<replay::TScriptReader> Reader_;
    anim::TScriptedTimerService Timers_;
    std::optional<TModeContext> Context_;
    std::unique_ptr<replay::TFormDriver> Driver_;
    // The line to play next, read ahead, and the steps of it played so far; whether the
    // recording has been read to its end (or to an error).
    std::optional<replay::TScriptLine> Line_;
    std::uint32_t StepsDone_ = 0;
    bool ReadOut_ = false;
    // The loop's clock at the recording's counter 0, and the counter the lines run so far
    // reach.
    std::uint64_t Origin_ = 0;
    std::uint64_t CounterMs_ = 0;
    bool Failed_ = false;
};

}  // namespace app
