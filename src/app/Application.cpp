#include "app/Application.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "anim/AniThread.h"
#include "anim/TimerService.h"
#include "app/DisplayScale.h"
#include "app/EventWait.h"
#include "app/ProcessExit.h"
#include "app/ScreenSaver.h"
#include "render/TextLayout.h"

namespace app {

TApplication Application;

namespace {

// The name the desktop knows the program by: its desktop file, icon and window class.
constexpr const char* AppId = PLUMWICK_APP_ID;
constexpr const char* Title = "Plumwick";

std::string MessageOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

// How long the volume stays written over the field after a volume key.
constexpr std::uint64_t kNoteMs = 1500;

// The game reads keys and buttons, never typed text, so it has no use for compose sequences.
// The input method builds their table from the locale's Compose file when the display opens
// (Xlib on X11, xkbcommon on Wayland, again at every new keymap): thousands of lines, whose
// parsing is most of SDL's display start. A file of one comment gives an empty table. It
// lives in memory for the life of the process; an empty file would not do, as xkbcommon maps
// the file and fails, with an error line, on one of no bytes. A file the user named is kept.
void UseEmptyComposeTable() {
    if (std::getenv("XCOMPOSEFILE")) return;
    static const int file = [] {
        const int fd = memfd_create("plumwick-compose", MFD_CLOEXEC);
        static constexpr char kText[] = "# No compose sequences: the game reads keys, not text.\n";
        constexpr auto kLength = static_cast<ssize_t>(sizeof kText - 1);
        if (fd >= 0 && write(fd, kText, kLength) != kLength) {
            close(fd);
            return -1;
        }
        return fd;
    }();
    if (file >= 0) setenv("XCOMPOSEFILE", ("/proc/self/fd/" + std::to_string(file)).c_str(), 1);
}

// Holds the loop's time still while it lives.
class TClockPause {
public:
    explicit TClockPause(TLoopTimerService* timers) : Timers_(timers) {
        if (Timers_) Timers_->Pause();
    }
    ~TClockPause() {
        if (Timers_) Timers_->Resume();
    }
    TClockPause(const TClockPause&) = delete;
    TClockPause& operator=(const TClockPause&) = delete;

private:
    TLoopTimerService* Timers_;
};

}  // namespace

TApplication::TApplication()
    : ErrorBox([](const std::string& message, SDL_Window* parent) {
          SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, Title, message.c_str(), parent);
      }) {}

TApplication::~TApplication() {
    // Run has freed everything before it returns. Anything left here was left by an end from
    // inside the loop (a library that calls exit()): the window would be destroyed on a
    // display connection that may be gone, and the form's animations would reach the timer
    // service, a member freed before them, so all of it is left to the end of the process.
    static_cast<void>(Window_.release());
    static_cast<void>(Form_.release());
    static_cast<void>(Timers_.release());
    static_cast<void>(Controllers_.release());
}

void TApplication::Initialize() {
    // First, so that a signal during the start ends it as a close does; SDL keeps its own
    // handlers out.
    CatchEndSignals();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (VideoUp_ || Terminated_) return;

    // The window class (X11's WM_CLASS, Wayland's app id) is how a desktop finds the desktop
    // file of a window. SDL reads it from the environment when the display opens; a class
    // the user set there is kept.
    setenv("SDL_VIDEO_X11_WMCLASS", AppId, 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", AppId, 0);
    SDL_SetHint(SDL_HINT_APP_NAME, AppId);
    UseEmptyComposeTable();
    PreferWaylandSession();
    // A game that waits for a press should let the screen blank (the loop holds the
    // screensaver off while the game moves), and a window on a desktop stays under the
    // compositor like any other.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // On X11 the window's pixels go to the window system directly (shared memory), not
    // through an OpenGL texture, which costs more than the drawing under a software GL.
    // Wayland windows are shown from buffers of the program's own (see TMainWindow).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

bool TApplication::OpenDisplay() {
    // The fonts are looked for while the display opens: both take some milliseconds, mostly
    // in reading files, and the first frame needs both.
    render::FindFontsAhead();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "plumwick: cannot open the display: %s\n", SDL_GetError());
        return false;
    }
    WatchDisplayConnection();
    // With no display SDL falls back to drivers that show nothing, and whose event wait
    // polls. Only someone who names such a driver gets it.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if ((driver == "offscreen" || driver == "dummy") && !std::getenv("SDL_VIDEODRIVER")) {
        std::fprintf(stderr, "plumwick: no display to show the window on (DISPLAY and "
                             "WAYLAND_DISPLAY are not usable)\n");
        SDL_Quit();
        return false;
    }
    VideoUp_ = true;
    return true;
}

void TApplication::Run() {
    if (Terminated_) {
        if (!Shutdown()) EndNow();
        return;
    }
    // The clock's timer service comes first: the form's animations may start while it is made.
    Timers_ = std::make_unique<TLoopTimerService>(Clock);
    // A replay's clock runs on the recording's time.
    anim::SetTimerService(Session_ && Session_->Timers() ? Session_->Timers() : Timers_.get());
    // The sound's quiet spell runs on the loop's time, paused or not.
    if (Sound_) Sound_->SetClock([timers = Timers_.get()] { return timers->ClockMs(); });

    if (!OpenDisplay()) {
        ExitCode_ = 1;
    } else if (CreateWindow()) {
        Window_->OnClose = [this] { Terminate(); };
        Window_->Show();
        if (Session_)
            Session_->Start(
                *Window_, *Form_, *Timers_, [this]() -> scene::TForm& { return RemakeForm(); },
                [this] { return Create_(); });
        Loop();
        if (Session_) {
            Session_->Finish();
            if (Session_->Failed()) ExitCode_ = 1;
        }
    }
    Stats_.Report();
    if (Session_ && Stats_.Enabled() && Form_)
        std::fprintf(stderr, "plumwick: %s\n", Session_->Summary().c_str());
    if (Sound_ && Stats_.Enabled())
        std::fprintf(stderr, "plumwick: %s\n", Sound_->Summary().c_str());
    if (!Shutdown()) EndNow();
}

void TApplication::EndNow() {
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(ExitCode_);
}

scene::TForm& TApplication::RemakeForm() {
    // The old form goes while the clock still knows its animations, the new one starts a new
    // clock, as the headless driver's does.
    Form_.reset();
    anim::ShutdownAniThread();
    Form_ = Create_();
    Window_->Replace(*Form_);
    return *Form_;
}

bool TApplication::CreateWindow() {
    try {
        Form_ = Create_();
        Window_ = std::make_unique<TMainWindow>(Icon_);
    } catch (...) {
        ReportFatal(MessageOf(std::current_exception()));
        ExitCode_ = 1;
        // A form that got no window goes while the clock still knows its animations.
        Form_.reset();
        return false;
    }
    if (Stats_.Enabled())
        Window_->OnDrawable = [](const std::string& line) {
            std::fprintf(stderr, "plumwick: %s\n", line.c_str());
        };
    Window_->Attach(*Form_);
    return true;
}

void TApplication::Loop() {
    TEventWait wait(Window_->Handle(), EndRequestFd());
    SDL_Event event;
    bool started = false;
    while (!Terminated_) {
        // Everything that changed since the last frame is drawn once, before the loop sleeps.
        try {
            if (Window_->DrawFrame()) Stats_.Frame();
        } catch (const EPresentError& e) {
            // A window that can no longer be drawn in would stay black.
            ReportFatal(e.what());
            ExitCode_ = 1;
            Terminate();
        } catch (...) {
            ShowException(std::current_exception());
        }
        // After the first pass, whose frame is the first one shown.
        if (!started) {
            started = true;
            StartAfterFirstFrame(wait);
        }
        // Asleep until the next event or the clock's next deadline; with no timer running,
        // until the next event only.
        int timeoutMs = Timers_->WaitMs();
        if (Session_) timeoutMs = SoonerWait(timeoutMs, Session_->WaitMs());
        if (Sound_) timeoutMs = SoonerWait(timeoutMs, Sound_->WaitMs());
        timeoutMs = SoonerWait(timeoutMs, NoteWaitMs());
        if (Controllers_) {
            Controllers_->TakeDeviceChanges(Timers_->ClockMs());
            timeoutMs = SoonerWait(timeoutMs, Controllers_->SleepLimitMs(Timers_->ClockMs()));
        }
        if (wait.Next(event, timeoutMs)) {
            Dispatch(event);
            while (!Terminated_ && wait.Poll(event)) Dispatch(event);
        }
        if (EndRequested()) Terminate();
        if (!Terminated_) RunTimers();
        if (!Terminated_ && Session_) Session_->Tick();
        if (Sound_) Sound_->Tick();
        UpdateNote();
        UpdateScreenSaver();
    }
}

void TApplication::ShowVolume() {
    std::string note = "Volume " + std::to_string(Sound_->Volume()) + " %";
    if (Sound_->Muted()) note += ", muted";
    TOverlay& overlay = Window_->Overlay();
    if (!VolumeNote_)
        VolumeNote_ = overlay.Add(
            {.Text = note, .X = 0.5, .Y = 0.25, .Size = 1.0 / 12, .TopUnits = kTopBandUnits});
    else
        overlay.SetText(*VolumeNote_, note);
    overlay.Show(*VolumeNote_, true);
    NoteUntilMs_ = Timers_->ClockMs() + kNoteMs;
}

void TApplication::UpdateNote() {
    if (NoteUntilMs_ == 0 || Timers_->ClockMs() < NoteUntilMs_) return;
    NoteUntilMs_ = 0;
    if (VolumeNote_) Window_->Overlay().Show(*VolumeNote_, false);
}

int TApplication::NoteWaitMs() const {
    if (NoteUntilMs_ == 0) return -1;
    const std::uint64_t now = Timers_->ClockMs();
    return now >= NoteUntilMs_ ? 0 : static_cast<int>(NoteUntilMs_ - now);
}

void TApplication::UpdateScreenSaver() {
    const bool hold = Session_ && Session_->KeepsScreenAwake();
    if (hold == ScreenSaverHeld_) return;
    ScreenSaverHeld_ = hold;
    HoldScreenSaver(Window_->Handle(), hold);
}

void TApplication::StartAfterFirstFrame(TEventWait& wait) {
    // Game controllers are optional: without them the game is played as before. Looking for
    // them walks the input devices and their rules.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
        Controllers_ = std::make_unique<TGameControllers>();
        wait.WatchDevices(Controllers_->DeviceFd());
    }
    if (Sound_) Sound_->Prepare();
}

void TApplication::RunTimers() {
    Timers_->Latch();
    try {
        const int steps = Timers_->RunDue();
        for (int i = 0; i < steps; ++i) Stats_.Step();
        if (steps > 0 && Session_) Session_->Stepped();
    } catch (...) {
        ShowException(std::current_exception());
    }
    Timers_->Unlatch();
}

void TApplication::Dispatch(const SDL_Event& event) {
    // Whatever the event does happens at one time.
    Timers_->Latch();
    DispatchLatched(event);
    Timers_->Unlatch();
}

void TApplication::DispatchLatched(const SDL_Event& event) {
    try {
        if (event.type == SDL_QUIT) {
            Terminate();
            return;
        }
        if (Controllers_ && Controllers_->Handle(event)) return;
        if (Sound_ && Sound_->Handle(event)) return;
        // Muting is the program's, not the game's: the form never sees the key. The sound's
        // state is written over the field a moment, as for the volume.
        if (Sound_ && IsMuteKey(event) && EventWindowId(event) == Window_->Id()) {
            Sound_->ToggleMute();
            ShowVolume();
            return;
        }
        // So is the volume.
        if (const int steps = VolumeKeySteps(event);
            Sound_ && steps != 0 && EventWindowId(event) == Window_->Id()) {
            Sound_->StepVolume(steps);
            ShowVolume();
            return;
        }
        // A controller belongs to no window: its buttons go to the program's one.
        const bool ours =
            event.type == SDL_CONTROLLERBUTTONDOWN || EventWindowId(event) == Window_->Id();
        // The viewer's keys are a replay's or the demo's; in play they are the game's.
        if (ours && Session_ && Session_->ViewerKey(ViewerKeyOf(event))) return;
        if (ours) Window_->HandleEvent(event);
    } catch (...) {
        ShowException(std::current_exception());
    }
}

void TApplication::ShowException(const std::exception_ptr& error) {
    const std::string message = MessageOf(error);
    std::fprintf(stderr, "plumwick: %s\n", message.c_str());
    if (!ErrorBox) return;
    SDL_Window* parent = Window_ ? Window_->Handle() : nullptr;
    // The box holds the loop until it is dismissed, and that time is no step of the game: the
    // first step after it measures an ordinary interval, not the whole wait in one stride.
    const TClockPause pause(Timers_.get());
    const TModalScope modal(0);
    ErrorBox(message, parent);
}

void TApplication::ReportFatal(const std::string& message) {
    std::fprintf(stderr, "plumwick: %s\n", message.c_str());
    if (!VideoUp_ || !ErrorBox) return;
    const TModalScope modal(1);
    ErrorBox(message, nullptr);
}

bool TApplication::Shutdown() {
    // The clock goes first: its timer belongs to the service, and it still knows the running
    // animations of the form.
    if (anim::TimerService() == Timers_.get() ||
        (Session_ && Session_->Timers() && anim::TimerService() == Session_->Timers()))
        anim::SetTimerService(nullptr);
    Timers_.reset();
    Window_.reset();
    Form_.reset();
    Controllers_.reset();
    // A sound device that does not close is left as it is, SDL's audio with it: SDL_Quit would
    // wait for it.
    bool audioDown = true;
    if (Sound_) {
        audioDown = Sound_->Stop();
        Sound_->SetClock({});
    }
    if (VideoUp_) {
        VideoUp_ = false;
        if (audioDown)
            SDL_Quit();
        else
            SDL_QuitSubSystem(SDL_WasInit(SDL_INIT_EVERYTHING) & ~SDL_INIT_AUDIO);
    }
    return audioDown;
}

}  // namespace app
