// What the program does besides being played, one concern a mode: recording the game to a
// file, replaying a recording at its recorded pace, or letting the autopilot play. The session
// holds the modes chosen and calls each at the points of the loop named below, in the order
// they were added; every mode measures time on the loop's clock alone.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "anim/TimerService.h"
#include "app/InputMap.h"
#include "app/LoopTimerService.h"
#include "app/MainWindow.h"
#include "binding/GameBinding.h"
#include "scene/Form.h"

namespace app {

// What a mode works on, from its Start to its Finish.
struct TModeContext {
    const binding::TGameBinding& Game;
    scene::TForm& Form;
    TLoopTimerService& Timers;
    // The window that shows the form; null where there is none.
    TMainWindow* Window;
    // Hands an input to the form as the player's own would reach it, every mode seeing it first.
    std::function<void(const scene::TInput& input)> Deliver;
    // Frees the form and makes it anew, with the animation clock shut down between, for a
    // replay that plays its recording again from the start; the window shows the new form.
    // The form's clock runs on the mode's timer service, whose counter the caller sets first.
    std::function<scene::TForm&()> RemakeForm;
    // Makes another form of the game on the timer service installed, shown nowhere: the
    // last game is watched in one while the player's form stands.
    std::function<std::unique_ptr<scene::TForm>()> MakeForm;

    // The loop's clock, in milliseconds: it stands while the game is paused or an error box
    // holds the loop.
    std::uint64_t NowMs() const { return Timers.CounterMs(); }
};

class IMode {
public:
    virtual ~IMode() = default;

    // Whether the player's presses are the game's: not where the game plays by itself.
    virtual bool PlayerPlays() const { return true; }
    // The timer service the form's clock must run on, or nullptr for the loop's.
    virtual anim::IFMXTimerService* Timers() { return nullptr; }

    // Whether the player's game stands while the mode shows something else (the last game
    // watched): no input reaches it and the session takes no step of it.
    virtual bool HoldsGame() const { return false; }
    // Whether the game's sounds are to be heard now.
    virtual bool Audible() const { return true; }

    // The form is made and shown (see TModeContext).
    virtual void Start(const TModeContext& context) = 0;
    // An input on its way to the form, before the form handles it.
    virtual void Input(const scene::TInput& input) { static_cast<void>(input); }
    // A key of the replay's viewer (see TViewerKey); returns whether the mode took it.
    virtual bool ViewerKey(TViewerKey key) {
        static_cast<void>(key);
        return false;
    }
    // The player's pause key, pressed to pause or to resume. While paused the session calls
    // no Stepped, Tick or WaitMs: the mode stands as the game does.
    virtual void PauseKey() {}
    // A pass of the loop's timers ran steps of the clock; the timers are latched.
    virtual void Stepped() {}
    // Once every turn of the loop, after the events and the timers.
    virtual void Tick() {}
    // How long the loop may sleep for the mode: -1 for as long as it likes.
    virtual int WaitMs() const { return -1; }
    // The loop has ended.
    virtual void Finish() {}
    // Whether the mode failed: a replay that does not hold the game played, a recording that
    // could not be written.
    virtual bool Failed() const { return false; }
};

}  // namespace app
