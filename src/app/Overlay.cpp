#include "app/Overlay.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>

#include "app/TextPixels.h"
#include "render/Brush.h"

namespace app {

namespace {

// The size of a text's letters in a frame of `width` × `height` pixels.
double LetterSize(const TOverlay::TText& text, int width, int height) {
    return std::max(text.MinPixels, std::min(width, height) * text.Size);
}

// The text laid out in `cr`'s font setting at `size` pixels; the caller unrefs it.
PangoLayout* LayOut(cairo_t* cr, const TOverlay::TText& text, double size) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Sans Bold");
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, text.Text.c_str(), -1);
    pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    return layout;
}

// The room between a backed text's letters and its box's edge, across and down, at `size`
// pixels a letter.
double PadX(double size) { return size * 0.4; }
double PadY(double size) { return size * 0.15; }

// Where the layout's top left corner goes for the text's centre to stand where it asks, at
// `scale` pixels a unit.
void Origin(const TOverlay::TText& text, PangoLayout* layout, int width, int height, double scale,
            double size, double& x, double& y) {
    int textWidth = 0, textHeight = 0;
    pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
    x = text.X * width - textWidth / 2.0;
    const double top = text.TopUnits * scale + (text.Backed ? PadY(size) : 0);
    y = std::max(text.Y * height - textHeight / 2.0, top);
}

// The letters' extent, ink and logical, with the layout's corner at (x, y).
struct TExtent {
    double X0, Y0, X1, Y1;
};
TExtent ExtentOf(PangoLayout* layout, double x, double y) {
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    return {x + std::min(ink.x, logical.x), y + std::min(ink.y, logical.y),
            x + std::max(ink.x + ink.width, logical.x + logical.width),
            y + std::max(ink.y + ink.height, logical.y + logical.height)};
}

constexpr double kPi = std::numbers::pi;

// The path of a backed text's box around `letters`.
void BackingPath(cairo_t* cr, const TExtent& letters, double size) {
    const double x0 = letters.X0 - PadX(size), y0 = letters.Y0 - PadY(size);
    const double x1 = letters.X1 + PadX(size), y1 = letters.Y1 + PadY(size);
    const double r = std::min(size * 0.4, (y1 - y0) / 2);
    cairo_new_sub_path(cr);
    cairo_arc(cr, x1 - r, y0 + r, r, -kPi / 2, 0);
    cairo_arc(cr, x1 - r, y1 - r, r, 0, kPi / 2);
    cairo_arc(cr, x0 + r, y1 - r, r, kPi / 2, kPi);
    cairo_arc(cr, x0 + r, y0 + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

// The pixels of `frame` a text covers whose letters stand at `letters`, at `size` pixels a
// letter. The letters' edge is stroked half its width outside them, a backing box stands its
// pad outside them; either is smoothed a pixel further.
scene::TBoxI TextBox(const TOverlay::TText& text, const TExtent& letters, double size,
                     const scene::TBoxI& frame) {
    const double edgeX = text.Backed ? PadX(size) + 2 : size / 16 + 2;
    const double edgeY = text.Backed ? PadY(size) + 2 : size / 16 + 2;
    const double x0 = letters.X0 - edgeX, y0 = letters.Y0 - edgeY;
    const double x1 = letters.X1 + edgeX, y1 = letters.Y1 + edgeY;
    const auto clampTo = [](double v, int lo, int hi) {
        return static_cast<int>(std::clamp(v, static_cast<double>(lo), static_cast<double>(hi)));
    };
    return scene::TBoxI{
        clampTo(std::floor(x0), frame.X0, frame.X1), clampTo(std::floor(y0), frame.Y0, frame.Y1),
        clampTo(std::ceil(x1), frame.X0, frame.X1), clampTo(std::ceil(y1), frame.Y0, frame.Y1)};
}

}  // namespace

TOverlay::TId TOverlay::Add(TText text) {
    Items_.push_back({std::move(text), false, false, {}, {}});
    return Items_.size() - 1;
}

void TOverlay::Show(TId id, bool shown) {
    TItem& item = Items_[id];
    if (item.Shown == shown) return;
    item.Shown = shown;
    item.Changed = true;
}

void TOverlay::SetText(TId id, std::string text) {
    TItem& item = Items_[id];
    if (item.Text.Text == text) return;
    item.Text.Text = std::move(text);
    item.Changed = true;
}

void TOverlay::SetScale(double pixelsPerUnit) {
    if (pixelsPerUnit == Scale_) return;
    Scale_ = pixelsPerUnit;
    for (TItem& item : Items_) item.Changed = item.Changed || item.Text.TopUnits > 0;
}

bool TOverlay::Changed() const {
    return std::any_of(Items_.begin(), Items_.end(), [](const TItem& i) { return i.Changed; });
}

scene::TBoxI TOverlay::BoxOf(const TText& text, const scene::TBoxI& frame) const {
    if (text.Dims) return frame;
    // Measured on an image as the frame is, so that the letters' metrics are the same.
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    cairo_t* cr = cairo_create(scratch);
    const double size = LetterSize(text, frame.Width(), frame.Height());
    PangoLayout* layout = LayOut(cr, text, size);
    double x = 0, y = 0;
    Origin(text, layout, frame.Width(), frame.Height(), Scale_, size, x, y);
    const scene::TBoxI box = TextBox(text, ExtentOf(layout, x, y), size, frame);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(scratch);
    return box;
}

std::vector<scene::TBoxI> TOverlay::TakeDamage(const scene::TBoxI& frame) {
    const bool newFrame = !(frame == Frame_);
    Frame_ = frame;
    std::vector<scene::TBoxI> damage;
    for (TItem& item : Items_) {
        if (!item.Changed && !newFrame) continue;
        if (!item.Drawn.Empty()) damage.push_back(item.Drawn);
        item.Drawn = item.Shown ? BoxOf(item.Text, frame) : scene::TBoxI{};
        if (!item.Drawn.Empty()) damage.push_back(item.Drawn);
        item.Changed = false;
    }
    return damage;
}

const TOverlay::TShape& TOverlay::ShapeOf(TItem& item, cairo_t* cr, int width, int height) const {
    TShape& shape = item.Shape;
    const TText& text = item.Text;
    if (shape.Letters && shape.Text == text.Text && shape.Width == width &&
        shape.Height == height && shape.Scale == Scale_)
        return shape;
    const double size = LetterSize(text, width, height);
    PangoLayout* layout = LayOut(cr, text, size);
    double x = 0, y = 0;
    Origin(text, layout, width, height, Scale_, size, x, y);
    shape.Backing.reset();
    if (text.Backed) {
        BackingPath(cr, ExtentOf(layout, x, y), size);
        shape.Backing.reset(cairo_copy_path(cr));
        cairo_new_path(cr);
    }
    cairo_move_to(cr, x, y);
    pango_cairo_layout_path(cr, layout);
    shape.Letters.reset(cairo_copy_path(cr));
    cairo_new_path(cr);
    shape.Box = TextBox(text, ExtentOf(layout, x, y), size, {0, 0, width, height});
    g_object_unref(layout);
    shape.BackingCover =
        shape.Backing ? CoverageOf(*shape.Backing, shape.Box) : std::vector<std::uint8_t>{};
    shape.EdgeCover = shape.Backing ? std::vector<std::uint8_t>{}
                                    : CoverageOf(*shape.Letters, shape.Box, size / 8);
    shape.LetterCover = CoverageOf(*shape.Letters, shape.Box);
    shape.Text = text.Text;
    shape.Width = width;
    shape.Height = height;
    shape.Scale = Scale_;
    shape.Size = size;
    return shape;
}

void TOverlay::Paint(cairo_surface_t* target, const std::vector<scene::TBoxI>& boxes) {
    // A text is drawn again where the boxes meet its own pixels, and not at all where they
    // miss them: a frame where only the field moved draws only the texts it moved under.
    const auto reached = [&boxes](const TItem& i) {
        return i.Shown && std::any_of(boxes.begin(), boxes.end(), [&i](const scene::TBoxI& b) {
                   return !b.Intersect(i.Drawn).Empty();
               });
    };
    if (std::none_of(Items_.begin(), Items_.end(), reached)) return;
    const int width = cairo_image_surface_get_width(target);
    const int height = cairo_image_surface_get_height(target);
    cairo_t* cr = cairo_create(target);
    // Laid out before any clip, which would leave letters out of the outlines kept.
    for (TItem& item : Items_)
        if (reached(item)) ShapeOf(item, cr, width, height);
    if (std::any_of(Items_.begin(), Items_.end(),
                    [](const TItem& i) { return i.Shown && i.Text.Dims; })) {
        for (const scene::TBoxI& box : boxes)
            cairo_rectangle(cr, box.X0, box.Y0, box.Width(), box.Height());
        cairo_clip(cr);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.4);
        cairo_paint(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(target);

    // White on a dark box, or with a dark edge: legible over whatever the frame shows.
    static const std::uint32_t kBacking = render::PremultipliedPixel(0.05, 0.05, 0.08, 0.62);
    static const std::uint32_t kEdge = render::PremultipliedPixel(0.1, 0.1, 0.1, 1);
    static const std::uint32_t kLetters = render::PremultipliedPixel(1, 1, 1, 1);
    unsigned char* data = cairo_image_surface_get_data(target);
    const int stride = cairo_image_surface_get_stride(target);
    for (const TItem& item : Items_) {
        if (!reached(item)) continue;
        const TShape& shape = item.Shape;
        for (const scene::TBoxI& box : boxes) {
            const scene::TBoxI part = box.Intersect(item.Drawn).Intersect(shape.Box);
            if (part.Empty()) continue;
            for (int y = part.Y0; y < part.Y1; ++y) {
                auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) *
                                                                        stride);
                // The coverage of the row's pixel x is at `at` + x.
                const std::ptrdiff_t at =
                    static_cast<std::ptrdiff_t>(y - shape.Box.Y0) * shape.Box.Width() -
                    shape.Box.X0;
                for (int x = part.X0; x < part.X1; ++x) {
                    std::uint32_t pixel = row[x];
                    if (shape.Backing) {
                        if (const std::uint32_t a = shape.BackingCover[at + x])
                            pixel = BlendOver(kBacking, a, pixel);
                    } else if (const std::uint32_t a = shape.EdgeCover[at + x]) {
                        pixel = BlendOpaque(kEdge, a, pixel);
                    }
                    if (const std::uint32_t a = shape.LetterCover[at + x])
                        pixel = BlendOpaque(kLetters, a, pixel);
                    row[x] = pixel;
                }
            }
            cairo_surface_mark_dirty_rectangle(target, part.X0, part.Y0, part.Width(),
                                               part.Height());
        }
    }
}

}  // namespace app
