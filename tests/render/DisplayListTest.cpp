// The display list as data: which controls it holds, in what order, and the pixels each may
// change, checked without drawing anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "render/ChangeTracker.h"
#include "render/DisplayList.h"
#include "scene/Form.h"
#include "scene/Shapes.h"
#include "support/SceneBuilder.h"

using namespace scene;
using namespace render;

namespace {

constexpr TAlphaColor Red = 0xFFFF0000;

class DisplayList : public ::testing::Test {
protected:
    DisplayList() { form.SetClientSize(320, 240); }

    template <class T>
    T* Add(TObject& parent, float x, float y, float w, float h) {
        return support::Add<T>(form, parent, x, y, w, h);
    }
    TRectangle* AddRect(TObject& parent, float x, float y, float w, float h) {
        TRectangle* r = Add<TRectangle>(parent, x, y, w, h);
        r->Fill().SetColor(Red);
        r->Stroke().SetKind(TBrushKind::None);
        return r;
    }

    TRectangle* TurnedRect() {
        TRectangle* r = AddRect(form, 10.5f, 20, 60, 40);
        r->SetRotationAngle(30);
        return r;
    }

    TDisplayList Collect(double scale = 1) {
        const TBoxI frame{0, 0, static_cast<int>(320 * scale), static_cast<int>(240 * scale)};
        return CollectDrawItems(form, TMatrix::Scale(scale, scale), frame,
                                [this](const TTextControl& c, const TMatrix& m) -> const TTextLayout& {
                                    texts.push_back(std::make_unique<TTextLayout>(MakeTextKey(c, m)));
                                    return *texts.back();
                                });
    }

    static std::vector<const TControl*> Controls(const TDisplayList& items) {
        std::vector<const TControl*> out;
        for (const TDrawItem& item : items) out.push_back(item.Control);
        return out;
    }

    TForm form;
    std::vector<std::unique_ptr<TTextLayout>> texts;
};

// Every pixel of `inner` lies in `outer`.
bool Contains(const TBoxI& outer, const TBoxI& inner) {
    return inner.Empty() || outer.Intersect(inner) == inner;
}

TEST_F(DisplayList, HoldsTheControlsThatShowInTreeOrder) {
    TRectangle* a = AddRect(form, 10, 10, 50, 50);
    TRectangle* a1 = AddRect(*a, 5, 5, 10, 10);
    TRectangle* hidden = AddRect(form, 10, 10, 50, 50);
    hidden->SetVisible(false);
    AddRect(*hidden, 5, 5, 10, 10);
    AddRect(*AddRect(form, 10, 10, 0.5f, 50), 0, 0, 10, 10);  // narrower than a unit
    TRectangle* clear = AddRect(form, 10, 10, 50, 50);
    clear->SetOpacity(0);
    AddRect(*clear, 0, 0, 10, 10);
    // A control beyond the frame is left out, but not its child inside it.
    TRectangle* beyond = AddRect(form, 400, 10, 20, 20);
    TRectangle* backInside = AddRect(*beyond, -390, 50, 20, 20);
    // A layout paints nothing itself.
    TLayout* layout = Add<TLayout>(form, 0, 0, 320, 240);
    TRectangle* inLayout = AddRect(*layout, 100, 100, 20, 20);
    TRectangle* last = AddRect(form, 200, 100, 20, 20);

    EXPECT_EQ(Controls(Collect()),
              (std::vector<const TControl*>{a, a1, backInside, inLayout, last}));
}

TEST_F(DisplayList, TransformAndOpacityCompoundDownTheTree) {
    TRectangle* parent = AddRect(form, 10, 20, 100, 100);
    parent->SetOpacity(0.5f);
    TRectangle* child = AddRect(*parent, 5, 5, 40, 40);
    child->SetOpacity(0.5f);

    const TDisplayList items = Collect(2);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].Control, child);
    EXPECT_DOUBLE_EQ(items[1].Opacity, 0.25);
    double x = 0, y = 0;
    items[1].Device.Map(40, 40, x, y);
    EXPECT_DOUBLE_EQ(x, 2 * (10 + 5 + 40));
    EXPECT_DOUBLE_EQ(y, 2 * (20 + 5 + 40));
}

// Box holds every pixel the control may change, Opaque only pixels it covers whole; what is
// drawn as a sprite, and from coverage alone, follows from the shape.
TEST_F(DisplayList, BoxesBoundWhatEachControlPaints) {
    struct Case {
        const char* what;
        std::function<TShape*()> make;
        bool sprite;
        bool covered;
        bool opaque;
    };
    const Case cases[] = {
        {"upright opaque rectangle", [&] { return AddRect(form, 10.5f, 20, 60, 40); }, false, false,
         true},
        {"half-transparent rectangle",
         [&] {
             TRectangle* r = AddRect(form, 10.5f, 20, 60, 40);
             r->Fill().SetColor(0x80FF0000);
             return r;
         },
         false, false, false},
        {"turned rectangle", [&] { return TurnedRect(); }, true, true, false},
        {"ellipse",
         [&] {
             TEllipse* e = Add<TEllipse>(form, 10.5f, 20, 60, 40);
             e->Stroke().SetKind(TBrushKind::None);
             return e;
         },
         true, true, false},
        {"turned rectangle with a gradient",
         [&] {
             TRectangle* r = TurnedRect();
             r->Fill().SetKind(TBrushKind::Gradient);
             r->Fill().Gradient().SetPoints({{Red, 0}, {0xFF0000FF, 1}});
             return r;
         },
         true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TShape* shape = c.make();
        const TDisplayList items = Collect(2);
        ASSERT_EQ(items.size(), 1u);
        const TDrawItem& item = items[0];
        EXPECT_EQ(item.Sprite, c.sprite);
        EXPECT_EQ(item.Covered, c.covered);
        EXPECT_EQ(!item.Opaque.Empty(), c.opaque);
        // The device pixels the shape's rectangle touches, turned or not.
        TBoxI touched{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
        for (const TPointD& p : {TPointD{0, 0}, TPointD{60, 0}, TPointD{0, 40}, TPointD{60, 40}}) {
            double x = 0, y = 0;
            item.Device.Map(p.X, p.Y, x, y);
            touched = {std::min(touched.X0, static_cast<int>(std::floor(x))),
                       std::min(touched.Y0, static_cast<int>(std::floor(y))),
                       std::max(touched.X1, static_cast<int>(std::ceil(x))),
                       std::max(touched.Y1, static_cast<int>(std::ceil(y)))};
        }
        EXPECT_TRUE(Contains(item.Box, touched));
        // An opaque box lies inside the shape: at scale 2, x from 21 to 141 and y from 40 to 120.
        EXPECT_TRUE(Contains({21, 40, 141, 120}, item.Opaque));
        if (c.sprite) {
            EXPECT_TRUE(Contains(item.SpriteBox, item.Box));
        }
        form.RemoveObject(shape);
    }
}

TEST_F(DisplayList, AnItemIsTheSameAsLastFrameUntilAChangeShows) {
    TRectangle* still = AddRect(form, 10, 10, 50, 50);
    TRectangle* moved = AddRect(form, 100, 10, 50, 50);
    TRectangle* recoloured = AddRect(form, 200, 10, 50, 50);
    const TDisplayList before = Collect();
    moved->Position().SetPoint({101, 10});
    recoloured->Fill().SetColor(0xFF00FF00);
    const TDisplayList after = Collect();

    ASSERT_EQ(Controls(after), (std::vector<const TControl*>{still, moved, recoloured}));
    EXPECT_TRUE(after[0].SameAs(before[0]));
    EXPECT_FALSE(after[1].SameAs(before[1]));
    EXPECT_FALSE(after[2].SameAs(before[2]));
}

// The pixels of `box` that lie in none of `damage` (boxes that do not overlap).
std::int64_t Outside(const std::vector<TBoxI>& damage, const TBoxI& box) {
    auto area = [](const TBoxI& b) { return b.Empty() ? 0 : std::int64_t{b.Width()} * b.Height(); };
    std::int64_t inside = 0;
    for (const TBoxI& d : damage) inside += area(d.Intersect(box));
    return area(box) - inside;
}

TEST_F(DisplayList, DamageHoldsTheOldAndNewPlacesOfWhatChangedAndNothingElse) {
    TRectangle* still = AddRect(form, 10, 10, 50, 50);
    TRectangle* moving = AddRect(form, 100, 10, 20, 20);
    TRectangle* under = AddRect(form, 200, 100, 40, 40);
    TRectangle* over = AddRect(form, 220, 120, 40, 40);
    const TBoxI frame{0, 0, 320, 240};
    TChangeTracker changes;
    EXPECT_TRUE(changes.MayHaveChanged(form));  // the controls were added since
    changes.TakeMarks(form);
    changes.Keep(Collect());
    EXPECT_FALSE(changes.MayHaveChanged(form));
    EXPECT_TRUE(changes.Damage(Collect(), frame).empty());

    const TBoxI before = Collect()[1].Box;
    moving->Position().SetPoint({150, 60});
    EXPECT_TRUE(changes.MayHaveChanged(form));
    TDisplayList items = Collect();
    std::vector<TBoxI> damage = changes.Damage(items, frame);
    EXPECT_EQ(Outside(damage, before), 0);
    EXPECT_EQ(Outside(damage, items[1].Box), 0);
    EXPECT_EQ(Outside(damage, items[0].Box), items[0].Box.Width() * items[0].Box.Height());
    EXPECT_EQ(changes.LeadingUnchanged(items), 1u);
    changes.Keep(std::move(items));

    // Two overlapping controls that change places in the painting order: their overlap must
    // be drawn again.
    under->BringToFront();
    items = Collect();
    ASSERT_EQ(Controls(items), (std::vector<const TControl*>{still, moving, over, under}));
    damage = changes.Damage(items, frame);
    EXPECT_EQ(Outside(damage, items[2].Box.Intersect(items[3].Box)), 0);
    EXPECT_EQ(changes.LeadingUnchanged(items), 2u);
}

// The pixels of the frame that lie in `damage`, one flag a pixel.
std::vector<bool> Covered(const std::vector<TBoxI>& damage, const TBoxI& frame) {
    std::vector<bool> in(static_cast<std::size_t>(frame.Width()) * frame.Height(), false);
    for (const TBoxI& d : damage) {
        const TBoxI b = d.Intersect(frame);
        for (int y = b.Y0; y < b.Y1; ++y)
            for (int x = b.X0; x < b.X1; ++x)
                in[static_cast<std::size_t>(y) * frame.Width() + x] = true;
    }
    return in;
}

// A change whose marks another reader took leaves none for this tracker to find, yet it is a
// change it has not drawn.
TEST_F(DisplayList, ChangesWhoseMarksAnotherReaderTookAreStillSeen) {
    TRectangle* moving = AddRect(form, 10, 10, 20, 20);
    TChangeTracker mine, other;
    mine.TakeMarks(form);
    mine.Keep(Collect());
    EXPECT_FALSE(mine.MayHaveChanged(form));

    const TBoxI before = Collect()[0].Box;
    moving->Position().SetX(100);
    other.TakeMarks(form);
    EXPECT_FALSE(form.HasMarks());
    EXPECT_TRUE(mine.MayHaveChanged(form));
    mine.TakeMarks(form);
    const TDisplayList items = Collect();
    const std::vector<TBoxI> damage = mine.Damage(items, {0, 0, 320, 240});
    EXPECT_EQ(Outside(damage, before), 0);
    EXPECT_EQ(Outside(damage, items[0].Box), 0);
}

// A tracker that takes the form's marks compares only the marked controls' items, and finds
// the same pixels as one that compares every item; where old and new items cannot be paired
// by the marks, it compares every item itself.
TEST_F(DisplayList, DamageFromMarksCoversThePixelsThatComparingEveryItemFinds) {
    TRectangle* still = AddRect(form, 10, 10, 50, 50);
    TRectangle* moving = AddRect(form, 100, 10, 20, 20);
    TRectangle* parent = AddRect(form, 150, 100, 60, 60);
    TRectangle* child = AddRect(*parent, 50, 10, 30, 20);  // out beyond its parent
    TRectangle* leaving = AddRect(form, 20, 150, 30, 30);
    TRectangle* coming = AddRect(form, 60, 150, 30, 30);
    coming->SetVisible(false);
    const TBoxI frame{0, 0, 320, 240};
    TChangeTracker marked, compared;
    marked.TakeMarks(form);
    marked.Keep(Collect());
    compared.Keep(Collect());

    const struct {
        const char* what;
        std::function<void()> change;
        bool none;  // whether no pixel differs
    } cases[] = {
        {"nothing", [] {}, true},
        {"parent moved and moved back",
         [&] {
             parent->Position().SetX(170);
             parent->Position().SetX(150);
         },
         false},
        {"moved", [&] { moving->Position().SetPoint({150, 60}); }, false},
        {"parent moved, child with it", [&] { parent->Position().SetX(200); }, false},
        {"child recoloured", [&] { child->Fill().SetColor(0xFF0000FF); }, false},
        {"parent faded", [&] { parent->SetOpacity(0.5f); }, false},
        {"one went where another came",
         [&] {
             leaving->SetVisible(false);
             coming->SetVisible(true);
         },
         false},
        {"brought to front", [&] { still->BringToFront(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        marked.TakeMarks(form);
        const TDisplayList items = Collect();
        const std::vector<TBoxI> damage = marked.Damage(items, frame);
        EXPECT_EQ(damage.empty(), c.none);
        EXPECT_EQ(Covered(damage, frame), Covered(compared.Damage(items, frame), frame));
        marked.Keep(items);
        compared.Keep(items);
    }
}

}  // namespace
