#include "render/RowImage.h"

#include <algorithm>
#include <climits>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using scene::TBoxI;

namespace render {

namespace {

const std::uint32_t* Row(const unsigned char* data, int stride, int y) {
    return reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t{y} * stride);
}

}  // namespace

bool LargeFrame(cairo_surface_t* target) {
    return std::ptrdiff_t{cairo_image_surface_get_stride(target)} *
               cairo_image_surface_get_height(target) >=
           std::ptrdiff_t{16} << 20;
}

namespace {

// Two channels at a time in one 32-bit word (0x00AA00BB) times a (0 to 255) divided by 255,
// rounded to the nearest whole number by the usual shift-and-add division, as pixman's
// reference code does it.
inline std::uint32_t MulPair(std::uint32_t pair, std::uint32_t a) {
    std::uint32_t t = pair * a + 0x800080u;
    return ((t + ((t >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
}

// Two channel sums, each saturated at 255.
inline std::uint32_t AddPair(std::uint32_t x, std::uint32_t y) {
    std::uint32_t t = x + y;
    t |= 0x1000100u - ((t >> 8) & 0xFF00FFu);
    return t & 0xFF00FFu;
}

// Every channel c of the result is s_c + d_c × (255 − s_alpha) / 255, the product rounded and
// the sum saturated. Pixman's vector code computes the same numbers, and a fully opaque or
// fully clear source pixel comes out as the source or as the frame's pixel untouched.
inline std::uint32_t Over(std::uint32_t s, std::uint32_t d) {
    const std::uint32_t ia = 255 - (s >> 24);
    const std::uint32_t rb = AddPair(MulPair(d & 0xFF00FFu, ia), s & 0xFF00FFu);
    const std::uint32_t ag = AddPair(MulPair((d >> 8) & 0xFF00FFu, ia), (s >> 8) & 0xFF00FFu);
    return rb | (ag << 8);
}

// Composites premultiplied `src` over `dst`, `n` pixels, exactly as Cairo's OVER does.
void BlendOver(std::uint32_t* dst, const std::uint32_t* src, int n) {
    for (int i = 0; i < n; ++i) dst[i] = Over(src[i], dst[i]);
}

}  // namespace

namespace {

// The end of the run of clear pixels, or of opaque ones, that goes on at `x`: four pixels at
// a time while all four belong to it.
int ClearUpTo(const std::uint32_t* row, int x, int width) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; x + 4 <= width; x += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(v, zero)) != 0xFFFF) break;
    }
#endif
    while (x < width && row[x] == 0) ++x;
    return x;
}

int OpaqueUpTo(const std::uint32_t* row, int x, int width) {
#if defined(__SSE2__)
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; x + 4 <= width; x += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(v, alpha), alpha)) != 0xFFFF) break;
    }
#endif
    while (x < width && (row[x] >> 24) == 0xFF) ++x;
    return x;
}

}  // namespace

TRowImage::TRowImage(cairo_surface_t* image) : Surface_(cairo_surface_reference(image)) {
    cairo_surface_flush(image);
    Width_ = cairo_image_surface_get_width(image);
    Height_ = cairo_image_surface_get_height(image);
    if (Empty()) return;
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    const std::size_t rowBytes = static_cast<std::size_t>(Width_) * 4;

    First_.resize(static_cast<std::size_t>(Height_) + 1);
    Segments_.reserve(static_cast<std::size_t>(Height_));
    Runs_.reserve(static_cast<std::size_t>(Height_) * 3);
    TileWidth_ = std::max(64, (Width_ + 63) / 64);
    const int tiles = (Width_ + TileWidth_ - 1) / TileWidth_;
    const std::uint64_t all = tiles == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << tiles) - 1;
    Changed_.assign(static_cast<std::size_t>(Height_), 0);
    BlockChanged_.assign(static_cast<std::size_t>(Height_ + 31) / 32, 0);
    for (int y = 0; y < Height_; ++y) {
        const std::uint32_t* row = Row(data, stride, y);
        if (y > 0 && std::memcmp(row, Row(data, stride, Segments_.back().Source), rowBytes) == 0) {
            Segments_.back().Y1 = y + 1;
            continue;
        }
        std::uint64_t changed = all;
        if (y > 0 && tiles > 1) {
            const std::uint32_t* above = Row(data, stride, y - 1);
            changed = 0;
            for (int t = 0; t < tiles; ++t) {
                const int x = t * TileWidth_, n = std::min(TileWidth_, Width_ - x);
                if (std::memcmp(row + x, above + x, static_cast<std::size_t>(n) * 4) != 0)
                    changed |= std::uint64_t{1} << t;
            }
        }
        Changed_[static_cast<std::size_t>(y)] = changed;
        BlockChanged_[static_cast<std::size_t>(y) / 32] |= changed;
        Segments_.push_back({y, y + 1, y});
        First_[static_cast<std::size_t>(y)] = static_cast<std::uint32_t>(Runs_.size());
        // A pixel with no alpha but some colour is no premultiplied pixel; it is blended,
        // which adds its colour, as Cairo would.
        const auto opaque = [](std::uint32_t p) { return (p >> 24) == 0xFF; };
        for (int x = 0, end = 0; x < Width_; x = end) {
            const std::uint32_t p = row[x];
            end = x + 1;
            TKind kind;
            if (p == 0) {
                kind = TKind::Clear;
                end = ClearUpTo(row, end, Width_);
            } else if (opaque(p)) {
                kind = TKind::Opaque;
                end = OpaqueUpTo(row, end, Width_);
            } else {
                kind = TKind::Blend;
                while (end < Width_ && row[end] != 0 && !opaque(row[end])) ++end;
            }
            Runs_.push_back({x, end, kind});
        }
        First_[static_cast<std::size_t>(y) + 1] = static_cast<std::uint32_t>(Runs_.size());
    }
    // Opaque when every distinct row is one opaque run.
    Opaque_ = std::all_of(Segments_.begin(), Segments_.end(), [this](const TSegment& seg) {
        const auto row = static_cast<std::size_t>(seg.Source);
        return First_[row + 1] - First_[row] == 1 && Runs_[First_[row]].Kind == TKind::Opaque;
    });
}

std::uint64_t TRowImage::TilesOf(int x0, int x1) const {
    if (x0 >= x1) return 0;
    const int t0 = x0 / TileWidth_, t1 = (x1 - 1) / TileWidth_;
    const std::uint64_t upTo = t1 == 63 ? ~std::uint64_t{0} : (std::uint64_t{1} << (t1 + 1)) - 1;
    return upTo & ~((std::uint64_t{1} << t0) - 1);
}

int TRowImage::NextChange(int row, std::uint64_t tiles) const {
    int y = row + 1;
    while (y < Height_) {
        if (y % 32 == 0 && !(BlockChanged_[static_cast<std::size_t>(y) / 32] & tiles)) {
            y += 32;
            continue;
        }
        if (Changed_[static_cast<std::size_t>(y)] & tiles) return y;
        ++y;
    }
    return Height_;
}

namespace {

// Copies a few pixels without a call; long runs go to memcpy.
inline void CopyPixels(std::uint32_t* d, const std::uint32_t* s, int n) {
    if (n <= 8) {
        for (int i = 0; i < n; ++i) d[i] = s[i];
        return;
    }
    std::memcpy(d, s, static_cast<std::size_t>(n) * 4);
}

}  // namespace

inline void TRowImage::Apply(std::uint32_t* d, const std::uint32_t* s, const TRun& run) {
    const int n = run.X1 - run.X0;
    if (run.Kind != TKind::Opaque)
        BlendOver(d + run.X0, s + run.X0, n);
    else
        CopyPixels(d + run.X0, s + run.X0, n);
}

void TRowImage::CompositeOver(cairo_surface_t* target, int x, int y, const TBoxI& area) const {
    const TBoxI box = area.Intersect({x, y, x + Width_, y + Height_})
                          .Intersect({0, 0, cairo_image_surface_get_width(target),
                                      cairo_image_surface_get_height(target)});
    if (box.Empty()) return;
    unsigned char* dst = cairo_image_surface_get_data(target);
    const int dstStride = cairo_image_surface_get_stride(target);
    const unsigned char* src = cairo_image_surface_get_data(Surface_.get());
    const int srcStride = cairo_image_surface_get_stride(Surface_.get());
    const int x0 = box.X0 - x, x1 = box.X1 - x;

    // A segment at a time: its row's runs are cut to the area once for all its rows.
    TRun runs[16];
    auto seg = std::upper_bound(Segments_.begin(), Segments_.end(), box.Y0 - y,
                                [](int row, const TSegment& s) { return row < s.Y1; });
    for (; seg != Segments_.end() && seg->Y0 < box.Y1 - y; ++seg) {
        const std::uint32_t* s = Row(src, srcStride, seg->Source);
        const int top = std::max(seg->Y0 + y, box.Y0), bottom = std::min(seg->Y1 + y, box.Y1);
        auto run = Runs_.begin() + First_[static_cast<std::size_t>(seg->Source)];
        const auto last = Runs_.begin() + First_[static_cast<std::size_t>(seg->Source) + 1];
        // A row of many runs is taken sixteen runs at a time.
        while (run != last && run->X0 < x1) {
            int n = 0;
            for (; run != last && run->X0 < x1 && n < 16; ++run) {
                const int a = std::max(run->X0, x0), b = std::min(run->X1, x1);
                if (a < b && run->Kind != TKind::Clear) runs[n++] = {a, b, run->Kind};
            }
            for (int ty = top; ty < bottom; ++ty) {
                auto* d =
                    reinterpret_cast<std::uint32_t*>(dst + std::ptrdiff_t{ty} * dstStride) + x;
                for (int k = 0; k < n; ++k) Apply(d, s, runs[k]);
            }
        }
    }
}

// Where one layer stands in ComposeLayers: the columns [X0, X1) of its image that fall in the
// area, and what it shows there on the rows it has reached.
struct TRowImage::TCursor {
    const TRowImage* Image = nullptr;
    int X = 0;
    int Y = 0;
    int X0 = 0;
    int X1 = 0;
    std::uint64_t Tiles = 0;  // the image's tiles that hold its columns [X0, X1)
    std::vector<TSegment>::const_iterator Segment;
    // From frame row Next on the layer shows other pixels in the area (INT_MAX: never).
    int Next = 0;
    // Until then: its row, at frame column 0, and the runs it paints there, in frame columns.
    const std::uint32_t* Source = nullptr;
    std::vector<TRun> Runs;

    // Takes the layer's pixels on frame row y.
    void Enter(int y) {
        const TRowImage& im = *Image;
        const int r = y - Y;
        Runs.clear();
        if (r < 0 || r >= im.Height_) {
            Next = r < 0 ? Y : INT_MAX;
            return;
        }
        Segment = std::upper_bound(Segment, im.Segments_.end(), r,
                                   [](int row, const TSegment& s) { return row < s.Y1; });
        const auto source = static_cast<std::size_t>(Segment->Source);
        Source = Row(cairo_image_surface_get_data(im.Surface_.get()),
                     cairo_image_surface_get_stride(im.Surface_.get()), Segment->Source) -
                 X;
        for (std::uint32_t k = im.First_[source]; k < im.First_[source + 1]; ++k) {
            const TRun& run = im.Runs_[k];
            const int a = std::max(run.X0, X0), b = std::min(run.X1, X1);
            if (a < b && run.Kind != TKind::Clear) Runs.push_back({a + X, b + X, run.Kind});
        }
        Next = Y + im.NextChange(r, Tiles);
    }
};

// One area of ComposeLayers on its way down: the cursors of its layers, and what a row of it
// takes while no layer changes: a list of copies and blends, each from one layer's row, made
// so that no pixel is copied from a layer that one above hides.
struct TRowImage::TAreaWork {
    struct TStep {
        const std::uint32_t* Source;  // the layer's row, at frame column 0
        TRun Run;                     // in frame columns
    };
    TBoxI Area;
    int Until = 0;  // the first row the steps do not hold for
    std::vector<TCursor> Cursors;
    // From the top layer down; they are painted in the opposite order.
    std::vector<TStep> Steps;
    std::vector<TRun> Hidden;  // scratch: the columns hidden by the layers above, in order

    // Brings the cursors to row y and makes the steps of that row.
    void Plan(int y);

    // Calls emit(a, b) for each part [a, b) of [x0, x1) outside the runs of Hidden.
    template <class TEmit>
    void Uncovered(int x0, int x1, TEmit emit) const;
    // Adds [x0, x1) to Hidden, merging the runs it touches.
    void Hide(int x0, int x1);
};

template <class TEmit>
void TRowImage::TAreaWork::Uncovered(int x0, int x1, TEmit emit) const {
    for (const TRun& h : Hidden) {
        if (h.X1 <= x0) continue;
        if (h.X0 >= x1) break;
        if (h.X0 > x0) emit(x0, h.X0);
        x0 = std::max(x0, h.X1);
        if (x0 >= x1) return;
    }
    if (x0 < x1) emit(x0, x1);
}

void TRowImage::TAreaWork::Hide(int x0, int x1) {
    auto it = std::lower_bound(Hidden.begin(), Hidden.end(), x0,
                               [](const TRun& r, int x) { return r.X1 < x; });
    auto last = it;
    while (last != Hidden.end() && last->X0 <= x1) {
        x0 = std::min(x0, last->X0);
        x1 = std::max(x1, last->X1);
        ++last;
    }
    it = Hidden.erase(it, last);
    Hidden.insert(it, {x0, x1, TKind::Opaque});
}

void TRowImage::TAreaWork::Plan(int y) {
    Steps.clear();
    Hidden.clear();
    Until = Area.Y1;
    // From the top layer down: each takes the columns no opaque pixel above it hides, and
    // hides its own opaque runs from the layers below (not from one another).
    for (auto c = Cursors.rbegin(); c != Cursors.rend(); ++c) {
        if (y >= c->Next) c->Enter(y);
        Until = std::min(Until, c->Next);
        if (c->Runs.empty()) continue;
        for (const TRun& run : c->Runs)
            Uncovered(run.X0, run.X1, [&](int x0, int x1) {
                Steps.push_back({c->Source, {x0, x1, run.Kind}});
            });
        if (c + 1 != Cursors.rend())
            for (const TRun& run : c->Runs)
                if (run.Kind == TKind::Opaque) Hide(run.X0, run.X1);
    }
}

// The areas are composed row by row across all of them: the pages of one row of a large frame
// serve every area on it, where area by area every row of every area would be a page of its
// own to look up. Each pixel of the frame is written once by the topmost opaque pixel over it
// and then blended with the partly covered ones above that.
bool ComposeLayers(cairo_surface_t* target, const std::vector<TLayeredArea>& areas) {
    const int width = cairo_image_surface_get_width(target);
    const int height = cairo_image_surface_get_height(target);
    const TBoxI frame{0, 0, width, height};
    std::vector<TRowImage::TAreaWork> work;
    work.reserve(areas.size());
    int top = height, bottom = 0;
    for (const TLayeredArea& a : areas) {
        const TBoxI area = a.Area.Intersect(frame);
        if (area.Empty()) continue;
        if (a.Layers.empty() || !a.Layers[0].Image->Opaque_) return false;
        const TPlacedImage& base = a.Layers[0];
        const TBoxI covered{base.X, base.Y, base.X + base.Image->Width_,
                            base.Y + base.Image->Height_};
        if (!(area.Intersect(covered) == area)) return false;
        TRowImage::TAreaWork& w = work.emplace_back();
        w.Area = area;
        w.Until = area.Y0;
        for (const TPlacedImage& layer : a.Layers) {
            const TRowImage& im = *layer.Image;
            const TBoxI box =
                area.Intersect({layer.X, layer.Y, layer.X + im.Width_, layer.Y + im.Height_});
            if (box.Empty()) continue;
            TRowImage::TCursor& c = w.Cursors.emplace_back();
            c.Image = &im;
            c.X = layer.X;
            c.Y = layer.Y;
            c.X0 = box.X0 - layer.X;
            c.X1 = box.X1 - layer.X;
            c.Tiles = im.TilesOf(c.X0, c.X1);
            c.Segment = im.Segments_.begin();
        }
        top = std::min(top, area.Y0);
        bottom = std::max(bottom, area.Y1);
    }

    unsigned char* dst = cairo_image_surface_get_data(target);
    const int dstStride = cairo_image_surface_get_stride(target);
    constexpr int ahead = 2;
    for (int y = top; y < bottom; ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(dst + std::ptrdiff_t{y} * dstStride);
        for (TRowImage::TAreaWork& w : work) {
            if (y < w.Area.Y0 || y >= w.Area.Y1) continue;
            if (y + ahead < w.Area.Y1) {
                unsigned char* next = dst + std::ptrdiff_t{y + ahead} * dstStride;
                __builtin_prefetch(next + std::ptrdiff_t{w.Area.X0} * 4, 1);
                __builtin_prefetch(next + std::ptrdiff_t{w.Area.X1} * 4 - 1, 1);
            }
            if (y >= w.Until) w.Plan(y);
            for (auto step = w.Steps.rbegin(); step != w.Steps.rend(); ++step)
                TRowImage::Apply(line, step->Source, step->Run);
        }
    }
    return true;
}

}  // namespace render
