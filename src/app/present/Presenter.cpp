#include "app/present/Presenter.h"

namespace app {

int ClipRects(SDL_Rect* rects, int count, const SDL_Rect& area) {
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        SDL_Rect r;
        if (SDL_IntersectRect(&rects[i], &area, &r)) rects[kept++] = r;
    }
    return kept;
}

SDL_Rect SourceArea(cairo_surface_t* source, SDL_Point at, int width, int height) {
    SDL_Rect area{0, 0, 0, 0};
    if (!source) return area;
    const SDL_Rect window{0, 0, width, height};
    const SDL_Rect image{at.x, at.y, cairo_image_surface_get_width(source),
                         cairo_image_surface_get_height(source)};
    SDL_IntersectRect(&window, &image, &area);
    return area;
}

}  // namespace app
