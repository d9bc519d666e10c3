// The ideal picture of a form: what the pixels would be if each were the exact average of the
// scene's continuous picture over its square. Drawn by Cairo at 16 times the device scale and
// averaged over each 16 x 16 block in floating point, which leaves Cairo's own rounding at a
// sixteenth of a pixel, far below a level. Texts are the exception: glyphs are hinted and placed
// on whole device pixels, so their ideal is their own picture at the device scale, each pixel of
// it spread over its block.
#pragma once

#include <cstdint>
#include <vector>

#include "scene/Form.h"
#include "scene/Geometry.h"

namespace ideal {

// The RGB of the pixels of Box, in levels (0 to 255) as floats, three a pixel, row by row.
struct TPicture {
    scene::TBoxI Box;
    std::vector<float> Levels;

    float At(int x, int y, int channel) const {
        return Levels[(static_cast<std::size_t>(y - Box.Y0) *
                           static_cast<std::size_t>(Box.Width()) +
                       static_cast<std::size_t>(x - Box.X0)) *
                          3 +
                      static_cast<std::size_t>(channel)];
    }
};

// The ideal picture of the form at `scale` over `box` (device pixels, inside the frame). With
// `only`, only the parts of the box near those boxes are drawn; the rest is left at 0.
// `separately` gives the floor of drawing shape by shape instead: each item's own ideal
// picture composited over the ones before it.
TPicture Draw(const scene::TForm& form, double scale, const scene::TBoxI& box,
              const std::vector<scene::TBoxI>* only = nullptr, bool separately = false);

// How far a frame's pixels stray from the ideal, per channel, gathered over many pixels: the
// largest, the 99.9th and 99th percentiles and the mean, in levels.
class TStray {
public:
    void Add(double levels);
    double Max() const { return Max_; }
    double Mean() const { return Count_ ? Sum_ / static_cast<double>(Count_) : 0; }
    // The smallest figure that `fraction` of the samples do not exceed (to a 64th of a level).
    double Percentile(double fraction) const;
    std::uint64_t Count() const { return Count_; }

private:
    static constexpr int PerLevel = 64;
    std::vector<std::uint64_t> Bins_ = std::vector<std::uint64_t>(256 * PerLevel + 1);
    double Max_ = 0;
    double Sum_ = 0;
    std::uint64_t Count_ = 0;
};

}  // namespace ideal
