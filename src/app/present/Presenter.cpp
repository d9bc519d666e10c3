/*
 * Picks how frames reach the screen, makes the presenter for it and does the rectangle arithmetic
 * that presenters share. ChoosePresentPath only names a path: MakePresenter turns to the texture
 * when the window surface fails. SourceArea gives the area to which ClipRects then cuts a frame's
 * rectangles.
 */
#include "app/present/Presenter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/present/TexturePresenter.h"
#include "app/present/WaylandShmPresenter.h"
#include "app/present/WindowSurface.h"

namespace app {

TPresentPath ChoosePresentPath() {
    const char* forced = std::getenv("PLUMWICK_PRESENT");
    if (forced && std::strcmp(forced, "texture") == 0) return TPresentPath::Texture;
    // An empty value counts as unset, and an unknown one only warns.
    if (forced && *forced)
        std::fprintf(stderr,
                     "plumwick: PLUMWICK_PRESENT=%s is not a way of presenting this "
                     "program knows (texture); the window is shown the usual way\n",
                     forced);
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "wayland") == 0) return TPresentPath::WaylandShm;
    return TPresentPath::WindowSurface;
}

std::unique_ptr<IPresenter> MakePresenter(SDL_Window* window, TPresentPath path) {
    // This path does not fall back to the texture: the error is thrown on, naming the variable
    // that selects it.
    if (path == TPresentPath::WaylandShm) {
        try {
            return std::make_unique<TWaylandShmPresenter>(window);
        } catch (const EPresentError& e) {
            throw EPresentError(std::string("cannot draw in a window on this screen: ") + e.what() +
                                " (PLUMWICK_PRESENT=texture draws through OpenGL)");
        }
    }
    std::string noSurface;
    if (path == TPresentPath::WindowSurface) {
        if (SDL_GetWindowSurface(window)) return std::make_unique<TWindowSurface>(window);
        // Kept now, because the renderer's attempt below may replace SDL's error text.
        noSurface = std::string(SDL_GetError()) + "; ";
    }
    try {
        return std::make_unique<TTexturePresenter>(window);
    } catch (const EPresentError& e) {
        throw EPresentError("cannot draw in a window on this screen: " + noSurface + e.what());
    }
}

int ClipRects(SDL_Rect* rects, int count, const SDL_Rect& area) {
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        SDL_Rect r;
        // Writing in place loses nothing, as kept never passes i: with the second of three
        // outside, the third moves to index 1 and 2 is returned.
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
    // A 300 x 200 image at 700,500 in an 800 x 600 window gives 100 x 100 at 700,500.
    SDL_IntersectRect(&window, &image, &area);
    return area;
}

}  // namespace app
