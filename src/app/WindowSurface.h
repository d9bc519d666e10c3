// The pixels of a window: its SDL surface, seen by Cairo as an RGB24 image when its layout
// allows, so a frame needs no conversion on its way to the screen.
#pragma once

#include <SDL.h>
#include <cairo.h>

namespace app {

class TWindowSurface {
public:
    explicit TWindowSurface(SDL_Window* window) : Window_(window) {}
    ~TWindowSurface();
    TWindowSurface(const TWindowSurface&) = delete;
    TWindowSurface& operator=(const TWindowSurface&) = delete;

    // Fetches the window's surface for the next frame; false when SDL has none. SDL replaces
    // the surface after a resize, so this runs every frame; `fresh` tells that the surface
    // is new and holds nothing drawn yet.
    bool Begin(bool& fresh);
    // The window's pixels as a Cairo image, or nullptr when their format is not Cairo's
    // RGB24 (then Present converts).
    cairo_surface_t* Direct() const { return Direct_; }
    int Width() const { return Width_; }
    int Height() const { return Height_; }

    // Shows the rectangles (in pixels, clipped here to the surface) of the frame on screen.
    // When there is no direct image they are first converted from `source`, an RGB24 image
    // of the frame.
    void Present(SDL_Rect* rects, int count, cairo_surface_t* source);

private:
    void Release();

    SDL_Window* Window_;
    SDL_Surface* Target_ = nullptr;
    void* Pixels_ = nullptr;
    int Width_ = 0, Height_ = 0, Pitch_ = 0;
    cairo_surface_t* Direct_ = nullptr;
};

}  // namespace app
