#include "render/ReferencePainter.h"

#include <cmath>
#include <memory>
#include <vector>

#include "render/FrameArea.h"
#include "render/ItemPainter.h"
#include "render/Sprite.h"

using scene::TBoxI;

namespace render {

void PaintDisplayList(cairo_surface_t* target, const TBoxI& frame, const TDisplayList& items) {
    cairo_t* cr = cairo_create(target);
    PaintBackground(cr, &frame, &frame + 1);
    TSpritePainter sprites;
    for (const TDrawItem& item : items) {
        const TBoxI box = item.Box.Intersect(frame);
        if (box.Empty()) continue;
        if (item.Sprite) {
            // The sprite writes the target's pixels itself, past Cairo.
            cairo_surface_flush(target);
            sprites.Paint(item).CompositeOver(target, item.SpriteBox.X0, item.SpriteBox.Y0, box);
            cairo_surface_mark_dirty_rectangle(target, box.X0, box.Y0, box.Width(), box.Height());
        }
        if ((!item.Sprite && item.Kind != TDrawKind::Label) || item.Text) {
            cairo_save(cr);
            cairo_rectangle(cr, box.X0, box.Y0, box.Width(), box.Height());
            cairo_clip(cr);
            PaintDirect(cr, item, true);
            cairo_restore(cr);
        }
    }
    cairo_destroy(cr);
    cairo_surface_flush(target);
}

void PaintFromScratch(const scene::TForm& form, double scale, cairo_surface_t* target) {
    std::vector<std::unique_ptr<TTextLayout>> texts;
    const TBoxI frame = DeviceSize(form, scale);
    const TDisplayList items = CollectDrawItems(
        form, scene::TMatrix::Scale(scale, scale), frame,
        [&texts](const scene::TTextControl& c, const scene::TMatrix& m) -> const TTextLayout& {
            texts.push_back(std::make_unique<TTextLayout>(MakeTextKey(c, m)));
            return *texts.back();
        });
    PaintDisplayList(target, frame, items);
}

TSurfacePtr DrawForm(const scene::TForm& form, double scale) {
    // As the renderer does, a scale that makes no frame is taken as 1.
    if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
    const TBoxI size = DeviceSize(form, scale);
    TSurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.Width(), size.Height()));
    PaintFromScratch(form, scale, s.get());
    return s;
}

}  // namespace render
