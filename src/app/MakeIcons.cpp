// Build tool: writes the game's icon for the icon theme, a PNG file per size and, for the
// word `scalable`, the same drawing as an SVG file.
//   plumwick_make_icons OUTDIR NAME SIZE|scalable...
//     ->  OUTDIR/SIZExSIZE/NAME.png, OUTDIR/scalable/NAME.svg
#include <cairo-svg.h>
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/AppIcon.h"
#include "game/Binding.h"

namespace {

// The scalable icon's own size, in SVG pixels: large enough that the drawing keeps every
// detail (a painter may leave some out at the smallest sizes).
constexpr int kScalableSize = 128;

// The drawing as vectors: Cairo records the paths, colours and gradients as SVG.
cairo_status_t WriteSvg(const binding::TIconPainter& paint, const std::string& file) {
    cairo_surface_t* svg = cairo_svg_surface_create(file.c_str(), kScalableSize, kScalableSize);
    cairo_svg_surface_set_document_unit(svg, CAIRO_SVG_UNIT_PX);
    cairo_t* cr = cairo_create(svg);
    if (paint) paint(cr, kScalableSize);
    cairo_destroy(cr);
    cairo_surface_finish(svg);
    const cairo_status_t status = cairo_surface_status(svg);
    cairo_surface_destroy(svg);
    return status;
}

cairo_status_t WritePng(const binding::TIconPainter& paint, const std::string& file, int size) {
    cairo_surface_t* image = app::NewAppIconImage(paint, size);
    const cairo_status_t status = cairo_surface_write_to_png(image, file.c_str());
    cairo_surface_destroy(image);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s OUTDIR NAME SIZE|scalable...\n", argv[0]);
        return 2;
    }
    const std::filesystem::path outDir = argv[1];
    const std::string name = argv[2];
    const binding::TIconPainter paint = PlumwickUnit1::Binding().PaintIcon;
    for (int i = 3; i < argc; ++i) {
        const bool scalable = std::string(argv[i]) == "scalable";
        const int size = scalable ? 0 : std::atoi(argv[i]);
        if (!scalable && size <= 0) {
            std::fprintf(stderr, "%s: bad size '%s'\n", argv[0], argv[i]);
            return 2;
        }
        const std::string dim =
            scalable ? "scalable" : std::to_string(size) + "x" + std::to_string(size);
        const std::filesystem::path dir = outDir / dim;
        std::filesystem::create_directories(dir);
        const std::string file = (dir / (name + (scalable ? ".svg" : ".png"))).string();
        const cairo_status_t status =
            scalable ? WriteSvg(paint, file) : WritePng(paint, file, size);
        if (status != CAIRO_STATUS_SUCCESS) {
            std::fprintf(stderr, "%s: cannot write %s: %s\n", argv[0], file.c_str(),
                         cairo_status_to_string(status));
            return 1;
        }
    }
    return 0;
}
