// Frames shown through an SDL renderer: the damaged rectangles of each frame are copied into
// a streaming texture of the window's pixel size, which is drawn over the whole window and
// presented. It works where the window has no surface of its own, as on screens of a depth
// SDL has no pixel format for (its OpenGL renderer converts).
#pragma once

#include "app/present/Presenter.h"

namespace app {

class TTexturePresenter final : public IPresenter {
public:
    // Makes a renderer for `window`, which may recreate the window for it, and limits the
    // window's size to the renderer's largest texture; throws EPresentError with SDL's
    // reason when there is no renderer. Begin throws it for a larger window.
    explicit TTexturePresenter(SDL_Window* window);
    ~TTexturePresenter() override;
    TTexturePresenter(const TTexturePresenter&) = delete;
    TTexturePresenter& operator=(const TTexturePresenter&) = delete;

    bool Begin(bool& fresh) override;
    cairo_surface_t* Direct() const override { return nullptr; }
    int Width() const override { return Width_; }
    int Height() const override { return Height_; }
    const char* Kind() const override { return "a texture"; }
    void Present(SDL_Rect* rects, int count, cairo_surface_t* source, SDL_Point sourceAt) override;

private:
    SDL_Renderer* Renderer_ = nullptr;
    SDL_Texture* Texture_ = nullptr;
    int Width_ = 0, Height_ = 0;
    // The renderer's largest texture, and so the largest window it draws.
    int MaxWidth_ = 0, MaxHeight_ = 0;
};

}  // namespace app
