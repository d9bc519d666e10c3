#include "app/present/WindowSurface.h"

#include <string>

namespace app {

TWindowSurface::~TWindowSurface() { Release(); }

void TWindowSurface::Release() {
    if (Direct_) cairo_surface_destroy(Direct_);
    Direct_ = nullptr;
    Target_ = nullptr;
    Pixels_ = nullptr;
    Width_ = Height_ = Pitch_ = 0;
}

bool TWindowSurface::Begin(bool& fresh) {
    fresh = false;
    SDL_Surface* target = SDL_GetWindowSurface(Window_);
    if (!target) {
        Release();
        throw EPresentError(std::string("cannot draw in the window: ") + SDL_GetError());
    }
    if (target->w <= 0 || target->h <= 0) {
        Release();
        return false;
    }
    // A new surface after a resize may reuse the old one's address, so its pixels and
    // layout are compared too.
    if (target == Target_ && target->pixels == Pixels_ && target->w == Width_ &&
        target->h == Height_ && target->pitch == Pitch_) {
        if (Direct_) cairo_surface_mark_dirty(Direct_);
        return true;
    }
    Release();
    fresh = true;
    Target_ = target;
    Pixels_ = target->pixels;
    Width_ = target->w;
    Height_ = target->h;
    Pitch_ = target->pitch;
    // XRGB8888 in native byte order is exactly Cairo's RGB24, whose rows must start on
    // 4-byte boundaries. A surface that must be locked may move its pixels, so it is
    // converted instead.
    if (target->format->format == SDL_PIXELFORMAT_RGB888 && !SDL_MUSTLOCK(target) &&
        target->pitch % 4 == 0 && target->pitch >= target->w * 4) {
        Direct_ = cairo_image_surface_create_for_data(static_cast<unsigned char*>(target->pixels),
                                                      CAIRO_FORMAT_RGB24, target->w, target->h,
                                                      target->pitch);
        if (cairo_surface_status(Direct_) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(Direct_);
            Direct_ = nullptr;
        }
    }
    return true;
}

void TWindowSurface::Present(SDL_Rect* rects, int count, cairo_surface_t* source,
                             SDL_Point sourceAt) {
    if (!Target_) return;
    int kept = 0;
    if (Direct_) {
        kept = ClipRects(rects, count, {0, 0, Width_, Height_});
    } else {
        if (!source || cairo_image_surface_get_format(source) != CAIRO_FORMAT_RGB24) return;
        kept = ClipRects(rects, count, SourceArea(source, sourceAt, Width_, Height_));
        if (kept == 0) return;
        cairo_surface_flush(source);
        SDL_Surface* from = SDL_CreateRGBSurfaceWithFormatFrom(
            cairo_image_surface_get_data(source), cairo_image_surface_get_width(source),
            cairo_image_surface_get_height(source), 32, cairo_image_surface_get_stride(source),
            SDL_PIXELFORMAT_RGB888);
        if (!from) return;
        // The blit converts to the window's format and locks the target when it must.
        for (int i = 0; i < kept; ++i) {
            SDL_Rect src{rects[i].x - sourceAt.x, rects[i].y - sourceAt.y, rects[i].w, rects[i].h};
            SDL_Rect dst = rects[i];
            SDL_BlitSurface(from, &src, Target_, &dst);
        }
        SDL_FreeSurface(from);
    }
    if (kept > 0) SDL_UpdateWindowSurfaceRects(Window_, rects, kept);
}

}  // namespace app
