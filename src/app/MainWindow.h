// A form's window on SDL: the window itself, the mapping of SDL's window and input events to
// the form, fullscreen, and when the form's frames are drawn (how: FrameDrawer.h; the window's
// and the form's sizes: WindowSizing.h).
#pragma once

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/FrameDrawer.h"
#include "app/InputMap.h"
#include "app/Overlay.h"
#include "app/WindowSizing.h"
#include "app/present/Presenter.h"
#include "binding/GameBinding.h"
#include "scene/Form.h"

namespace app {

class TMainWindow {
public:
    // Creates the window, hidden, at a place the system chooses, with the icon that `icon`
    // paints (none when empty). Throws std::runtime_error when SDL cannot make it, or cannot
    // give it pixels to show (EPresentError).
    explicit TMainWindow(const binding::TIconPainter& icon = {});
    ~TMainWindow();
    TMainWindow(const TMainWindow&) = delete;
    TMainWindow& operator=(const TMainWindow&) = delete;

    // Shows `form` in this window: the caption and the client size take effect at once, and
    // every visible change of the scene makes a frame due. The form must outlive the window.
    void Attach(scene::TForm& form);

    // First showing: shows and raises the window.
    void Show();

    SDL_Window* Handle() const { return Window_; }
    Uint32 Id() const { return Id_; }

    // Handles an event addressed to this window (see EventWindowId), or a game controller's
    // button, which belongs to no window.
    void HandleEvent(const SDL_Event& event);

    // Draws what changed and presents it; nothing while the window is minimised or hidden.
    // Returns whether a frame was presented. Throws EPresentError when SDL no longer gives
    // the window pixels to show.
    bool DrawFrame();

    // The form's client size is the window's, unless a replay sets it: from this call on the
    // window asks for the form's size, scaled down to fit the screen, and shows the form scaled
    // to fit whatever size it has. Called again whenever the form's size changed.
    void FollowForm();

    // Draws "Paused" over the form, on a dimmed field, until called with false.
    void ShowPaused(bool paused);
    // Shows `form` in place of the form attached, at the window's size as it is.
    void Replace(scene::TForm& form);

    // The texts drawn over the form (see TOverlay); a change to them makes a frame due.
    TOverlay& Overlay() { return Drawer_.Overlay(); }
    // The ghost's piece drawn over the form (see TGhostLayer); its moves make a frame due.
    TGhostLayer& GhostLayer() { return Drawer_.Ghost(); }

    // Called when the user asks to close the window.
    std::function<void()> OnClose;
    // Called when the player asks to pause or to resume (P, Pause, a controller's Start).
    std::function<void()> OnPause;
    // Called with each input before the form gets it; the form gets only what it returns true
    // for.
    std::function<bool(const scene::TInput& input)> OnInput;
    // Called after a frame presented at a new drawable size, with a line that tells the video
    // driver, how frames are presented and the drawable's size in pixels and in units.
    std::function<void(const std::string& line)> OnDrawable;

private:
    // Whether something is to be drawn or presented.
    bool FrameDue() const;
    // Tells OnDrawable of a drawable of a new size.
    void TellDrawable();

    void SyncClientSize();
    bool Fullscreen() const;
    void Obey(TWindowCommand command);

    SDL_Window* Window_ = nullptr;
    Uint32 Id_ = 0;
    scene::TForm* Form_ = nullptr;
    std::unique_ptr<IPresenter> Surface_;
    TFrameDrawer Drawer_;
    TWindowSizing Sizing_{1};
    // The text "Paused" in the overlay.
    TOverlay::TId Paused_ = 0;
    // The part of the client area the last frame drew, in window coordinates.
    SDL_Rect Drawn_{0, 0, 0, 0};
    // The whole surface goes to the screen again: on the first showing and after an expose
    // or a restore, when the window system has lost what it showed.
    bool PresentAll_ = true;
    bool Minimised_ = false;
    // The drawable size told to OnDrawable last.
    int ToldWidth_ = 0, ToldHeight_ = 0;
};

// The window an SDL event is addressed to, or 0 for events of no window.
Uint32 EventWindowId(const SDL_Event& event);

}  // namespace app
