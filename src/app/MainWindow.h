// A form's window on SDL: the window itself, the mapping of SDL's window and input events to
// the form, fullscreen, and the drawing of the form's frames: the part of the window a frame
// covers, the rendering of what changed, and its presenting.
#pragma once

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/InputMap.h"
#include "app/present/Presenter.h"
#include "binding/GameBinding.h"
#include "render/Renderer.h"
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
    // Draws `corner` small in the top left corner over the form, and `middle` (lines that
    // may wrap) in its middle on a dimmed field unless "Paused" is drawn; each while it is not
    // empty. A replay tells its time and speed this way, and its end.
    void ShowOverlay(std::string corner, std::string middle);
    // Shows `form` in place of the form attached, at the window's size as it is.
    void Replace(scene::TForm& form);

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
    // Where a frame goes: the drawn area in device pixels, whether it is the whole drawable,
    // and the window's own pixels of it to render into (null: the renderer's back buffer,
    // copied when presented).
    struct TFrameArea {
        scene::TBoxI Area;
        bool Whole = false;
        cairo_surface_t* Target = nullptr;
    };
    // Whether something is to be drawn or presented.
    bool FrameDue() const;
    TFrameArea FrameArea(const SDL_Rect& part, bool fresh);
    std::vector<scene::TBoxI> RenderFrame(const TFrameArea& frame, bool fresh);
    // Shows the damaged rectangles, or the whole area; false when nothing was shown.
    bool PresentFrame(const TFrameArea& frame, const std::vector<scene::TBoxI>& damage);
    // Tells OnDrawable of a drawable of a new size.
    void TellDrawable();

    void SyncClientSize();
    // A size in units in window coordinates (input is mapped back to units by FormInputOf).
    int CoordinatesOf(int units) const;
    // The part of the client area, in units, that frames draw; empty when none of it shows.
    SDL_Rect DrawnPart() const;
    // The window's pixels of `area` as an image of their own, kept from frame to frame.
    cairo_surface_t* DirectPart(cairo_surface_t* direct, const scene::TBoxI& area);
    bool Fullscreen() const;
    // Dims `target`, an image of the drawn area, and writes "Paused" in its middle.
    void DrawPaused(cairo_surface_t* target) const;
    void DrawOverlay(cairo_surface_t* target) const;
    // Whether anything is drawn over the form in this frame or was in the last.
    bool Overlaid() const;
    void Obey(TWindowCommand command);

    SDL_Window* Window_ = nullptr;
    Uint32 Id_ = 0;
    scene::TForm* Form_ = nullptr;
    std::unique_ptr<IPresenter> Surface_;
    std::unique_ptr<render::TRenderer> Renderer_;
    // The part of the client area the last frame drew, in units.
    SDL_Rect Drawn_{0, 0, 0, 0};
    // The image made by DirectPart, of the pixels at `PartOf_` and `PartArea_`.
    render::TSurfacePtr Part_;
    scene::TBoxI PartArea_;
    unsigned char* PartOf_ = nullptr;
    // The whole surface goes to the screen again: on the first showing and after an expose
    // or a restore, when the window system has lost what it showed.
    bool PresentAll_ = true;
    bool Minimised_ = false;
    // Whether "Paused" is to be drawn over the form, and whether the last frame drew it.
    bool Paused_ = false;
    bool PausedDrawn_ = false;
    // The overlay's texts, and those the last frame drew.
    std::string Corner_, Middle_, CornerDrawn_, MiddleDrawn_;
    // SDL's window coordinates per unit of the form: the desktop's scale on X11, where they
    // are device pixels; 1 where the window system scales (Wayland).
    double WindowScale_ = 1;
    // Whether the form's size is set from outside (FollowForm), and the share of its size the
    // window then shows it at.
    bool FollowsForm_ = false;
    double FitScale_ = 1;
    // The drawable size told to OnDrawable last.
    int ToldWidth_ = 0, ToldHeight_ = 0;
};

// The window an SDL event is addressed to, or 0 for events of no window.
Uint32 EventWindowId(const SDL_Event& event);

}  // namespace app
