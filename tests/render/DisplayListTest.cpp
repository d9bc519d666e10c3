// The display list as data: which controls it holds, in what order, and the pixels each may
// change; and the list kept from frame to frame, brought up to date from the marks. Checked
// without drawing anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "render/DisplayList.h"
#include "render/KeptList.h"
#include "render/TextCache.h"
#include "scene/Form.h"
#include "scene/Shapes.h"
#include "scene/Text.h"
#include "support/ReusedStorage.h"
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

    TDisplayList Collect(double scale = 1, TItemStates* states = nullptr) {
        const TBoxI frame{0, 0, static_cast<int>(320 * scale), static_cast<int>(240 * scale)};
        return CollectDrawItems(
            form, TMatrix::Scale(scale, scale), frame,
            [this](const TTextControl& c, const TMatrix& m) -> const TTextLayout& {
                texts.push_back(std::make_unique<TTextLayout>(MakeTextKey(c, m)));
                return *texts.back();
            },
            std::nullopt, states);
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
        TItemStates states;
        const TDisplayList items = Collect(2, &states);
        ASSERT_EQ(items.size(), 1u);
        ASSERT_EQ(states.size(), 1u);
        const TDrawItem& item = items[0];
        EXPECT_EQ(states[0].Sprite, c.sprite);
        EXPECT_EQ(states[0].Covered, c.covered);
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
            EXPECT_TRUE(Contains(states[0].SpriteBox, item.Box));
        }
        form.RemoveObject(shape);
    }
}

// The pixels of `box` that lie in none of `damage` (boxes that do not overlap).
std::int64_t Outside(const std::vector<TBoxI>& damage, const TBoxI& box) {
    auto area = [](const TBoxI& b) { return b.Empty() ? 0 : std::int64_t{b.Width()} * b.Height(); };
    std::int64_t inside = 0;
    for (const TBoxI& d : damage) inside += area(d.Intersect(box));
    return area(box) - inside;
}

// The pixels of the frame that lie in `boxes`, one flag a pixel.
std::vector<bool> Covered(const std::vector<TBoxI>& boxes, const TBoxI& frame) {
    std::vector<bool> in(static_cast<std::size_t>(frame.Width()) * frame.Height(), false);
    for (const TBoxI& d : boxes) {
        const TBoxI b = d.Intersect(frame);
        for (int y = b.Y0; y < b.Y1; ++y)
            for (int x = b.X0; x < b.X1; ++x)
                in[static_cast<std::size_t>(y) * frame.Width() + x] = true;
    }
    return in;
}

// What the kept list asks of its owner: text layouts, and a record of the controls dropped.
class TTestSource : public TItemSource {
public:
    const TTextLayout& Text(const TTextControl& c, const TMatrix& device) override {
        return Texts.Get(c, device);
    }
    void Dropped(std::uint64_t serial) override {
        Texts.Forget(serial);
        DroppedControls.push_back(serial);
    }
    void Repainted(const TControl*) override {}
    void DroppedAll() override { Texts.Clear(); }

    TTextCache Texts;
    // Their serials.
    std::vector<std::uint64_t> DroppedControls;
};

class KeptList : public DisplayList {
protected:
    const TBoxI Frame{0, 0, 320, 240};

    TKeptUpdate Update() { return kept.Update(form, TMatrix::Identity(), Frame, Frame, source); }

    // The kept list holds what collecting the whole list now gives, item for item.
    ::testing::AssertionResult HoldsTheWholeList() {
        TItemStates states;
        const TDisplayList whole = Collect(1, &states);
        const TDisplayList& items = kept.Items();
        if (Controls(items) != Controls(whole))
            return ::testing::AssertionFailure() << "other controls or another order";
        for (std::size_t i = 0; i < whole.size(); ++i) {
            const TDrawItem &a = items[i], &b = whole[i];
            const TItemState &sa = kept.States()[i], &sb = states[i];
            if (a.Serial != b.Serial || a.Kind != b.Kind || !(a.Device == b.Device) ||
                a.Opacity != b.Opacity || a.Box != b.Box || a.Opaque != b.Opaque ||
                (a.Text == nullptr) != (b.Text == nullptr) ||
                (a.Text && !KeyMatches(a.Text->Key(), static_cast<const TTextControl&>(*a.Control),
                                       a.Device)) ||
                sa.Sprite != sb.Sprite || sa.Covered != sb.Covered ||
                sa.SpriteBox != sb.SpriteBox || !(sa.SpriteMatrix == sb.SpriteMatrix) ||
                sa.TextBox != sb.TextBox)
                return ::testing::AssertionFailure() << "item " << i << " differs";
        }
        return ::testing::AssertionSuccess();
    }

    // The box of the item of the control with this serial in `items`; empty when it has none.
    static TBoxI BoxOf(const TDisplayList& items, std::uint64_t serial) {
        for (const TDrawItem& item : items)
            if (item.Serial == serial) return item.Box;
        return {};
    }
    static TBoxI BoxOf(const TDisplayList& items, const TControl* c) {
        return BoxOf(items, c->Serial());
    }

    TKeptList kept;
    TTestSource source;
};

// Every change brings the kept list to what collecting the whole list gives, and damages the
// old and new boxes of the controls whose items changed, and no pixel beyond them.
TEST_F(KeptList, DamagesTheOldAndNewBoxesOfWhatChangedAndNothingElse) {
    TRectangle* still = AddRect(form, 5, 5, 30, 30);
    TRectangle* parent = AddRect(form, 50, 5, 60, 60);
    TRectangle* child = AddRect(*parent, 10, 10, 30, 30);
    TRectangle* grandchild = AddRect(*child, 5, 5, 10, 10);
    TRectangle* toggled = AddRect(form, 130, 5, 30, 30);
    TRectangle* toggledChild = AddRect(*toggled, 5, 5, 10, 10);
    TRectangle* leaving = AddRect(form, 180, 5, 30, 30);
    TLabel* score = Add<TLabel>(form, 220, 5, 90, 30);
    score->SetText("0");
    // A course of columns, each a layout of two pipes, and one child of it that is no control.
    TLayout* world = Add<TLayout>(form, 0, 100, 320, 140);
    std::vector<TLayout*> columns;
    std::vector<std::vector<const TControl*>> pipes;
    for (int i = 0; i < 3; ++i) {
        TLayout* column = Add<TLayout>(*world, 10.0f + 70 * i, 0, 30, 140);
        pipes.push_back({AddRect(*column, 0, 0, 30, 40), AddRect(*column, 0, 100, 30, 40)});
        columns.push_back(column);
    }
    // A control made beforehand, to join the scene later.
    TRectangle* late = support::Add<TRectangle>(form, nullptr);
    late->Position().SetPoint({15, 15});
    late->SetSize(10, 10);

    EXPECT_TRUE(kept.MayHaveChanged(form));
    const TKeptUpdate first = Update();
    EXPECT_TRUE(first.Whole);
    EXPECT_EQ(first.Damage, (std::vector<TBoxI>{Frame}));
    EXPECT_FALSE(kept.MayHaveChanged(form));
    EXPECT_TRUE(HoldsTheWholeList());

    const std::vector<const TControl*> family{parent, child, grandchild};
    std::vector<const TControl*> allPipes;
    for (const auto& p : pipes) allPipes.insert(allPipes.end(), p.begin(), p.end());
    const struct {
        const char* what;
        std::function<void()> change;
        std::vector<const TControl*> changed;  // whose old and new boxes make the damage
    } cases[] = {
        {"nothing", [] {}, {}},
        {"child recoloured", [&] { child->Fill().SetColor(0xFF00FF00); }, {child}},
        {"parent moved, its subtree with it", [&] { parent->Position().SetX(52.5f); }, family},
        {"parent moved and moved back",
         [&] {
             parent->Position().SetX(70);
             parent->Position().SetX(52.5f);
         },
         {parent}},
        {"parent faded", [&] { parent->SetOpacity(0.5f); }, family},
        {"control made invisible", [&] { toggled->SetVisible(false); }, {toggled, toggledChild}},
        {"child moved under an invisible parent", [&] { toggledChild->Position().SetX(7); }, {}},
        {"control made visible again", [&] { toggled->SetVisible(true); }, {toggled, toggledChild}},
        {"control removed", [&] { form.RemoveObject(leaving); }, {leaving}},
        {"control added back", [&] { form.AddObject(leaving); }, {leaving}},
        {"control added under a parent", [&] { toggled->AddObject(late); }, {late}},
        {"control moved to another parent as its old parent moves",
         [&] {
             toggled->Position().SetX(132);
             still->AddObject(toggledChild);
         },
         {toggled, toggledChild, late}},
        {"label rewritten", [&] { score->SetText("17"); }, {score}},
        {"column recycled: moved to the end of the course and brought to the front",
         [&] {
             columns[0]->Position().SetX(220);
             columns[0]->BringToFront();
         },
         pipes[0]},
        {"column brought to the front where it stands", [&] { columns[1]->BringToFront(); },
         pipes[1]},
        {"animation-like child added to a column",
         [&] { support::Add<TObject>(form, columns[2]); },
         {}},
        {"child removed from its parent", [&] { child->RemoveObject(grandchild); }, {grandchild}},
        {"the course scrolls, a column out of the frame between two that stay",
         [&] {
             for (TLayout* column : columns) column->Position().SetX(column->Position().X() - 5);
             columns[0]->Position().SetX(-100);
         },
         allPipes},
        {"the course scrolls, the column back in the frame",
         [&] {
             for (TLayout* column : columns) column->Position().SetX(column->Position().X() - 5);
             columns[0]->Position().SetX(100);
         },
         allPipes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TDisplayList before = kept.Items();
        c.change();
        source.DroppedControls.clear();
        const TKeptUpdate update = Update();
        EXPECT_FALSE(update.Whole);
        EXPECT_TRUE(HoldsTheWholeList());
        const std::vector<const TControl*>& changed = c.changed;
        std::vector<TBoxI> expected, bounds;
        for (const TControl* control : changed) {
            const TBoxI was = BoxOf(before, control), now = BoxOf(kept.Items(), control);
            expected.push_back(was);
            expected.push_back(now);
            bounds.push_back(was.Empty() ? now
                             : now.Empty()
                                 ? was
                                 : TBoxI{std::min(was.X0, now.X0), std::min(was.Y0, now.Y0),
                                         std::max(was.X1, now.X1), std::max(was.Y1, now.Y1)});
        }
        // All of the old and new boxes, and nothing beyond the bounds of each control's two.
        for (const TBoxI& b : expected) EXPECT_EQ(Outside(update.Damage, b), 0);
        const std::vector<bool> damaged = Covered(update.Damage, Frame),
                                allowed = Covered(bounds, Frame);
        for (std::size_t i = 0; i < damaged.size(); ++i)
            if (damaged[i] && !allowed[i]) {
                ADD_FAILURE() << "pixel " << i % 320 << ", " << i / 320
                              << " damaged beyond what changed";
                break;
            }
        // The controls with items that the kept list drops for its owner are among those that
        // changed.
        const TDisplayList& items = kept.Items();
        for (const std::uint64_t dropped : source.DroppedControls)
            if (!BoxOf(before, dropped).Empty() || !BoxOf(items, dropped).Empty()) {
                EXPECT_TRUE(std::any_of(
                    changed.begin(), changed.end(),
                    [dropped](const TControl* control) { return control->Serial() == dropped; }));
            }
        // The items before the first that changed stand as they stood.
        for (std::size_t i = 0; i < update.Unchanged; ++i) EXPECT_TRUE(items[i].SameAs(before[i]));
        if (changed.empty()) {
            EXPECT_EQ(update.Unchanged, items.size());
        }
    }
    EXPECT_EQ(Controls(kept.Items()).front(), still);
}

// Two overlapping controls that change places in the painting order: their overlap must be
// drawn again, and the items before them stand.
TEST_F(KeptList, ControlsThatChangePlacesAreDrawnAgainWhereTheyOverlap) {
    AddRect(form, 10, 10, 50, 50);
    AddRect(form, 100, 10, 20, 20);
    TRectangle* under = AddRect(form, 200, 100, 40, 40);
    TRectangle* over = AddRect(form, 220, 120, 40, 40);
    Update();
    under->BringToFront();
    const TKeptUpdate update = Update();
    const TDisplayList& items = kept.Items();
    ASSERT_EQ(Controls(items).back(), under);
    EXPECT_EQ(Controls(items)[2], over);
    EXPECT_EQ(Outside(update.Damage, items[2].Box.Intersect(items[3].Box)), 0);
    EXPECT_EQ(update.Unchanged, 2u);
}

// A control freed and another made at its address between two updates, as an allocator may
// do: the list holds the new control's item, damages the old and new boxes, and drops what its
// owner kept for the old control.
TEST_F(KeptList, AControlMadeAtAFreedControlsAddressIsNotTakenForIt) {
    AddRect(form, 0, 0, 320, 240);
    support::TReusedStorage<TRectangle> storage;
    auto make = [&](float x, float y, float w, float h) {
        TRectangle* r = storage.Make();
        r->Position().SetPoint({x, y});
        r->SetSize(w, h);
        form.AddObject(r);
        return r;
    };
    const TControl* old = make(10, 10, 30, 30);
    Update();
    const TBoxI oldBox = BoxOf(kept.Items(), old);
    const std::uint64_t oldSerial = old->Serial();

    const TControl* made = make(100, 50, 40, 20);
    EXPECT_NE(made->Serial(), oldSerial);
    source.DroppedControls.clear();
    const TKeptUpdate update = Update();
    EXPECT_FALSE(update.Whole);
    EXPECT_TRUE(HoldsTheWholeList());
    EXPECT_EQ(Outside(update.Damage, oldBox), 0);
    EXPECT_EQ(Outside(update.Damage, BoxOf(kept.Items(), made)), 0);
    const std::vector<std::uint64_t>& dropped = source.DroppedControls;
    EXPECT_NE(std::find(dropped.begin(), dropped.end(), oldSerial), dropped.end());
}

// Another form is one the list has not drawn, even when none of its marks are left.
TEST_F(KeptList, AnotherFormMayHaveChangedWhateverItsMarks) {
    AddRect(form, 10, 10, 20, 20);
    Update();
    TForm other;
    other.TakeMarks();
    ASSERT_FALSE(other.HasMarks());
    EXPECT_TRUE(kept.MayHaveChanged(other));
    EXPECT_FALSE(kept.MayHaveChanged(form));
}

// A change whose marks another reader took leaves none for this list to find, yet it is a
// change it has not drawn: its owner clears it, and it is built anew, the whole frame damaged.
TEST_F(KeptList, AListClearedAfterAnotherReaderTookTheMarksIsBuiltAnew) {
    TRectangle* moving = AddRect(form, 10, 10, 20, 20);
    TKeptList other;
    Update();
    EXPECT_FALSE(kept.MayHaveChanged(form));

    moving->Position().SetX(100);
    other.Update(form, TMatrix::Identity(), Frame, Frame, source);
    EXPECT_FALSE(form.HasMarks());
    EXPECT_FALSE(kept.MayHaveChanged(form));
    kept.Clear();
    EXPECT_TRUE(kept.MayHaveChanged(form));
    const TKeptUpdate update = Update();
    EXPECT_TRUE(update.Whole);
    EXPECT_EQ(update.Damage, (std::vector<TBoxI>{Frame}));
    EXPECT_TRUE(HoldsTheWholeList());
}

}  // namespace
