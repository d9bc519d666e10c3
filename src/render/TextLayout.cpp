#include "render/TextLayout.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "render/Brush.h"

using scene::TMatrix;
using scene::TResolvedText;
using scene::TTextAlign;
using scene::TTextControl;

namespace render {

namespace {

bool SameSettings(const TResolvedText& s, const TResolvedText& t) {
    return s.Family == t.Family && s.Size == t.Size && s.Style == t.Style && s.Color == t.Color &&
           s.HorzAlign == t.HorzAlign && s.VertAlign == t.VertAlign && s.WordWrap == t.WordWrap;
}

// The area the text is placed in: a button's text area, or a label's whole rectangle.
scene::TRectD TextArea(const TTextControl& control) {
    if (control.TypeInfo().InheritsFrom(scene::TButton::StaticTypeInfo())) {
        const scene::TRectF r = static_cast<const scene::TButton&>(control).TextRect();
        return {r.Left, r.Top, r.Right, r.Bottom};
    }
    return {0, 0, control.Width(), control.Height()};
}

bool SameLinearPart(const TTextKey& k, const TMatrix& m) {
    return k.A == m.A && k.B == m.B && k.C == m.C && k.D == m.D;
}

}  // namespace

bool operator==(const TTextKey& x, const TTextKey& y) {
    return x.Text == y.Text && SameSettings(x.Settings, y.Settings) && x.Area == y.Area &&
           x.A == y.A && x.B == y.B && x.C == y.C && x.D == y.D;
}

bool KeyMatches(const TTextKey& key, const TTextControl& control, const TMatrix& device) {
    return key.Text == control.Text() && SameLinearPart(key, device) &&
           key.Area == TextArea(control) && SameSettings(key.Settings, control.ResolvedText());
}

TTextKey MakeTextKey(const TTextControl& control, const TMatrix& device) {
    TTextKey key;
    key.Text = control.Text();
    key.Settings = control.ResolvedText();
    key.Area = TextArea(control);
    key.A = device.A;
    key.B = device.B;
    key.C = device.C;
    key.D = device.D;
    return key;
}

namespace {

PangoAlignment LineAlignment(TTextAlign a) {
    switch (a) {
        case TTextAlign::Leading: return PANGO_ALIGN_LEFT;
        case TTextAlign::Trailing: return PANGO_ALIGN_RIGHT;
        case TTextAlign::Center: break;
    }
    return PANGO_ALIGN_CENTER;
}

// Where a block of `size` starts in [lo, hi) for an alignment.
double Place(TTextAlign a, double lo, double hi, double size) {
    switch (a) {
        case TTextAlign::Leading: return lo;
        case TTextAlign::Trailing: return hi - size;
        case TTextAlign::Center: break;
    }
    return lo + (hi - lo - size) / 2;
}

// The text as laid out: an empty line holds a space. Pango gives an empty line the height of
// one in unscaled units even when the context is scaled, which would squeeze a blank line of
// the button's text at any scale but 1.
std::string WithoutEmptyLines(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 4);
    bool lineStart = true;
    for (char c : text) {
        if (c == '\n' && lineStart) out += ' ';
        out += c;
        lineStart = c == '\n';
    }
    if (lineStart && !text.empty()) out += ' ';
    return out;
}

// The rasterising options of every text, fixed so that text looks the same on every surface
// and a cached layout matches one made afresh: greyscale antialiasing, light hinting, metrics
// in whole pixels.
const cairo_font_options_t* TextFontOptions() {
    static cairo_font_options_t* options = [] {
        cairo_font_options_t* o = cairo_font_options_create();
        cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_SLIGHT);
        cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_ON);
        cairo_font_options_set_subpixel_order(o, CAIRO_SUBPIXEL_ORDER_DEFAULT);
        return o;
    }();
    return options;
}

// With no font at all Pango still lays texts out, drawing every character as a box, and
// nothing says why: so the first text laid out in the process checks that its font is found.
// The fonts for its description are loaded for the layout anyway, so the check costs nothing
// more.
void CheckFontFound(PangoContext* context, const PangoFontDescription* font) {
    static bool checked = false;
    if (checked) return;
    checked = true;
    if (PangoFont* found = pango_context_load_font(context, font)) {
        g_object_unref(found);
        return;
    }
    // The renderer draws for more than one program: the message carries the one running.
    std::fprintf(stderr, "%s: no font found; texts are drawn as boxes\n",
                 program_invocation_short_name);
}

}  // namespace

void FindFontsAhead() { static_cast<void>(pango_cairo_font_map_get_default()); }

TTextLayout::TTextLayout(TTextKey key) : Key_(std::move(key)) {
    static std::uint64_t serials = 0;
    Serial_ = ++serials;
    const TResolvedText& s = Key_.Settings;

    Context_ = pango_font_map_create_context(pango_cairo_font_map_get_default());
    pango_cairo_context_set_font_options(Context_, TextFontOptions());
    const PangoMatrix m{Key_.A, Key_.C, Key_.B, Key_.D, 0, 0};
    pango_context_set_matrix(Context_, &m);

    Layout_ = pango_layout_new(Context_);
    const std::string shown = WithoutEmptyLines(Key_.Text);
    pango_layout_set_text(Layout_, shown.data(), static_cast<int>(shown.size()));

    PangoFontDescription* font = pango_font_description_new();
    // An empty family is the desktop's default sans-serif face, resolved by fontconfig.
    pango_font_description_set_family(font, s.Family.empty() ? "Sans" : s.Family.c_str());
    // Sizes are in units, not points: one unit is one pixel at scale 1.
    pango_font_description_set_absolute_size(font, static_cast<double>(s.Size) * PANGO_SCALE);
    pango_font_description_set_weight(
        font, (s.Style & scene::TFontStyle::fsBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(
        font, (s.Style & scene::TFontStyle::fsItalic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_layout_set_font_description(Layout_, font);
    CheckFontFound(Context_, font);
    pango_font_description_free(font);

    if (s.Style & (scene::TFontStyle::fsUnderline | scene::TFontStyle::fsStrikeOut)) {
        PangoAttrList* attrs = pango_attr_list_new();
        if (s.Style & scene::TFontStyle::fsUnderline)
            pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        if (s.Style & scene::TFontStyle::fsStrikeOut)
            pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
        pango_layout_set_attributes(Layout_, attrs);
        pango_attr_list_unref(attrs);
    }

    // Without a width Pango aligns each line against the widest one, which is what centres
    // the lines of a block among themselves; the block itself is placed below.
    pango_layout_set_alignment(Layout_, LineAlignment(s.HorzAlign));
    const double areaWidth = Key_.Area.Right - Key_.Area.Left;
    if (s.WordWrap && areaWidth > 0) {
        pango_layout_set_width(Layout_, static_cast<int>(areaWidth * PANGO_SCALE));
        pango_layout_set_wrap(Layout_, PANGO_WRAP_WORD);
    }

    PangoRectangle ink, logical;
    pango_layout_get_extents(Layout_, &ink, &logical);
    const double lx = static_cast<double>(logical.x) / PANGO_SCALE;
    const double ly = static_cast<double>(logical.y) / PANGO_SCALE;
    const double lw = static_cast<double>(logical.width) / PANGO_SCALE;
    const double lh = static_cast<double>(logical.height) / PANGO_SCALE;
    X_ = Place(s.HorzAlign, Key_.Area.Left, Key_.Area.Right, lw) - lx;
    Y_ = Place(s.VertAlign, Key_.Area.Top, Key_.Area.Bottom, lh) - ly;
    Ink_ = {X_ + static_cast<double>(ink.x) / PANGO_SCALE,
            Y_ + static_cast<double>(ink.y) / PANGO_SCALE,
            X_ + static_cast<double>(ink.x + ink.width) / PANGO_SCALE,
            Y_ + static_cast<double>(ink.y + ink.height) / PANGO_SCALE};
}

TTextLayout::~TTextLayout() {
    if (Layout_) g_object_unref(Layout_);
    if (Context_) g_object_unref(Context_);
}

void PaintText(cairo_t* cr, const TTextLayout& text, double opacity) {
    SetColor(cr, text.Key().Settings.Color, opacity);
    cairo_move_to(cr, text.X(), text.Y());
    pango_cairo_show_layout(cr, text.Layout());
}

}  // namespace render
