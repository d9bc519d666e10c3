#include "app/present/TexturePresenter.h"

#include <string>

namespace app {

TTexturePresenter::TTexturePresenter(SDL_Window* window) {
    Renderer_ = SDL_CreateRenderer(window, -1, 0);
    if (!Renderer_) throw EPresentError(std::string("no renderer: ") + SDL_GetError());
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(Renderer_, &info) == 0) {
        MaxWidth_ = info.max_texture_width;
        MaxHeight_ = info.max_texture_height;
    }
    // The window manager is asked to keep the window within what the renderer can draw.
    if (MaxWidth_ > 0 && MaxHeight_ > 0) SDL_SetWindowMaximumSize(window, MaxWidth_, MaxHeight_);
}

TTexturePresenter::~TTexturePresenter() {
    if (Texture_) SDL_DestroyTexture(Texture_);
    SDL_DestroyRenderer(Renderer_);
}

bool TTexturePresenter::Begin(bool& fresh) {
    fresh = false;
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(Renderer_, &w, &h) != 0)
        throw EPresentError(std::string("cannot draw in the window: ") + SDL_GetError());
    if (w <= 0 || h <= 0) return false;
    if ((MaxWidth_ > 0 && w > MaxWidth_) || (MaxHeight_ > 0 && h > MaxHeight_))
        throw EPresentError("cannot draw in a window of " + std::to_string(w) + " x " +
                            std::to_string(h) + " pixels: the renderer draws at most " +
                            std::to_string(MaxWidth_) + " x " + std::to_string(MaxHeight_));
    if (Texture_ && w == Width_ && h == Height_) return true;

    if (Texture_) SDL_DestroyTexture(Texture_);
    Width_ = Height_ = 0;
    // XRGB8888 in native byte order, as Cairo's RGB24 frame: the rectangles are copied as
    // they are, and the renderer converts to the screen's format.
    Texture_ =
        SDL_CreateTexture(Renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (!Texture_) throw EPresentError(std::string("cannot draw in the window: ") + SDL_GetError());
    Width_ = w;
    Height_ = h;
    fresh = true;
    return true;
}

void TTexturePresenter::Present(SDL_Rect* rects, int count, cairo_surface_t* source,
                                SDL_Point sourceAt) {
    if (!Texture_ || !source || cairo_image_surface_get_format(source) != CAIRO_FORMAT_RGB24)
        return;
    const int kept = ClipRects(rects, count, SourceArea(source, sourceAt, Width_, Height_));
    if (kept == 0) return;
    cairo_surface_flush(source);
    const unsigned char* pixels = cairo_image_surface_get_data(source);
    const int stride = cairo_image_surface_get_stride(source);
    for (int i = 0; i < kept; ++i) {
        const SDL_Rect& r = rects[i];
        const std::ptrdiff_t offset =
            static_cast<std::ptrdiff_t>(r.y - sourceAt.y) * stride + (r.x - sourceAt.x) * 4;
        SDL_UpdateTexture(Texture_, &r, pixels + offset, stride);
    }
    // What the renderer showed is gone after a present, so the whole window is drawn again.
    SDL_RenderCopy(Renderer_, Texture_, nullptr, nullptr);
    SDL_RenderPresent(Renderer_);
}

}  // namespace app
