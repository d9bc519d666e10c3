#include "app/MainWindow.h"

#include <string>

#include "app/AppIcon.h"
#include "app/DisplayScale.h"
#include "app/InputMap.h"
#include "app/WindowPlacement.h"

namespace app {

namespace {

// The icon size handed to the window system; desktops scale it for their task lists.
constexpr int WindowIconSize = 48;

}  // namespace

Uint32 EventWindowId(const SDL_Event& event) {
    switch (event.type) {
        case SDL_WINDOWEVENT: return event.window.windowID;
        case SDL_MOUSEMOTION: return event.motion.windowID;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: return event.button.windowID;
        case SDL_MOUSEWHEEL: return event.wheel.windowID;
        case SDL_KEYDOWN:
        case SDL_KEYUP: return event.key.windowID;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: return event.tfinger.windowID;
        default: return 0;
    }
}

TMainWindow::TMainWindow(const binding::TIconPainter& icon) {
    // Made for OpenGL from the start where a renderer presents: SDL's renderer would otherwise
    // destroy the window and make it anew. On Wayland SDL 2.26 loads OpenGL and makes an EGL
    // window for every window not made for Vulkan, whatever its flags, so the shared-memory path
    // has libGL, libEGL and the EGL driver mapped too; no flag or hint of that version avoids it
    // (the Vulkan flag loads a Vulkan driver instead, and unloading OpenGL once the window exists
    // leaves LLVM, which the software driver pulls in, mapped for good).
    const TPresentPath path = ChoosePresentPath();
    Window_ = NewFormWindow(path == TPresentPath::Texture);
    Id_ = SDL_GetWindowID(Window_);
    try {
        // First: a renderer may make the window anew.
        Surface_ = MakePresenter(Window_, path);
    } catch (...) {
        SDL_DestroyWindow(Window_);
        throw;
    }
    LeavePlacementToWindowManager(Window_);
    SetAppIcon(Window_, icon, WindowIconSize);
    Sizing_ = TWindowSizing(WindowDesktopScale(Window_));
    Paused_ = Drawer_.Overlay().Add({.Text = "Paused", .Dims = true});
}

TMainWindow::~TMainWindow() {
    Form_ = nullptr;
    Surface_.reset();
    SDL_DestroyWindow(Window_);
}

void TMainWindow::Attach(scene::TForm& form) {
    Form_ = &form;
    SDL_SetWindowTitle(Window_, form.Caption().c_str());
    Sizing_.SizeWindow(Window_, form);
    PresentAll_ = true;
}

void TMainWindow::Replace(scene::TForm& form) {
    Form_ = &form;
    Drawer_.Invalidate();
    PresentAll_ = true;
    SyncClientSize();
}

void TMainWindow::Show() {
    SDL_ShowWindow(Window_);
    SDL_RaiseWindow(Window_);
    // Shown, the window has the manager's frame, which must fit the screen too. SDL learns
    // the frame's extents from the manager's property, whose change waits in the queue
    // behind the map SDL waited for.
    SDL_PumpEvents();
    int top = 0, left = 0, bottom = 0, right = 0;
    if (Form_ && !Sizing_.FollowsForm() &&
        SDL_GetWindowBordersSize(Window_, &top, &left, &bottom, &right) == 0 &&
        top + left + bottom + right > 0)
        Sizing_.SizeWindow(Window_, *Form_, left + right, top + bottom);
    // A window fitted to the screen is as large as the screen: placed for its first size, it
    // may cross the screen's edge, or stand against one side with room on the other; it goes
    // to the screen's middle.
    if (Sizing_.Fitted()) CentreWindowOnScreen(Window_);
    // The window system may have given another size than asked for (a tiling desktop does).
    SyncClientSize();
}

void TMainWindow::FollowForm() {
    Sizing_.FollowForm();
    if (!Form_) return;
    Sizing_.FitWindowToForm(Window_, *Form_);
    SyncClientSize();
}

void TMainWindow::SyncClientSize() {
    if (Form_ && Sizing_.Sync(Window_, *Form_)) PresentAll_ = true;
}

void TMainWindow::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                // Some window systems report a minimised window as 0 × 0; minimising must
                // not shrink the play field, so sizes count only while the window shows.
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    if (!Minimised_ && !(SDL_GetWindowFlags(Window_) & SDL_WINDOW_MINIMIZED))
                        SyncClientSize();
                    break;
                case SDL_WINDOWEVENT_EXPOSED: PresentAll_ = true; break;
                // Minimising stops only the drawing; the game's clock runs on.
                case SDL_WINDOWEVENT_MINIMIZED: Minimised_ = true; break;
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    Minimised_ = false;
                    SyncClientSize();
                    PresentAll_ = true;
                    break;
                case SDL_WINDOWEVENT_LEAVE:
                    if (Form_) Form_->MouseLeave();
                    break;
                case SDL_WINDOWEVENT_CLOSE:
                    if (OnClose) OnClose();
                    break;
                default: break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION:
        case SDL_KEYDOWN:
        case SDL_CONTROLLERBUTTONDOWN:
            if (Form_) {
                TWindowCommand command = TWindowCommand::None;
                const std::optional<scene::TInput> input =
                    FormInputOf(event, Fullscreen(), Sizing_.WindowScale(), command);
                if (input && (!OnInput || OnInput(*input))) Form_->Deliver(*input);
                Obey(command);
            }
            break;
        case SDL_FINGERDOWN:
            if (Form_) {
                int w = 0, h = 0;
                SDL_GetWindowSize(Window_, &w, &h);
                for (const scene::TInput& input : TouchInputsOf(event, w, h, Sizing_.WindowScale()))
                    if (!OnInput || OnInput(input)) Form_->Deliver(input);
            }
            break;
        default: break;
    }
}

bool TMainWindow::Fullscreen() const {
    return (SDL_GetWindowFlags(Window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
           SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void TMainWindow::Obey(TWindowCommand command) {
    // A borderless window of the desktop's size: no change of the screen's mode. The size
    // change that follows lays the scene out anew, as any resize does.
    switch (command) {
        case TWindowCommand::ToggleFullscreen:
            SDL_SetWindowFullscreen(Window_, Fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
            break;
        case TWindowCommand::LeaveFullscreen: SDL_SetWindowFullscreen(Window_, 0); break;
        case TWindowCommand::TogglePause:
            if (OnPause) OnPause();
            break;
        case TWindowCommand::None: break;
    }
}

bool TMainWindow::FrameDue() const {
    if (!Form_ || Minimised_) return false;
    // The renderer takes the form's marks in every frame it draws.
    if (PresentAll_ || Drawer_.Overlay().Changed() || Drawer_.Ghost().Changed() ||
        Form_->HasMarks())
        return true;
    const SDL_Rect part = DrawnPartOf(Window_);
    return !SDL_RectEquals(&part, &Drawn_);
}

bool TMainWindow::DrawFrame() {
    if (!FrameDue()) return false;
    if (SDL_GetWindowFlags(Window_) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) return false;
    const SDL_Rect part = DrawnPartOf(Window_);
    if (SDL_RectEmpty(&part)) return false;
    TFrameView view;
    if (!Surface_->Begin(view.Fresh)) return false;
    SDL_GetWindowSize(Window_, &view.Width, &view.Height);
    view.Part = part;
    view.WindowScale = Sizing_.WindowScale();
    view.FitScale = Sizing_.FitScale();
    view.PresentAll = PresentAll_;
    const bool presented = Drawer_.Draw(*Surface_, *Form_, view);
    Drawn_ = part;
    PresentAll_ = false;
    if (presented) TellDrawable();
    return presented;
}

void TMainWindow::ShowPaused(bool paused) { Drawer_.Overlay().Show(Paused_, paused); }

void TMainWindow::TellDrawable() {
    if (!OnDrawable || (Surface_->Width() == ToldWidth_ && Surface_->Height() == ToldHeight_))
        return;
    ToldWidth_ = Surface_->Width();
    ToldHeight_ = Surface_->Height();
    const char* driver = SDL_GetCurrentVideoDriver();
    OnDrawable("video driver " + std::string(driver ? driver : "none") + ", presenting through " +
               Surface_->Kind() + ", drawable " + std::to_string(ToldWidth_) + "x" +
               std::to_string(ToldHeight_) + " for " + std::to_string(Form_->ClientWidth()) + "x" +
               std::to_string(Form_->ClientHeight()));
}

}  // namespace app
