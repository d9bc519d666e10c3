/*
 * Paints a whole form into an image with nothing kept from earlier frames, in two separate ways.
 * One collects a display list and composites its sprites, with direct Cairo drawing for the rest;
 * the other walks the control tree and draws each control straight through its own transform. Both
 * lay the background first and flush the target last. The functions that return a surface first
 * replace an unusable scale by 1, while those given a target take the scale as it is.
 */
#include "render/ReferencePainter.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "render/Brush.h"
#include "render/FrameArea.h"
#include "render/ItemPainter.h"
#include "render/ShapePath.h"
#include "render/Sprite.h"
#include "scene/Form.h"
#include "scene/Shapes.h"
#include "scene/Text.h"

using scene::TBoxI;
using scene::TControl;
using scene::TMatrix;

namespace render {

namespace {

// Paints `items` over the form's background into `target`, an image whose pixels are the
// device pixels of `frame` (its corner at the origin): each item's sprite painted anew and
// composited pixel for pixel over its box, the rest of it drawn with Cairo through that box.
void PaintDisplayList(cairo_surface_t* target, const TBoxI& frame, const TDisplayList& items,
                      const TItemStates& states) {
    cairo_t* cr = cairo_create(target);
    PaintBackground(cr, &frame, &frame + 1);
    TSpritePainter sprites;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const TDrawItem& item = items[i];
        const TItemState& state = states[i];
        // Clipping limits only what is written: the sprite is still placed by the corner of its
        // full SpriteBox, so an item cut by the frame's edge keeps its position.
        const TBoxI box = item.Box.Intersect(frame);
        if (box.Empty()) continue;
        if (state.Sprite) {
            // The sprite writes the target's pixels itself, past Cairo.
            cairo_surface_flush(target);
            sprites.Paint(item, state)
                .CompositeOver(target, state.SpriteBox.X0, state.SpriteBox.Y0, box);
            // Cairo has to be told of pixels written behind its back before it draws on the
            // surface again.
            cairo_surface_mark_dirty_rectangle(target, box.X0, box.Y0, box.Width(), box.Height());
        }
        // An item with a sprite goes on only if it has Text; one without goes on unless it is a
        // Label lacking Text.
        if ((!state.Sprite && item.Kind != TDrawKind::Label) || item.Text) {
            // Clips only ever shrink by intersection, so without the save and restore each item
            // would be confined to the boxes before it.
            cairo_save(cr);
            cairo_rectangle(cr, box.X0, box.Y0, box.Width(), box.Height());
            cairo_clip(cr);
            PaintDirect(cr, item, !state.Sprite, true);
            cairo_restore(cr);
        }
    }
    cairo_destroy(cr);
    cairo_surface_flush(target);
}

}  // namespace

void PaintFromScratch(const scene::TForm& form, double scale, cairo_surface_t* target) {
    // The callback hands out references, so each layout sits behind its own pointer and stays put
    // when the vector grows; the vector must outlive the painting.
    std::vector<std::unique_ptr<TTextLayout>> texts;
    const TBoxI frame = DeviceSize(form, scale);
    TItemStates states;
    const TDisplayList items = CollectDrawItems(
        form, scene::TMatrix::Scale(scale, scale), frame,
        [&texts](const scene::TTextControl& c, const scene::TMatrix& m) -> const TTextLayout& {
            texts.push_back(std::make_unique<TTextLayout>(MakeTextKey(c, m)));
            return *texts.back();
        },
        std::nullopt, &states);
    PaintDisplayList(target, frame, items, states);
}

namespace {

// As the renderer does, a scale that makes no frame is taken as 1.
double UsableScale(double scale) { return scale > 0 && std::isfinite(scale) ? scale : 1; }

TSurfacePtr NewFrame(const scene::TForm& form, double scale) {
    const TBoxI size = DeviceSize(form, scale);
    return TSurfacePtr(cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.Width(), size.Height()));
}

// Cairo refuses a transform that is not finite or not invertible.
bool Invertible(const TMatrix& m) {
    // Inversion overwrites its argument, hence the copy. The determinant involves only A to D, so
    // the translation is tested separately.
    cairo_matrix_t c;
    cairo_matrix_init(&c, m.A, m.B, m.C, m.D, m.E, m.F);
    return std::isfinite(m.E) && std::isfinite(m.F) &&
           cairo_matrix_invert(&c) == CAIRO_STATUS_SUCCESS;
}

// Parents are painted before their children, which therefore lie on top. Opacity multiplies on the
// way down: 0.5 inside 0.5 gives 0.25. A control skipped here takes its whole subtree with it.
void PaintControls(cairo_t* cr, const scene::TObject& parent, const TMatrix& m, double opacity) {
    for (std::size_t i = 0; i < parent.ChildrenCount(); ++i) {
        const auto* c = dynamic_cast<const TControl*>(parent.Children(i));
        // The negated comparisons also reject NaN.
        if (!c || !c->Visible() || !(c->Width() >= 1) || !(c->Height() >= 1)) continue;
        const double op = opacity * std::clamp(static_cast<double>(c->Opacity()), 0.0, 1.0);
        const TMatrix device = m * c->LocalMatrix();
        if (!(op > 0) || !Invertible(device)) continue;
        cairo_save(cr);
        SetMatrix(cr, device);
        if (const auto* button = dynamic_cast<const scene::TButton*>(c)) {
            PaintButtonFace(cr, *button, op);
        } else if (const auto* shape = dynamic_cast<const scene::TShape*>(c)) {
            TDrawKind kind = TDrawKind::Rectangle;
            // The first match wins, so a class must be tested before any it derives from.
            if (dynamic_cast<const scene::TPie*>(c))
                kind = TDrawKind::Pie;
            else if (dynamic_cast<const scene::TCircle*>(c))
                kind = TDrawKind::Circle;
            else if (dynamic_cast<const scene::TEllipse*>(c))
                kind = TDrawKind::Ellipse;
            PaintShape(cr, *shape, kind, op);
        }
        // Not an else branch: a button that is also a text control gets its text over its face.
        if (const auto* text = dynamic_cast<const scene::TTextControl*>(c)) {
            const TTextLayout layout(MakeTextKey(*text, device));
            PaintText(cr, layout, op);
        }
        cairo_restore(cr);
        // The context is restored by now, since `device` already carries every transform above the
        // child.
        PaintControls(cr, *c, device, op);
    }
}

}  // namespace

TSurfacePtr DrawForm(const scene::TForm& form, double scale) {
    scale = UsableScale(scale);
    TSurfacePtr s = NewFrame(form, scale);
    PaintFromScratch(form, scale, s.get());
    return s;
}

void PaintReference(const scene::TForm& form, double scale, cairo_surface_t* target) {
    cairo_t* cr = cairo_create(target);
    const TBoxI frame = DeviceSize(form, scale);
    PaintBackground(cr, &frame, &frame + 1);
    const TMatrix base = TMatrix::Scale(scale, scale);
    // With a base that cannot be inverted, such as scale 0, only the background is painted.
    if (Invertible(base)) PaintControls(cr, form, base, 1.0);
    cairo_destroy(cr);
    cairo_surface_flush(target);
}

// Sized and formatted as in DrawForm, so both images of one form and scale can be compared pixel
// by pixel.
TSurfacePtr DrawReference(const scene::TForm& form, double scale) {
    scale = UsableScale(scale);
    TSurfacePtr s = NewFrame(form, scale);
    PaintReference(form, scale, s.get());
    return s;
}

}  // namespace render
