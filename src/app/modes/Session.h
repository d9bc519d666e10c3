// What the program does besides being played, and the player's pause: the modes chosen on the
// command line (see Mode.h), which the application object's loop calls through the session at
// the points named below, and the pause key, which holds the game and every mode.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/LoopTimerService.h"
#include "app/MainWindow.h"
#include "app/modes/Mode.h"
#include "binding/GameBinding.h"

namespace app {

class TSession {
public:
    // `game` is the game played: its state is read for the closing figures and by the modes.
    explicit TSession(binding::TGameBinding game);
    ~TSession();
    TSession(const TSession&) = delete;
    TSession& operator=(const TSession&) = delete;

    // Adds a mode before Start; each is called in the order added, so a recording, which
    // writes what the others do, comes first.
    void Add(std::unique_ptr<IMode> mode);

    // The timer service the form's clock must use: a mode's own, or nullptr for the loop's.
    anim::IFMXTimerService* Timers();

    // Frees the form and makes it anew (see TModeContext::RemakeForm).
    using TRemakeForm = std::function<scene::TForm&()>;
    using TMakeForm = std::function<std::unique_ptr<scene::TForm>()>;

    // The main window shows `form`, whose clock runs on `timers`; `remake` replaces it.
    // `make` makes another form (see TModeContext::MakeForm).
    void Start(TMainWindow& window, scene::TForm& form, TLoopTimerService& timers,
               TRemakeForm remake = {}, TMakeForm make = {});
    // Start without a window: `form` plays on `timers` as it would in one.
    void Start(scene::TForm& form, TLoopTimerService& timers, TRemakeForm remake = {},
               TMakeForm make = {});
    // Whether the game's sounds are to be heard now: not while a replay is sought or plays at
    // another speed than its own.
    bool Audible() const;
    // Takes the player's input on its way to the form; returns whether the form gets it: not
    // while paused, nor where a mode plays by itself.
    bool Input(const scene::TInput& input);
    // The player's pause key: the loop's clock stands (no step runs, and its time is left
    // out), no input reaches the form, the modes stand, and the window shows "Paused", until
    // the key again.
    void TogglePause();
    // A key of the replay's viewer; returns whether a mode took it.
    bool ViewerKey(TViewerKey key);
    bool Paused() const { return Paused_; }
    // Whether the screen is to stay awake: while a mode plays the game by itself (a replay,
    // the demo), and while a game is in play, its clock running and its result not shown;
    // never while paused.
    bool KeepsScreenAwake() const;
    // A pass of the clock's timer ran on the loop's timers, which are latched.
    void Stepped();
    // Once every turn of the loop, after the events and the timers.
    void Tick();
    // How long the loop may sleep for the session: -1 for as long as it likes.
    int WaitMs() const;
    // The loop has ended.
    void Finish();

    // The game's state in words, for the closing figures.
    std::string Summary() const;
    // Whether a mode failed (see IMode::Failed).
    bool Failed() const;
    // The games that ended so far.
    std::uint64_t GamesOver() const { return GamesOver_; }

private:
    void Deliver(const scene::TInput& input);

    // Whether a mode holds the game (see IMode::HoldsGame).
    bool Held() const;

    binding::TGameBinding Game_;
    std::vector<std::unique_ptr<IMode>> Modes_;
    TMainWindow* Window_ = nullptr;
    scene::TForm* Form_ = nullptr;
    TLoopTimerService* LoopTimers_ = nullptr;
    TRemakeForm Remake_;
    TMakeForm Make_;
    bool PlayerPlays_ = true;
    bool Paused_ = false;
    bool Over_ = false;
    std::uint64_t GamesOver_ = 0;
};

}  // namespace app
