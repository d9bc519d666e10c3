// Writes what a form receives as a recording in the script language: its client size at the
// start and at every change, the clock's steps with the exact time each one saw, the presses,
// releases and keys in the order the form received them, the pauses, and a check of the
// game's state at every game over and at the end, which the replay compares.
//
// The lines of a game are held until the game is over (or much has gathered) and are then
// written out whole, ending with a check: a file cut off by a crash or a kill ends with the
// last finished game and its check. A write that fails is reported once and stops the
// recording.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "binding/GameBinding.h"
#include "replay/Command.h"
#include "replay/Trail.h"
#include "scene/Form.h"

namespace replay {

class TRecorder {
public:
    // Writes `text` out (and to the disk); returns what went wrong, if anything.
    using TWrite = std::function<std::optional<std::string>(std::string_view text)>;

    TRecorder(TWrite write, binding::TGameProbe probe);

    // The recording line, the form's client size and a check, written out at once.
    // `counterMs` is the clock's millisecond counter at each call; it starts from 0, as the
    // headless driver's. A counter below an earlier one is taken as no time passing, and a
    // jump of any length writes one line: the memory held stays within a few megabytes
    // whatever the counter does.
    void Start(const scene::TForm& form, std::uint64_t counterMs);
    // Input that the form receives at `counterMs`, before it has handled it: a press, release
    // or key is written as its line (see TCommand); a move is left out.
    void Input(const scene::TForm& form, const scene::TInput& input, std::uint64_t counterMs);
    // The pause key, pressed to pause or to resume at `counterMs`: while paused the clock
    // stands, so nothing but a size change comes between two of them.
    void Pause(const scene::TForm& form, std::uint64_t counterMs);
    // One pass of the clock's timer at `counterMs`.
    void Step(const scene::TForm& form, std::uint64_t counterMs);
    // After anything the form handled: a new client size is written, and a game that has
    // just ended is written out with its check.
    void Sync(const scene::TForm& form, std::uint64_t counterMs);
    // The last lines and the closing check, written out.
    void Finish(const scene::TForm& form, std::uint64_t counterMs);

    bool Recording() const { return Recording_; }
    // Why the recording stopped, once: the failed write's message.
    std::optional<std::string> TakeFailure() { return std::exchange(Failure_, std::nullopt); }

private:
    void Line(const TCommand& command);
    void Catch(std::uint64_t counterMs);
    void SyncSize(const scene::TForm& form, std::uint64_t counterMs);
    void WriteOut(const scene::TForm& form, std::string_view why);

    TWrite Write_;
    binding::TGameProbe Probe_;
    std::string Pending_;
    bool Recording_ = false;
    bool Over_ = false;
    std::uint64_t CounterMs_ = 0;
    std::uint64_t Steps_ = 0;
    TTrail Trail_{kRecordingVersion};
    std::int32_t Width_ = -1;
    std::int32_t Height_ = -1;
    // Whether anything happened since the last check was written.
    bool Unchecked_ = false;
    std::optional<std::string> Failure_;
};

}  // namespace replay
