// Antialiased coverage of filled outlines, computed exactly: every pixel gets the area of the
// outline that lies inside it, as 0 to 255.
//
// Cairo's scan converter samples fifteen rows per pixel and spends several microseconds on even
// the smallest shape, which is most of a frame's work when a few small shapes move and turn
// every frame. Their coverage is made here, in a fraction of that, and Cairo composites the
// brush through it as a mask.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "scene/Geometry.h"

namespace render {

class TCoverage {
public:
    // Starts over on a mask of width × height pixels with nothing covered.
    void Reset(int width, int height);

    // Adds a closed polygon in pixels (the last point joins the first); (0, 0) is the top left
    // corner of the mask. Points may lie anywhere outside it. A polygon with a point that is
    // not finite, or beyond ±1e15, is left out. Polygons add up: where they overlap with the
    // same turning the coverage is full, and one that turns against another cuts it away (a
    // ring is an outer polygon and an inner one turning the other way).
    void AddPolygon(const scene::TPointD* points, std::size_t count);

    // A box around every pixel with any coverage (it may be a pixel wider); empty when
    // nothing is covered.
    scene::TBoxI Bounds() const;

    // Writes the coverage of the pixels of Bounds(), 0 to 255, into `out`: its top left pixel
    // first, rows `stride` bytes apart. Then starts over as Reset would at the same size.
    void Write(unsigned char* out, int stride);

    // The cells of row y of the mask, Width + 2 of them: their running sum from the left is the
    // signed coverage of each pixel, whose magnitude Level makes 0 to 255. Left of Bounds() they
    // are zero, and so they are right of the last cell touched in a row, where the sum holds.
    const float* Cells(int y) const {
        return Cells_.data() + static_cast<std::size_t>(y) * (static_cast<std::size_t>(Width_) + 2);
    }
    // The cells touched in row y: [first, end), none when first >= end.
    void Touched(int y, int& first, int& end) const {
        first = RowFirst_[static_cast<std::size_t>(y)];
        end = RowLast_[static_cast<std::size_t>(y)] + 1;
    }
    static unsigned char Level(float sum) {
        return static_cast<unsigned char>(std::min(std::fabs(sum), 1.0f) * 255.0f + 0.5f);
    }
    // Starts over as Reset would at the same size.
    void Clear();

private:
    void AddEdge(double x0, double y0, double x1, double y1);
    void AddInRows(double x0, double y0, double x1, double y1);
    void AddInside(float x0, float y0, float x1, float y1);

    int Width_ = 0;
    int Height_ = 0;
    // Per row, Width_ + 2 cells of signed area; their running sum along the row is the
    // coverage of each pixel. Zero outside the cells touched since the last Write or Reset.
    std::vector<float> Cells_;
    // Per row, the cells touched: [RowFirst_, RowLast_], none when first > last.
    std::vector<int> RowFirst_;
    std::vector<int> RowLast_;
    // The rows touched: [FirstRow_, LastRow_].
    int FirstRow_ = 0;
    int LastRow_ = -1;
};

}  // namespace render
