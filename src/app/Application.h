// The application object: creates the program's forms, shows the main one and runs the
// message loop on the one user-interface thread until the main form is closed.
//
//   Application.Initialize();
//   Application.CreateForm(CreateMyForm, MyForm);
//   Application.Run();
//   return Application.ExitCode();
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "app/InputMap.h"
#include "app/LoopTimerService.h"
#include "app/MainWindow.h"
#include "app/RunStats.h"
#include "app/Session.h"
#include "scene/Form.h"

namespace app {

class TFontPreload;

class TApplication {
public:
    TApplication();
    // Leaves the display alone: Run has closed it.
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Start-up hook of the platform, run first by Initialize when set.
    std::function<void()> InitializeHook;

    // Catches the end signals, runs the start-up hook and gets the platform ready: the display
    // is opened by Run, while the forms are made.
    void Initialize();

    // Records a form to be made by `create` when Run starts, and the variable to hold it.
    // The first form recorded becomes the main form.
    template <class TFormClass>
    void CreateForm(std::unique_ptr<TFormClass> (*create)(), TFormClass*& variable) {
        Recorded_.push_back({[create] { return std::unique_ptr<scene::TForm>(create()); },
                             [&variable](scene::TForm* form) {
                                 variable = static_cast<TFormClass*>(form);
                             }});
    }

    // Creates the recorded forms, each in a hidden window, shows the main form and runs the
    // message loop until Terminate. Then frees the forms and closes the display. Without a
    // display the reason goes to standard error and the start ends, ExitCode 1; so does a
    // form that cannot be created (a broken stored layout), reported with its message.
    // SIGTERM, SIGINT and SIGHUP end the loop as a close does; a lost display ends the
    // process at once with status 1.
    //
    // The forms are made, and their first frames drawn, on a thread of their own while this
    // one opens the display, which is mostly waiting on the display server; the forms are
    // handed over before anything else touches them.
    void Run();

    // Ends the message loop after the event being handled.
    void Terminate() { Terminated_ = true; }
    bool Terminated() const { return Terminated_; }

    scene::TForm* MainForm() const { return MainForm_; }
    // 0 after a normal end, 1 when the start failed or the window could no longer be drawn in.
    int ExitCode() const { return ExitCode_; }

    // Shows an error that escaped a handler in the error box; the loop goes on. The clock
    // stands still while the box is open.
    void ShowException(const std::exception_ptr& error);

    // Shows a message in a modal error box over `parent` (may be null) and returns when the
    // user has dismissed it. SDL's message box unless replaced.
    std::function<void(const std::string& message, SDL_Window* parent)> ErrorBox;
    // The millisecond counter the loop's timers run on, read from Run on; SDL's unless set.
    TLoopTimerService::TClock Clock;
    // Records, replays or lets the autopilot play, when set before Run (see TSession).
    TSession* Session = nullptr;

private:
    struct TRecordedForm {
        std::function<std::unique_ptr<scene::TForm>()> Create;
        std::function<void(scene::TForm*)> Store;
    };
    struct TFormWindow {
        std::unique_ptr<TMainWindow> Window;
        std::unique_ptr<scene::TForm> Form;
        std::function<void(scene::TForm*)> Store;
    };

    // A form made ahead of its window, with the renderer that drew its first frame.
    struct TMadeForm {
        std::unique_ptr<scene::TForm> Form;
        std::unique_ptr<render::TRenderer> Renderer;
    };

    bool OpenDisplay();
    // Makes the recorded forms and draws a first frame of each; throws what creation throws.
    std::vector<TMadeForm> MakeForms();
    bool CreateWindows(std::vector<TMadeForm>& made);
    void Loop();
    void Dispatch(const SDL_Event& event);
    void DispatchLatched(const SDL_Event& event);
    void RunTimers();
    // A failure of the start: to standard error, and in a message box when there is a display.
    void ReportFatal(const std::string& message);
    void Shutdown();

    std::vector<TRecordedForm> Recorded_;
    std::vector<TFormWindow> Forms_;
    scene::TForm* MainForm_ = nullptr;
    std::unique_ptr<TLoopTimerService> Timers_;
    std::unique_ptr<TGameControllers> Controllers_;
    std::unique_ptr<TFontPreload> Fonts_;
    TRunStats Stats_;
    bool VideoUp_ = false;
    bool Terminated_ = false;
    int ExitCode_ = 0;
};

// The program's application object.
extern TApplication Application;

}  // namespace app
