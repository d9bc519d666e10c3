#include "app/WindowSizing.h"

#include <algorithm>
#include <cmath>

#include "app/WindowPlacement.h"

namespace app {

int TWindowSizing::CoordinatesOf(int units) const {
    return std::max(static_cast<int>(std::lround(units * WindowScale_)), 1);
}

void TWindowSizing::SizeWindow(SDL_Window* window, const scene::TForm& form, int frameWidth,
                               int frameHeight) {
    const double fit = ScreenFit(window, form.ClientWidth() * WindowScale_,
                                 form.ClientHeight() * WindowScale_, frameWidth, frameHeight);
    const int w = form.ClientWidth(), h = form.ClientHeight();
    if (fit < 1 && w > 0 && h > 0) {
        Fitted_ = true;
        WindowScale_ *= fit;
        // The scale that the whole window coordinates give, the larger of the two: the form's
        // size in units, rounded up from the window's (see Sync), is then its own again.
        WindowScale_ = std::max(static_cast<double>(CoordinatesOf(w)) / w,
                                static_cast<double>(CoordinatesOf(h)) / h);
    }
    SDL_SetWindowSize(window, CoordinatesOf(w), CoordinatesOf(h));
}

void TWindowSizing::FitWindowToForm(SDL_Window* window, const scene::TForm& form) const {
    FitWindowToScreen(window, form.ClientWidth() * WindowScale_,
                      form.ClientHeight() * WindowScale_);
}

bool TWindowSizing::Sync(SDL_Window* window, scene::TForm& form) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    if (FollowsForm_) {
        const double fw = form.ClientWidth() * WindowScale_;
        const double fh = form.ClientHeight() * WindowScale_;
        FitScale_ = fw > 0 && fh > 0 ? std::min(w / fw, h / fh) : 1;
        if (!(FitScale_ > 0)) FitScale_ = 1;
        return true;
    }
    // Rounded up, so that the form's frame covers every pixel of the window; what it has over
    // is left out of the drawn part.
    auto units = [this](int coordinates) {
        return static_cast<int>(std::ceil(coordinates / WindowScale_ - 1e-9));
    };
    form.SetClientSize(units(w), units(h));
    return false;
}

SDL_Rect DrawnPartOf(SDL_Window* window) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    const SDL_Rect whole{0, 0, w, h};
    SDL_Rect screens{0, 0, 0, 0};
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) == 0) SDL_UnionRect(&screens, &bounds, &screens);
    }
    if (SDL_RectEmpty(&screens) || (w <= screens.w && h <= screens.h)) return whole;
    int x = 0, y = 0;
    SDL_GetWindowPosition(window, &x, &y);
    screens.x -= x;
    screens.y -= y;
    SDL_Rect part{0, 0, 0, 0};
    SDL_IntersectRect(&whole, &screens, &part);
    return part;
}

}  // namespace app
