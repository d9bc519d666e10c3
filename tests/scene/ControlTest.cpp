#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scene/ClassRegistry.h"
#include "scene/Form.h"
#include "scene/LayoutReader.h"
#include "scene/Shapes.h"
#include "scene/Text.h"
#include "support/ReusedStorage.h"
#include "support/SceneBuilder.h"

using namespace scene;

namespace {

// A form with helpers to add owned children in code.
struct SceneFixture : ::testing::Test {
    TForm form;

    template <class T>
    T* Add(TObject& parent, const char* name = "") {
        return support::Add<T>(form, &parent, name);
    }
};

void ExpectRect(const TRectF& r, float l, float t, float rr, float b, float tol = 0.01f) {
    EXPECT_NEAR(r.Left, l, tol);
    EXPECT_NEAR(r.Top, t, tol);
    EXPECT_NEAR(r.Right, rr, tol);
    EXPECT_NEAR(r.Bottom, b, tol);
}

}  // namespace

using Alignment = SceneFixture;

TEST_F(Alignment, TopBottomClientVerticalAndCenterShareTheArea) {
    form.SetClientSize(640, 480);
    auto* overlay = Add<TLayout>(form);
    overlay->SetAlign(TAlignLayout::Client);
    auto* top = Add<TLabel>(*overlay);
    top->SetHeight(34);
    top->Margins().SetRect({0, 10, 0, 10});
    top->SetAlign(TAlignLayout::Top);
    auto* bottom = Add<TLabel>(*overlay);
    bottom->SetHeight(34);
    bottom->Margins().SetRect({0, 10, 0, 10});
    bottom->SetAlign(TAlignLayout::Bottom);
    auto* button = Add<TButton>(*overlay);
    button->SetSize(90, 90);
    button->SetAlign(TAlignLayout::Center);
    auto* column = Add<TLayout>(form);
    column->Position().SetPoint({432, 7});
    column->SetWidth(50);
    column->SetAlign(TAlignLayout::Vertical);

    ExpectRect(overlay->AbsoluteRect(), 0, 0, 640, 480);
    ExpectRect(top->AbsoluteRect(), 0, 10, 640, 44);
    ExpectRect(bottom->AbsoluteRect(), 0, 436, 640, 470);
    ExpectRect(button->AbsoluteRect(), 275, 195, 365, 285);
    ExpectRect(column->AbsoluteRect(), 432, 0, 482, 480);

    // Resizing the form re-lays out everything at once; the centring offset is truncated.
    form.SetClientSize(641, 600);
    EXPECT_FLOAT_EQ(button->Position().X(), 275);
    EXPECT_FLOAT_EQ(top->Width(), 641);
    ExpectRect(bottom->AbsoluteRect(), 0, 556, 641, 590);
    ExpectRect(column->AbsoluteRect(), 432, 0, 482, 600);
}

TEST_F(Alignment, PipesFollowTheirColumnAndKeepTheirHeights) {
    form.SetClientSize(640, 480);
    auto* column = Add<TLayout>(form);
    column->SetAlign(TAlignLayout::Vertical);
    auto* topPipe = Add<TRectangle>(*column);
    topPipe->SetAlign(TAlignLayout::Top);
    auto* bottomPipe = Add<TRectangle>(*column);
    bottomPipe->Position().SetY(430);
    bottomPipe->SetAlign(TAlignLayout::Bottom);

    topPipe->SetHeight(120);
    bottomPipe->SetHeight(-5);  // stored as 0, placed on the column's bottom
    EXPECT_FLOAT_EQ(bottomPipe->Height(), 0);
    bottomPipe->SetHeight(210);
    ExpectRect(topPipe->AbsoluteRect(), 0, 0, 50, 120);
    ExpectRect(bottomPipe->AbsoluteRect(), 0, 270, 50, 480);

    form.SetClientSize(640, 600);  // taller: the bottom pipe keeps its height at the new bottom
    ExpectRect(topPipe->AbsoluteRect(), 0, 0, 50, 120);
    ExpectRect(bottomPipe->AbsoluteRect(), 0, 390, 50, 600);
}

TEST_F(Alignment, ChildAddedWithAnAlignmentIsLaidOutAtOnce) {
    form.SetClientSize(300, 200);
    auto* world = Add<TLayout>(form);
    world->SetAlign(TAlignLayout::Client);
    auto column = std::make_unique<TLayout>();
    column->SetAlign(TAlignLayout::Vertical);
    EXPECT_FLOAT_EQ(column->Height(), 50);
    TLayout* raw = world->Own(std::move(column));
    world->AddObject(raw);
    EXPECT_FLOAT_EQ(raw->Height(), 200);
}

// The bird of the game: a 50 × 25 layout holding a 113 × 50 body scaled by 0.3.
struct Bird : SceneFixture {
    TLayout* bird = nullptr;
    TEllipse* body = nullptr;
    void SetUp() override {
        bird = Add<TLayout>(form);
        bird->SetSize(50, 25);
        body = Add<TEllipse>(*bird);
        body->SetSize(113, 50);
        body->Scale().SetPoint({0.3f, 0.3f});
    }
};

TEST_F(Bird, AbsoluteRectsAtTheGameAngles) {
    struct Case {
        float angle;
        TRectF birdOffsets, bodyOffsets;
    };
    const Case cases[] = {
        {0, {0, 0, 50, 25}, {0, 0, 33.9f, 15}},
        {-10, {-1.79f, 4.53f, 51.79f, 20.47f}, {-1.79f, 4.53f, 34.20f, 13.42f}},
        {100, {41.65f, -9.95f, 8.35f, 34.95f}, {41.65f, -9.95f, 20.99f, 20.83f}},
    };
    const float x = 295, y = 227.5f;
    bird->Position().SetPoint({x, y});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        bird->SetRotationAngle(c.angle);
        const TRectF b = c.birdOffsets, e = c.bodyOffsets;
        ExpectRect(bird->AbsoluteRect(), x + b.Left, y + b.Top, x + b.Right, y + b.Bottom);
        ExpectRect(body->AbsoluteRect(), x + e.Left, y + e.Top, x + e.Right, y + e.Bottom);
    }
    // Turned past 63.4 degrees the rectangle is inverted, not normalised.
    bird->SetRotationAngle(100);
    EXPECT_LT(bird->AbsoluteRect().Right, bird->AbsoluteRect().Left);
}

TEST_F(Bird, TinyAnglesAreNotTurned) {
    bird->SetRotationAngle(0.00009f);
    ExpectRect(bird->AbsoluteRect(), 0, 0, 50, 25, 0);
    bird->SetRotationAngle(0.0002f);
    EXPECT_NE(bird->AbsoluteRect().Top, 0.0f);
}

using HitTesting = SceneFixture;

TEST_F(HitTesting, TopmostHitTestableControlTakesThePress) {
    form.SetClientSize(640, 480);
    auto* sky = Add<TRectangle>(form, "sky");
    sky->SetAlign(TAlignLayout::Client);
    auto* world = Add<TLayout>(form, "world");
    world->SetAlign(TAlignLayout::Client);
    auto* overlay = Add<TLayout>(form, "overlay");
    overlay->SetAlign(TAlignLayout::Client);
    auto* label = Add<TLabel>(*overlay, "label");
    label->SetAlign(TAlignLayout::Top);
    auto* button = Add<TButton>(*overlay, "button");
    button->SetSize(90, 90);
    button->SetAlign(TAlignLayout::Center);

    EXPECT_EQ(form.ObjectAtPoint({100, 300}), sky);  // layouts are not hit-testable by default
    world->SetHitTest(true);
    EXPECT_EQ(form.ObjectAtPoint({100, 300}), world);
    EXPECT_EQ(form.ObjectAtPoint({320, 5}), world);  // the label never takes a press
    EXPECT_EQ(form.ObjectAtPoint({320, 240}), button);
    button->SetVisible(false);
    EXPECT_EQ(form.ObjectAtPoint({320, 240}), world);
    world->SetVisible(false);  // an invisible control is skipped with its children
    EXPECT_EQ(form.ObjectAtPoint({320, 240}), sky);

    TPointF local;
    button->SetVisible(true);
    const TPointF corner = button->Position().Point();
    EXPECT_EQ(form.ObjectAtPoint({corner.X + 5, corner.Y + 5}, &local), button);
    EXPECT_FLOAT_EQ(local.X, 5);
    EXPECT_FLOAT_EQ(local.Y, 5);
}

// The point reaches a control through every transform above it: a turned and scaled parent
// with a moved child. Each row is an absolute point and what it must hit, with the local point.
TEST_F(HitTesting, PointIsMappedThroughEachLevelsTransform) {
    auto* outer = Add<TLayout>(form, "outer");
    outer->SetSize(100, 100);
    outer->Position().SetPoint({200, 100});
    outer->SetRotationAngle(90);  // about its centre (50, 50)
    auto* inner = Add<TRectangle>(*outer, "inner");
    inner->SetSize(40, 20);
    inner->Position().SetPoint({10, 30});
    inner->Scale().SetPoint({2, 1});  // 80 x 20 units in the parent

    struct Case {
        TPointF At;
        TControl* Hit;
        TPointF Local;
    };
    // The parent's local (x, y) lies at (300 - y, 100 + x) on the form.
    const Case cases[] = {
        {{265, 112}, inner, {1, 5}},    // the parent's (12, 35)
        {{255, 170}, inner, {30, 15}},  // the parent's (70, 45)
        {{265, 108}, nullptr, {}},      // the parent's (8, 35): left of inner
        {{240, 112}, nullptr, {}},      // the parent's (12, 60): below it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.At.X << "," << c.At.Y);
        TPointF local{-1, -1};
        EXPECT_EQ(form.ObjectAtPoint(c.At, &local), c.Hit);
        EXPECT_EQ(outer->ObjectAtPoint(c.At), c.Hit) << "asked of the parent";
        if (!c.Hit) continue;
        EXPECT_NEAR(local.X, c.Local.X, 1e-4);
        EXPECT_NEAR(local.Y, c.Local.Y, 1e-4);
    }
    // Scaled to nothing, the parent and everything in it is out of reach.
    outer->Scale().SetPoint({0, 1});
    EXPECT_EQ(form.ObjectAtPoint(cases[0].At), nullptr);
}

TEST_F(HitTesting, PieTakesOnlyItsWedge) {
    auto* pie = Add<TPie>(form);
    pie->SetSize(145, 145);  // centre (72.5, 72.5), radius 72 with the stroke thickness of 1
    pie->SetStartAngle(0);
    pie->SetEndAngle(90);  // clockwise on screen: the lower right quarter
    struct Case {
        float x, y;
        bool hit;
    };
    const Case cases[] = {
        {110, 110, true},         // inside the quarter
        {72.5f + 71, 73, true},   // just inside the radius of 72
        {72.5f + 73, 73, false},  // outside the radius: the stroke's half unit is not the wedge
        {40, 110, false},         // the lower left quarter
        {110, 40, false},         // the upper right quarter
    };
    for (const auto& c : cases)
        EXPECT_EQ(pie->PointInObjectLocal(c.x, c.y), c.hit) << c.x << "," << c.y;

    pie->SetEndAngle(-90);  // the upper right quarter
    EXPECT_TRUE(pie->PointInObjectLocal(110, 40));
    EXPECT_FALSE(pie->PointInObjectLocal(110, 110));
    pie->SetEndAngle(0);  // a sweep of 0 is nothing
    EXPECT_FALSE(pie->PointInObjectLocal(110, 73));
    EXPECT_EQ(form.ObjectAtPoint({110, 73}), nullptr);
}

TEST_F(HitTesting, ButtonClicksOnALeftReleaseOverItself) {
    auto* button = Add<TButton>(form);
    button->SetSize(90, 90);
    int clicks = 0;
    button->OnClick = {"Clicked", [&](TObject*) { ++clicks; }};

    form.MouseDown(TMouseButton::mbLeft, 0, 10, 10);
    EXPECT_TRUE(button->IsPressed());
    form.MouseUp(TMouseButton::mbLeft, 0, 20, 20);
    EXPECT_EQ(clicks, 1);

    form.MouseDown(TMouseButton::mbLeft, 0, 10, 10);
    form.MouseUp(TMouseButton::mbLeft, 0, 200, 200);  // released elsewhere
    form.MouseDown(TMouseButton::mbRight, 0, 10, 10);
    form.MouseUp(TMouseButton::mbRight, 0, 10, 10);  // not the left button
    form.MouseDown(TMouseButton::mbLeft, TShift::ssDouble, 10, 10);
    form.MouseUp(TMouseButton::mbLeft, 0, 10, 10);  // second press of a double click
    EXPECT_EQ(clicks, 1);
}

using Focus = SceneFixture;

TEST_F(Focus, AControlAsksTheFormAtTheTopOfItsTreeForTheFocus) {
    auto* world = Add<TLayout>(form, "world");
    auto* button = Add<TButton>(*world, "button");
    auto* box = Add<TRectangle>(*world, "box");

    box->SetFocus();  // cannot take it
    EXPECT_EQ(form.Focused(), nullptr);
    button->SetFocus();
    EXPECT_EQ(form.Focused(), button);
    box->SetFocus();
    EXPECT_EQ(form.Focused(), button);

    // Outside a form nobody keeps a focus, and asking for it changes nothing.
    TLayout loose;
    TButton looseButton;
    loose.AddObject(&looseButton);
    looseButton.SetFocus();
    EXPECT_EQ(form.Focused(), button);
    loose.RemoveObject(&looseButton);
}

using Tree = SceneFixture;

TEST_F(Tree, BringToFrontAndCloneKeepTheChildListsRight) {
    auto* world = Add<TLayout>(form, "world");
    auto* bird = Add<TLayout>(*world, "bird");
    auto* column = Add<TLayout>(*world, "column");
    column->SetAlign(TAlignLayout::Vertical);
    column->SetTag(1);
    auto* pipe = Add<TRectangle>(*column, "pipe");
    pipe->SetAlign(TAlignLayout::Top);
    pipe->SetHitTest(false);
    pipe->Fill().SetKind(TBrushKind::Gradient);
    pipe->Fill().Gradient().SetPoints({{0xFF428EA6, 0.0031f}, {0xFF6FEED3, 0.99f}});
    pipe->Stroke().SetKind(TBrushKind::None);

    bird->BringToFront();
    ASSERT_EQ(world->ChildrenCount(), 2u);
    EXPECT_EQ(world->Children(0), column);
    EXPECT_EQ(world->Children(1), bird);
    bird->BringToFront();  // already last: nothing moves
    EXPECT_EQ(world->Children(1), bird);

    TObject* copy = column->Clone(*world);
    EXPECT_EQ(copy->Owner(), world);
    EXPECT_EQ(copy->Parent(), nullptr);
    EXPECT_EQ(copy->Name(), "");
    EXPECT_EQ(copy->ClassName(), "TLayout");
    EXPECT_EQ(copy->Tag(), 1);
    ASSERT_EQ(copy->ChildrenCount(), 1u);
    auto* pipeCopy = dynamic_cast<TRectangle*>(copy->Children(0));
    ASSERT_NE(pipeCopy, nullptr);
    EXPECT_NE(pipeCopy, pipe);
    EXPECT_EQ(pipeCopy->Name(), "pipe");
    EXPECT_EQ(pipeCopy->Align(), TAlignLayout::Top);
    EXPECT_FALSE(pipeCopy->HitTest());
    EXPECT_EQ(pipeCopy->Fill().Kind(), TBrushKind::Gradient);
    EXPECT_EQ(pipeCopy->Fill().Gradient().Points(), pipe->Fill().Gradient().Points());
    EXPECT_EQ(pipeCopy->Stroke().Kind(), TBrushKind::None);

    world->AddObject(copy);
    EXPECT_EQ(world->Children(2), copy);
    // The copy's fill is its own: tinting it leaves the template alone.
    pipeCopy->Fill().SetColor(0xFFFFA500);
    EXPECT_EQ(pipeCopy->Fill().Gradient().Points()[0].Color, 0xFFFFA500u);
    EXPECT_EQ(pipeCopy->Fill().Gradient().Points()[1].Color, 0xFF6FEED3u);
    EXPECT_EQ(pipe->Fill().Gradient().Points()[0].Color, 0xFF428EA6u);
}

// A serial names one object for the life of the process: a copy has its own, and an object made
// at a freed one's address does not take the freed one's.
TEST_F(Tree, NoTwoObjectsShareASerialEvenAtOneAddress) {
    auto* column = Add<TLayout>(form);
    const TObject* copy = column->Clone(form);
    EXPECT_NE(copy->Serial(), column->Serial());
    EXPECT_NE(column->Serial(), form.Serial());

    support::TReusedStorage<TRectangle> storage;
    const TRectangle* freed = storage.Make();
    const std::uint64_t freedSerial = freed->Serial();
    const auto freedAddress = reinterpret_cast<std::uintptr_t>(freed);
    const TRectangle* made = storage.Make();
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(made), freedAddress);
    EXPECT_NE(made->Serial(), freedSerial);
    EXPECT_NE(made->Serial(), copy->Serial());
}

namespace {

struct TProbeForm;

// A control that, when loading completes, notes whether its form's fields are bound already.
class TLoadProbe : public TLayout {
public:
    static const TTypeInfo& StaticTypeInfo() {
        static const TTypeInfo info("TLoadProbe", &TLayout::StaticTypeInfo(), {});
        return info;
    }
    const TTypeInfo& TypeInfo() const override { return StaticTypeInfo(); }
    void Loaded() override;
};

struct TProbeForm : TForm {
    TLoadProbe* Probe = nullptr;
    TLayout* World = nullptr;
    std::vector<std::string> Steps;
    TProbeForm() {
        PublishField("Probe", Probe);
        PublishField("World", World);
        PublishMethod("FormCreate", TNotifyEvent([this](TObject*) { Steps.push_back("create"); }));
    }
    static const TTypeInfo& StaticTypeInfo() {
        static const TTypeInfo info("TProbeForm", &TForm::StaticTypeInfo(), {});
        return info;
    }
    const TTypeInfo& TypeInfo() const override { return StaticTypeInfo(); }
};

void TLoadProbe::Loaded() {
    auto* form = dynamic_cast<TProbeForm*>(Root());
    if (form)
        form->Steps.push_back(form->Probe == this && form->World ? "loaded, bound" : "loaded");
}

}  // namespace

TEST(FormCreation, FieldsAreBoundBeforeLoadingCompletesAndOnCreateComesLast) {
    TClassRegistry::Instance().Register<TLoadProbe>();
    TProbeForm form;
    const std::string layout = "object F: TProbeForm\n"
                               "  OnCreate = FormCreate\n"
                               "  object World: TLayout\n"
                               "    object Probe: TLoadProbe\n"
                               "    end\n"
                               "  end\n"
                               "end\n";
    form.CreateFromLayout({"probe", layout}, {});
    EXPECT_EQ(form.Steps, (std::vector<std::string>{"loaded, bound", "create"}));
}
