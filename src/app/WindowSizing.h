// The window's size and the form's client size, which follow one another: the form takes the
// window's size in units, unless a replay sets the form's size: from FollowForm on the window
// asks for the form's size, scaled down to fit the screen, and the form is shown scaled to fit
// whatever size the window has. Also where a window larger than the screens is drawn.
#pragma once

#include <SDL.h>

#include "scene/Form.h"

namespace app {

class TWindowSizing {
public:
    // `windowScale`: SDL's window coordinates per unit of the form: the desktop's scale on
    // X11, where they are device pixels; 1 where the window system scales (Wayland).
    explicit TWindowSizing(double windowScale) : WindowScale_(windowScale) {}

    double WindowScale() const { return WindowScale_; }
    // Whether SizeWindow lessened the scale to fit the window to its screen.
    bool Fitted() const { return Fitted_; }
    // The share of the form's size the window shows it at: 1 unless it follows the form.
    double FitScale() const { return FitScale_; }

    // A size in units in window coordinates (input is mapped back to units by FormInputOf).
    int CoordinatesOf(int units) const;
    // Asks for a window of the form's client size, where it fits the screen within a window
    // manager's frame of `frameWidth` × `frameHeight`; where it does not, the window is
    // fitted, its shape kept, and the scale lessened: the form keeps its size in units.
    void SizeWindow(SDL_Window* window, const scene::TForm& form, int frameWidth = 0,
                    int frameHeight = 0);

    // From now on the form's size is set from outside, and the window follows it.
    void FollowForm() { FollowsForm_ = true; }
    bool FollowsForm() const { return FollowsForm_; }
    // Following the form: asks for a window of the form's size, fitted to its screen.
    void FitWindowToForm(SDL_Window* window, const scene::TForm& form) const;

    // The window has the size it has: the form takes it, or, following the form, is shown
    // scaled to fit it. Returns whether the whole frame must reach the screen again, as the
    // form's scale in the window may have changed.
    bool Sync(SDL_Window* window, scene::TForm& form);

private:
    double WindowScale_;
    bool FollowsForm_ = false;
    bool Fitted_ = false;
    double FitScale_ = 1;
};

// A frame costs what the pixels it draws and presents cost, so it draws all of the window only
// when the window fits within the bounds of the screens. A larger one draws the part that lies
// on them, and the rest when it is moved into view. The part, in window coordinates; empty
// when none of the window shows.
SDL_Rect DrawnPartOf(SDL_Window* window);

}  // namespace app
