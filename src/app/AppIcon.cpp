/*
 * Runs the painter on a Cairo image and, for a window, copies the pixels row by row into an SDL
 * surface, undoing Cairo's alpha premultiplication on the way.
 */
#include "app/AppIcon.h"

#include <algorithm>
#include <utility>

namespace app {

cairo_surface_t* NewAppIconImage(const binding::TIconPainter& paint, int size) {
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(image);
    // An empty painter leaves the image fully transparent.
    if (paint) paint(cr, size);
    cairo_destroy(cr);
    // Completes pending drawing, so that the pixels can be read directly from memory.
    cairo_surface_flush(image);
    return image;
}

void SetAppIcon(SDL_Window* window, const binding::TIconPainter& paint, int size) {
    if (!paint) return;
    cairo_surface_t* image = NewAppIconImage(paint, size);
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_ARGB8888);
    if (icon && cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
        // Cairo keeps colours premultiplied by alpha, SDL wants them straight.
        const unsigned char* src = cairo_image_surface_get_data(image);
        const int srcStride = cairo_image_surface_get_stride(image);
        for (int y = 0; y < size; ++y) {
            // Each row starts at its own surface's stride, since the two may pad rows differently.
            const auto* in = reinterpret_cast<const Uint32*>(src + y * srcStride);
            auto* out = reinterpret_cast<Uint32*>(static_cast<unsigned char*>(icon->pixels) +
                                                  y * icon->pitch);
            for (int x = 0; x < size; ++x) {
                const Uint32 p = in[x];
                const Uint32 a = p >> 24;
                // A clear pixel has no colour to recover, and dividing by its alpha would fail.
                if (a == 0) {
                    out[x] = 0;
                    continue;
                }
                // Adding a / 2 rounds to nearest: c = 64 at a = 128 gives 16384 / 128 = 128. The
                // cap keeps a channel from spilling into its neighbour.
                auto straight = [a](Uint32 c) {
                    return std::min<Uint32>(255, (c * 255 + a / 2) / a);
                };
                out[x] = (a << 24) | (straight((p >> 16) & 0xFF) << 16) |
                         (straight((p >> 8) & 0xFF) << 8) | straight(p & 0xFF);
            }
        }
        SDL_SetWindowIcon(window, icon);
    }
    // SDL has copied the pixels by now.
    if (icon) SDL_FreeSurface(icon);
    cairo_surface_destroy(image);
}

}  // namespace app
