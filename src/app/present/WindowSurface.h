// The pixels of a window: its SDL surface, seen by Cairo as an RGB24 image when its layout
// allows, so a frame needs no conversion on its way to the screen.
#pragma once

#include "app/present/Presenter.h"

namespace app {

class TWindowSurface final : public IPresenter {
public:
    explicit TWindowSurface(SDL_Window* window) : Window_(window) {}
    ~TWindowSurface() override;
    TWindowSurface(const TWindowSurface&) = delete;
    TWindowSurface& operator=(const TWindowSurface&) = delete;

    // Fetches the window's surface for the next frame. SDL replaces the surface after a
    // resize, so this runs every frame.
    bool Begin(bool& fresh) override;
    // The window's pixels, or nullptr when their format is not Cairo's RGB24 (then Present
    // converts).
    cairo_surface_t* Direct() const override { return Direct_; }
    int Width() const override { return Width_; }
    int Height() const override { return Height_; }
    const char* Kind() const override { return "the window surface"; }
    void Present(SDL_Rect* rects, int count, cairo_surface_t* source, SDL_Point sourceAt) override;

private:
    void Release();

    SDL_Window* Window_;
    SDL_Surface* Target_ = nullptr;
    void* Pixels_ = nullptr;
    int Width_ = 0, Height_ = 0, Pitch_ = 0;
    cairo_surface_t* Direct_ = nullptr;
};

}  // namespace app
