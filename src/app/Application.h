// The application object: opens the display, makes the program's one form in its window and
// runs the message loop, all on the one thread that calls it, until the window is closed.
//
//   Application.Initialize();
//   Application.CreateForm(CreateMyForm);
//   Application.Run();
//   return Application.ExitCode();
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <SDL.h>

#include "app/InputMap.h"
#include "app/LoopTimerService.h"
#include "app/MainWindow.h"
#include "app/RunStats.h"
#include "app/modes/Session.h"
#include "app/sound/Sound.h"
#include "binding/GameBinding.h"
#include "scene/Form.h"

namespace app {

class TEventWait;

class TApplication {
public:
    TApplication();
    // Leaves the display alone: Run has closed it.
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Catches the end signals and gets the platform ready; the display is opened by Run.
    void Initialize();

    // The form that Run makes and shows in the window, and the window's icon (none when
    // empty); a later call replaces the earlier one.
    void CreateForm(std::function<std::unique_ptr<scene::TForm>()> create,
                    binding::TIconPainter icon = {}) {
        Create_ = std::move(create);
        Icon_ = std::move(icon);
    }
    // The modes besides play (a recording, a replay, the demo) and the pause key, given before
    // Run (see TSession) and kept by the application; without one the game is played with no
    // pause. A mode that failed makes ExitCode 1.
    void SetSession(std::unique_ptr<TSession> session) { Session_ = std::move(session); }
    TSession* Session() const { return Session_.get(); }
    // Plays the game's sounds, given before Run and kept by the application, on the loop's
    // clock while Run runs; M mutes and unmutes it.
    void SetSound(std::unique_ptr<TSound> sound) { Sound_ = std::move(sound); }
    TSound* Sound() const { return Sound_.get(); }

    // Opens the display, makes the form, shows it in its window and runs the message loop
    // until Terminate; then frees the form and closes the display. Without a display the
    // reason goes to standard error and the start ends, ExitCode 1; so does a form that cannot
    // be created (a broken stored layout), reported with its message. SIGTERM, SIGINT and
    // SIGHUP end the loop as a close does; a lost display ends the process at once with
    // status 1.
    void Run();

    // Ends the message loop after the event being handled.
    void Terminate() { Terminated_ = true; }

    // 0 after a normal end, 1 when the start failed, the window could no longer be drawn in or
    // a mode failed.
    int ExitCode() const { return ExitCode_; }

    // Shows a message in a modal error box over `parent` (may be null) and returns when the
    // user has dismissed it. SDL's message box unless replaced.
    std::function<void(const std::string& message, SDL_Window* parent)> ErrorBox;
    // The millisecond counter the loop's timers run on, read from Run on; SDL's unless set.
    TLoopTimerService::TClock Clock;

private:
    // Shows an error that escaped a handler in the error box; the loop goes on. The clock
    // stands still while the box is open.
    void ShowException(const std::exception_ptr& error);
    bool OpenDisplay();
    // Makes the form and its window; false, with the failure reported, when either fails.
    bool CreateWindow();
    // Frees the form and makes it anew in the window (see TModeContext::RemakeForm).
    scene::TForm& RemakeForm();
    void Loop();
    // Readies what the first frame does not need, once it is shown: the game controllers,
    // which the event wait then watches, and the sounds.
    void StartAfterFirstFrame(TEventWait& wait);
    void Dispatch(const SDL_Event& event);
    void DispatchLatched(const SDL_Event& event);
    void RunTimers();
    // The volume keys' note goes once its time is up.
    void ShowVolume();
    void UpdateNote();
    int NoteWaitMs() const;
    // The screensaver is held off while the game moves by itself or is in play.
    void UpdateScreenSaver();
    // A failure of the start: to standard error, and in a message box when there is a display.
    void ReportFatal(const std::string& message);
    // Frees everything; returns false when a sound device was left held in SDL.
    bool Shutdown();
    // Ends the process after a sound device was left held in SDL: the exit handlers' flush of
    // every stream, SDL's of the device among them, could wait on it for ever.
    [[noreturn]] void EndNow();

    std::function<std::unique_ptr<scene::TForm>()> Create_;
    binding::TIconPainter Icon_;
    // Both outlive the form, whose cues may go to the sound.
    std::unique_ptr<TSession> Session_;
    std::unique_ptr<TSound> Sound_;
    // The window goes before the form it shows.
    std::unique_ptr<scene::TForm> Form_;
    std::unique_ptr<TMainWindow> Window_;
    std::unique_ptr<TLoopTimerService> Timers_;
    std::unique_ptr<TGameControllers> Controllers_;
    TRunStats Stats_;
    // When the volume's note goes, on the loop's clock; 0: none shown.
    std::uint64_t NoteUntilMs_ = 0;
    std::optional<TOverlay::TId> VolumeNote_;
    bool ScreenSaverHeld_ = false;
    bool VideoUp_ = false;
    bool Terminated_ = false;
    int ExitCode_ = 0;
};

// The program's application object.
extern TApplication Application;

}  // namespace app
