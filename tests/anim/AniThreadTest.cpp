// The clock's period, its timer, its time measurement and its visiting order.
#include <gtest/gtest.h>

#include "AnimFixture.h"

namespace animtest {
namespace {

struct TIntervalCase {
    int FrameRate;
    std::uint32_t Expected;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TIntervalCase.
void PrintTo(const TIntervalCase& c, std::ostream* os) { *os << c.FrameRate << " fps"; }

class IntervalTest : public ::testing::TestWithParam<TIntervalCase> {};

TEST_P(IntervalTest, IsWholeTensOfMillisecondsBetweenFiveAndOneHundredFps) {
    EXPECT_EQ(anim::TAniThread::IntervalFor(GetParam().FrameRate), GetParam().Expected);
}

// The period is 1000 / rate cut down to whole tens: 60 fps gives 16.7 and so 10, 24 gives 41.7 and
// so 40. Rates outside 5 to 100 count as the nearer bound, so 1000 gives 10, and 1 and -3 give
// 200.
INSTANTIATE_TEST_SUITE_P(FrameRates, IntervalTest,
                         ::testing::Values(TIntervalCase{60, 10}, TIntervalCase{100, 10},
                                           TIntervalCase{1000, 10}, TIntervalCase{50, 20},
                                           TIntervalCase{30, 30}, TIntervalCase{24, 40},
                                           TIntervalCase{5, 200}, TIntervalCase{1, 200},
                                           TIntervalCase{-3, 200}));

// Drives the clock by hand: Step moves the millisecond counter in Timers and fires the timer, the
// clock advances its registered animations by the time measured, and their handlers write to Log.
// The order of the entries is thus the order of the visits.
class ClockTest : public AnimFixture {
protected:
    // Logged linear animations of the names given, started in that order, the log cleared.
    std::vector<anim::TFloatAnimation*> StartedLogged(std::initializer_list<const char*> names) {
        std::vector<anim::TFloatAnimation*> anis;
        for (const char* name : names) anis.push_back(Logged(Linear(name), name));
        for (auto* a : anis) a->Start();
        // Start without a delay already calls OnProcess, so the log is cleared to leave just what
        // the steps add.
        Log.clear();
        return anis;
    }
};

TEST_F(ClockTest, NoClockBeforeTheFirstStart) {
    Linear("A");
    EXPECT_EQ(anim::CurrentAniThread(), nullptr);
    EXPECT_FALSE(Timers.HasTimer());
}

TEST_F(ClockTest, FirstStartMakesTheClockWithATenMillisecondTimer) {
    Linear("A")->Start();
    ASSERT_NE(anim::CurrentAniThread(), nullptr);
    EXPECT_EQ(anim::CurrentAniThread()->Interval(), 10u);
    EXPECT_TRUE(anim::CurrentAniThread()->Enabled());
    EXPECT_EQ(Timers.TimerCount(), 1u);
    EXPECT_EQ(Timers.PeriodMs(), 10u);
}

TEST_F(ClockTest, TimerIsOnExactlyWhileSomethingIsRegistered) {
    auto* a = Linear("A");
    auto* b = Linear("B", 0.1f);
    a->Start();
    b->Start();
    EXPECT_EQ(Timers.CreateCount(), 1);
    for (int i = 0; i < 11; ++i) Step();  // B's 0.1 s ends in its 11th step
    EXPECT_FALSE(b->Running());
    EXPECT_TRUE(Timers.HasTimer());
    // Eleven steps and these nine make the twenty that A's 0.2 s takes. As the last one registered
    // it takes the timer with it, while the clock object stays.
    for (int i = 0; i < 9; ++i) Step();
    EXPECT_FALSE(a->Running());
    EXPECT_FALSE(Timers.HasTimer());
    EXPECT_FALSE(anim::CurrentAniThread()->Enabled());
    EXPECT_TRUE(anim::CurrentAniThread()->Animations().empty());
    EXPECT_FALSE(Step()) << "no timer, so no expiry";
    // The clock stays; the next Start turns its timer on again.
    a->Start();
    EXPECT_TRUE(Timers.HasTimer());
    EXPECT_EQ(Timers.CreateCount(), 2);
}

TEST_F(ClockTest, FirstStepAfterIdlingMeasuresFromTheWakingStart) {
    auto* a = Linear("A");
    a->Start();
    for (int i = 0; i < 20; ++i) Step();
    ASSERT_FALSE(a->Running());
    Timers.Advance(5000);  // the clock idles for five seconds
    // The timer was off, so this Start sets the clock's last time anew. Measured from the last
    // step instead, the delta would exceed 5 s and end the 0.2 s pass at once.
    a->Start();
    ASSERT_TRUE(Step());
    EXPECT_FLOAT_EQ(a->CurrentTime(), 0.01f);
    EXPECT_NEAR(anim::CurrentAniThread()->DeltaTime(), 0.01, 1e-9);
}

TEST_F(ClockTest, RegistrationWhileTickingKeepsTheMeasuredTime) {
    auto* a = Linear("A", 1);
    auto* b = Linear("B", 1);
    a->Start();
    Step();
    Timers.Advance(4);
    b->Start();  // the timer is on: the last time stays at the previous step
    Timers.Advance(6);
    // The delta is 4 + 6 = 10 ms for both, so B advances by 10 ms though it started 6 ms ago. Had
    // B's Start reset the last time, A would reach just 0.016.
    ASSERT_TRUE(Timers.Fire());
    EXPECT_FLOAT_EQ(a->CurrentTime(), 0.02f);
    EXPECT_FLOAT_EQ(b->CurrentTime(), 0.01f);
}

TEST_F(ClockTest, StepThatMeasuresNoTimeProcessesNothing) {
    auto* a = Logged(Linear("A"), "A");
    a->Start();
    Step();
    Log.clear();
    // The counter has not moved, so the delta is 0 and the visit is left out; Fire still returns
    // true because the timer is on.
    ASSERT_TRUE(Timers.Fire());  // a second expiry within the same millisecond
    EXPECT_TRUE(Log.empty());
    EXPECT_FLOAT_EQ(a->CurrentTime(), 0.01f);
    Step();
    EXPECT_EQ(Log, std::vector<std::string>{"A:process"});
    EXPECT_FLOAT_EQ(a->CurrentTime(), 0.02f);
}

TEST_F(ClockTest, WrappedCounterProcessesNothingAndTheNextStepMeasuresFromIt) {
    // Must come before Start, which takes the counter as the clock's last time. 4294967291 + 10
    // passes 2^32 and leaves 5.
    Timers.SetCounter(0xFFFFFFFFu - 4);  // 5 ms before the counter wraps
    auto* a = StartedLogged({"A"})[0];
    ASSERT_TRUE(Step());  // the counter wraps to 5: the delta is about -4294967 s
    EXPECT_EQ(Timers.Counter(), 5u);
    EXPECT_LT(anim::CurrentAniThread()->DeltaTime(), 0);
    EXPECT_TRUE(Log.empty());
    EXPECT_EQ(a->CurrentTime(), 0);
    // The wrapped step kept 5 as the last time although it processed nothing, so this delta is 10
    // ms again.
    Step();
    EXPECT_EQ(Log, std::vector<std::string>{"A:process"});
    EXPECT_FLOAT_EQ(a->CurrentTime(), 0.01f);
}

TEST_F(ClockTest, LateStepAdvancesEveryAnimationOnceByItsLength) {
    auto* wing = Logged(WingBeat(), "wing");
    auto* fly = Logged(FlyUp(0), "fly");
    wing->Start();
    fly->Start();
    Log.clear();
    Step(100);
    EXPECT_EQ(Log, (std::vector<std::string>{"fly:process", "wing:process"}));
    EXPECT_FLOAT_EQ(wing->CurrentTime(), 0.1f);
    EXPECT_FLOAT_EQ(fly->CurrentTime(), 0.1f);
    // A step as long as the whole fly-up ends it at once: one write, then OnFinish.
    Log.clear();
    // The fly-up would stand at 0.35 s, beyond its 0.2 s, so it ends on its stop value 0. The wing
    // passes its end too, but it loops and so logs no finish.
    Step(250);
    EXPECT_EQ(Log, (std::vector<std::string>{"fly:process", "fly:finish", "wing:process"}));
    EXPECT_EQ(Bird()->Position().Y(), 0);
}

TEST_F(ClockTest, LastRegisteredIsProcessedFirst) {
    const auto anis = StartedLogged({"A", "B", "C"});
    auto *a = anis[0], *b = anis[1], *c = anis[2];
    Step();
    EXPECT_EQ(Log, (std::vector<std::string>{"C:process", "B:process", "A:process"}));
    // Starting a registered animation again keeps its place.
    a->Start();
    // Registering A anew would have moved it to the back and given B, C, A.
    EXPECT_EQ(anim::CurrentAniThread()->Animations(), (std::vector<anim::TAnimation*>{a, b, c}));
}

TEST_F(ClockTest, AnimationRegisteredDuringAStepIsFirstProcessedInTheNext) {
    auto* a = Logged(Linear("A"), "A");
    auto* d = Logged(Linear("D"), "D");
    a->Start();
    Step();
    a->OnProcess.Fn = [&](scene::TObject*) {
        Log.push_back("A:process");
        // Without this guard D would be started again in each later step of A, and its time would
        // go back to 0.
        if (!d->Running()) d->Start();
    };
    Log.clear();
    Step();
    // D's own Start writes and notifies at once; the step does not visit it.
    EXPECT_EQ(Log, (std::vector<std::string>{"A:process", "D:process"}));
    EXPECT_EQ(d->CurrentTime(), 0);
    Log.clear();
    Step();
    EXPECT_EQ(Log, (std::vector<std::string>{"D:process", "A:process"}));
    EXPECT_FLOAT_EQ(d->CurrentTime(), 0.01f);
}

TEST_F(ClockTest, RegisteredAnimationRestartedAheadOfTheVisitIsProcessedInThatStep) {
    auto* a = Logged(Linear("A"), "A");
    auto* c = Logged(Linear("C"), "C");
    a->Start();
    c->Start();
    Step();
    Step();
    c->OnProcess.Fn = [&](scene::TObject*) {
        Log.push_back("C:process");
        // The visit runs from the back of the list, so A is still to come. Its time goes from 0.02
        // to 0 and Start notifies; the same step then adds 0.01 and notifies again.
        a->Start();
    };
    Log.clear();
    Step();
    EXPECT_EQ(Log, (std::vector<std::string>{"C:process", "A:process", "A:process"}));
    EXPECT_FLOAT_EQ(a->CurrentTime(), 0.01f) << "restarted, then advanced in the same step";
}

TEST_F(ClockTest, AnimationThatStopsItselfLetsTheVisitGoOnBeforeIt) {
    const auto anis = StartedLogged({"A", "B", "C"});
    auto *a = anis[0], *b = anis[1], *c = anis[2];
    b->OnProcess.Fn = [&](scene::TObject*) {
        Log.push_back("B:process");
        // Unregisters B and fires its OnFinish before returning into the step, which must then
        // neither finish B again nor pass over A.
        b->StopAtCurrent();
    };
    Step();
    EXPECT_EQ(Log, (std::vector<std::string>{"C:process", "B:process", "B:finish", "A:process"}));
    EXPECT_EQ(anim::CurrentAniThread()->Animations(), (std::vector<anim::TAnimation*>{a, c}));
}

TEST_F(ClockTest, HandlerRemovingSeveralAnimationsKeepsTheVisitInsideTheList) {
    const auto anis = StartedLogged({"A", "B", "C"});
    auto *a = anis[0], *b = anis[1], *c = anis[2];
    c->OnProcess.Fn = [&](scene::TObject*) {
        Log.push_back("C:process");
        // The three calls empty the list in mid-visit, so the position before C's, where the visit
        // would go next, no longer exists.
        c->StopAtCurrent();
        b->StopAtCurrent();
        a->StopAtCurrent();
    };
    Step();
    EXPECT_EQ(Log, (std::vector<std::string>{"C:process", "C:finish", "B:finish", "A:finish"}));
    EXPECT_FALSE(Timers.HasTimer());
}

// A handler of the last animation stops others registered before it: the visit goes on from
// the right place, so nothing is processed twice and nothing still running is skipped.
struct TRemovalCase {
    const char* Name;
    std::vector<int> Stopped;  // by the last animation's OnProcess, in this order
    std::vector<std::string> Expected;
};
void PrintTo(const TRemovalCase& c, std::ostream* os) { *os << c.Name; }

class VisitTest : public ClockTest, public ::testing::WithParamInterface<TRemovalCase> {};

TEST_P(VisitTest, RemovalDuringAStepVisitsEachRemainingAnimationOnce) {
    const auto anis = StartedLogged({"A", "B", "C", "D"});
    anis[3]->OnProcess.Fn = [&](scene::TObject*) {
        Log.push_back("D:process");
        for (int i : GetParam().Stopped) anis[static_cast<std::size_t>(i)]->StopAtCurrent();
    };
    Step();
    EXPECT_EQ(Log, GetParam().Expected);
}

// Removing A moves D from position 3 to 2, so a visit that simply went on at 2 would process D
// twice; it must go on at 1, which is now C. With D and A both gone, B and C are left and position
// 2 lies past the end.
INSTANTIATE_TEST_SUITE_P(
    Removals, VisitTest,
    ::testing::Values(
        TRemovalCase{"first", {0}, {"D:process", "A:finish", "C:process", "B:process"}},
        TRemovalCase{"next", {2}, {"D:process", "C:finish", "B:process", "A:process"}},
        TRemovalCase{"first and next", {0, 2}, {"D:process", "A:finish", "C:finish", "B:process"}},
        TRemovalCase{"itself and first",
                     {3, 0},
                     {"D:process", "D:finish", "A:finish", "C:process", "B:process"}}),
    [](const ::testing::TestParamInfo<TRemovalCase>& param) {
        std::string name = param.param.Name;
        for (char& ch : name)
            if (ch == ' ') ch = '_';
        return name;
    });

TEST_F(ClockTest, DestroyingARunningAnimationUnregistersIt) {
    auto* pie = Make<scene::TPie>(&Owner, "Pie");
    // Held by a unique_ptr and not made through Make, which would give it to Owner, so that the
    // test can destroy it while it runs.
    auto owned = std::make_unique<anim::TFloatAnimation>();
    pie->AddObject(owned.get());
    owned->SetPropertyName("EndAngle");
    owned->Start();
    auto* keep = Linear("Keep");
    keep->Start();
    ASSERT_EQ(anim::CurrentAniThread()->Animations().size(), 2u);
    owned.reset();
    EXPECT_EQ(anim::CurrentAniThread()->Animations(), (std::vector<anim::TAnimation*>{keep}));
    EXPECT_TRUE(Step());
    // An entry left over for the destroyed animation would keep the timer on here.
    keep->StopAtCurrent();
    EXPECT_FALSE(Timers.HasTimer());
}

TEST_F(ClockTest, ShutdownForgetsRunningAnimationsSilently) {
    auto* a = StartedLogged({"A"})[0];
    // Ends the clock with A still registered: A stops running but gets no OnFinish, unlike with
    // StopAtCurrent.
    anim::ShutdownAniThread();
    EXPECT_EQ(anim::CurrentAniThread(), nullptr);
    EXPECT_FALSE(Timers.HasTimer());
    EXPECT_FALSE(a->Running());
    EXPECT_TRUE(Log.empty());
    // The next Start makes a new clock.
    a->Start();
    ASSERT_NE(anim::CurrentAniThread(), nullptr);
    EXPECT_TRUE(Timers.HasTimer());
}

TEST_F(ClockTest, InstallingAnotherServiceShutsTheClockDown) {
    Linear("A")->Start();
    anim::TScriptedTimerService other;
    anim::SetTimerService(&other);
    EXPECT_EQ(anim::CurrentAniThread(), nullptr);
    EXPECT_FALSE(Timers.HasTimer());
    Linear("B")->Start();
    EXPECT_TRUE(other.HasTimer());
    // The local service is destroyed before the fixture's destructor runs, so Timers has to be
    // back in place before the test returns.
    anim::SetTimerService(&Timers);
    EXPECT_FALSE(other.HasTimer());
}

TEST_F(ClockTest, NewFrameRateRearmsTheTimerAfterTheNextStep) {
    auto* a = Linear("A", 1);
    a->Start();
    // The running timer keeps its 10 ms until the next step, which puts one of 1000 / 25 = 40 ms
    // in its place.
    anim::CurrentAniThread()->SetFrameRate(25);
    EXPECT_EQ(Timers.PeriodMs(), 10u);
    Step();
    EXPECT_EQ(anim::CurrentAniThread()->Interval(), 40u);
    EXPECT_EQ(Timers.PeriodMs(), 40u);
    EXPECT_EQ(Timers.TimerCount(), 1u);
    Step(40);
    EXPECT_EQ(Timers.CreateCount(), 2) << "re-armed only when the period changed";
}

}  // namespace
}  // namespace animtest
