#include "app/FontPreload.h"

#include <pango/pangocairo.h>

#include "render/TextLayout.h"

namespace app {

namespace {

// Loads the font configuration and the default face into a font map of its own, as laying out
// and drawing a line of text does.
PangoFontMap* LoadFonts() {
    PangoFontMap* map = pango_cairo_font_map_new();
    PangoContext* context = pango_font_map_create_context(map);
    pango_cairo_context_set_font_options(context, render::TextFontOptions());
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_text(layout, "The quick brown fox jumps over the lazy dog: 0123456789", -1);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, "Sans");
    pango_font_description_set_absolute_size(font, 12.0 * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 8, 8);
    cairo_t* cr = cairo_create(surface);
    pango_cairo_show_layout(cr, layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    g_object_unref(layout);
    g_object_unref(context);
    return map;
}

}  // namespace

TFontPreload::TFontPreload() : Worker_([this] { Map_ = LoadFonts(); }) {}

TFontPreload::~TFontPreload() {
    if (Worker_.joinable()) Worker_.join();
    if (Map_) g_object_unref(Map_);
}

void TFontPreload::Adopt() {
    if (!Worker_.joinable()) return;
    Worker_.join();
    // Pango keeps a default font map per thread: this one becomes the calling thread's.
    pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(Map_));
    g_object_unref(Map_);
    Map_ = nullptr;
}

}  // namespace app
