/*
 * Draws the background and single items through a Cairo context, each between a save and a
 * restore, so that the caller's transform, source and operator come back. Text goes last, over the
 * shape or face.
 */
#include "render/ItemPainter.h"

#include "render/Brush.h"
#include "render/ShapePath.h"

using scene::TBoxI;
using scene::TShape;

namespace render {

void PaintBackground(cairo_t* cr, const TBoxI* first, const TBoxI* last) {
    cairo_save(cr);
    // SOURCE replaces the old pixels instead of blending with them.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgb(cr, ((FormBackground >> 16) & 0xFF) / 255.0,
                         ((FormBackground >> 8) & 0xFF) / 255.0, (FormBackground & 0xFF) / 255.0);
    // The boxes gather in one path for a single fill; an empty range paints nothing.
    for (; first != last; ++first)
        cairo_rectangle(cr, first->X0, first->Y0, first->Width(), first->Height());
    cairo_fill(cr);
    cairo_restore(cr);
}

void PaintDirect(cairo_t* cr, const TDrawItem& item, bool shape, bool withText) {
    cairo_save(cr);
    SetMatrix(cr, item.Device);
    // A label is painted straight onto the frame too, but it is no shape.
    if (shape && IsShape(item.Kind))
        PaintShape(cr, static_cast<const TShape&>(*item.Control), item.Kind, item.Opacity);
    // A button gets only its text here; its face is painted by PaintWhole.
    if (item.Text && withText) PaintText(cr, *item.Text, item.Opacity);
    cairo_restore(cr);
}

void PaintWhole(cairo_t* cr, const TDrawItem& item) {
    cairo_save(cr);
    SetMatrix(cr, item.Device);
    // A label matches neither branch and paints its text alone.
    if (item.Kind == TDrawKind::Button)
        PaintButtonFace(cr, static_cast<const scene::TButton&>(*item.Control), item.Opacity);
    else if (IsShape(item.Kind))
        PaintShape(cr, static_cast<const TShape&>(*item.Control), item.Kind, item.Opacity);
    if (item.Text) PaintText(cr, *item.Text, item.Opacity);
    cairo_restore(cr);
}

}  // namespace render
