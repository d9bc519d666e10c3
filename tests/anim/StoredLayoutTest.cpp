// The four animations of the game's stored layout resolve on their parents and run. The
// layout is read into a stand-in for the game's form that publishes the five handlers the
// layout binds; the stand-ins of the two animation handlers do what the game's frame tick and
// flight need of them here (count ticks; narrow the wing and start the fall).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "AnimFixture.h"
#include "anim/Registration.h"
#include "scene/Form.h"
#include "scene/LayoutReader.h"

namespace animtest {
namespace {

// Looks for the source root in the environment variable first, and otherwise goes two folders up
// from this source file. A file that cannot be opened gives an empty string, which SetUp turns
// into a failure.
std::string ReadStoredLayout() {
    std::filesystem::path root;
    if (const char* dir = std::getenv("PLUMWICK_SOURCE_DIR"))
        root = dir;
    else
        root = std::filesystem::path(__FILE__).parent_path() / ".." / "..";
    std::ifstream in(root / "src" / "game" / "PlumwickForm.fmx", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class TPlumwickForm : public scene::TForm {
public:
    TPlumwickForm() {
        // The click and creation handlers do nothing, but their names must exist for the layout to
        // bind them, and the mouse handler needs its own event type.
        PublishMethod("FormCreate", scene::TNotifyEvent([](scene::TObject*) {}));
        PublishMethod("StartButton1Click", scene::TNotifyEvent([](scene::TObject*) {}));
        PublishMethod("LayoutWorldMouseDown",
                      scene::TMouseEvent([](scene::TObject*, scene::TMouseButton,
                                            scene::TShiftState, float, float) {}));
        PublishMethod("FloatAnimationFlugelShlagProcess",
                      scene::TNotifyEvent([this](scene::TObject*) { ++Ticks; }));
        // Wing and Fall are read when the event fires, not here, so they may be set after loading.
        // They must be set before a flight finishes, since neither is checked for null.
        PublishMethod("FloatAnimationFliegenFinish", scene::TNotifyEvent([this](scene::TObject*) {
                          Wing->SetStartValue(30);
                          Wing->SetStopValue(-30);
                          Fall->Start();
                      }));
    }
    static const scene::TTypeInfo& StaticTypeInfo() {
        static const scene::TTypeInfo info("TPlumwickForm", &scene::TForm::StaticTypeInfo(), {});
        return info;
    }
    const scene::TTypeInfo& TypeInfo() const override { return StaticTypeInfo(); }

    // Gives null both for an unknown name and for a component of another class, so one check
    // covers both cases.
    template <class T>
    T* Find(const char* name) {
        return dynamic_cast<T*>(FindComponent(name));
    }

    int Ticks = 0;
    anim::TFloatAnimation* Wing = nullptr;
    anim::TFloatAnimation* Fall = nullptr;
};

class StoredLayoutTest : public AnimFixture {
protected:
    // The classes are registered before the layout that names them is read. A fatal failure here
    // makes googletest skip the test body, so the tests use the pointers unchecked.
    void SetUp() override {
        anim::RegisterAnimationClasses();
        const std::string text = ReadStoredLayout();
        ASSERT_FALSE(text.empty()) << "src/game/PlumwickForm.fmx not found";
        Form.CreateFromLayout({"TPLUMWICKFORM", text}, {});
        // The form gets its own copies of these two pointers because its finish handler uses them.
        Form.Wing = Wing = Form.Find<anim::TFloatAnimation>("FloatAnimationFlugelShlag");
        Form.Fall = Fall = Form.Find<anim::TFloatAnimation>("FloatAnimationSturz");
        FlyUp = Form.Find<anim::TFloatAnimation>("FloatAnimationFliegen");
        Flash = Form.Find<anim::TColorAnimation>("ColorAnimation1");
        Pie = Form.Find<scene::TPie>("FluegelPie1");
        BirdLayout = Form.Find<scene::TLayout>("LayoutBird");
        Sky = Form.Find<scene::TRectangle>("RectangleHinterGrund");
        ASSERT_TRUE(Wing && Fall && FlyUp && Flash && Pie && BirdLayout && Sky);
    }

    // Owns the components behind the pointers below. As a member of the derived class it is
    // destroyed before the fixture's own members.
    TPlumwickForm Form;
    anim::TFloatAnimation* Wing = nullptr;
    anim::TFloatAnimation* Fall = nullptr;
    // This name and Flash hide the fixture's helper functions of the same names. Sky is not
    // declared here; SetUp fills the inherited member.
    anim::TFloatAnimation* FlyUp = nullptr;
    anim::TColorAnimation* Flash = nullptr;
    scene::TPie* Pie = nullptr;
    scene::TLayout* BirdLayout = nullptr;
};

TEST_F(StoredLayoutTest, LoadingStartsNothing) {
    for (anim::TAnimation* a : std::initializer_list<anim::TAnimation*>{Wing, Fall, FlyUp, Flash})
        EXPECT_FALSE(a->Running()) << a->Name();
    EXPECT_EQ(anim::CurrentAniThread(), nullptr);
    EXPECT_EQ(Form.Ticks, 0);
}

// The fall has a delay, yet its target is known right after Start, so resolving does not wait for
// the delay to pass.
TEST_F(StoredLayoutTest, TheFourResolveOnTheirParents) {
    Wing->Start();
    FlyUp->Start();
    Fall->Start();
    Flash->Start();
    EXPECT_EQ(Wing->Target().Object, Pie);
    EXPECT_EQ(Wing->Target().Info->Name, "EndAngle");
    EXPECT_EQ(FlyUp->Target().Object, &BirdLayout->Position());
    EXPECT_EQ(FlyUp->Target().Info->Name, "Y");
    EXPECT_EQ(Fall->Target().Object, BirdLayout);
    EXPECT_EQ(Fall->Target().Info->Name, "RotationAngle");
    EXPECT_EQ(Flash->Target().Object, &Sky->Fill());
    EXPECT_EQ(Flash->Target().Info->Name, "Color");
}

// The order of the calls matters: the wing-beat sends a process event and writes its old start
// value at once, before its range is changed.
TEST_F(StoredLayoutTest, ATapsWorthOfFlightRunsAsTheGameNeedsIt) {
    // The tap: wing-beat first, which ticks at once; then nose up, aim, widen, fly.
    const float startY = BirdLayout->Position().Y();
    Wing->Start();
    EXPECT_EQ(Form.Ticks, 1);
    EXPECT_EQ(Pie->EndAngle(), -90);
    // The fall has not been started yet; stopping it must then be harmless, as a first tap does
    // exactly this.
    Fall->StopAtCurrent();
    BirdLayout->SetRotationAngle(-10);
    FlyUp->SetStopValue(startY - 75);
    // Changes the range of an animation that is already running, without restarting it.
    Wing->SetStartValue(90);
    Wing->SetStopValue(-90);
    FlyUp->Start();
    // Start has replaced the stored start value with the bird's present height.
    EXPECT_EQ(FlyUp->StartValue(), startY);

    for (int i = 0; i < 20; ++i) Step();
    // One tick from Start and 20 from the steps.
    EXPECT_EQ(Form.Ticks, 21);
    EXPECT_EQ(BirdLayout->Position().Y(), startY - 75) << "the fly-up ends on its target";
    EXPECT_FALSE(FlyUp->Running());
    EXPECT_TRUE(Fall->Running()) << "started by the fly-up's finish handler";
    // The finish handler has already replaced the 90 set at the tap.
    EXPECT_EQ(Wing->StartValue(), 30);

    for (int i = 0; i < 20; ++i) Step();  // the fall's delay
    EXPECT_EQ(Fall->StartValue(), -10);
    for (int i = 0; i < 51; ++i) Step();  // the turn
    EXPECT_FALSE(Fall->Running());
    EXPECT_EQ(BirdLayout->RotationAngle(), 100);
    // 21 so far, 20 during the delay and 51 during the turn make 92: the looping wing-beat ticks
    // on while the fall waits and turns.
    EXPECT_EQ(Form.Ticks, 92);

    // A collision's flash, then the bottom: the wing-beat stops where it stands.
    Flash->Start();
    EXPECT_EQ(Sky->Fill().Color(), 0xFF000000u);
    // Half of the flash in one step: 224 * 0.5 = 112, which is 0x70 in each colour channel.
    Step(100);
    EXPECT_EQ(Sky->Fill().Color(), 0xFF707070u);
    const float wingAngle = Pie->EndAngle();
    Wing->StopAtCurrent();
    // Stopping leaves the angle as it is and does not jump to the stop value.
    EXPECT_EQ(Pie->EndAngle(), wingAngle);
    Step(100);
    EXPECT_EQ(Sky->Fill().Color(), 0xFFE0E0E0u);
    // A long step still counts as one tick, so the first step of 100 gives the 93rd. The second
    // adds none, because the wing-beat has stopped.
    EXPECT_EQ(Form.Ticks, 93);
    EXPECT_FALSE(Timers.HasTimer()) << "the clock idles between games";
}

}  // namespace
}  // namespace animtest
