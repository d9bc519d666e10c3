/*
 * Trims rectangles in place to a width by height area, packing the non-empty ones at the front.
 */
#include "app/Presenter.h"

#include <algorithm>

namespace app {

int ClipRects(SDL_Rect* rects, int count, int width, int height) {
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        SDL_Rect r = rects[i];
        // Taken before the corner moves, which would shift these edges.
        const int x1 = std::min(r.x + r.w, width), y1 = std::min(r.y + r.h, height);
        r.x = std::max(r.x, 0);
        r.y = std::max(r.y, 0);
        r.w = x1 - r.x;
        r.h = y1 - r.y;
        if (r.w > 0 && r.h > 0) rects[kept++] = r;
    }
    return kept;
}

}  // namespace app
