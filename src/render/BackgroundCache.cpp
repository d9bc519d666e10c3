/*
 * Composes the leading items of a painting order through the caller's compositor into a fresh
 * surface, then keeps the pixels together with copies of those items and their states.
 */
#include "render/BackgroundCache.h"

namespace render {

void TBackgroundCache::Draw(std::size_t count, const scene::TBoxI& frame,
                            const TComposition& sources, TCompositor& compositor) {
    Clear();
    // Opaque everywhere, as its first layer is the form's background: rows are copied whole.
    TSurfacePtr surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, frame.Width(), frame.Height()));
    const auto end = static_cast<std::ptrdiff_t>(count);
    // Compose paints to the end of its list, so cutting the copies at `count` is what stops it
    // there; `count` must not exceed either list.
    Items_.assign(sources.Items->begin(), sources.Items->begin() + end);
    States_.assign(sources.States->begin(), sources.States->begin() + end);
    TComposition c = sources;
    c.Items = &Items_;
    c.States = &States_;
    c.First = 0;
    c.Background = nullptr;
    {
        TFrameContext cr(surface.get());
        compositor.Compose(cr, c, {0, 0, frame.Width(), frame.Height()});
    }
    cairo_surface_flush(surface.get());
    Image_ = TRowImage(surface.get());
}

void TBackgroundCache::Clear() {
    Image_ = {};
    Items_.clear();
    States_.clear();
}

}  // namespace render
