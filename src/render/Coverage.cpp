#include "render/Coverage.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

using scene::TBoxI;
using scene::TPointD;

namespace render {

namespace {

// Coordinates further out than this are taken for garbage: their products would lose the
// fractions that coverage is made of.
constexpr double FarOut = 1e15;

// Cells kept between uses at most; a larger mask gives its memory back when the next starts.
constexpr std::size_t KeptCells = std::size_t{1} << 22;

// Where an edge runs through a row from xa to xb (xa <= xb, both at least 0) over a signed
// height d: the pixels right of it gain d, and the cell it runs through gains the part of d
// right of the edge within that cell. Adds that to the row's cells and returns the last cell
// changed. In T's precision, double or float.
template <class T>
int AddSpan(float* row, T xa, T xb, float d) {
    const int ia = static_cast<int>(xa);
    if (xb <= static_cast<T>(ia + 1)) {
        // Within one cell: the part right of the edge is one less its mean offset.
        const auto mid = static_cast<float>((xa + xb) / 2 - static_cast<T>(ia));
        row[ia] += d - d * mid;
        row[ia + 1] += d * mid;
        return ia + 1;
    }
    // Across several cells, the height right of the edge grows linearly from xa to xb: each
    // cell gains the integral of that over its width.
    int ib = static_cast<int>(xb);
    ib += xb > static_cast<T>(ib);
    const T s = 1 / (xb - xa);
    const T fa = xa - static_cast<T>(ia);
    const T a0 = T(0.5) * s * (1 - fa) * (1 - fa);
    const T fb = xb - static_cast<T>(ib - 1);
    const T am = T(0.5) * s * fb * fb;
    row[ia] += static_cast<float>(d * a0);
    if (ib == ia + 2) {
        row[ia + 1] += static_cast<float>(d * (1 - a0 - am));
    } else {
        const T a1 = s * (T(1.5) - fa);
        row[ia + 1] += static_cast<float>(d * (a1 - a0));
        const auto step = static_cast<float>(d * s);
        for (int i = ia + 2; i < ib - 1; ++i) row[i] += step;
        const T a2 = a1 + static_cast<T>(ib - ia - 3) * s;
        row[ib - 1] += static_cast<float>(d * (1 - a2 - am));
    }
    row[ib] += static_cast<float>(d * am);
    return ib;
}

}  // namespace

void TCoverage::Clear() {
    const std::size_t stride = static_cast<std::size_t>(Width_) + 2;
    for (int y = FirstRow_; y <= LastRow_; ++y) {
        const int first = RowFirst_[y], last = RowLast_[y];
        if (first <= last)
            std::fill(Cells_.begin() + static_cast<std::ptrdiff_t>(y * stride + first),
                      Cells_.begin() + static_cast<std::ptrdiff_t>(y * stride + last + 1), 0.0f);
        RowFirst_[y] = INT_MAX;
        RowLast_[y] = -1;
    }
    FirstRow_ = Height_;
    LastRow_ = -1;
}

void TCoverage::Reset(int width, int height) {
    Clear();
    Width_ = std::max(0, width);
    Height_ = std::max(0, height);
    const std::size_t cells =
        (static_cast<std::size_t>(Width_) + 2) * static_cast<std::size_t>(Height_);
    if (Cells_.size() > KeptCells && cells < Cells_.size()) {
        std::vector<float>().swap(Cells_);
    }
    // Every cell is zero here, so growing keeps them so.
    if (Cells_.size() < cells) Cells_.resize(cells, 0.0f);
    RowFirst_.assign(static_cast<std::size_t>(Height_), INT_MAX);
    RowLast_.assign(static_cast<std::size_t>(Height_), -1);
    FirstRow_ = Height_;
    LastRow_ = -1;
}

void TCoverage::AddPolygon(const TPointD* points, std::size_t count) {
    if (count < 3 || Width_ == 0 || Height_ == 0) return;
    double left = HUGE_VAL, top = HUGE_VAL, right = -HUGE_VAL, bottom = -HUGE_VAL;
    for (std::size_t i = 0; i < count; ++i) {
        if (!(std::fabs(points[i].X) <= FarOut && std::fabs(points[i].Y) <= FarOut)) return;
        left = std::min(left, points[i].X);
        right = std::max(right, points[i].X);
        top = std::min(top, points[i].Y);
        bottom = std::max(bottom, points[i].Y);
    }
    if (left >= 0 && right <= Width_ && top >= 0 && bottom <= Height_) {
        // All of it inside the mask, as a sprite's outline always is: nothing to cut or hold.
        for (std::size_t i = 0; i < count; ++i) {
            const TPointD& a = points[i];
            const TPointD& b = points[i + 1 == count ? 0 : i + 1];
            AddInside(static_cast<float>(a.X), static_cast<float>(a.Y), static_cast<float>(b.X),
                      static_cast<float>(b.Y));
        }
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const TPointD& a = points[i];
        const TPointD& b = points[i + 1 == count ? 0 : i + 1];
        AddEdge(a.X, a.Y, b.X, b.Y);
    }
}

// Only where an edge crosses a row does it change the coverage of the pixels to its right,
// by its height in the row, spread over the cells it passes. Left of the mask an edge counts
// as if it ran along the left side, as all of it is left of every pixel; right of the mask it
// counts for nothing inside, and runs along the right side, into the cells past the last
// pixel. So the edge is cut where it crosses either side, and the pieces outside are moved
// onto the side.
void TCoverage::AddEdge(double x0, double y0, double x1, double y1) {
    if (y0 == y1) return;
    const double w = Width_;
    double cuts[2];
    int n = 0;
    for (double side : {0.0, w}) {
        if ((x0 < side && side < x1) || (x1 < side && side < x0))
            cuts[n++] = (side - x0) / (x1 - x0);
    }
    if (n == 2 && cuts[0] > cuts[1]) std::swap(cuts[0], cuts[1]);
    double t0 = 0, px = x0, py = y0;
    for (int i = 0; i <= n; ++i) {
        const double t1 = i < n ? cuts[i] : 1;
        const double qx = i < n ? x0 + (x1 - x0) * t1 : x1;
        const double qy = i < n ? y0 + (y1 - y0) * t1 : y1;
        if (t1 > t0) AddInRows(std::clamp(px, 0.0, w), py, std::clamp(qx, 0.0, w), qy);
        t0 = t1;
        px = qx;
        py = qy;
    }
}

// An edge with both ends inside [0, Width_] across: its share of each row's cells (AddSpan).
// Every value here is at least 0, so truncation is the floor.
void TCoverage::AddInRows(double x0, double y0, double x1, double y1) {
    float dir = 1;
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        dir = -1;
    }
    const double h = Height_, w = Width_;
    if (!(y1 > 0) || !(y0 < h) || !(y1 > y0)) return;
    const double dxdy = (x1 - x0) / (y1 - y0);
    const double top = std::max(y0, 0.0), bottom = std::min(y1, h);
    const std::size_t stride = static_cast<std::size_t>(Width_) + 2;
    const int rowBegin = static_cast<int>(top);
    const int rowEnd =
        std::min(Height_, static_cast<int>(bottom) + (bottom > static_cast<int>(bottom)));
    double x = std::clamp(x0 + (top - y0) * dxdy, 0.0, w);
    FirstRow_ = std::min(FirstRow_, rowBegin);
    LastRow_ = std::max(LastRow_, rowEnd - 1);
    for (int y = rowBegin; y < rowEnd; ++y) {
        const double yb = std::min(static_cast<double>(y) + 1, bottom);
        const double dy = yb - std::max(static_cast<double>(y), top);
        const double next = std::clamp(x0 + (yb - y0) * dxdy, 0.0, w);
        const float d = static_cast<float>(dy) * dir;
        const double xa = std::min(x, next), xb = std::max(x, next);
        const int ia = static_cast<int>(xa);
        const int last = AddSpan(&Cells_[static_cast<std::size_t>(y) * stride], xa, xb, d);
        RowFirst_[y] = std::min(RowFirst_[y], ia);
        RowLast_[y] = std::max(RowLast_[y], last);
        x = next;
    }
}

// The same for an edge that lies inside the mask, ends and all, in single precision: within a
// mask of a few thousand pixels across that keeps each cell to a ten-thousandth of a pixel.
void TCoverage::AddInside(float x0, float y0, float x1, float y1) {
    if (y0 == y1) return;
    float dir = 1;
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        dir = -1;
    }
    const float dxdy = (x1 - x0) / (y1 - y0);
    const std::size_t stride = static_cast<std::size_t>(Width_) + 2;
    const int rowBegin = static_cast<int>(y0);
    const int rowEnd = std::min(Height_, static_cast<int>(y1) + (y1 > static_cast<int>(y1)));
    FirstRow_ = std::min(FirstRow_, rowBegin);
    LastRow_ = std::max(LastRow_, rowEnd - 1);
    float x = x0;
    for (int y = rowBegin; y < rowEnd; ++y) {
        const bool lastRow = y + 1 == rowEnd;
        const float yb = lastRow ? y1 : static_cast<float>(y + 1);
        const float d = (yb - (y == rowBegin ? y0 : static_cast<float>(y))) * dir;
        const float next = lastRow ? x1 : x0 + (yb - y0) * dxdy;
        const float xa = std::min(x, next), xb = std::max(x, next);
        const int ia = static_cast<int>(xa);
        const int last = AddSpan(&Cells_[static_cast<std::size_t>(y) * stride], xa, xb, d);
        RowFirst_[y] = std::min(RowFirst_[y], ia);
        RowLast_[y] = std::max(RowLast_[y], last);
        x = next;
    }
}

// The box of the cells touched. Past the last cell touched in a row the coverage holds: nil
// after a closed outline, and where an outline reaches beyond the right side (and only there,
// into the cells past the last pixel) whatever it is there.
TBoxI TCoverage::Bounds() const {
    TBoxI box{Width_, FirstRow_, 0, LastRow_ + 1};
    for (int y = FirstRow_; y <= LastRow_; ++y) {
        if (RowFirst_[y] > RowLast_[y]) continue;
        box.X0 = std::min(box.X0, RowFirst_[y]);
        box.X1 = std::max(box.X1, std::min(RowLast_[y] + 1, Width_));
    }
    return box.Empty() ? TBoxI{} : box;
}

void TCoverage::Write(unsigned char* out, int stride) {
    const TBoxI box = Bounds();
    const std::size_t cells = static_cast<std::size_t>(Width_) + 2;
    for (int y = box.Y0; y < box.Y1; ++y, out += stride) {
        const int first = std::max(RowFirst_[y], box.X0);
        const int end = std::min(RowLast_[y] + 1, box.X1);
        if (first >= end) {
            std::memset(out, 0, static_cast<std::size_t>(box.Width()));
            continue;
        }
        std::memset(out, 0, static_cast<std::size_t>(first - box.X0));
        const float* row = &Cells_[static_cast<std::size_t>(y) * cells];
        float sum = 0;
        for (int x = first; x < end; ++x) {
            sum += row[x];
            out[x - box.X0] = Level(sum);
        }
        const unsigned char tail = Level(sum);
        std::memset(out + (end - box.X0), tail, static_cast<std::size_t>(box.X1 - end));
    }
    Clear();
}

}  // namespace render
