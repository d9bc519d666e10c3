// The published settings: which property an animation resolves to, what it
// writes, and how the layout reader, the class registry and Clone see the animation classes.
#include <gtest/gtest.h>

#include <variant>

#include "AnimFixture.h"
#include "anim/Registration.h"
#include "scene/ClassRegistry.h"
#include "scene/Form.h"
#include "scene/LayoutReader.h"

namespace animtest {
namespace {

// ---- Resolution ----------------------------------------------------------------

struct TPathCase {
    // Used as the suffix of the generated test's name, so it has to be unique within the table and
    // made of letters, digits or underscores, as gtest demands.
    const char* Name;
    const char* Path;
    bool Resolves;
    // Compared only for rows that resolve. In the failing rows Float merely fills the field.
    scene::TPropKind Kind;
};
// gtest finds this by argument lookup and prints it beside a failing case. The quotes keep the
// empty path visible.
void PrintTo(const TPathCase& c, std::ostream* os) { *os << '"' << c.Path << '"'; }

class ResolveTest : public AnimFixture, public ::testing::WithParamInterface<TPathCase> {
protected:
    // A pie and a rectangle beside the animation's parent layout, as children of it.
    void SetUp() override {
        Parent = Make<scene::TLayout>(&Owner, "Parent");
        // The names given here are the ones the paths in the table spell. The pie has an EndAngle
        // and the rectangle has none, which tells a missing child from a child without the
        // property.
        auto* wing = Make<scene::TPie>(Parent, "Wing");
        (void)wing;
        auto* pipe = Make<scene::TRectangle>(Parent, "Pipe");
        (void)pipe;
    }
    scene::TLayout* Parent = nullptr;
};

// Resolves straight from the layout that would be an animation's parent, so no animation or clock
// takes part.
TEST_P(ResolveTest, FollowsObjectsThenChildrenByName) {
    const auto& c = GetParam();
    const scene::TPropRef ref = anim::ResolveAnimatedProperty(*Parent, c.Path);
    // An ASSERT, since a row that should resolve but doesn't would leave no Info to read below.
    ASSERT_EQ(static_cast<bool>(ref), c.Resolves);
    if (c.Resolves) {
        EXPECT_EQ(ref.Info->Kind, c.Kind);
    }
}

// Each row that fails breaks at a different place. "Pipe.Fill.Color" goes from the child Pipe to
// its Fill object and ends at the Color value; "Position" stops on an object, which is no value to
// animate, and "Position." leaves an empty last name. "Pipe.EndAngle" does find its child, but a
// rectangle publishes no such property.
INSTANTIATE_TEST_SUITE_P(
    Paths, ResolveTest,
    ::testing::Values(
        TPathCase{"Own", "RotationAngle", true, scene::TPropKind::Float},
        TPathCase{"ObjectProperty", "Position.Y", true, scene::TPropKind::Float},
        TPathCase{"ChildByName", "Wing.EndAngle", true, scene::TPropKind::Float},
        TPathCase{"ChildThenObject", "Pipe.Fill.Color", true, scene::TPropKind::Color},
        TPathCase{"ChildNameIgnoresCase", "wing.EndAngle", true, scene::TPropKind::Float},
        TPathCase{"Empty", "", false, scene::TPropKind::Float},
        TPathCase{"Unknown", "NoSuchProperty", false, scene::TPropKind::Float},
        TPathCase{"UnknownLeaf", "Position.Z", false, scene::TPropKind::Float},
        TPathCase{"ObjectAsLeaf", "Position", false, scene::TPropKind::Float},
        TPathCase{"NoSuchChild", "Nobody.EndAngle", false, scene::TPropKind::Float},
        TPathCase{"ChildWithoutIt", "Pipe.EndAngle", false, scene::TPropKind::Float},
        TPathCase{"TrailingDot", "Position.", false, scene::TPropKind::Float}),
    [](const auto& tp) { return std::string(tp.param.Name); });

using TargetTest = AnimFixture;

// The target is looked up by Start, so all four are started before Target is read.
TEST_F(TargetTest, TheGameFourResolveOnTheirParents) {
    auto* wing = WingBeat();
    auto* fly = FlyUp();
    auto* fall = Fall();
    auto* flash = Flash();
    for (anim::TCustomPropertyAnimation* a :
         std::initializer_list<anim::TCustomPropertyAnimation*>{wing, fly, fall, flash})
        a->Start();
    EXPECT_EQ(wing->Target().Object, PieOf(wing));
    EXPECT_EQ(wing->Target().Info->Name, "EndAngle");
    // With a dotted path the target's object is the one that holds the last name, here the
    // Position object and not the bird itself.
    EXPECT_EQ(fly->Target().Object, &Bird()->Position());
    EXPECT_EQ(fly->Target().Info->Name, "Y");
    EXPECT_EQ(fall->Target().Object, Bird());
    EXPECT_EQ(fall->Target().Info->Name, "RotationAngle");
    EXPECT_EQ(flash->Target().Object, &Sky->Fill());
    EXPECT_EQ(flash->Target().Info->Name, "Color");
}

TEST_F(TargetTest, WritesGoThroughTheRealSetters) {
    auto* fly = FlyUp(20);
    // Set before Start, because the flight begins at the height the bird has then. The 30 expected
    // below is midway between this 40 and the 20 passed to FlyUp.
    Bird()->Position().SetY(40);
    fly->Start();
    // Takes away the marks left by SetY and Start, so that a mark found after the step comes from
    // the animation's own write.
    Owner.TakeMarks();
    Step(100);
    EXPECT_FLOAT_EQ(Bird()->Position().Y(), 30);
    EXPECT_FLOAT_EQ(Bird()->AbsoluteRect().Top, 30) << "the transform follows at once";
    EXPECT_NE(Bird()->Marked(), scene::TChange::None) << "the setter's change notification ran";
}

TEST_F(TargetTest, UnresolvablePathMakesStartDoNothing) {
    auto* a = Logged(Linear("A"), "A");
    // Four ways to fail: an unknown name, no name, an object without that property, and a plain
    // number used as if it were an object.
    for (const char* path : {"NoSuch", "", "Stroke.Nothing", "EndAngle.X"}) {
        a->SetPropertyName(path);
        a->Start();
        EXPECT_FALSE(a->Running()) << path;
        EXPECT_FALSE(a->Enabled()) << path;
    }
    // Owned but without a parent. "EndAngle" is a good name, yet there is no object to look it up
    // on.
    auto* orphan = Owner.Own(std::make_unique<anim::TFloatAnimation>());
    orphan->SetPropertyName("EndAngle");
    orphan->Start();
    EXPECT_FALSE(orphan->Running());
    // A refused Start sends neither a process nor a finish notification.
    EXPECT_TRUE(Log.empty());
    EXPECT_EQ(anim::CurrentAniThread(), nullptr) << "not even the clock was made";
}

TEST_F(TargetTest, WrongKindIsNeverWrittenButTheAnimationRunsAndNotifies) {
    // A float animation on a colour and a colour animation on a float.
    auto* sky = Make<scene::TRectangle>(&Owner, "Sky");
    // StartFromCurrent is set as well, so that both reading and writing the mismatched property
    // are covered. The float must not pick up a colour as its start value.
    auto* onColour = Logged(Make<anim::TFloatAnimation>(sky, "OnColour"), "f");
    onColour->SetPropertyName("Fill.Color");
    onColour->SetStopValue(12345);
    onColour->SetStartFromCurrent(true);
    auto* pie = Make<scene::TPie>(&Owner, "Pie");
    auto* onFloat = Logged(Make<anim::TColorAnimation>(pie, "OnFloat"), "c");
    onFloat->SetPropertyName("EndAngle");
    onFloat->SetStopValue(0xFF123456);
    // Zero at both ends would hide the pie if a float were converted to a boolean, so Visible
    // staying true shows that nothing was written.
    auto* onBool = Logged(Make<anim::TFloatAnimation>(pie, "OnBool"), "b");
    onBool->SetPropertyName("Visible");
    onBool->SetStopValue(0);
    onBool->SetStartValue(0);

    onColour->Start();
    onFloat->Start();
    onBool->Start();
    for (int i = 0; i < 20; ++i) Step();
    // The fill and the angle still have the values the shapes were made with, since the test sets
    // neither.
    EXPECT_EQ(sky->Fill().Color(), 0xFFE0E0E0u);
    EXPECT_EQ(onColour->StartValue(), 0) << "nothing captured from a colour";
    EXPECT_EQ(pie->EndAngle(), -90);
    EXPECT_TRUE(pie->Visible());
    for (const char* n : {"f", "c", "b"}) {
        // Start notifies once by itself and each of the 20 steps once more, which makes 21. The
        // run ends on the last step, hence a single finish.
        EXPECT_EQ(Count(std::string(n) + ":process"), 21) << n;
        EXPECT_EQ(Count(std::string(n) + ":finish"), 1) << n;
    }
}

TEST_F(TargetTest, ColourAnimationCapturesTheCurrentColour) {
    auto* flash = Flash();
    // Has to come before Start, which reads the colour into StartValue. The first write then puts
    // the same colour back, so the sky shows no jump.
    Sky->Fill().SetColor(0xFF102030);
    flash->SetStartFromCurrent(true);
    flash->Start();
    EXPECT_EQ(flash->StartValue(), 0xFF102030u);
    EXPECT_EQ(Sky->Fill().Color(), 0xFF102030u);
}

TEST_F(TargetTest, NewPathOrParentDropsTheTarget) {
    auto* a = Linear("A");
    a->Start();
    ASSERT_TRUE(a->Target());
    // The target is kept from one Start to the next unless the path or the parent changes. A kept
    // target would let the animation go on writing the old property.
    a->SetPropertyName("StartAngle");
    EXPECT_FALSE(a->Target());
    a->Start();
    ASSERT_TRUE(a->Target());
    EXPECT_EQ(a->Target().Info->Name, "StartAngle");
    auto* other = Make<scene::TPie>(&Owner, "Other");
    // Moves the animation from its first pie to this one. The path stays "StartAngle", but it now
    // has to be resolved on the new parent.
    other->AddObject(a);
    EXPECT_FALSE(a->Target());
    a->Start();
    EXPECT_EQ(a->Target().Object, other);
}

// ---- Published settings ------------------------------------------------------------------

struct TPublishedCase {
    const char* Name;
    scene::TPropKind Kind;
    bool ReadOnly;
    // Whether Clone carries the property over to the copy.
    bool Copied;
};
void PrintTo(const TPublishedCase& c, std::ostream* os) { *os << c.Name; }

class PublishedTest : public ::testing::TestWithParam<TPublishedCase> {};

TEST_P(PublishedTest, FloatAnimationPublishes) {
    const auto& c = GetParam();
    const scene::TPropInfo* p = anim::TFloatAnimation::StaticTypeInfo().Find(c.Name);
    // Stops here when the name isn't published, as the checks below read through the pointer.
    ASSERT_NE(p, nullptr) << c.Name;
    EXPECT_EQ(p->Kind, c.Kind);
    EXPECT_EQ(p->IsReadOnly(), c.ReadOnly);
    EXPECT_EQ(p->Copied, c.Copied);
}

using K = scene::TPropKind;
// Running and CurrentTime are run-time state, so they are read-only and not copied. Name can be
// written but isn't copied either, so ReadOnly and Copied have to be checked separately.
INSTANTIATE_TEST_SUITE_P(
    Settings, PublishedTest,
    ::testing::Values(TPublishedCase{"PropertyName", K::Text, false, true},
                      TPublishedCase{"Duration", K::Float, false, true},
                      TPublishedCase{"Delay", K::Float, false, true},
                      TPublishedCase{"Interpolation", K::Enumeration, false, true},
                      TPublishedCase{"AnimationType", K::Enumeration, false, true},
                      TPublishedCase{"Loop", K::Boolean, false, true},
                      TPublishedCase{"AutoReverse", K::Boolean, false, true},
                      TPublishedCase{"Inverse", K::Boolean, false, true},
                      TPublishedCase{"StartValue", K::Float, false, true},
                      TPublishedCase{"StopValue", K::Float, false, true},
                      TPublishedCase{"StartFromCurrent", K::Boolean, false, true},
                      TPublishedCase{"Enabled", K::Boolean, false, true},
                      TPublishedCase{"OnProcess", K::Event, false, true},
                      TPublishedCase{"OnFinish", K::Event, false, true},
                      TPublishedCase{"Running", K::Boolean, true, false},
                      TPublishedCase{"CurrentTime", K::Float, true, false},
                      TPublishedCase{"Name", K::Text, false, false}),
    [](const auto& tp) { return std::string(tp.param.Name); });

// The names are the same as on the float animation but the kind differs, and the kind decides how
// a stored value is read: claBlack is a colour here, not a number.
TEST(PublishedColourTest, ColourAnimationValuesAreColours) {
    const auto& info = anim::TColorAnimation::StaticTypeInfo();
    EXPECT_EQ(info.Find("StartValue")->Kind, scene::TPropKind::Color);
    EXPECT_EQ(info.Find("StopValue")->Kind, scene::TPropKind::Color);
    EXPECT_TRUE(info.InheritsFrom(anim::TCustomPropertyAnimation::StaticTypeInfo()));
    EXPECT_TRUE(info.InheritsFrom(anim::TAnimation::StaticTypeInfo()));
    EXPECT_TRUE(info.InheritsFrom(scene::TObject::StaticTypeInfo()));
    EXPECT_EQ(info.Name(), "TColorAnimation");
}

// The order matters as well as the spelling. A TEnumValue is an index into this list, so
// Sinusoidal is 1 and InOut is 2, as the next test sets them.
TEST(PublishedEnumTest, EnumerationsCarryTheStoredNames) {
    const auto& info = anim::TFloatAnimation::StaticTypeInfo();
    EXPECT_EQ(info.Find("Interpolation")->Names,
              (std::vector<std::string>{"Linear", "Sinusoidal"}));
    EXPECT_EQ(info.Find("AnimationType")->Names, (std::vector<std::string>{"In", "Out", "InOut"}));
}

TEST(PublishedSetTest, SettingsAreSetByName) {
    anim::TFloatAnimation a;
    // Looks the property up by name and writes through its TPropRef, without calling the
    // animation's setters directly.
    auto set = [&](const char* name, const scene::TValue& v) {
        scene::TPropRef{&a, a.TypeInfo().Find(name)}.Set(v);
    };
    set("Duration", 0.200000002980232200f);
    set("PropertyName", std::string("EndAngle"));
    set("StartValue", -90.0f);
    set("Interpolation", scene::TEnumValue{1});
    set("AnimationType", scene::TEnumValue{2});
    set("Loop", true);
    // The long literal from the stored layout rounds to the same float as 0.2f, so an exact
    // comparison holds.
    EXPECT_EQ(a.Duration(), 0.2f);
    EXPECT_EQ(a.PropertyName(), "EndAngle");
    EXPECT_EQ(a.StartValue(), -90);
    EXPECT_EQ(a.Interpolation(), anim::TInterpolationType::Sinusoidal);
    EXPECT_EQ(a.AnimationType(), anim::TAnimationType::InOut);
    EXPECT_TRUE(a.Loop());
    // The three names have the indices 0 to 2, so 3 is the first value out of range and is refused
    // with an exception.
    EXPECT_THROW(set("AnimationType", scene::TEnumValue{3}), scene::EPropertyError);
    EXPECT_EQ(std::get<bool>(scene::TPropRef{&a, a.TypeInfo().Find("Running")}.Get()), false);
}

// ---- Class registry, Clone, stored layouts -----------------------------------------------

using ClassTest = AnimFixture;

TEST_F(ClassTest, RegistryMakesTheConcreteClassesByName) {
    anim::RegisterAnimationClasses();
    // The second call is deliberate: registering again must do no harm, because the registry is
    // shared and several tests each register for themselves.
    anim::RegisterAnimationClasses();
    auto f = scene::TClassRegistry::Instance().Create("TFloatAnimation");
    auto c = scene::TClassRegistry::Instance().Create("TColorAnimation");
    EXPECT_NE(dynamic_cast<anim::TFloatAnimation*>(f.get()), nullptr);
    EXPECT_NE(dynamic_cast<anim::TColorAnimation*>(c.get()), nullptr);
}

TEST_F(ClassTest, CloneCopiesSettingsButNotRunTimeState) {
    anim::RegisterAnimationClasses();
    // The angles are the reverse of those in the stored layout, so the copy's values must come
    // from this animation.
    auto* wing = WingBeat(90, -90);
    wing->SetDelay(0.5f);
    wing->Start();
    for (int i = 0; i < 30; ++i) Step();
    // Clones the pie, not the animation. The animation comes along as its child while the original
    // is still running.
    auto* copy = PieOf(wing)->Clone(Owner);
    ASSERT_EQ(copy->ChildrenCount(), 1u);
    auto* a = dynamic_cast<anim::TFloatAnimation*>(copy->Children(0));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->PropertyName(), "EndAngle");
    EXPECT_EQ(a->StartValue(), 90);
    EXPECT_EQ(a->StopValue(), -90);
    EXPECT_EQ(a->Delay(), 0.5f);
    EXPECT_EQ(a->Interpolation(), anim::TInterpolationType::Sinusoidal);
    EXPECT_EQ(a->AnimationType(), anim::TAnimationType::InOut);
    EXPECT_TRUE(a->Loop());
    EXPECT_TRUE(a->AutoReverse());
    EXPECT_FALSE(a->Running());
    EXPECT_EQ(a->CurrentTime(), 0);
    // The one animation on the clock is the original; cloning a running animation doesn't start
    // the copy.
    EXPECT_EQ(anim::CurrentAniThread()->Animations().size(), 1u);
}

// A form with the two handlers that the game's layout binds to animation events.
class TTestForm : public scene::TForm {
public:
    // The names must match the handler names in StoredLayout, as the reader binds events by them.
    // The lambdas hold this form's address, so the form must stay where it was built.
    TTestForm() {
        PublishMethod("FloatAnimationFlugelShlagProcess",
                      scene::TNotifyEvent([this](scene::TObject*) { ++Ticks; }));
        PublishMethod("FloatAnimationFliegenFinish",
                      scene::TNotifyEvent([this](scene::TObject*) { ++Finishes; }));
    }
    int Ticks = 0;
    int Finishes = 0;
};

// The %s is a mark that LayoutWith replaces, not a printf format. Lines can't be added or removed
// above "Interpolation = Sinusoidal" without changing a test that expects an error on the tenth
// line of this text.
constexpr const char* StoredLayout = R"(object PlumwickForm: TForm
  ClientWidth = 640
  ClientHeight = 480
  object FluegelPie1: TPie
    EndAngle = -90.000000000000000000
    object FloatAnimationFlugelShlag: TFloatAnimation
      AnimationType = InOut
      AutoReverse = True
      Duration = 0.200000002980232200
      Interpolation = Sinusoidal
      Loop = True
      OnProcess = FloatAnimationFlugelShlagProcess
      PropertyName = 'EndAngle'
      StartValue = -90.000000000000000000
      StopValue = 90.000000000000000000
    end
  end
  object LayoutBird: TLayout
    object FloatAnimationFliegen: TFloatAnimation
      Duration = 0.200000002980232200
      OnFinish = FloatAnimationFliegenFinish
      PropertyName = 'Position.Y'
      StartFromCurrent = True
      StartValue = 0.0
      StopValue = 0.0
      Enabled = %s
    end
  end
  object RectangleHinterGrund: TRectangle
    object ColorAnimation1: TColorAnimation
      Duration = 0.200000002980232200
      PropertyName = 'Fill.Color'
      StartValue = claBlack
      StopValue = xFFE0E0E0
    end
  end
end
)";

std::string LayoutWith(const char* enabled) {
    // Works on a copy, so each test starts from the unchanged layout. If the mark were gone, find
    // would return npos and replace would throw std::out_of_range.
    std::string text = StoredLayout;
    text.replace(text.find("%s"), 2, enabled);
    return text;
}

TEST_F(ClassTest, StoredLayoutSetsEverySettingByName) {
    anim::RegisterAnimationClasses();
    TTestForm form;
    const std::string text = LayoutWith("False");
    form.CreateFromLayout({"TEST", text}, {});
    auto* wing =
        dynamic_cast<anim::TFloatAnimation*>(form.FindComponent("FloatAnimationFlugelShlag"));
    auto* fly = dynamic_cast<anim::TFloatAnimation*>(form.FindComponent("FloatAnimationFliegen"));
    auto* flash = dynamic_cast<anim::TColorAnimation*>(form.FindComponent("ColorAnimation1"));
    // All three are checked at once before use: a wrong name or a wrong class both give null from
    // the cast.
    ASSERT_TRUE(wing && fly && flash);
    EXPECT_EQ(wing->Duration(), 0.2f);
    EXPECT_EQ(wing->Interpolation(), anim::TInterpolationType::Sinusoidal);
    EXPECT_EQ(wing->AnimationType(), anim::TAnimationType::InOut);
    EXPECT_TRUE(wing->Loop());
    EXPECT_TRUE(wing->AutoReverse());
    EXPECT_EQ(wing->StartValue(), -90);
    EXPECT_EQ(wing->StopValue(), 90);
    EXPECT_EQ(wing->OnProcess.Name, "FloatAnimationFlugelShlagProcess");
    EXPECT_EQ(fly->OnFinish.Name, "FloatAnimationFliegenFinish");
    EXPECT_TRUE(fly->StartFromCurrent());
    // Covers both ways of writing a colour: the named claBlack becomes opaque black, and the x
    // form gives its hexadecimal digits as they stand.
    EXPECT_EQ(flash->StartValue(), 0xFF000000u);
    EXPECT_EQ(flash->StopValue(), 0xFFE0E0E0u);
    EXPECT_FALSE(fly->Running()) << "none starts by loading unless Enabled";
    // With nothing started, loading hasn't made the clock either.
    EXPECT_EQ(anim::CurrentAniThread(), nullptr);

    // The handlers bound by name run.
    wing->Start();
    // The first tick comes from Start itself, before any step.
    EXPECT_EQ(form.Ticks, 1);
    Step();
    EXPECT_EQ(form.Ticks, 2);
    fly->Start();
    for (int i = 0; i < 20; ++i) Step();
    EXPECT_EQ(form.Finishes, 1);
    flash->Start();
    auto* sky = dynamic_cast<scene::TRectangle*>(form.FindComponent("RectangleHinterGrund"));
    // Start writes the start value at once, so the sky is already black before the next step.
    EXPECT_EQ(sky->Fill().Color(), 0xFF000000u);
    // The wing beat loops and would not end by itself. While it ran, the clock would keep its
    // timer and the last check would fail.
    wing->StopAtCurrent();
    for (int i = 0; i < 20; ++i) Step();
    EXPECT_EQ(sky->Fill().Color(), 0xFFE0E0E0u);
    // The flight and the flash have finished and the wing was stopped, so no running animation
    // needs the timer.
    EXPECT_FALSE(Timers.HasTimer());
}

TEST_F(ClassTest, StoredLayoutNamingACurveNotComputedIsRefused) {
    anim::RegisterAnimationClasses();
    for (const char* curve : {"Bounce", "Quadratic", "Elastic"}) {
        SCOPED_TRACE(curve);
        // A fresh form for each curve, so nothing from a load that broke off halfway reaches the
        // next one.
        TTestForm form;
        std::string text = LayoutWith("False");
        // 26 is the length of "Interpolation = Sinusoidal": 13 for the name, 3 for the equals sign
        // with its spaces, and 10 for the value.
        text.replace(text.find("Interpolation = Sinusoidal"), 26,
                     std::string("Interpolation = ") + curve);
        try {
            form.CreateFromLayout({"TEST", text}, {});
            // Reached only when no exception was thrown. Without it, a layout that loads would
            // pass the test unnoticed.
            ADD_FAILURE() << "the layout loaded";
        } catch (const scene::ELayoutError& e) {
            // The error must point at the line of the bad value itself, not at the object around
            // it or the end of the text.
            EXPECT_EQ(e.Line(), 10);
            EXPECT_NE(std::string(e.what()).find(std::string("unknown value '") + curve + "'"),
                      std::string::npos)
                << e.what();
        }
    }
}

TEST_F(ClassTest, EnabledAnimationStartsWhenLoadingCompletes) {
    anim::RegisterAnimationClasses();
    TTestForm form;
    const std::string text = LayoutWith("True");
    form.CreateFromLayout({"TEST", text}, {});
    auto* fly = dynamic_cast<anim::TFloatAnimation*>(form.FindComponent("FloatAnimationFliegen"));
    ASSERT_NE(fly, nullptr);
    // The test doesn't call Start: Enabled = True in the layout is what set the animation going.
    EXPECT_TRUE(fly->Running());
    EXPECT_TRUE(fly->Enabled());
    for (int i = 0; i < 20; ++i) Step();
    // Also shows that OnFinish was bound in time for a run that began with loading.
    EXPECT_EQ(form.Finishes, 1);
}

}  // namespace
}  // namespace animtest
