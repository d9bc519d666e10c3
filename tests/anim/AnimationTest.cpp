// Sections B to E: how animations advance, turn, end, start and stop, step by step with the
// scripted timer (10 ms steps unless a case says otherwise).
#include <gtest/gtest.h>

#include <algorithm>

#include "AnimFixture.h"

namespace animtest {
namespace {

// ---- How many steps a pass takes -------------------------------------------------------

struct TPassCase {
    const char* Name;
    float Duration;
    int FinishStep;  // the step after Start in which OnFinish fires
};
void PrintTo(const TPassCase& c, std::ostream* os) { *os << c.Name; }

// AnimFixture is not itself a parameterised test, so the parameter interface is added beside it.
class PassLengthTest : public AnimFixture, public ::testing::WithParamInterface<TPassCase> {};

TEST_P(PassLengthTest, EndsInItsStepOnExactlyTheStopValue) {
    auto* a = Logged(Linear("A", GetParam().Duration), "A");
    // 75.25 has an exact float form and is checked for equality below: the last step must write
    // the stop value itself, not one interpolated close to it.
    a->SetStopValue(75.25f);
    a->Start();
    int finished = 0;
    // The bound ends the loop if OnFinish never fires; finished then stays 0 and the check after
    // it fails.
    for (int step = 1; step <= 100 && !finished; ++step) {
        Step();
        if (Count("A:finish")) finished = step;
    }
    EXPECT_EQ(finished, GetParam().FinishStep);
    EXPECT_EQ(PieOf(a)->EndAngle(), 75.25f);
    EXPECT_EQ(a->CurrentTime(), GetParam().Duration);
    EXPECT_EQ(Count("A:process"), 1 + GetParam().FinishStep) << "one in Start, one per step";
    EXPECT_EQ(Count("A:finish"), 1);
}

// The counts depend on summing the time step by step in 32-bit floats. A change to that type, or
// to the comparison with the duration, can shift them by one.
INSTANTIATE_TEST_SUITE_P(TenMillisecondSteps, PassLengthTest,
                         ::testing::Values(
                             // Twenty additions of 0.01 in 32-bit floats reach 0.2.
                             TPassCase{"FlyUp", 0.2f, 20},
                             // Fifty additions of 0.01 stay just below 0.5.
                             TPassCase{"Fall", 0.5f, 51},
                             // Ten additions stay below 0.1 as well.
                             TPassCase{"Tenth", 0.1f, 11}),
                         [](const auto& tp) { return std::string(tp.param.Name); });

// ---- Delay -----------------------------------------------------------------------------

using DelayTest = AnimFixture;

TEST_F(DelayTest, FallWaitsTwentyStepsThenCapturesAndTurnsFromTheTwentyFirst) {
    auto* fall = Logged(Fall(), "fall");
    Bird()->SetRotationAngle(-10);
    fall->Start();
    EXPECT_TRUE(fall->Running());
    EXPECT_TRUE(Log.empty()) << "nothing is written before the delay has run out";
    for (int step = 1; step <= 19; ++step) {
        Step();
        if (step == 10) Bird()->SetRotationAngle(-5);  // the capture comes later
    }
    EXPECT_TRUE(Log.empty());
    // With StartFromCurrent the value is read when the delay ends, not in Start, so this is still
    // the default.
    EXPECT_EQ(fall->StartValue(), 0);
    EXPECT_GT(fall->DelayTime(), 0);

    // The step that ends the delay captures the -5 set at step 10, writes it back and notifies,
    // but adds nothing to the pass.
    Step();  // 20th: the delay runs out
    EXPECT_EQ(Log, std::vector<std::string>{"fall:process"});
    EXPECT_EQ(fall->DelayTime(), 0);
    EXPECT_EQ(fall->StartValue(), -5);
    EXPECT_EQ(Bird()->RotationAngle(), -5);
    EXPECT_EQ(fall->CurrentTime(), 0) << "the rest of the step is dropped";

    Step();  // 21st: the first change
    // One step is 0.01 / 0.5 = 0.02 of the pass, and the way from -5 to 100 is 105, so the angle
    // is now -2.9.
    EXPECT_FLOAT_EQ(Bird()->RotationAngle(), -5 + 105 * 0.02f);
    // Step 70 is the fiftieth addition to the pass, which still leaves it just below 0.5 s.
    for (int step = 22; step <= 70; ++step) Step();
    EXPECT_TRUE(fall->Running());
    Step();  // 71st: 20 of delay and 51 of the pass
    EXPECT_FALSE(fall->Running());
    EXPECT_EQ(Bird()->RotationAngle(), 100);
    EXPECT_EQ(Count("fall:finish"), 1);
}

TEST_F(DelayTest, StopAtCurrentDuringTheDelayTouchesNothing) {
    auto* fall = Logged(Fall(), "fall");
    Bird()->SetRotationAngle(-10);
    fall->Start();
    for (int i = 0; i < 5; ++i) Step();
    // A waiting animation is registered and counts as running, so this fires OnFinish and lets the
    // timer go off. No start value was captured yet and nothing written, so the angle stays at
    // -10.
    fall->StopAtCurrent();
    EXPECT_EQ(Log, std::vector<std::string>{"fall:finish"});
    EXPECT_EQ(Bird()->RotationAngle(), -10);
    EXPECT_EQ(fall->StartValue(), 0);
    EXPECT_FALSE(Timers.HasTimer());
}

TEST_F(DelayTest, StartRearmsTheDelay) {
    auto* fall = Logged(Fall(), "fall");
    fall->Start();
    for (int i = 0; i < 15; ++i) Step();
    // Five steps of the delay were left. This sets it back to the full 0.2 s without an OnFinish,
    // so 19 more steps pass in silence.
    fall->Start();
    for (int i = 0; i < 19; ++i) Step();
    EXPECT_TRUE(Log.empty());
    Step();
    EXPECT_EQ(Log, std::vector<std::string>{"fall:process"});
}

// ---- Start -----------------------------------------------------------------------------

using StartTest = AnimFixture;

TEST_F(StartTest, WithoutDelayCapturesWritesAndNotifiesBeforeReturning) {
    auto* fly = FlyUp(100);
    // Begins at 0, so that 200 after Start proves that the handler ran within it and after the
    // write.
    float seen = 0;
    fly->OnProcess.Fn = [&](scene::TObject* sender) {
        EXPECT_EQ(sender, fly);
        EXPECT_TRUE(fly->Running());
        seen = Bird()->Position().Y();
    };
    // Has to come before Start, which reads the height as the start value.
    Bird()->Position().SetY(200);
    fly->Start();
    EXPECT_EQ(fly->StartValue(), 200);
    EXPECT_EQ(seen, 200);
    EXPECT_TRUE(fly->Enabled());
    EXPECT_EQ(anim::CurrentAniThread()->Animations(), std::vector<anim::TAnimation*>{fly});
}

TEST_F(StartTest, OnARunningAnimationRestartsThePassWithoutOnFinish) {
    auto* fly = Logged(FlyUp(100), "fly");
    Bird()->Position().SetY(200);
    fly->Start();
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_FLOAT_EQ(Bird()->Position().Y(), 150);
    fly->SetStopValue(50);  // a second tap aims anew, then starts again
    Log.clear();
    // Captures the present height of 150 as the new start value and sets the time to 0, so the
    // pass takes its full 20 steps again, now from 150 to 50.
    fly->Start();
    EXPECT_EQ(Log, std::vector<std::string>{"fly:process"});
    EXPECT_EQ(fly->CurrentTime(), 0);
    EXPECT_FLOAT_EQ(fly->StartValue(), 150);
    EXPECT_FLOAT_EQ(Bird()->Position().Y(), 150);
    for (int i = 0; i < 19; ++i) Step();
    EXPECT_EQ(Count("fly:finish"), 0);
    Step();
    EXPECT_EQ(Count("fly:finish"), 1);
    EXPECT_EQ(Bird()->Position().Y(), 50);
}

TEST_F(StartTest, OnFinishMayStartAnotherAnimation) {
    auto* fly = FlyUp(100);
    auto* fall = Logged(Fall(), "fall");
    auto* wing = WingBeat(90, -90);
    // Runs inside the clock's step, once fly has left the list. It changes the wing's values while
    // the wing runs and registers the fall in mid-visit.
    fly->OnFinish.Fn = [&](scene::TObject*) {
        EXPECT_FALSE(fly->Running());
        const auto& list = anim::CurrentAniThread()->Animations();
        EXPECT_EQ(std::count(list.begin(), list.end(), fly), 0) << "already unregistered";
        wing->SetStartValue(30);
        wing->SetStopValue(-30);
        fall->Start();
    };
    wing->Start();
    fly->Start();
    for (int i = 0; i < 20; ++i) Step();
    EXPECT_FALSE(fly->Running());
    EXPECT_TRUE(fall->Running());
    EXPECT_EQ(anim::CurrentAniThread()->Animations(), (std::vector<anim::TAnimation*>{wing, fall}));
    // The fall's delay counts from the next step: it runs out 20 steps later.
    for (int i = 0; i < 19; ++i) Step();
    EXPECT_EQ(Count("fall:process"), 0);
    Step();
    EXPECT_EQ(Count("fall:process"), 1);
}

TEST_F(StartTest, OnFinishMayStartTheSameAnimation) {
    auto* a = Linear("A", 0.05f);
    int finishes = 0;
    a->OnFinish.Fn = [&](scene::TObject*) {
        // Called while A's own pass is being ended: the ending must be complete by then, or it
        // would undo the new run. Two restarts make three passes.
        if (++finishes < 3) a->Start();
    };
    a->Start();
    // The third step ends the last pass; the other two find no timer.
    for (int i = 0; i < 5; ++i) Step(50);  // each step ends a pass
    EXPECT_EQ(finishes, 3);
    EXPECT_FALSE(a->Running());
    EXPECT_FALSE(Timers.HasTimer());
}

TEST_F(StartTest, ParentHiddenStartsNothing) {
    auto* a = Logged(Linear("A"), "A");
    PieOf(a)->SetVisible(false);
    a->Start();
    EXPECT_FALSE(a->Running());
    EXPECT_TRUE(Log.empty());
    EXPECT_FALSE(Timers.HasTimer());
}

TEST_F(StartTest, ParentHiddenWhileRunningStopsAtTheNextStep) {
    auto* a = Logged(Linear("A"), "A");
    a->Start();
    Step();
    // Hiding stops nothing by itself. The next step notices it and ends the pass.
    PieOf(a)->SetVisible(false);
    Log.clear();
    Step();
    EXPECT_EQ(Log, (std::vector<std::string>{"A:process", "A:finish"}));
    EXPECT_EQ(PieOf(a)->EndAngle(), 100) << "stopped as by Stop: the end value";
    EXPECT_FALSE(a->Running());
}

TEST_F(StartTest, TimerThatCannotBeCreatedEndsStartAsStop) {
    Timers.SetFailCreate(true);
    auto* fly = Logged(FlyUp(100), "fly");
    Bird()->Position().SetY(200);
    fly->Start();
    // The first entry is Start writing the captured 200, the second the stop writing 100. All
    // three come before Start returns.
    EXPECT_EQ(Log, (std::vector<std::string>{"fly:process", "fly:process", "fly:finish"}));
    EXPECT_FALSE(fly->Running());
    EXPECT_EQ(Bird()->Position().Y(), 100);
    EXPECT_FALSE(anim::CurrentAniThread()->Enabled());
    EXPECT_TRUE(anim::CurrentAniThread()->Animations().empty());

    // With a delay too, the property jumps to the end value at once.
    auto* fall = Logged(Fall(), "fall");
    Bird()->SetRotationAngle(-10);
    fall->Start();
    // A delayed Start writes nothing of its own, so just the stop's write is logged.
    EXPECT_EQ(Count("fall:process"), 1);
    EXPECT_EQ(Count("fall:finish"), 1);
    EXPECT_EQ(Bird()->RotationAngle(), 100);

    // Once the platform can make a timer again, Start runs as usual.
    Timers.SetFailCreate(false);
    fly->Start();
    EXPECT_TRUE(fly->Running());
    EXPECT_TRUE(Timers.HasTimer());
}

TEST_F(StartTest, WithoutTimerServiceEveryStartEndsAsStop) {
    // With no service no timer can be made, so Start ends in the same way as after a failed
    // creation.
    anim::SetTimerService(nullptr);
    auto* a = Logged(Linear("A"), "A");
    a->Start();
    EXPECT_EQ(Log, (std::vector<std::string>{"A:process", "A:process", "A:finish"}));
    EXPECT_EQ(PieOf(a)->EndAngle(), 100);
}

// ---- Stop and StopAtCurrent --------------------------------------------------------------

using StopTest = AnimFixture;

TEST_F(StopTest, StopAtCurrentOnARunningAnimationFiresOnFinishAndWritesNothing) {
    auto* a = Logged(Linear("A"), "A");
    a->Start();
    for (int i = 0; i < 5; ++i) Step();
    const float angle = PieOf(a)->EndAngle();
    // Takes the marks the five steps left, so that None below shows that StopAtCurrent wrote
    // nothing.
    Owner.TakeMarks();
    Log.clear();
    a->StopAtCurrent();
    EXPECT_EQ(Log, std::vector<std::string>{"A:finish"});
    EXPECT_EQ(PieOf(a)->EndAngle(), angle);
    EXPECT_EQ(PieOf(a)->Marked(), scene::TChange::None);
    EXPECT_FALSE(a->Running());
    EXPECT_FALSE(a->Enabled());
    // The time goes to the end though the angle does not: after 5 of 20 steps it stays at about
    // 25.
    EXPECT_EQ(a->CurrentTime(), a->Duration());
    EXPECT_FALSE(Timers.HasTimer());
}

TEST_F(StopTest, StopAtCurrentOnAnIdleAnimationDoesNothing) {
    auto* a = Logged(Linear("A"), "A");
    a->StopAtCurrent();
    EXPECT_TRUE(Log.empty());
    a->Start();
    for (int i = 0; i < 20; ++i) Step();
    Log.clear();
    // The pass has ended by itself and fired its OnFinish; neither call may fire it a second time.
    a->StopAtCurrent();
    a->Stop();
    EXPECT_TRUE(Log.empty());
}

TEST_F(StopTest, StopJumpsToTheEndValueAndNotifies) {
    auto* a = Logged(Linear("A"), "A");
    a->Start();
    for (int i = 0; i < 5; ++i) Step();
    Log.clear();
    bool runningInProcess = false;
    // Replaces the handler from Logged, so it has to log the entry itself. Stop writes the end
    // value and notifies while the animation still counts as running.
    a->OnProcess.Fn = [&](scene::TObject*) {
        runningInProcess = a->Running();
        Log.push_back("A:process");
    };
    a->Stop();
    EXPECT_EQ(Log, (std::vector<std::string>{"A:process", "A:finish"}));
    EXPECT_TRUE(runningInProcess);
    EXPECT_EQ(PieOf(a)->EndAngle(), 100);
    EXPECT_FALSE(a->Running());
    EXPECT_FALSE(a->Target()) << "the target is resolved again at the next Start";
    EXPECT_FALSE(Timers.HasTimer());
}

TEST_F(StopTest, InverseSurvivesSoTheWingStartsBackwardsAfterAStopInItsBackHalf) {
    auto* wing = WingBeat(-90, 90);
    wing->Start();
    for (int i = 0; i < 25; ++i) Step();  // turned at the 20th step, now on the way back
    ASSERT_TRUE(wing->Inverse());
    const float where = PieOf(wing)->EndAngle();
    wing->StopAtCurrent();
    EXPECT_TRUE(wing->Inverse());
    EXPECT_EQ(PieOf(wing)->EndAngle(), where);

    wing->SetStartValue(30);
    wing->SetStopValue(-30);
    // Inverse is kept from the earlier run, so Start puts the time at the duration instead of 0
    // and the pass goes from -30 towards 30. The wing does not start from the current value, so
    // the angle jumps to -30 from wherever it stopped.
    wing->Start();
    EXPECT_EQ(PieOf(wing)->EndAngle(), -30) << "starts at the current StopValue";
    EXPECT_EQ(wing->CurrentTime(), wing->Duration());
    Step();
    EXPECT_GT(PieOf(wing)->EndAngle(), -30) << "and runs backwards, towards StartValue";
    EXPECT_TRUE(wing->Inverse());
}

// ---- Values ------------------------------------------------------------------------------

using ValueTest = AnimFixture;

TEST_F(ValueTest, WingBeatIsLevelHalfWayAndExactAtItsTurns) {
    auto* wing = Logged(WingBeat(90, -90), "wing");
    wing->Start();
    EXPECT_EQ(PieOf(wing)->EndAngle(), 90);
    // Half way through the pass the curve gives one half: 90 - 0.5 * 180 = 0, checked for
    // equality.
    Step(100);  // tau = 0.5
    EXPECT_EQ(PieOf(wing)->EndAngle(), 0);
    Step(100);  // the far turn
    EXPECT_EQ(PieOf(wing)->EndAngle(), -90);
    EXPECT_TRUE(wing->Inverse());
    Step(100);
    EXPECT_EQ(PieOf(wing)->EndAngle(), 0);
    // The way back has 0.1 s left. The time stops at 0 and the other 50 ms are not carried over,
    // or the next pass would already stand at 0.05.
    Step(150);  // the near turn, 50 ms overshoot dropped
    EXPECT_EQ(PieOf(wing)->EndAngle(), 90);
    EXPECT_FALSE(wing->Inverse());
    EXPECT_EQ(wing->CurrentTime(), 0);
    EXPECT_EQ(Count("wing:finish"), 0) << "a looping animation never ends by itself";
}

TEST_F(ValueTest, WingBeatTurnsEveryTwentyStepsOnExactEndValues) {
    auto* wing = WingBeat(90, -90);
    std::vector<int> turns;
    std::vector<float> turnValues;
    bool inverse = false;
    wing->Start();
    for (int step = 1; step <= 80; ++step) {
        Step();
        // A flip of Inverse marks a turn and is seen in the step that makes it, so the angle read
        // here is the one written at the turn.
        if (wing->Inverse() != inverse) {
            inverse = wing->Inverse();
            turns.push_back(step);
            turnValues.push_back(PieOf(wing)->EndAngle());
        }
    }
    // Each turn puts the time on exactly 0 or the duration, so no rounding is carried from pass to
    // pass and each takes 20 steps.
    EXPECT_EQ(turns, (std::vector<int>{20, 40, 60, 80}));
    EXPECT_EQ(turnValues, (std::vector<float>{-90, 90, -90, 90}));
}

TEST_F(ValueTest, FlashIsMidGreyHalfWayAndEndsOnTheSkyColour) {
    auto* flash = Logged(Flash(), "flash");
    flash->Start();
    EXPECT_EQ(Sky->Fill().Color(), 0xFF000000u);
    Step(100);
    // Each colour channel goes from 0 to E0, which is 224; half of that is 112, or 70 in hex.
    // Alpha is FF at both ends and stays.
    EXPECT_EQ(Sky->Fill().Color(), 0xFF707070u);
    Step(100);
    EXPECT_EQ(Sky->Fill().Color(), 0xFFE0E0E0u);
    EXPECT_EQ(Count("flash:finish"), 1);
    EXPECT_FALSE(flash->Running());
}

TEST_F(ValueTest, FlashInTenMillisecondStepsEndsExactly) {
    auto* flash = Flash();
    flash->Start();
    // After 19 steps the channels are near 224 * 0.95 = 212.8, so the final grey must not show
    // before the 20th.
    for (int i = 0; i < 19; ++i) {
        Step();
        EXPECT_NE(Sky->Fill().Color(), 0xFFE0E0E0u);
    }
    Step();
    EXPECT_EQ(Sky->Fill().Color(), 0xFFE0E0E0u);
    EXPECT_FALSE(flash->Running());
}

TEST_F(ValueTest, NewEndValuesTakeEffectAtTheNextStepWithoutRestart) {
    auto* fly = Logged(FlyUp(100), "fly");
    Bird()->Position().SetY(0);
    fly->Start();
    Step(50);
    EXPECT_FLOAT_EQ(Bird()->Position().Y(), 25);
    Log.clear();
    fly->SetStopValue(200);
    EXPECT_TRUE(Log.empty());
    EXPECT_FLOAT_EQ(Bird()->Position().Y(), 25) << "nothing written at once";
    EXPECT_FLOAT_EQ(fly->CurrentTime(), 0.05f);
    // The time becomes 0.06, which is 0.3 of the pass, and is applied to the new range from 0 to
    // 200. The height therefore jumps from 25 to 60 in one step.
    Step(10);
    EXPECT_FLOAT_EQ(Bird()->Position().Y(), 60);  // 0 + 200 * 0.3

    auto* wing = WingBeat(30, -30);
    wing->Start();
    Step(50);
    const float phase = wing->CurrentTime();
    const float narrow = PieOf(wing)->EndAngle();
    wing->SetStartValue(90);
    wing->SetStopValue(-90);
    EXPECT_EQ(PieOf(wing)->EndAngle(), narrow);
    EXPECT_EQ(wing->CurrentTime(), phase);
    // The time reaches 0.1, half the pass, where the way from 90 to -90 crosses 0. Had the setters
    // restarted the pass, it would be a quarter through and the angle near 64.
    Step(50);
    EXPECT_FLOAT_EQ(PieOf(wing)->EndAngle(), 0) << "the phase is kept, the swing tripled";
}

}  // namespace
}  // namespace animtest
