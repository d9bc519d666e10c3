#include "scene/Renderer.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <unordered_map>

#include "scene/Form.h"

namespace scene {

namespace {

std::int64_t Area(const TBoxI& b) { return b.Empty() ? 0 : std::int64_t{b.Width()} * b.Height(); }

TBoxI Bounds(const TBoxI& a, const TBoxI& b) {
    return {std::min(a.X0, b.X0), std::min(a.Y0, b.Y0), std::max(a.X1, b.X1), std::max(a.Y1, b.Y1)};
}

// Appends what of `p` lies outside `e` to `out`: the parts above and below it, then beside it.
void CutAway(const TBoxI& p, const TBoxI& e, std::vector<TBoxI>& out) {
    const TBoxI i = p.Intersect(e);
    if (i.Empty()) {
        out.push_back(p);
        return;
    }
    if (p.Y0 < i.Y0) out.push_back({p.X0, p.Y0, p.X1, i.Y0});
    if (i.Y1 < p.Y1) out.push_back({p.X0, i.Y1, p.X1, p.Y1});
    if (p.X0 < i.X0) out.push_back({p.X0, i.Y0, i.X0, i.Y1});
    if (i.X1 < p.X1) out.push_back({i.X1, i.Y0, p.X1, i.Y1});
}

// Damaged pixels as boxes that do not overlap, each drawn again on its own. A box that
// overlaps one already there is merged with it when their bounds waste little (a control's
// old and new place, the parts of the bird), and otherwise cut around it, so that the list
// stays about as long as the number of changes. A banded region would instead cut every box
// at every other box's top and bottom, and the columns of a course make that hundreds of
// slivers, each costing a round of painting calls.
class TDamage {
public:
    explicit TDamage(const TBoxI& frame) : Frame_(frame) {}

    void Add(TBoxI b) {
        b = b.Intersect(Frame_);
        if (b.Empty()) return;
        for (bool merged = true; merged;) {
            merged = false;
            for (std::size_t i = 0; i < Boxes_.size(); ++i) {
                const TBoxI& e = Boxes_[i];
                const std::int64_t overlap = Area(b.Intersect(e));
                if (!overlap) continue;
                const TBoxI bounds = Bounds(b, e);
                if (Area(bounds) * 4 > (Area(b) + Area(e) - overlap) * 5) continue;
                b = bounds;
                Boxes_.erase(Boxes_.begin() + static_cast<std::ptrdiff_t>(i));
                merged = true;
                break;
            }
        }
        std::vector<TBoxI> pieces{b}, next;
        for (const TBoxI& e : Boxes_) {
            next.clear();
            for (const TBoxI& p : pieces) CutAway(p, e, next);
            pieces.swap(next);
        }
        Boxes_.insert(Boxes_.end(), pieces.begin(), pieces.end());
    }

    const std::vector<TBoxI>& Boxes() const { return Boxes_; }

private:
    TBoxI Frame_;
    std::vector<TBoxI> Boxes_;
};

// Positions (into `seq`) of a longest strictly increasing subsequence.
std::vector<bool> LongestIncreasing(const std::vector<std::size_t>& seq) {
    std::vector<std::size_t> tails;  // index into seq of the smallest tail of each length
    std::vector<std::ptrdiff_t> prev(seq.size(), -1);
    for (std::size_t i = 0; i < seq.size(); ++i) {
        auto it = std::lower_bound(tails.begin(), tails.end(), seq[i],
                                   [&](std::size_t t, std::size_t v) { return seq[t] < v; });
        if (it != tails.begin()) prev[i] = static_cast<std::ptrdiff_t>(*(it - 1));
        if (it == tails.end()) tails.push_back(i);
        else *it = i;
    }
    std::vector<bool> in(seq.size(), false);
    for (std::ptrdiff_t i = tails.empty() ? -1 : static_cast<std::ptrdiff_t>(tails.back()); i >= 0;
         i = prev[static_cast<std::size_t>(i)])
        in[static_cast<std::size_t>(i)] = true;
    return in;
}

// The pixels that differ between two frames: the old and new boxes of every control that
// changed, appeared, disappeared or changed places in the painting order.
std::vector<TBoxI> Damage(const std::vector<TDrawItem>& before, const std::vector<TDrawItem>& after,
                          const TBoxI& frame) {
    TDamage damage(frame);
    // Frame after frame the same controls come in the same order: then they pair up by place.
    bool samePlaces = before.size() == after.size();
    for (std::size_t i = 0; samePlaces && i < before.size(); ++i)
        samePlaces = before[i].Control == after[i].Control;
    if (samePlaces) {
        for (std::size_t i = 0; i < before.size(); ++i)
            if (!after[i].SameAs(before[i])) {
                damage.Add(before[i].Box);
                damage.Add(after[i].Box);
            }
        return damage.Boxes();
    }

    std::unordered_map<const TControl*, std::size_t> index;
    index.reserve(before.size());
    for (std::size_t i = 0; i < before.size(); ++i) index.emplace(before[i].Control, i);

    std::vector<bool> matched(before.size(), false);
    std::vector<std::size_t> oldOrder;  // old positions of the survivors, in new order
    std::vector<std::size_t> survivors; // their new positions
    for (std::size_t j = 0; j < after.size(); ++j) {
        const TDrawItem& now = after[j];
        const auto it = index.find(now.Control);
        if (it == index.end()) {
            damage.Add(now.Box);
            continue;
        }
        const TDrawItem& was = before[it->second];
        matched[it->second] = true;
        oldOrder.push_back(it->second);
        survivors.push_back(j);
        if (!now.SameAs(was)) {
            damage.Add(was.Box);
            damage.Add(now.Box);
        }
    }
    for (std::size_t i = 0; i < before.size(); ++i)
        if (!matched[i]) damage.Add(before[i].Box);

    // Where two controls swapped places in the painting order, one of them must be painted
    // again wherever it lies. Those kept in a longest run of unchanged order need not be.
    if (!std::is_sorted(oldOrder.begin(), oldOrder.end())) {
        const std::vector<bool> kept = LongestIncreasing(oldOrder);
        for (std::size_t k = 0; k < oldOrder.size(); ++k)
            if (!kept[k]) {
                damage.Add(before[oldOrder[k]].Box);
                damage.Add(after[survivors[k]].Box);
            }
    }
    return damage.Boxes();
}

// The controls whose items may differ from the last frame's, as the scene marked them: every
// control marked, and everything below one whose change reaches it.
class TMarked {
public:
    // `complete` when `marks` hold every change since the last frame.
    TMarked(const std::vector<TChangeMark>& marks, bool complete) {
        // A mark on anything but a control (the form's client size) is rare enough to be met by
        // comparing everything.
        Local_ = complete && std::none_of(marks.begin(), marks.end(), [](const TChangeMark& m) {
                     return HasAny(m.What, TChange::Children) ||
                            !m.Object->TypeInfo().InheritsFrom(TControl::StaticTypeInfo());
                 });
        if (!Local_) return;
        std::vector<const TFmxObject*> controls;
        for (const TChangeMark& m : marks)
            Add(*m.Object, HasAny(m.What, ReachesDescendants), controls);
        // Open addressing in a table at least twice as large as the set: every item of every
        // frame is looked up, and a multiplication and a probe or two cost less than a search
        // of a sorted list, which branches unpredictably at every step.
        std::size_t size = 16;
        while (size < 2 * controls.size()) size *= 2;
        Slots_.assign(size, nullptr);
        for (const TFmxObject* c : controls) {
            std::size_t k = Slot(c);
            while (Slots_[k] && Slots_[k] != c) k = (k + 1) & (Slots_.size() - 1);
            Slots_[k] = c;
        }
    }

    // Whether every control kept its place in the painting order, so that old and new items
    // pair by control, and the marks tell all that changed.
    bool Local() const { return Local_; }
    // Whether the control's item may differ from its old one.
    bool Holds(const TControl* control) const {
        const TFmxObject* c = control;
        for (std::size_t k = Slot(c);; k = (k + 1) & (Slots_.size() - 1)) {
            if (Slots_[k] == c) return true;
            if (!Slots_[k]) return false;
        }
    }

private:
    static void Add(const TFmxObject& o, bool withDescendants,
                    std::vector<const TFmxObject*>& out) {
        out.push_back(&o);
        if (withDescendants)
            for (std::size_t i = 0; i < o.ChildrenCount(); ++i) Add(*o.Children(i), true, out);
    }
    std::size_t Slot(const TFmxObject* c) const {
        const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(c) >> 4);
        return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15u) >> 40) & (Slots_.size() - 1);
    }

    bool Local_;
    std::vector<const TFmxObject*> Slots_;
};

// The pixels that differ between two frames, from the marks. Old and new items are walked
// together in painting order: an unmarked control's item stands unchanged in both lists, so it
// pairs with itself, and where the two lists differ it tells which item came and which went.
// The items of marked controls are still compared, as that costs less than painting a marked
// control whose item came out the same (a change undone within the frame, a move beyond the
// frame's edge). Where the marks cannot pair old and new items, every item is compared.
std::vector<TBoxI> Damage(const TMarked& marked, const std::vector<TDrawItem>& before,
                          const std::vector<TDrawItem>& after, const TBoxI& frame) {
    if (!marked.Local()) return Damage(before, after, frame);
    TDamage damage(frame);
    std::size_t i = 0, j = 0;
    while (i < before.size() || j < after.size()) {
        const TDrawItem* was = i < before.size() ? &before[i] : nullptr;
        const TDrawItem* now = j < after.size() ? &after[j] : nullptr;
        if (was && now && was->Control == now->Control) {
            if (marked.Holds(now->Control) && !now->SameAs(*was)) {
                damage.Add(was->Box);
                damage.Add(now->Box);
            }
            ++i;
            ++j;
        } else if (now && (!was || !marked.Holds(was->Control))) {
            damage.Add(now->Box);  // came in before the unmarked one it met
            ++j;
        } else if (!now || !marked.Holds(now->Control)) {
            damage.Add(was->Box);  // went, before the unmarked one it met
            ++i;
        } else {
            // One came and one went, both marked (a column leaving the frame as the next one
            // enters): which of them comes first in the painting order, the items do not tell.
            return Damage(before, after, frame);
        }
    }
    return damage.Boxes();
}

// The part of a box not under any of `covers`, as boxes that do not overlap, appended to
// `out`; `scratch` is working space.
void Uncovered(const TBoxI& box, const std::vector<TBoxI>& covers, std::vector<TBoxI>& out,
               std::vector<TBoxI>& scratch) {
    const std::size_t start = out.size();
    out.push_back(box);
    for (const TBoxI& c : covers) {
        scratch.clear();
        for (std::size_t k = start; k < out.size(); ++k) CutAway(out[k], c, scratch);
        out.resize(start);
        out.insert(out.end(), scratch.begin(), scratch.end());
        if (out.size() == start) return;
    }
}

// A cairo context on the frame, made when first needed: compositing writes the frame's pixels
// itself, and only painting straight onto the frame draws with Cairo.
class TLazyContext {
public:
    explicit TLazyContext(cairo_surface_t* target) : Target_(target) {}
    ~TLazyContext() {
        if (Cr_) cairo_destroy(Cr_);
    }
    TLazyContext(const TLazyContext&) = delete;
    TLazyContext& operator=(const TLazyContext&) = delete;
    cairo_surface_t* Target() const { return Target_; }
    cairo_t* Get() {
        if (!Cr_) Cr_ = cairo_create(Target_);
        return Cr_;
    }

private:
    cairo_surface_t* Target_;
    cairo_t* Cr_ = nullptr;
};

// Composites an image (or sprite) placed with its top left corner at (x, y) through the boxes
// [first, last) it covers, straight into the pixels of `target`.
template <class TImage>
void CompositeImage(cairo_surface_t* target, const TImage& image, int x, int y, const TBoxI* first,
                    const TBoxI* last) {
    cairo_surface_flush(target);
    for (; first != last; ++first) {
        image.CompositeOver(target, x, y, *first);
        cairo_surface_mark_dirty_rectangle(target, first->X0, first->Y0, first->Width(), first->Height());
    }
}

// Fills the boxes [first, last) with the form's background colour.
void PaintBackground(cairo_t* cr, const TBoxI* first, const TBoxI* last) {
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgb(cr, ((FormBackground >> 16) & 0xFF) / 255.0,
                         ((FormBackground >> 8) & 0xFF) / 255.0, (FormBackground & 0xFF) / 255.0);
    for (; first != last; ++first) cairo_rectangle(cr, first->X0, first->Y0, first->Width(), first->Height());
    cairo_fill(cr);
    cairo_restore(cr);
}

using TSpriteSource = std::function<const TSprite&(const TDrawItem&)>;
using TTextSpriteSource = std::function<const TRowImage&(const TDrawItem&)>;

// Paints `items` from `first` on over the background inside `area`, and marks in `painted`
// (when given) the items it painted. With `cull`, a control is painted only where no opaque
// control above hides it, and the background only where no opaque control covers it; the
// pixels come out the same, as an opaque pixel painted over anything is that pixel. Sprites
// are composited pixel by pixel, each exactly as Cairo would; direct painting goes through one whole-pixel rectangle of
// clip at a time, which Cairo honours exactly. Text comes from `textSprite` when given, and is
// painted straight onto the frame otherwise.
void Compose(TLazyContext& cr, const TBoxI& area, const std::vector<TDrawItem>& items,
             std::size_t first, const TRowImage* background, const TSpriteSource& sprite,
             const TTextSpriteSource* textSprite, bool cull, std::vector<bool>* painted = nullptr) {
    // The visible parts of every control, as runs of `parts`, found from the top down.
    thread_local std::vector<TBoxI> parts, covers, scratch;
    thread_local std::vector<std::pair<std::size_t, std::size_t>> visible;
    parts.clear();
    covers.clear();
    visible.assign(items.size(), {0, 0});
    for (std::size_t i = items.size(); i-- > first;) {
        const TDrawItem& item = items[i];
        const TBoxI inside = item.Box.Intersect(area);
        if (inside.Empty()) continue;
        const std::size_t start = parts.size();
        if (cull)
            Uncovered(inside, covers, parts, scratch);
        else
            parts.push_back(inside);
        visible[i] = {start, parts.size()};
        if (cull && !item.Opaque.Empty()) {
            const TBoxI opaque = item.Opaque.Intersect(area);
            if (!opaque.Empty()) covers.push_back(opaque);
        }
    }

    const std::size_t background0 = parts.size();
    Uncovered(area, covers, parts, scratch);
    cairo_surface_t* target = cr.Target();
    const TBoxI* uncovered = parts.data() + background0;
    const TBoxI* uncoveredEnd = parts.data() + parts.size();
    if (background)
        CompositeImage(target, *background, 0, 0, uncovered, uncoveredEnd);
    else if (uncovered != uncoveredEnd)
        PaintBackground(cr.Get(), uncovered, uncoveredEnd);

    for (std::size_t i = first; i < items.size(); ++i) {
        const auto [from, to] = visible[i];
        if (from == to) continue;
        const TBoxI* part = parts.data() + from;
        const TBoxI* partEnd = parts.data() + to;
        const TDrawItem& item = items[i];
        if (painted) (*painted)[i] = true;
        if (item.Sprite) CompositeImage(target, sprite(item), item.SpriteBox.X0, item.SpriteBox.Y0, part, partEnd);
        const bool directText = item.Text && !textSprite;
        if ((!item.Sprite && item.Kind != TDrawKind::Label) || directText)
            for (const TBoxI* b = part; b != partEnd; ++b) {
                cairo_t* c = cr.Get();
                cairo_save(c);
                cairo_rectangle(c, b->X0, b->Y0, b->Width(), b->Height());
                cairo_clip(c);
                PaintDirect(c, item, directText);
                cairo_restore(c);
            }
        if (item.Text && textSprite)
            CompositeImage(target, (*textSprite)(item), item.TextBox.X0, item.TextBox.Y0, part, partEnd);
    }
}

// The images that make `area`: the background image and the images of the controls over it,
// in painting order, with the controls they belong to; false when a control there is painted
// straight onto the frame instead.
bool LayersOf(const TBoxI& area, const std::vector<TDrawItem>& items, std::size_t first,
              const TRowImage* background, const TSpriteSource& sprite,
              const TTextSpriteSource& textSprite, std::vector<TPlacedImage>& layers,
              std::vector<std::size_t>& controls) {
    if (!background) return false;
    const std::size_t known = controls.size();
    for (std::size_t i = first; i < items.size(); ++i) {
        const TDrawItem& item = items[i];
        if (item.Box.Intersect(area).Empty()) continue;
        if ((!item.Sprite && item.Kind != TDrawKind::Label) || item.Covered) {
            controls.resize(known);
            return false;
        }
        controls.push_back(i);
    }
    layers.push_back({background, 0, 0});
    for (std::size_t k = known; k < controls.size(); ++k) {
        const TDrawItem& item = items[controls[k]];
        if (item.Sprite) layers.push_back({sprite(item).Image(), item.SpriteBox.X0, item.SpriteBox.Y0});
        if (item.Text) layers.push_back({&textSprite(item), item.TextBox.X0, item.TextBox.Y0});
    }
    return true;
}

TBoxI FrameBox(const TRectI& size) { return {0, 0, size.Width, size.Height}; }

}  // namespace

// ---- TRenderer -------------------------------------------------------------------------------

TRenderer::TRenderer() = default;
TRenderer::~TRenderer() = default;

void TRenderer::SetScale(double s) {
    if (!(s > 0) || !std::isfinite(s)) return;
    Scale_ = s;
}

void TRenderer::Invalidate() {
    Form_ = nullptr;
    Items_.clear();
    Cache_ = {};
    Text_.Clear();
    Sprites_.Clear();
}

double TRenderer::DevicePixels(std::int32_t units, double scale) {
    // A hair under a whole number still counts as that number, so that 480 × 1.1 is 528
    // pixels and not 529.
    return std::ceil(static_cast<double>(units) * scale - 1e-6);
}

TRectI TRenderer::DeviceSize(const TForm& form, double scale) {
    // Compared before the conversion, which is undefined for a value outside int's range.
    auto px = [scale](std::int32_t units) {
        const double v = DevicePixels(units, scale);
        if (!(v > 0)) return 0;
        return v < std::numeric_limits<int>::max() ? static_cast<int>(v)
                                                   : std::numeric_limits<int>::max();
    };
    return {0, 0, px(form.ClientWidth()), px(form.ClientHeight())};
}

TRectI TRenderer::DrawnArea(const TForm& form) const {
    const TRectI whole = DeviceSize(form, Scale_);
    if (Viewport_.Width <= 0 || Viewport_.Height <= 0) return whole;
    const int x0 = std::clamp(Viewport_.X, 0, whole.Width);
    const int y0 = std::clamp(Viewport_.Y, 0, whole.Height);
    const int x1 = std::clamp(Viewport_.X + Viewport_.Width, x0, whole.Width);
    const int y1 = std::clamp(Viewport_.Y + Viewport_.Height, y0, whole.Height);
    return {x0, y0, x1 - x0, y1 - y0};
}

bool TRenderer::CacheHolds(const std::vector<TDrawItem>& items) const {
    // Compared item by item rather than looked up among the marks: the cache holds the few
    // leading items, and the comparison also tells that they still lead the painting order.
    if (!Cache_.Image.Surface() || Cache_.Items.size() > items.size()) return false;
    for (std::size_t i = 0; i < Cache_.Items.size(); ++i)
        if (!Cache_.Items[i].SameAs(items[i])) return false;
    return true;
}

// The leading controls of the painting order that did not change since the last frame (the
// sky with its sun and clouds, during play) are drawn once into a cache and copied from there
// into every damaged rectangle. The cache is made again only when one of them changes, and
// then from the controls that stood still over the last frame, so a control that changes
// every frame never enters it.
void TRenderer::UpdateBackgroundCache(const std::vector<TDrawItem>& items, bool full) {
    if (CacheHolds(items)) return;
    Cache_ = {};
    if (full) return;
    std::size_t stable = 0;
    while (stable < items.size() && stable < Items_.size() && items[stable].SameAs(Items_[stable]))
        ++stable;
    if (stable == 0) return;

    // Opaque everywhere, as its first layer is the form's background: rows are copied whole.
    TSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Size_.Width, Size_.Height));
    Cache_.Items.assign(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(stable));
    const TTextSpriteSource texts = [this](const TDrawItem& item) -> const TRowImage& {
        return TextSprite(item);
    };
    TLazyContext cr(surface.get());
    Compose(cr, FrameBox(Size_), Cache_.Items, 0, nullptr,
            [this](const TDrawItem& item) -> const TSprite& {
                return Sprites_.Get(item, Stats_.SpritesPainted);
            },
            &texts, true);
    cairo_surface_flush(surface.get());
    Cache_.Image = TRowImage(surface.get());
}

const TRowImage& TRenderer::TextSprite(const TDrawItem& item) {
    std::size_t painted = 0;
    const TRowImage& sprite = Sprites_.GetText(item, painted);
    Stats_.SpritesPainted += painted;
    Stats_.TextSpritesPainted += painted;
    return sprite;
}

std::vector<TRectI> TRenderer::Render(TForm& form) { return Frame(form, nullptr); }

std::vector<TRectI> TRenderer::Render(TForm& form, cairo_surface_t* target) {
    const TRectI size = DrawnArea(form);
    const TRectI targetSize{0, 0, cairo_image_surface_get_width(target),
                            cairo_image_surface_get_height(target)};
    if (targetSize.Width == size.Width && targetSize.Height == size.Height)
        return Frame(form, target);

    Frame(form, nullptr);
    cairo_t* cr = cairo_create(target);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, Back_.get(), 0, 0);
    cairo_rectangle(cr, 0, 0, std::min(size.Width, targetSize.Width),
                    std::min(size.Height, targetSize.Height));
    cairo_fill(cr);
    cairo_destroy(cr);
    return {targetSize};
}

std::vector<TRectI> TRenderer::Frame(TForm& form, cairo_surface_t* target) {
    Stats_ = {};
    const TRectI size = DrawnArea(form);
    const bool sameBuffer = target ? Back_.get() == target : Back_ && BackOwned_;
    const bool sameFrame =
        sameBuffer && Form_ == &form && size == Size_ && DrawnScale_ == Scale_;
    if (sameFrame && form.SceneRevision() == SceneRevision_) return {};
    // Taken in every frame, so that the next one's marks hold only what changed after this one.
    const bool allMarks = sameFrame && form.MarksTaken() == MarksTaken_;
    const std::vector<TChangeMark> marks = form.TakeMarks();
    MarksTaken_ = form.MarksTaken();

    if (!sameFrame) {
        // Sprites, text and the background stay good for the same form at the same size and
        // scale, drawn into another target.
        if (Form_ == &form && size == Size_ && DrawnScale_ == Scale_)
            Items_.clear();
        else
            Invalidate();
        if (target) {
            Back_.reset(cairo_surface_reference(target));
            BackOwned_ = false;
        } else {
            Back_.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.Width, size.Height));
            BackOwned_ = true;
        }
        Size_ = size;
        DrawnScale_ = Scale_;
        Form_ = &form;
    }
    SceneRevision_ = form.SceneRevision();

    // The drawn area's top left corner is the back buffer's origin.
    TMatrix base = TMatrix::Scale(Scale_, Scale_);
    if (Size_.X != 0 || Size_.Y != 0) base = TMatrix::Translate(-Size_.X, -Size_.Y) * base;
    std::vector<TDrawItem> items = CollectDrawItems(
        form, base, FrameBox(Size_),
        [this](const TTextControl& c, const TMatrix& m) -> const TTextLayout& {
            return Text_.Get(c, m);
        });
    Text_.EndFrame();
    Sprites_.Keep(items);

    const TBoxI frame = FrameBox(Size_);
    const std::vector<TBoxI> damage =
        sameFrame ? Damage(TMarked(marks, allMarks), Items_, items, frame) : std::vector{frame};

    Stats_.Full = !sameFrame;
    Stats_.Items = items.size();
    std::vector<TRectI> out;
    if (!damage.empty()) {
        UpdateBackgroundCache(items, !sameFrame);
        const TRowImage* background = Cache_.Image.Surface() ? &Cache_.Image : nullptr;
        Stats_.FromBackgroundCache = background != nullptr;
        const TSpriteSource sprites = [this](const TDrawItem& item) -> const TSprite& {
            return Sprites_.Get(item, Stats_.SpritesPainted);
        };
        const TTextSpriteSource texts = [this](const TDrawItem& item) -> const TRowImage& {
            return TextSprite(item);
        };
        std::vector<bool> painted(items.size(), false);
        const std::size_t first = Cache_.Items.size();

        // In a frame larger than the cache, boxes where every control is drawn from an image
        // are made row by row from the images (see ComposeLayers), each row written once; the
        // others, and all boxes of a smaller frame, control by control, where the background
        // is left out under opaque controls.
        std::vector<TLayeredArea> layered;
        std::vector<std::size_t> controls;
        std::vector<TBoxI> rest;
        const bool large = LargeFrame(Back_.get());
        for (const TBoxI& box : damage) {
            TLayeredArea area{box, {}};
            if (large && LayersOf(box, items, first, background, sprites, texts, area.Layers, controls))
                layered.push_back(std::move(area));
            else
                rest.push_back(box);
        }
        cairo_surface_flush(Back_.get());
        if (ComposeLayers(Back_.get(), layered)) {
            for (const TLayeredArea& a : layered)
                cairo_surface_mark_dirty_rectangle(Back_.get(), a.Area.X0, a.Area.Y0, a.Area.Width(),
                                                   a.Area.Height());
            for (std::size_t i : controls) painted[i] = true;
        } else {
            for (const TLayeredArea& a : layered) rest.push_back(a.Area);
        }

        TLazyContext cr(Back_.get());
        for (const TBoxI& box : rest) {
            // A tall box is composed a band at a time, so that the rows the background fills
            // are still in the cache when the sprites over them come; whole, the box of a column
            // on a large screen is larger than the cache, and each of its rows would be fetched
            // from memory once for every pass. The pixels do not depend on the bands, as every
            // pass composites pixel by pixel or draws through whole-pixel clips.
            constexpr int bandBytes = 64 * 1024;
            const int band = std::max(64, bandBytes / (4 * box.Width()));
            for (int y = box.Y0; y < box.Y1; y += band)
                Compose(cr, {box.X0, y, box.X1, std::min(box.Y1, y + band)}, items, first,
                        background, sprites, &texts, true, &painted);
        }
        for (const TBoxI& box : damage) {
            out.push_back({box.X0, box.Y0, box.Width(), box.Height()});
            Stats_.DamagedPixels += Area(box);
        }
        cairo_surface_flush(Back_.get());
        Stats_.Painted = static_cast<std::size_t>(std::count(painted.begin(), painted.end(), true));
    }
    Items_ = std::move(items);
    return out;
}

void TRenderer::RenderFromScratch(const TForm& form, cairo_surface_t* target) const {
    const TRectI size = DeviceSize(form, Scale_);
    std::vector<std::unique_ptr<TTextLayout>> texts;
    const std::vector<TDrawItem> items = CollectDrawItems(
        form, TMatrix::Scale(Scale_, Scale_), FrameBox(size),
        [&texts](const TTextControl& c, const TMatrix& m) -> const TTextLayout& {
            texts.push_back(std::make_unique<TTextLayout>(MakeTextKey(c, m)));
            return *texts.back();
        });
    std::deque<TSprite> sprites;
    TLazyContext cr(target);
    Compose(cr, FrameBox(size), items, 0, nullptr,
            [&sprites](const TDrawItem& item) -> const TSprite& { return sprites.emplace_back(PaintSprite(item)); },
            nullptr, false);
    cairo_surface_flush(target);
}

TSurfacePtr DrawForm(const TForm& form, double scale) {
    TRenderer r;
    r.SetScale(scale);
    const TRectI size = TRenderer::DeviceSize(form, r.Scale());
    TSurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.Width, size.Height));
    r.RenderFromScratch(form, s.get());
    return s;
}

}  // namespace scene
