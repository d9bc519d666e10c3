// Coverage of the outlines the bird is made of, at the sizes they have on a 640 × 480 field:
// a turned ellipse of 34 × 15 pixels, a circle of 7.5 and the wing's half disc of 44 across,
// each in a mask the size of its sprite. Cairo's scan converter on the same outlines beside
// them, for comparison.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "render/Coverage.h"

namespace {

struct TShapeCase {
    int Width, Height;
    std::vector<scene::TPointD> Outline;
};

std::vector<scene::TPointD> Arc(double cx, double cy, double rx, double ry, double turn,
                                double from, double sweep, int n, bool centre) {
    std::vector<scene::TPointD> out;
    if (centre) out.push_back({cx, cy});
    for (int i = 0; i <= n; ++i) {
        if (!centre && i == n) break;
        const double t = from + sweep * i / n;
        const double x = rx * std::cos(t), y = ry * std::sin(t);
        out.push_back({cx + x * std::cos(turn) - y * std::sin(turn),
                       cy + x * std::sin(turn) + y * std::cos(turn)});
    }
    return out;
}

TShapeCase Case(int which) {
    const double pi = std::numbers::pi;
    switch (which) {
        case 0: return {40, 24, Arc(20.3, 12.1, 17, 7.5, 0.3, 0, 2 * pi, 30, false)};
        case 1: return {12, 12, Arc(6.2, 5.9, 3.75, 3.75, 0, 0, 2 * pi, 12, false)};
        default: return {48, 48, Arc(24.4, 23.7, 21.75, 21.75, 2.9, 0, pi * 0.9, 15, true)};
    }
}

void BM_Coverage(benchmark::State& state) {
    const TShapeCase c = Case(static_cast<int>(state.range(0)));
    render::TCoverage coverage;
    std::vector<unsigned char> mask(static_cast<std::size_t>(c.Width * c.Height));
    for (auto _ : state) {
        coverage.Reset(c.Width, c.Height);
        coverage.AddPolygon(c.Outline.data(), c.Outline.size());
        const scene::TBoxI box = coverage.Bounds();
        coverage.Write(mask.data() + box.Y0 * c.Width + box.X0, c.Width);
        benchmark::DoNotOptimize(mask.data());
    }
}

void BM_CairoFill(benchmark::State& state) {
    const TShapeCase c = Case(static_cast<int>(state.range(0)));
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, c.Width, c.Height);
    cairo_t* cr = cairo_create(mask);
    for (auto _ : state) {
        cairo_move_to(cr, c.Outline[0].X, c.Outline[0].Y);
        for (const scene::TPointD& p : c.Outline) cairo_line_to(cr, p.X, p.Y);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(mask);
}

BENCHMARK(BM_Coverage)->ArgName("shape")->DenseRange(0, 2);
BENCHMARK(BM_CairoFill)->ArgName("shape")->DenseRange(0, 2);

}  // namespace
