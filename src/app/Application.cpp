#include "app/Application.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "anim/TimerService.h"
#include "app/DisplayScale.h"
#include "app/EventWait.h"
#include "app/FontPreload.h"
#include "app/ProcessExit.h"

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
    // inside the loop (a library that calls exit()): the windows would be destroyed on a
    // display connection that may be gone, and the forms' animations would reach the timer
    // service, a member freed before them, so all of it is left to the end of the process.
    for (TFormWindow& entry : Forms_) {
        static_cast<void>(entry.Window.release());
        static_cast<void>(entry.Form.release());
    }
    static_cast<void>(Timers_.release());
    static_cast<void>(Controllers_.release());
}

void TApplication::Initialize() {
    // First, so that a signal during the start ends it as a close does; SDL keeps its own
    // handlers out.
    CatchEndSignals();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (InitializeHook) InitializeHook();
    if (VideoUp_ || Terminated_) return;

    // The window class (X11's WM_CLASS, Wayland's app id) is how a desktop finds the desktop
    // file of a window. SDL reads it from the environment when the display opens; a class
    // the user set there is kept.
    setenv("SDL_VIDEO_X11_WMCLASS", AppId, 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", AppId, 0);
    SDL_SetHint(SDL_HINT_APP_NAME, AppId);
    PreferWaylandSession();
    // A game that waits for a press should let the screen blank, and a window on a desktop
    // stays under the compositor like any other.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // On X11 the window's pixels go to the window system directly (shared memory), not
    // through an OpenGL texture, which costs more than the drawing under a software GL.
    // Wayland windows are shown from buffers of the program's own (see TMainWindow).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // This thread's fonts, for text laid out later (a new score), are loaded while the display
    // opens; the forms' first frames are drawn on a thread of their own with its own fonts.
    Fonts_ = std::make_unique<TFontPreload>();
}

bool TApplication::OpenDisplay() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "plumwick: cannot open the display: %s\n", SDL_GetError());
        return false;
    }
    WatchDisplayConnection();
    // Game controllers are optional: without them the game is played as before.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0)
        Controllers_ = std::make_unique<TGameControllers>();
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
        Shutdown();
        return;
    }
    // The clock's timer service comes first: a form's animations may start while it is made.
    // SDL's millisecond clock is started here, before the other thread reads it.
    SDL_GetTicks64();
    Timers_ = std::make_unique<TLoopTimerService>(Clock);
    // A replay's clock runs on the recording's time.
    anim::SetTimerService(Session && Session->Timers() ? Session->Timers() : Timers_.get());

    std::vector<TMadeForm> made;
    std::exception_ptr failure;
    std::thread maker([&] {
        try {
            made = MakeForms();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    const bool display = OpenDisplay();
    maker.join();
    // Before this thread lays out any text.
    if (Fonts_) Fonts_->Adopt();

    bool started = false;
    if (!display) {
        ExitCode_ = 1;
    } else if (failure) {
        ReportFatal(MessageOf(failure));
        ExitCode_ = 1;
    } else {
        started = CreateWindows(made);
    }
    // Forms that got no window go while the clock still knows their animations.
    made.clear();
    if (started && MainForm_) {
        TMainWindow& main = *Forms_.front().Window;
        main.OnClose = [this] { Terminate(); };
        main.Show();
        if (Session) Session->Start(main, *MainForm_, *Timers_);
        Loop();
        if (Session) Session->Finish();
    }
    Stats_.Report();
    if (Session && Stats_.Enabled() && MainForm_)
        std::fprintf(stderr, "plumwick: %s\n", Session->Summary().c_str());
    Shutdown();
}

std::vector<TApplication::TMadeForm> TApplication::MakeForms() {
    std::vector<TMadeForm> made;
    for (TRecordedForm& recorded : Recorded_) {
        TMadeForm m{recorded.Create(), std::make_unique<render::TRenderer>()};
        // Its first frame at one pixel per unit, as most windows show it: text laid out and
        // every image painted, ready to be composed into the window. A window of another
        // scale draws its first frame anew.
        m.Renderer->Render(*m.Form);
        made.push_back(std::move(m));
    }
    return made;
}

bool TApplication::CreateWindows(std::vector<TMadeForm>& made) {
    for (std::size_t i = 0; i < made.size(); ++i) {
        TFormWindow entry;
        try {
            entry.Window = std::make_unique<TMainWindow>(std::move(made[i].Renderer));
        } catch (...) {
            ReportFatal(MessageOf(std::current_exception()));
            ExitCode_ = 1;
            return false;
        }
        entry.Form = std::move(made[i].Form);
        entry.Store = std::move(Recorded_[i].Store);
        entry.Store(entry.Form.get());
        if (Stats_.Enabled())
            entry.Window->OnDrawable = [](const std::string& line) {
                std::fprintf(stderr, "plumwick: %s\n", line.c_str());
            };
        entry.Window->Attach(*entry.Form);
        Forms_.push_back(std::move(entry));
    }
    Recorded_.clear();
    if (!Forms_.empty()) MainForm_ = Forms_.front().Form.get();
    return true;
}

void TApplication::Loop() {
    TEventWait wait(Forms_.front().Window->Handle(), EndRequestFd(),
                    Controllers_ ? Controllers_->DeviceFd() : -1);
    SDL_Event event;
    while (!Terminated_) {
        // Everything that changed since the last frame is drawn once, before the loop sleeps.
        for (TFormWindow& entry : Forms_) {
            try {
                if (entry.Window->DrawFrame()) Stats_.Frame();
            } catch (const EPresentError& e) {
                // A window that can no longer be drawn in would stay black.
                ReportFatal(e.what());
                ExitCode_ = 1;
                Terminate();
            } catch (...) {
                ShowException(std::current_exception());
            }
        }
        // Asleep until the next event or the clock's next deadline; with no timer running,
        // until the next event only.
        int timeoutMs = Timers_->WaitMs();
        if (Session) {
            const int limit = Session->WaitMs();
            if (limit >= 0) timeoutMs = timeoutMs < 0 ? limit : std::min(timeoutMs, limit);
        }
        if (Controllers_) {
            Controllers_->TakeDeviceChanges(SDL_GetTicks64());
            const int limit = Controllers_->SleepLimitMs(SDL_GetTicks64());
            if (limit >= 0) timeoutMs = timeoutMs < 0 ? limit : std::min(timeoutMs, limit);
        }
        if (wait.Next(event, timeoutMs)) {
            Dispatch(event);
            while (!Terminated_ && wait.Poll(event)) Dispatch(event);
        }
        if (EndRequested()) Terminate();
        if (!Terminated_) RunTimers();
        if (!Terminated_ && Session) Session->Tick();
    }
}

void TApplication::RunTimers() {
    Timers_->Latch();
    try {
        const int steps = Timers_->RunDue();
        for (int i = 0; i < steps; ++i) Stats_.Step();
        if (steps > 0 && Session) Session->Stepped();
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
        // A controller belongs to no window: its buttons go to the main one.
        if (event.type == SDL_CONTROLLERBUTTONDOWN && !Forms_.empty()) {
            Forms_.front().Window->HandleEvent(event);
            return;
        }
        const Uint32 id = EventWindowId(event);
        if (id == 0) return;
        for (TFormWindow& entry : Forms_)
            if (entry.Window->Id() == id) {
                entry.Window->HandleEvent(event);
                return;
            }
    } catch (...) {
        ShowException(std::current_exception());
    }
}

void TApplication::ShowException(const std::exception_ptr& error) {
    const std::string message = MessageOf(error);
    std::fprintf(stderr, "plumwick: %s\n", message.c_str());
    if (!ErrorBox) return;
    SDL_Window* parent = Forms_.empty() ? nullptr : Forms_.front().Window->Handle();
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

void TApplication::Shutdown() {
    // The clock goes first: its timer belongs to the service, and it still knows the running
    // animations of the forms.
    if (anim::TimerService() == Timers_.get() ||
        (Session && Session->Timers() && anim::TimerService() == Session->Timers()))
        anim::SetTimerService(nullptr);
    Timers_.reset();
    for (TFormWindow& entry : Forms_) {
        entry.Window.reset();
        entry.Store(nullptr);
        entry.Form.reset();
    }
    Forms_.clear();
    MainForm_ = nullptr;
    Controllers_.reset();
    if (VideoUp_) {
        VideoUp_ = false;
        SDL_Quit();
    }
}

}  // namespace app
