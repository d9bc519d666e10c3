// A form's window on SDL: the window itself, the mapping of SDL's window and input events to
// the form, fullscreen, and the presenting of the form's frames.
#pragma once

#include <SDL.h>

#include <functional>
#include <memory>

#include "app/InputMap.h"
#include "app/WindowSurface.h"
#include "scene/Form.h"
#include "scene/Renderer.h"

namespace app {

class TMainWindow {
public:
    // Creates the window, hidden, at a place the system chooses, drawn by `renderer` (a new
    // one when null), which may hold a frame of the form already. Throws std::runtime_error
    // when SDL cannot make it.
    explicit TMainWindow(std::unique_ptr<scene::TRenderer> renderer = nullptr);
    ~TMainWindow();
    TMainWindow(const TMainWindow&) = delete;
    TMainWindow& operator=(const TMainWindow&) = delete;

    // Shows `form` in this window: the caption and the client size take effect at once, and
    // every visible change of the scene makes a frame due. The form must outlive the window
    // or be detached first.
    void Attach(scene::TForm& form);
    void Detach();

    // First showing: shows and raises the window.
    void Show();

    SDL_Window* Handle() const { return Window_; }
    Uint32 Id() const { return Id_; }

    // Handles an event addressed to this window (see EventWindowId), or a game controller's
    // button, which belongs to no window.
    void HandleEvent(const SDL_Event& event);

    // Whether something is to be drawn or presented.
    bool FrameDue() const;
    // Draws what changed and presents it; nothing while the window is minimised or hidden.
    // Returns whether a frame was presented.
    bool DrawFrame();

    // Called when the user asks to close the window.
    std::function<void()> OnClose;

private:
    void SyncClientSize();
    bool Fullscreen() const;
    void Obey(TWindowCommand command);

    SDL_Window* Window_ = nullptr;
    Uint32 Id_ = 0;
    scene::TForm* Form_ = nullptr;
    std::unique_ptr<TWindowSurface> Surface_;
    std::unique_ptr<scene::TRenderer> Renderer_;
    std::uint64_t DrawnRevision_ = 0;
    // The whole surface goes to the screen again: on the first showing and after an expose
    // or a restore, when the window system has lost what it showed.
    bool PresentAll_ = true;
    bool Minimised_ = false;
};

// The window an SDL event is addressed to, or 0 for events of no window.
Uint32 EventWindowId(const SDL_Event& event);

}  // namespace app
