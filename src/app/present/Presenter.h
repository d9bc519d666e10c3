// How a window's frames reach the screen: pixels to draw into or to copy the frame from, and
// the rectangles of each frame shown.
#pragma once

#include <SDL.h>
#include <cairo.h>

#include <memory>
#include <stdexcept>

namespace app {

// SDL cannot give the window pixels to show: the window would stay black.
class EPresentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class IPresenter {
public:
    virtual ~IPresenter() = default;

    // Gets the pixels for the next frame; false while the window has none to show (an empty
    // client area). `fresh` tells that they are new and hold nothing drawn yet, as after a
    // resize. Throws EPresentError when SDL fails to give them.
    virtual bool Begin(bool& fresh) = 0;
    // The pixels as a Cairo RGB24 image that keeps what was drawn from one frame to the
    // next, or nullptr when the frame is copied in by Present.
    virtual cairo_surface_t* Direct() const = 0;
    // The size of the pixels, in pixels.
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // How the frames reach the screen, in words: "the window surface", "a texture".
    virtual const char* Kind() const = 0;

    // Shows the rectangles (in pixels, clipped here to the pixels) of the frame on screen.
    // When there is no direct image they are first copied from `source`, an RGB24 image of
    // the frame or of the part of it whose top left corner is at `sourceAt`.
    virtual void Present(SDL_Rect* rects, int count, cairo_surface_t* source,
                         SDL_Point sourceAt) = 0;
};

// How frames reach the screen. On X11 the window's own surface is shared memory, the cheapest
// path. SDL 2 gives a Wayland window device pixels only through a renderer (its window surface
// is in units, which the compositor would scale up blurred), and its renderer there is OpenGL,
// a software one on most machines without a GPU: a Wayland window is shown from the program's
// own shared-memory buffers instead. PLUMWICK_PRESENT=texture takes SDL's renderer everywhere,
// to compare.
enum class TPresentPath { WindowSurface, WaylandShm, Texture };

// The path of this program: PLUMWICK_PRESENT's, or the video driver's usual one.
TPresentPath ChoosePresentPath();

// The presenter of `path`; where the window has no surface of its own (a screen of a depth
// SDL has no pixel format for), a renderer that converts. Throws EPresentError when there is
// none.
std::unique_ptr<IPresenter> MakePresenter(SDL_Window* window, TPresentPath path);

// Clips the rectangles to `area` in place, dropping those left empty; returns how many are
// kept, at the front.
int ClipRects(SDL_Rect* rects, int count, const SDL_Rect& area);
// The part of `source` that lies inside a `width` × `height` window, its top left corner at
// `at` in the window; empty without a source.
SDL_Rect SourceArea(cairo_surface_t* source, SDL_Point at, int width, int height);

}  // namespace app
