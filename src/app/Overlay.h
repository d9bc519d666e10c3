// Texts over the form's frame: "Paused", and whatever else the program tells the player over
// the game. A layer of the renderer's (render/Layer.h), drawn last: each text is shown and
// hidden on its own and tells the renderer which pixels it changed, so that showing or hiding
// one costs one frame of its pixels, and a frame where nothing changed costs nothing.
//
//   const TOverlay::TId volume = Overlay.Add({.Text = "Volume 50 %", .X = 0.5, .Y = 0.9});
//   Overlay.Show(volume, true);
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "render/Layer.h"
#include "scene/Geometry.h"

namespace app {

// The band along the field's top, in units, that the texts near the top keep clear of: where
// the field writes its own heading.
inline constexpr double kTopBandUnits = 50;

class TOverlay : public render::ILayer {
public:
    struct TText {
        std::string Text;
        // Where the text's centre stands, as shares of the frame's width and height.
        double X = 0.5;
        double Y = 0.5;
        // The height of its letters: a share of the frame's shorter side, never below
        // MinPixels device pixels, so that it grows and shrinks with the field and can always
        // be read.
        double Size = 1.0 / 8;
        double MinPixels = 14;
        // Whether the whole frame is dimmed under the texts while this one shows.
        bool Dims = false;
        // The least distance of the text's top from the frame's top, in the form's units: a
        // text over a short field stays clear of what the field shows along its top.
        double TopUnits = 0;
        // Whether the letters stand on a translucent dark box with rounded corners, in place
        // of their dark edge: for a small line, whose edge would fill the gaps of its letters.
        bool Backed = false;

        // The line a replay or the demo tells itself by, small, near the top, on its box.
        static TText StatusLine(std::string text) {
            return {.Text = std::move(text),
                    .X = 0.5,
                    .Y = 0.14,
                    .Size = 1.0 / 27,
                    .MinPixels = 13,
                    .TopUnits = kTopBandUnits,
                    .Backed = true};
        }
    };
    using TId = std::size_t;

    // Adds a text, hidden; it is drawn over those added before it.
    TId Add(TText text);
    void Show(TId id, bool shown);
    bool Shown(TId id) const { return Items_[id].Shown; }
    void SetText(TId id, std::string text);
    // The frame's device pixels per unit of the form.
    void SetScale(double pixelsPerUnit);

    // Whether something of the overlay changed since the renderer last drew it.
    bool Changed() const;

    std::vector<scene::TBoxI> TakeDamage(const scene::TBoxI& frame) override;
    void Paint(cairo_surface_t* target, const std::vector<scene::TBoxI>& boxes) override;

private:
    struct TPathDeleter {
        void operator()(cairo_path_t* path) const { cairo_path_destroy(path); }
    };
    using TPathPtr = std::unique_ptr<cairo_path_t, TPathDeleter>;
    // A text laid out in a frame of a size at a scale, in the frame's pixels: the outlines of
    // its letters and of their box where it is backed, and their coverage (TextPixels).
    // Laying the text out and filling its outlines are most of its cost; a frame that draws
    // it again only because something moved under it takes the kept coverage.
    struct TShape {
        std::string Text;
        int Width = 0;
        int Height = 0;
        double Scale = 0;
        double Size = 0;
        TPathPtr Letters;
        TPathPtr Backing;
        // The pixels the outlines reach, and each outline's coverage of them (a byte a pixel,
        // row by row): the backing box's fill, or the letters' stroked edge; the letters' fill.
        scene::TBoxI Box;
        std::vector<std::uint8_t> BackingCover;
        std::vector<std::uint8_t> EdgeCover;
        std::vector<std::uint8_t> LetterCover;
    };
    struct TItem {
        TText Text;
        bool Shown = false;
        bool Changed = false;
        // The pixels it covers in the frame as last drawn; empty when it was not drawn.
        scene::TBoxI Drawn;
        TShape Shape;
    };
    // The pixels a shown text covers in `frame`.
    scene::TBoxI BoxOf(const TText& text, const scene::TBoxI& frame) const;
    // The item's text laid out in `cr`, a context of the target with no clip and no
    // transformation, again only when the text, the target's size or the scale changed.
    // The target's own context: the outlines leave out the letters that fall outside its
    // pixels, so an outline made for another size would fill other pixels at its edges.
    const TShape& ShapeOf(TItem& item, cairo_t* cr, int width, int height) const;

    std::vector<TItem> Items_;
    // The frame the texts were last drawn in.
    scene::TBoxI Frame_;
    double Scale_ = 1;
};

}  // namespace app
