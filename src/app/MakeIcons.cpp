// Build tool: writes the game's icon as PNG files for the icon theme, one per size.
//   plumwick_make_icons OUTDIR NAME SIZE...  ->  OUTDIR/SIZExSIZE/NAME.png
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/AppIcon.h"
#include "game/Binding.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s OUTDIR NAME SIZE...\n", argv[0]);
        return 2;
    }
    const std::filesystem::path outDir = argv[1];
    const std::string name = argv[2];
    const binding::TIconPainter paint = PlumwickUnit1::Binding().PaintIcon;
    for (int i = 3; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size <= 0) {
            std::fprintf(stderr, "%s: bad size '%s'\n", argv[0], argv[i]);
            return 2;
        }
        const std::string dim = std::to_string(size) + "x" + std::to_string(size);
        const std::filesystem::path dir = outDir / dim;
        std::filesystem::create_directories(dir);
        const std::string file = (dir / (name + ".png")).string();
        cairo_surface_t* image = app::NewAppIconImage(paint, size);
        const cairo_status_t status = cairo_surface_write_to_png(image, file.c_str());
        cairo_surface_destroy(image);
        if (status != CAIRO_STATUS_SUCCESS) {
            std::fprintf(stderr, "%s: cannot write %s: %s\n", argv[0], file.c_str(),
                         cairo_status_to_string(status));
            return 1;
        }
    }
    return 0;
}
