#include "render/BackgroundCache.h"

namespace render {

bool TBackgroundCache::Holds(const TDisplayList& items) const {
    // Compared item by item rather than looked up among the marks: the cache holds the few
    // leading items, and the comparison also tells that they still lead the painting order.
    if (!Image_.Surface() || Items_.size() > items.size()) return false;
    for (std::size_t i = 0; i < Items_.size(); ++i)
        if (!Items_[i].SameAs(items[i])) return false;
    return true;
}

void TBackgroundCache::Draw(const TDisplayList& items, std::size_t count, const scene::TBoxI& frame,
                            const TComposition& sources, TCompositor& compositor) {
    Clear();
    // Opaque everywhere, as its first layer is the form's background: rows are copied whole.
    TSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, frame.Width(), frame.Height()));
    Items_.assign(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(count));
    TComposition c = sources;
    c.Items = &Items_;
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
}

}  // namespace render
