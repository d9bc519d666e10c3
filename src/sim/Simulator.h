// The headless driver: the game's main form with a scripted clock, driven one command line at
// a time the way the windowed program is driven by its window (resizes, mouse presses, timer
// expiries), with the scene written out as JSON on request.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "anim/ScriptedTimerService.h"
#include "binding/GameBinding.h"
#include "ghost/Ghost.h"
#include "replay/Driver.h"
#include "scene/Events.h"

namespace scene {
class TForm;
}

namespace sim {

class TSimulator {
public:
    // Starts as the windowed program does before its first frame: the scripted timer service
    // installed with its counter at 0 and no animation clock, then the game's form created,
    // its cues going to `cues` (none heard when empty). Whatever the form's creation throws is
    // passed on.
    explicit TSimulator(binding::TGameBinding game, binding::TCueSink cues = {});
    // Closes the window when the script did not.
    ~TSimulator();
    TSimulator(const TSimulator&) = delete;
    TSimulator& operator=(const TSimulator&) = delete;

    // Executes one script line; a blank line or a comment does nothing. What `dump` prints
    // goes to `out`. Returns the error message for a line that cannot be executed; a line whose
    // command or arguments are wrong is rejected before anything of it happens.
    std::optional<std::string> Execute(std::string_view line, std::ostream& out);
    // Executes one command read already, as Execute does.
    std::optional<std::string> Run(const replay::TCommand& command, std::ostream& out);
    // Whether the last line's error was a check that the game's state failed.
    bool Mismatch() const { return Mismatch_; }
    const replay::TFormDriver& Driver() const { return Driver_; }

    // The commands' effects, for callers that drive the simulator from code.
    void Resize(std::int32_t width, std::int32_t height);
    // `count` times: the counter moves on by `ms`, then the clock's timer expires once (no step
    // runs while the clock has no timer).
    void Step(std::uint32_t ms, std::uint32_t count = 1);
    void Advance(std::uint32_t ms);
    // The pointer moves to the client point, then the button goes down or up there.
    void Press(float x, float y, scene::TMouseButton button = scene::TMouseButton::mbLeft);
    void Release(float x, float y, scene::TMouseButton button = scene::TMouseButton::mbLeft);
    // The ghost on the field, if any (see the ghost line).
    const ghost::TGhost* Ghost() const { return Ghost_.get(); }
    // The dump line, without its line break.
    std::string Dump() const;
    // The current frame as a PNG of the client size times `scale`, drawn by the window's
    // renderer. A shot that fails leaves an earlier file of that name as it was. Nothing of
    // the frame is kept once the file is written. Returns what went wrong, if anything.
    std::optional<std::string> Shot(const std::string& file, double scale = 1.0);
    // As closing the main window ends the program: the clock's timer destroyed, then the form
    // and its scene freed. Nothing can be executed afterwards.
    void Close();

    bool Closed() const { return !Form_; }
    // nullptr once closed.
    scene::TForm* Form() const { return Form_.get(); }
    anim::TScriptedTimerService& Timers() { return Timers_; }

private:
    void LoadGhost(const std::string& file);
    // After input and after a step: the game's first tap brings the ghost on, whose game
    // steps with the game's.
    void FollowInput();
    void FollowStep(std::uint32_t ms);

    binding::TGameBinding Game_;
    anim::TScriptedTimerService Timers_;
    replay::TFormDriver Driver_;
    std::unique_ptr<scene::TForm> Form_;
    // The game a ghost replays from the next game on, and the ghost on the field.
    std::optional<ghost::TGame> GhostGame_;
    std::unique_ptr<ghost::TGhost> Ghost_;
    bool Playing_ = false;
    bool Mismatch_ = false;
};

}  // namespace sim
