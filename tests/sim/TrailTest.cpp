// The fingerprints that a recording's checks hold: any one property of any object changed
// changes the scene's fingerprint, what a step moves changes the step's, and reading either
// changes nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "SmallForm.h"
#include "replay/Trail.h"

namespace simtest {
namespace {

// Log is declared before Simulator because members are constructed in declaration order and
// Simulator's initializer uses Log. Destruction runs the other way, so the log outlives the
// simulator.
class TrailTest : public ::testing::Test {
protected:
    TrailTest() : Simulator(SmallGame(Log)) {}
    // The cast is unchecked; it holds because the simulator was built from SmallGame, so this must
    // change along with the game passed in the constructor.
    TSmallForm& Form() { return static_cast<TSmallForm&>(*Simulator.Form()); }

    TSmallFormLog Log;
    sim::TSimulator Simulator;
};

TEST_F(TrailTest, EveryPropertyOfEveryObjectCountsAndReadingChangesNothing) {
    struct TEdit {
        const char* What;
        std::function<void(TSmallForm&)> Apply;
        // Whether a step's fingerprint sees it too.
        bool Moves;
    };
    // Several edits are as small as a float allows: nextafter(0, 1) is the smallest positive
    // float, and -0.0f compares equal to 0.0f, so a fingerprint that rounded or compared by value
    // would miss them. Moves is false where the step's fingerprint must stay the same.
    const TEdit edits[] = {
        {"a name", [](TSmallForm& f) { f.Wing->SetName("Wing2"); }, false},
        {"a tag", [](TSmallForm& f) { f.Caption->SetTag(1); }, true},
        {"a float tag", [](TSmallForm& f) { f.Flash->SetTagFloat(1e-30f); }, true},
        {"a place", [](TSmallForm& f) { f.Pipe->Position().SetX(std::nextafter(0.0f, 1.0f)); },
         true},
        {"a width", [](TSmallForm& f) { f.Go->SetWidth(91); }, true},
        {"a turn", [](TSmallForm& f) { f.Pipe->SetRotationAngle(-90); }, true},
        {"a hidden control", [](TSmallForm& f) { f.Wing->SetVisible(false); }, true},
        {"an opacity", [](TSmallForm& f) { f.Go->SetOpacity(0.5f); }, true},
        {"hit testing", [](TSmallForm& f) { f.Field->SetHitTest(false); }, false},
        {"a colour", [](TSmallForm& f) { f.Sky->Fill().SetColor(0xFF112234); }, false},
        {"an angle", [](TSmallForm& f) { f.Wing->SetStartAngle(0.5f); }, false},
        {"a text", [](TSmallForm& f) { f.Caption->SetText("say"); }, false},
        {"a caption", [](TSmallForm& f) { f.SetCaption("Small"); }, false},
        {"a client size", [](TSmallForm& f) { f.SetClientSize(400, 421); }, true},
        {"an animation's start", [](TSmallForm& f) { f.Beat->SetStartValue(-0.0f); }, false},
        {"an animation's stop", [](TSmallForm& f) { f.Flash->SetStopValue(0x80E0E0E1); }, false},
        {"an animation reversed", [](TSmallForm& f) { f.Beat->SetInverse(true); }, false},
        {"children reordered", [](TSmallForm& f) { f.Sky->BringToFront(); }, true},
        {"a child removed", [](TSmallForm& f) { f.Field->RemoveObject(f.Pipe); }, true},
    };
    const std::uint64_t scene = replay::SceneFingerprint(Form());
    const std::uint64_t step = replay::StepFingerprint(Form());
    // A second reading must repeat the first, which would fail if fingerprinting altered the form.
    EXPECT_EQ(replay::SceneFingerprint(Form()), scene);
    EXPECT_EQ(replay::StepFingerprint(Form()), step);
    EXPECT_NE(scene, step);
    for (const TEdit& edit : edits) {
        SCOPED_TRACE(edit.What);
        TSmallFormLog log;
        // Each edit gets a new simulator and log, so edits never add up and a failure belongs to
        // the one edit traced.
        sim::TSimulator edited(SmallGame(log));
        auto& form = static_cast<TSmallForm&>(*edited.Form());
        // Two separately built forms must agree before the edit, so the fingerprint cannot depend
        // on addresses. Without this the inequality below would prove nothing, hence ASSERT.
        ASSERT_EQ(replay::SceneFingerprint(form), scene);
        edit.Apply(form);
        EXPECT_NE(replay::SceneFingerprint(form), scene);
        // Checks both directions: for "a name" the step's fingerprint must be unchanged (false ==
        // false), for "a tag" it must differ (true == true).
        EXPECT_EQ(replay::StepFingerprint(form) != step, edit.Moves);
    }
}

// Every NaN is one value, as the dump writes every NaN as null; the sign of a zero counts.
TEST_F(TrailTest, FloatsCountByTheirValueToTheBit) {
    scene::TObject& pipe = *Form().Pipe;
    pipe.SetTagFloat(std::numeric_limits<float>::quiet_NaN());
    const std::uint64_t nan = replay::SceneFingerprint(Form());
    const std::uint64_t stepNan = replay::StepFingerprint(Form());
    // Negating flips the sign bit, so the two NaNs differ in their bits and a hash of the raw bits
    // would tell them apart.
    pipe.SetTagFloat(-std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(replay::SceneFingerprint(Form()), nan);
    EXPECT_EQ(replay::StepFingerprint(Form()), stepNan);
    pipe.SetTagFloat(0.0f);
    const std::uint64_t zero = replay::SceneFingerprint(Form());
    const std::uint64_t stepZero = replay::StepFingerprint(Form());
    pipe.SetTagFloat(-0.0f);
    EXPECT_NE(replay::SceneFingerprint(Form()), zero);
    EXPECT_NE(replay::StepFingerprint(Form()), stepZero);
}

}  // namespace
}  // namespace simtest
