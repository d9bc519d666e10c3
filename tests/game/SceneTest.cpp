// The form as loaded from its stored layout: the objects, their classes and order, the fields
// bound to them, alignment at the stored and at other sizes, the bird's absolute rectangles,
// and which control a press reaches.
#include <map>
#include <string>

#include "support/GameFixture.h"

namespace gametest {
namespace {

using scene::TObject;

// Every published field under the name it is declared with.
std::map<std::string, TObject*> Fields(const TPlumwickForm& f) {
    // The map is built from the pointers as they stand at the call, each upcast to TObject. A name
    // listed twice would keep just one entry, so the size check in the binding test also catches a
    // repeated key.
    return {{"LayoutWorld", f.LayoutWorld},
            {"LayoutBird", f.LayoutBird},
            {"Ellipse1", f.Ellipse1},
            {"Ellipse2", f.Ellipse2},
            {"Circle1", f.Circle1},
            {"Circle2", f.Circle2},
            {"FluegelPie1", f.FluegelPie1},
            {"FloatAnimationFlugelShlag", f.FloatAnimationFlugelShlag},
            {"LayoutHindernis", f.LayoutHindernis},
            {"Rectangle1", f.Rectangle1},
            {"FloatAnimationSturz", f.FloatAnimationSturz},
            {"FloatAnimationFliegen", f.FloatAnimationFliegen},
            {"LayoutMessage", f.LayoutMessage},
            {"MaxPointsLabel1", f.MaxPointsLabel1},
            {"PointsLabel2", f.PointsLabel2},
            {"StartButton1", f.StartButton1},
            {"RectangleHinterGrund", f.RectangleHinterGrund},
            {"ColorAnimation1", f.ColorAnimation1},
            {"Rectangle2", f.Rectangle2},
            {"Ellipse3", f.Ellipse3},
            {"Ellipse4", f.Ellipse4},
            {"Ellipse5", f.Ellipse5},
            {"Ellipse6", f.Ellipse6},
            {"Ellipse7", f.Ellipse7},
            {"Ellipse8", f.Ellipse8},
            {"Circle3", f.Circle3},
            {"Layout1", f.Layout1}};
}

using SceneTest = GameFixture;

// Class name and component name differ: the class carries the leading T, the instance does not.
// The tree test below relies on the instance name, since its top rows give "PlumwickForm" as their
// parent.
TEST_F(SceneTest, FormIsTheGameFormWithItsStoredWindowSettings) {
    EXPECT_EQ(Form->ClassName(), "TPlumwickForm");
    EXPECT_TRUE(Form->TypeInfo().InheritsFrom(scene::TForm::StaticTypeInfo()));
    EXPECT_EQ(Form->Name(), "PlumwickForm");
    EXPECT_EQ(Form->Caption(), "Plumwick");
    EXPECT_EQ(Form->ClientWidth(), 640);
    EXPECT_EQ(Form->ClientHeight(), 480);
}

TEST_F(SceneTest, EveryFieldIsBoundToTheComponentOfItsName) {
    const auto fields = Fields(*Form);
    // A field added to Fields needs this count raised with it, or the test stops here before
    // looking at any binding.
    ASSERT_EQ(fields.size(), 27u);
    for (const auto& [name, field] : fields) {
        SCOPED_TRACE(name);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->Name(), name);
        // The clones' pipes are also named Rectangle1 and Rectangle2, so this shows too that a
        // lookup through the form still finds the template's pipes and not a copy's.
        EXPECT_EQ(Form->FindComponent(name), field);
    }
}

// After FormCreate: the stored tree, except that the play field holds the template, its
// fourteen clones and then the bird.
TEST_F(SceneTest, TreeHasEveryObjectWithItsClassParentAndPlace) {
    // Index is the object's place among its parent's children and Children counts direct children
    // only. Animations count like visible controls: LayoutBird has 3 children, its body Ellipse1
    // and two animations.
    struct Row {
        const char* Name;
        const char* Class;
        const char* Parent;
        std::size_t Index;
        std::size_t Children;
    };
    const Row rows[] = {
        {"RectangleHinterGrund", "TRectangle", "PlumwickForm", 0, 2},
        {"ColorAnimation1", "TColorAnimation", "RectangleHinterGrund", 0, 0},
        {"Layout1", "TLayout", "RectangleHinterGrund", 1, 7},
        {"Circle3", "TCircle", "Layout1", 0, 0},
        {"Ellipse3", "TEllipse", "Layout1", 1, 0},
        {"Ellipse4", "TEllipse", "Layout1", 2, 0},
        {"Ellipse5", "TEllipse", "Layout1", 3, 0},
        {"Ellipse6", "TEllipse", "Layout1", 4, 0},
        {"Ellipse7", "TEllipse", "Layout1", 5, 0},
        {"Ellipse8", "TEllipse", "Layout1", 6, 0},
        {"LayoutWorld", "TLayout", "PlumwickForm", 1, 16},
        {"LayoutHindernis", "TLayout", "LayoutWorld", 0, 2},
        {"Rectangle1", "TRectangle", "LayoutHindernis", 0, 0},
        {"Rectangle2", "TRectangle", "LayoutHindernis", 1, 0},
        {"LayoutBird", "TLayout", "LayoutWorld", 15, 3},
        {"Ellipse1", "TEllipse", "LayoutBird", 0, 2},
        {"Ellipse2", "TEllipse", "Ellipse1", 0, 1},
        {"Circle1", "TCircle", "Ellipse2", 0, 1},
        {"Circle2", "TCircle", "Circle1", 0, 0},
        {"FluegelPie1", "TPie", "Ellipse1", 1, 1},
        {"FloatAnimationFlugelShlag", "TFloatAnimation", "FluegelPie1", 0, 0},
        {"FloatAnimationSturz", "TFloatAnimation", "LayoutBird", 1, 0},
        {"FloatAnimationFliegen", "TFloatAnimation", "LayoutBird", 2, 0},
        {"LayoutMessage", "TLayout", "PlumwickForm", 2, 3},
        {"MaxPointsLabel1", "TLabel", "LayoutMessage", 0, 0},
        {"PointsLabel2", "TLabel", "LayoutMessage", 1, 0},
        {"StartButton1", "TButton", "LayoutMessage", 2, 0},
    };
    // The form is no row of the table because every row is checked through its parent, so its own
    // child count is tested here: background, play field and message layer, at places 0 to 2.
    EXPECT_EQ(Form->ChildrenCount(), 3u);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        TObject* o = Form->FindComponent(row.Name);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->ClassName(), row.Class);
        ASSERT_NE(o->Parent(), nullptr);
        EXPECT_EQ(o->Parent()->Name(), row.Parent);
        // Guards the indexed access below. A failed ASSERT ends the whole test, not just this row,
        // so the rows after it go unchecked.
        ASSERT_LT(row.Index, o->Parent()->ChildrenCount());
        EXPECT_EQ(o->Parent()->Children(row.Index), o);
        EXPECT_EQ(o->ChildrenCount(), row.Children);
    }
}

TEST_F(SceneTest, ClonesAreNamelessCopiesOfTheTemplateOwnedByThePlayField) {
    const auto columns = Columns();
    ASSERT_EQ(columns.size(), 15u);
    EXPECT_EQ(columns[0], Form->LayoutHindernis);
    // Starts at 1 because column 0 is the template itself, which has a name. For the clones, k is
    // both the place in Columns() and the place among the play field's children, the bird coming
    // after the last one.
    for (std::size_t k = 1; k < columns.size(); ++k) {
        SCOPED_TRACE(k);
        scene::TLayout& c = *columns[k];
        EXPECT_EQ(Form->LayoutWorld->Children(k), &c);
        EXPECT_TRUE(c.Name().empty());
        EXPECT_EQ(c.Owner(), Form->LayoutWorld);
        EXPECT_EQ(c.Align(), scene::TAlignLayout::Vertical);
        EXPECT_FALSE(c.HitTest());
        // Must come before the calls that index the two children: pipe 0 is the one aligned to the
        // top, pipe 1 the one aligned to the bottom.
        ASSERT_EQ(c.ChildrenCount(), 2u);
        EXPECT_EQ(c.Children(0)->Name(), "Rectangle1");
        EXPECT_EQ(c.Children(1)->Name(), "Rectangle2");
        EXPECT_EQ(Pipe(c, 0).Align(), scene::TAlignLayout::Top);
        EXPECT_EQ(Pipe(c, 1).Align(), scene::TAlignLayout::Bottom);
        EXPECT_FALSE(Pipe(c, 0).HitTest());
        // The fields keep designating the template's pipes.
        EXPECT_NE(c.Children(0), Form->Rectangle1);
        EXPECT_NE(c.Children(1), Form->Rectangle2);
    }
}

struct Box {
    const char* Name;
    float Left, Top, Width, Height;
};

// A name that is not found and a component that is no TControl both end as a null pointer, which
// the ASSERT catches. That ASSERT leaves only this helper, so the remaining boxes are skipped
// while the calling test carries on. Exact comparison works because the expected values are whole
// numbers.
void ExpectBoxes(const TPlumwickForm& form, std::initializer_list<Box> boxes) {
    for (const Box& b : boxes) {
        SCOPED_TRACE(b.Name);
        auto* c = dynamic_cast<scene::TControl*>(form.FindComponent(b.Name));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->Position().X(), b.Left);
        EXPECT_EQ(c->Position().Y(), b.Top);
        EXPECT_EQ(c->Width(), b.Width);
        EXPECT_EQ(c->Height(), b.Height);
    }
}

// Centred boxes take half the spare room: Layout1 is at (640 - 50) / 2 = 295 and (480 - 50) / 2 =
// 215, the button at (640 - 90) / 2 = 275 and (480 - 90) / 2 = 195. The lower label ends at 436 +
// 34 = 470, leaving the same 10 units below it as the upper label has above. The template column
// starts at 640, just past the right edge.
TEST_F(SceneTest, AlignmentPlacesEverythingInTheStoredClientArea) {
    ExpectBoxes(*Form, {{"RectangleHinterGrund", 0, 0, 640, 480},
                        {"LayoutWorld", 0, 0, 640, 480},
                        {"LayoutMessage", 0, 0, 640, 480},
                        {"Layout1", 295, 215, 50, 50},
                        {"MaxPointsLabel1", 0, 10, 640, 34},
                        {"PointsLabel2", 0, 436, 640, 34},
                        {"StartButton1", 275, 195, 90, 90},
                        {"LayoutHindernis", 640, 0, 50, 480}});
    for (scene::TLayout* c : Columns()) {
        EXPECT_EQ(c->Position().Y(), 0);
        EXPECT_EQ(c->Height(), 480);
        EXPECT_EQ(Pipe(*c, 0).Position().Y(), 0);
        // Pipe heights are read from each column instead of being written out, so the check holds
        // whatever heights the columns were given.
        EXPECT_EQ(Pipe(*c, 1).Position().Y(), 480 - Pipe(*c, 1).Height());
        EXPECT_EQ(Pipe(*c, 0).Width(), 50);
        EXPECT_EQ(Pipe(*c, 1).Width(), 50);
    }
}

// The exact centres would be (641 - 50) / 2 = 295.5 and (641 - 90) / 2 = 275.5. The fraction is
// dropped, so both stay where they were at 640, while the play field and the labels take the extra
// unit in width.
TEST_F(SceneTest, OneUnitWiderKeepsTheTruncatedCentres) {
    Form->SetClientSize(641, 480);
    ExpectBoxes(*Form, {{"LayoutWorld", 0, 0, 641, 480},
                        {"Layout1", 295, 215, 50, 50},
                        {"MaxPointsLabel1", 0, 10, 641, 34},
                        {"PointsLabel2", 0, 436, 641, 34},
                        {"StartButton1", 275, 195, 90, 90}});
}

TEST_F(SceneTest, TallerFieldKeepsPipeHeightsAtTopAndNewBottom) {
    // Heights are recorded before the resize and matched by index afterwards, which relies on
    // Columns() giving the same order both times.
    std::vector<std::pair<float, float>> heights;
    for (scene::TLayout* c : Columns())
        heights.emplace_back(Pipe(*c, 0).Height(), Pipe(*c, 1).Height());
    const float columnX = Form->LayoutHindernis->Position().X();

    Form->SetClientSize(640, 600);

    const auto columns = Columns();
    for (std::size_t k = 0; k < columns.size(); ++k) {
        SCOPED_TRACE(k);
        scene::TLayout& c = *columns[k];
        EXPECT_EQ(c.Height(), 600);
        EXPECT_EQ(Pipe(c, 0).Height(), heights[k].first);
        EXPECT_EQ(Pipe(c, 0).Position().Y(), 0);
        EXPECT_EQ(Pipe(c, 1).Height(), heights[k].second);
        // With its height kept, a bottom pipe moves down by the full 120 units, and the gap
        // between the two pipes grows by as much.
        EXPECT_EQ(Pipe(c, 1).Position().Y(), 600 - heights[k].second);
    }
    EXPECT_EQ(Form->LayoutHindernis->Position().X(), columnX);
    EXPECT_EQ(Form->LayoutWorld->Height(), 600);
}

// Offsets from the bird's Position of its rectangle and of its body's, not normalised.
TEST_F(SceneTest, BirdAndBodyRectanglesFollowTheNoseAngle) {
    struct Row {
        float Angle;
        scene::TRectF Bird, Body;
    };
    // Each rectangle is its own top-left and bottom-right corner turned about the bird's centre
    // (25, 12.5), not a box around the turned shape. At 100 degrees the bird's left corner lands
    // at 41.65 and its right one at 8.35, so Left exceeds Right. The body shares the bird's
    // top-left corner, hence the equal first two numbers in every row.
    const Row rows[] = {
        {0, {0, 0, 50, 25}, {0, 0, 33.9f, 15}},
        {-10, {-1.79f, 4.53f, 51.79f, 20.47f}, {-1.79f, 4.53f, 34.20f, 13.42f}},
        {100, {41.65f, -9.95f, 8.35f, 34.95f}, {41.65f, -9.95f, 20.99f, 20.83f}},
    };
    // Position can be subtracted from absolute coordinates because the play field, the bird's
    // parent, lies at the form's origin.
    const scene::TPointF at = Form->LayoutBird->Position().Point();
    ASSERT_EQ(at, (scene::TPointF{295, 227.5f}));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Angle);
        Form->LayoutBird->SetRotationAngle(row.Angle);
        const scene::TRectF bird = Form->LayoutBird->AbsoluteRect();
        const scene::TRectF body = Form->Ellipse1->AbsoluteRect();
        // The table is rounded to two decimals, so the tolerance is one unit of the last one.
        EXPECT_NEAR(bird.Left - at.X, row.Bird.Left, 0.01);
        EXPECT_NEAR(bird.Top - at.Y, row.Bird.Top, 0.01);
        EXPECT_NEAR(bird.Right - at.X, row.Bird.Right, 0.01);
        EXPECT_NEAR(bird.Bottom - at.Y, row.Bird.Bottom, 0.01);
        EXPECT_NEAR(body.Left - at.X, row.Body.Left, 0.01);
        EXPECT_NEAR(body.Top - at.Y, row.Body.Top, 0.01);
        EXPECT_NEAR(body.Right - at.X, row.Body.Right, 0.01);
        EXPECT_NEAR(body.Bottom - at.Y, row.Body.Bottom, 0.01);
    }
}

// The message layer lies in front of the play field and covers the whole client area, so these
// results also show that it lets presses through. With hit testing off, the press falls to the
// background behind.
TEST_F(SceneTest, PlayFieldTakesPressesOnlyWhileInPlay) {
    EXPECT_EQ(Form->ObjectAtPoint(FieldPoint), Form->LayoutWorld);
    Form->LayoutWorld->SetHitTest(false);
    EXPECT_EQ(Form->ObjectAtPoint(FieldPoint), Form->RectangleHinterGrund);
    Form->LayoutWorld->SetHitTest(true);
    EXPECT_EQ(Form->ObjectAtPoint(FieldPoint), Form->LayoutWorld);
}

TEST_F(SceneTest, WingTakesPressesOnItsPaintedWedgeOnly) {
    const scene::TPointF onWing = WingPoint();
    ASSERT_EQ(Form->FluegelPie1->EndAngle(), 90);
    EXPECT_EQ(Form->ObjectAtPoint(onWing), Form->FluegelPie1);

    // With no sweep nothing is painted there, and the press goes through to the field.
    Form->FluegelPie1->SetEndAngle(0);
    EXPECT_EQ(Form->ObjectAtPoint(onWing), Form->LayoutWorld);

    // The body where the wing does not cover it is part of the field.
    const scene::TPointF onBody = Form->LayoutBird->LocalToAbsolute({30, 12});
    Form->FluegelPie1->SetEndAngle(90);
    EXPECT_EQ(Form->ObjectAtPoint(onBody), Form->LayoutWorld);
}

TEST_F(SceneTest, LabelsAndHiddenButtonNeverTakePresses) {
    // These are the middles of the labels: 10 + 34 / 2 = 27 and 436 + 34 / 2 = 453. The button
    // point is 5 units inside its top-left corner at (275, 195) and left of the bird at 295, so no
    // part of the bird can affect the result.
    const scene::TPointF onLabels[] = {{320, 27}, {320, 453}};
    const scene::TPointF onButton{280, 200};
    ASSERT_FALSE(Form->StartButton1->Visible());
    for (bool inPlay : {true, false}) {
        SCOPED_TRACE(inPlay);
        Form->LayoutWorld->SetHitTest(inPlay);
        // The cast gives both branches a common type, as pointers to two sibling control classes
        // do not convert to each other.
        scene::TControl* field =
            inPlay ? static_cast<scene::TControl*>(Form->LayoutWorld) : Form->RectangleHinterGrund;
        for (scene::TPointF p : onLabels) EXPECT_EQ(Form->ObjectAtPoint(p), field);
        EXPECT_EQ(Form->ObjectAtPoint(onButton), field);
    }
    // The loop has left the play field's hit testing off, but the button sits in the layer in
    // front and, once visible, takes the press itself.
    Form->StartButton1->SetVisible(true);
    EXPECT_EQ(Form->ObjectAtPoint(onButton), Form->StartButton1);
}

}  // namespace
}  // namespace gametest
