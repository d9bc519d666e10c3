// Text of a label or a button laid out with Pango, placed in the control's own coordinates.
#pragma once

#include <cairo.h>
#include <pango/pango.h>

#include <cstdint>
#include <string>

#include "scene/Text.h"
#include "scene/Types.h"

namespace render {

// Everything that decides how a text control's text is shaped and where it lands: the text,
// its resolved settings, the area it is centred in, and the linear part of the device
// transform (font hinting works in device pixels, so a turned or scaled control needs new
// shapes; a moved one does not).
struct TTextKey {
    std::string Text;
    scene::TResolvedText Settings;
    scene::TRectD Area;
    double A = 1, B = 0, C = 0, D = 1;

    friend bool operator==(const TTextKey& x, const TTextKey& y);
};

// The key of a label or button at a device transform.
TTextKey MakeTextKey(const scene::TTextControl& control, const scene::TMatrix& device);
// Whether `key` equals MakeTextKey(control, device), compared field by field so that an
// unchanged text costs no copies.
bool KeyMatches(const TTextKey& key, const scene::TTextControl& control,
                const scene::TMatrix& device);

// Has the system's fonts looked for ahead of the first text, so that a program can overlap
// the search with its other start-up work (Pango reads the font configuration on a thread of
// its own once its font map exists). Texts drawn on this thread find them ready.
void FindFontsAhead();

// A laid-out text. Owns its own Pango context, because a context shared between layouts would
// make every layout shape itself again whenever another one changed the context's transform.
class TTextLayout {
public:
    explicit TTextLayout(TTextKey key);
    ~TTextLayout();
    TTextLayout(const TTextLayout&) = delete;
    TTextLayout& operator=(const TTextLayout&) = delete;

    const TTextKey& Key() const { return Key_; }
    // Tells this layout apart from every other made in the process, also from one made later
    // at the same address.
    std::uint64_t Serial() const { return Serial_; }
    PangoLayout* Layout() const { return Layout_; }
    // Where the layout's origin lies in the control's coordinates.
    double X() const { return X_; }
    double Y() const { return Y_; }
    // The inked area, in the control's coordinates.
    const scene::TRectD& Ink() const { return Ink_; }

private:
    TTextKey Key_;
    std::uint64_t Serial_ = 0;
    PangoContext* Context_ = nullptr;
    PangoLayout* Layout_ = nullptr;
    double X_ = 0;
    double Y_ = 0;
    scene::TRectD Ink_;
};

// Paints a laid-out text in its colour at an opacity (0 to 1) through `cr`, whose transform
// maps the control's coordinates onto the target.
void PaintText(cairo_t* cr, const TTextLayout& text, double opacity);

}  // namespace render
