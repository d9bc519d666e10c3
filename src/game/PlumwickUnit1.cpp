#include "game/PlumwickUnit1.h"

#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include "anim/Registration.h"
#include "anim/TimerService.h"

namespace PlumwickUnit1 {

std::uint32_t CourseSeed = 0;

double CourseRandom() {
    // Unsigned arithmetic wraps, which is the modulo 2^32 the sequence is defined by.
    CourseSeed = CourseSeed * 134775813u + 1u;
    return std::ldexp(static_cast<double>(CourseSeed), -32);
}

namespace {

using scene::TControl;
using scene::TLayout;
using scene::TObject;

// The rules of flight and of the course, per frame tick or per tap.
// Each tick the course scrolls this far left, and the bird sinks (or climbs) by this share of
// its nose angle.
constexpr double ColumnStep = 3.0;
constexpr double TiltStep = 0.1;
// A tap aims the fly-up this many bird heights higher and lifts the nose to this angle.
constexpr double ClimbHeights = 3.0;
constexpr float TapNoseAngle = -10;
// The wing sweeps between ± these angles while flying up and while gliding or falling; it
// rests raised before the first tap.
constexpr float FlyingWingSweep = 90;
constexpr float GlidingWingSweep = 30;
constexpr float RestingWingAngle = 90;
// The gap between a column's pipes, in bird heights; the pipes keep this much of the field
// between them and its edges: 2 units above the top pipe's gap range, 4 in all.
constexpr double GapHeights = 6.0;
constexpr double TopMargin = 2.0;
constexpr double FieldMargins = 4.0;
// The last column of the course runs from this colour on the left.
constexpr scene::TAlphaColor LastColumnColour = scene::TAlphaColors::Orange;

// The children of a column.
enum : std::size_t { TopPipe = 0, BottomPipe = 1 };

// The product a × b rounded once to a float. On a very high field r × (H − G − 4) needs more
// bits than a double holds, and a plain double product would round twice and could land on
// the wrong side of a float midpoint. fma yields the product's error exactly, so the product
// is hi + lo; rounding that to whichever neighbouring double has an odd last bit keeps an
// inexact value off every float midpoint, and the final rounding to float is then correct.
float RoundedProduct(double a, double b) {
    const double hi = a * b;
    if (!std::isfinite(hi)) return static_cast<float>(hi);
    const double lo = std::fma(a, b, -hi);
    if (lo == 0) return static_cast<float>(hi);
    const double other = std::nextafter(hi, lo > 0 ? std::numeric_limits<double>::infinity()
                                                   : -std::numeric_limits<double>::infinity());
    const bool hiOdd = (std::bit_cast<std::uint64_t>(hi) & 1u) != 0;
    return static_cast<float>(hiOdd ? hi : other);
}

// Child i of a column: TopPipe or BottomPipe.
TControl& Pipe(const TLayout& column, std::size_t i) {
    return static_cast<TControl&>(*column.Children(i));
}

// The game's clock in seconds: the installed timer service's, which a recording replays
// exactly; it stands at 0 without one.
double GameClock() {
    anim::IFMXTimerService* service = anim::TimerService();
    return service ? service->GetTick() : 0;
}

// x advanced by one course pitch: the template's width plus the spacing, rounded where stored.
float NextColumnX(const TLayout& templateColumn, float x) {
    return static_cast<float>(static_cast<double>(templateColumn.Width()) + x +
                              TPlumwickForm::ColumnSpacing);
}

}  // namespace

TLayout* TPlumwickForm::Column(TObject* child) const {
    auto* layout = dynamic_cast<TLayout*>(child);
    return layout == LayoutBird ? nullptr : layout;
}

std::string TPlumwickForm::ScoreText(std::int32_t score) {
    return "Current Score:" + std::to_string(score);
}

TPlumwickForm::TPlumwickForm() {
    // The stored layout names the animation classes; the registry must know them before it
    // is read.
    anim::RegisterAnimationClasses();

    PublishField("LayoutWorld", LayoutWorld);
    PublishField("LayoutBird", LayoutBird);
    PublishField("Ellipse1", Ellipse1);
    PublishField("Ellipse2", Ellipse2);
    PublishField("Circle1", Circle1);
    PublishField("Circle2", Circle2);
    PublishField("FluegelPie1", FluegelPie1);
    PublishField("FloatAnimationFlugelShlag", FloatAnimationFlugelShlag);
    PublishField("LayoutHindernis", LayoutHindernis);
    PublishField("Rectangle1", Rectangle1);
    PublishField("FloatAnimationSturz", FloatAnimationSturz);
    PublishField("FloatAnimationFliegen", FloatAnimationFliegen);
    PublishField("LayoutMessage", LayoutMessage);
    PublishField("MaxPointsLabel1", MaxPointsLabel1);
    PublishField("PointsLabel2", PointsLabel2);
    PublishField("StartButton1", StartButton1);
    PublishField("RectangleHinterGrund", RectangleHinterGrund);
    PublishField("ColorAnimation1", ColorAnimation1);
    PublishField("Rectangle2", Rectangle2);
    PublishField("Ellipse3", Ellipse3);
    PublishField("Ellipse4", Ellipse4);
    PublishField("Ellipse5", Ellipse5);
    PublishField("Ellipse6", Ellipse6);
    PublishField("Ellipse7", Ellipse7);
    PublishField("Ellipse8", Ellipse8);
    PublishField("Circle3", Circle3);
    PublishField("Layout1", Layout1);

    PublishMethod("FormCreate", scene::TNotifyEvent([this](TObject* s) { FormCreate(s); }));
    PublishMethod(
        "LayoutWorldMouseDown",
        scene::TMouseEvent([this](TObject* s, scene::TMouseButton b, scene::TShiftState sh, float x,
                                  float y) { LayoutWorldMouseDown(s, b, sh, x, y); }));
    PublishMethod("FloatAnimationFlugelShlagProcess",
                  scene::TNotifyEvent([this](TObject* s) { FloatAnimationFlugelShlagProcess(s); }));
    PublishMethod("FloatAnimationFliegenFinish",
                  scene::TNotifyEvent([this](TObject* s) { FloatAnimationFliegenFinish(s); }));
    PublishMethod("StartButton1Click",
                  scene::TNotifyEvent([this](TObject* s) { StartButton1Click(s); }));
    // The stored layout binds no key handler: the keyboard is the program's addition.
    OnKeyDown.Fn = [this](TObject* s, scene::TKey key) { FormKeyDown(s, key); };
}

const scene::TTypeInfo& TPlumwickForm::StaticTypeInfo() {
    static const scene::TTypeInfo info("TPlumwickForm", &scene::TForm::StaticTypeInfo(), {});
    return info;
}

void TPlumwickForm::FormCreate(TObject* /*Sender*/) {
    // A layout is made not hit-testable; taps must reach the play field.
    LayoutWorld->SetHitTest(true);
    LayoutWorld->SetTag(0);

    float x = LayoutWorld->Width();
    LayoutHindernis->Position().SetX(x);
    TLayout* clone = nullptr;
    for (std::int32_t i = 1; i < ColumnCount; ++i) {
        clone = static_cast<TLayout*>(LayoutHindernis->Clone(*LayoutWorld));
        x = NextColumnX(*LayoutHindernis, x);
        clone->Position().SetX(x);
        LayoutWorld->AddObject(clone);
    }
    // Only the first stop of the pipes' gradient changes: the last column runs from orange
    // on the left to the usual turquoise on the right, for the life of the process.
    if (clone) {
        for (std::size_t i : {TopPipe, BottomPipe})
            if (auto* pipe = dynamic_cast<scene::TShape*>(clone->Children(i)))
                pipe->Fill().SetColor(LastColumnColour);
    }

    StartButton1->SetVisible(false);
    Reset();
}

void TPlumwickForm::Reset() {
    CourseSeed = 0;
    SetTagFloat(static_cast<float>(CourseRandom()));

    float x = LayoutWorld->Width();
    LayoutHindernis->Position().SetX(x);
    // Gaps are drawn and columns placed in child order, so the columns from left to right
    // receive the draws in order and every game on a field of one height is the same.
    const std::size_t count = LayoutWorld->ChildrenCount();
    for (std::size_t i = 0; i < count; ++i) {
        TLayout* column = Column(LayoutWorld->Children(i));
        if (!column) continue;
        WayMaker(*column);
        if (column != LayoutHindernis) {
            x = NextColumnX(*LayoutHindernis, x);
            column->Position().SetX(x);
        }
    }

    const float freeX =
        static_cast<float>(static_cast<double>(LayoutWorld->Width()) - LayoutBird->Width());
    const float freeY =
        static_cast<float>(static_cast<double>(LayoutWorld->Height()) - LayoutBird->Height());
    LayoutBird->Position().SetPoint(
        {static_cast<float>(freeX * 0.5), static_cast<float>(freeY * 0.5)});
    LayoutBird->SetRotationAngle(0);
    FluegelPie1->SetEndAngle(RestingWingAngle);
    // Drawn after the columns, so the bird flies in front of the pipes.
    LayoutBird->BringToFront();

    LayoutWorld->SetHitTest(true);
    StartButton1->SetTag(0);
    MaxPointsLabel1->SetText("Your Best Score: " + std::to_string(LayoutWorld->Tag()));
    PointsLabel2->SetText(ScoreText(StartButton1->Tag()));
}

void TPlumwickForm::WayMaker(TLayout& aMaster) {
    const double H = LayoutWorld->Height();
    const float G = static_cast<float>(GapHeights * LayoutBird->Height());
    const double t = TagFloat();

    // A field 0 high leaves G ÷ H undefined; its window is taken as unbounded, so the first
    // draw is accepted, as on any field no higher than the gap. A window of width 0 (a bird
    // 0 high) would admit no value and never end the loop, so it takes the first draw too.
    const float D = H > 0 ? static_cast<float>(G / H) : std::numeric_limits<float>::infinity();
    const bool takeFirst = !(D > 0);
    // The bounds are formed from the float values of t and D without rounding, and a draw
    // equal to a bound is rejected.
    float r = static_cast<float>(CourseRandom());
    while (!takeFirst && !(t - D < r && r < t + D)) r = static_cast<float>(CourseRandom());
    SetTagFloat(r);

    const float T = RoundedProduct(r, H - G - FieldMargins);
    const double top = TopMargin + T;
    Pipe(aMaster, TopPipe).SetHeight(static_cast<float>(top));
    // The bottom pipe is measured from the unrounded top pipe.
    Pipe(aMaster, BottomPipe).SetHeight(static_cast<float>(H - top - G));
    aMaster.SetTag(0);
}

void TPlumwickForm::GameOver() {
    LayoutWorld->SetHitTest(false);
    const std::int32_t score = StartButton1->Tag();
    const std::int32_t best = LayoutWorld->Tag();
    // "Best:" shows the best score of the earlier games, before this one counts.
    StartButton1->SetText("Game Over\nScore: " + std::to_string(score) +
                          "\nBest:" + std::to_string(best) + "\n- - - -\nClick me");
    StartButton1->SetVisible(true);
    StartButton1->BringToFront();
    // It takes no focus: the keyboard's click waits until it has stood a while (FormKeyDown).
    ResultShownAt_ = GameClock();
    if (score > best) LayoutWorld->SetTag(score);
}

void TPlumwickForm::StartButton1Click(TObject* /*Sender*/) {
    StartButton1->SetVisible(false);
    Reset();
    Report(TCue::Click);
}

void TPlumwickForm::FloatAnimationFlugelShlagProcess(TObject* /*Sender*/) {
    // Keeps the bird in the middle also after the window has been resized.
    const double centreX = (static_cast<double>(LayoutWorld->Width()) - LayoutBird->Width()) * 0.5;
    if (LayoutBird->Position().X() != centreX)
        LayoutBird->Position().SetX(static_cast<float>(centreX));

    // The bottom test uses the bird as it stood before this tick's move; it also ends the fall
    // after a collision.
    const scene::TRectF world = LayoutWorld->AbsoluteRect();
    if (LayoutBird->AbsoluteRect().Bottom >= world.Bottom) {
        FloatAnimationFlugelShlag->StopAtCurrent();
        GameOver();
        Report(TCue::Bottom);
        return;
    }

    LayoutBird->Position().SetY(static_cast<float>(static_cast<double>(LayoutBird->Position().Y()) +
                                                   LayoutBird->RotationAngle() * TiltStep));
    const scene::TRectF bird = LayoutBird->AbsoluteRect();

    // After a collision the course stands and nothing is scored.
    if (!LayoutWorld->HitTest()) return;

    const std::size_t count = LayoutWorld->ChildrenCount();
    for (std::size_t i = 0; i < count; ++i) {
        TLayout* column = Column(LayoutWorld->Children(i));
        if (!column) continue;

        // Scoring comes before the pipe tests, so a column whose pipe is hit has its point.
        if (column->AbsoluteRect().IntersectsWith(bird) && column->Tag() == 0) {
            column->SetTag(1);
            StartButton1->SetTag(StartButton1->Tag() + 1);
            PointsLabel2->SetText(ScoreText(StartButton1->Tag()));
            Report(TCue::Point);
        }

        // The bird's rectangle is only the coarse test; the body decides.
        const scene::TRectF top = Pipe(*column, TopPipe).AbsoluteRect();
        const scene::TRectF bottom = Pipe(*column, BottomPipe).AbsoluteRect();
        if (top.IntersectsWith(bird) || bottom.IntersectsWith(bird)) {
            const std::size_t parts = LayoutBird->ChildrenCount();
            for (std::size_t k = 0; k < parts; ++k) {
                auto* part = dynamic_cast<TControl*>(LayoutBird->Children(k));
                if (!part) continue;
                const scene::TRectF body = part->AbsoluteRect();
                if (top.IntersectsWith(body) || bottom.IntersectsWith(body)) {
                    LayoutWorld->SetHitTest(false);
                    ColorAnimation1->Start();
                    Report(TCue::Crash);
                    return;
                }
            }
        }

        // The right edge is measured with the template's width, and the recycling position
        // subtracts the bird's width: the same 50 in the stored layout.
        if (static_cast<double>(LayoutHindernis->Width()) + column->Position().X() < 0) {
            column->Position().SetX(static_cast<float>(
                (static_cast<double>(LayoutHindernis->Width()) + ColumnSpacing) * ColumnCount -
                LayoutBird->Width()));
            WayMaker(*column);
        } else {
            column->Position().SetX(
                static_cast<float>(static_cast<double>(column->Position().X()) - ColumnStep));
        }
    }
}

void TPlumwickForm::LayoutWorldMouseDown(TObject* /*Sender*/, scene::TMouseButton /*Button*/,
                                         scene::TShiftState /*Shift*/, float /*X*/, float /*Y*/) {
    // The first tap of a game starts the clock; its start runs one tick at once, before the
    // changes below.
    if (!FloatAnimationFlugelShlag->Running()) FloatAnimationFlugelShlag->Start();
    FloatAnimationSturz->StopAtCurrent();
    LayoutBird->SetRotationAngle(TapNoseAngle);

    // Up by the climb, but never closer to the top than one bird height.
    double target =
        static_cast<double>(LayoutBird->Position().Y()) - LayoutBird->Height() * ClimbHeights;
    if (LayoutBird->Height() > target) target = LayoutBird->Height();
    FloatAnimationFliegen->SetStopValue(static_cast<float>(target));

    FloatAnimationFlugelShlag->SetStartValue(FlyingWingSweep);
    FloatAnimationFlugelShlag->SetStopValue(-FlyingWingSweep);
    FloatAnimationFliegen->Start();
    Report(TCue::Wing);
}

void TPlumwickForm::FormKeyDown(TObject* /*Sender*/, scene::TKey Key) {
    if (StartButton1->Shown()) {
        if (Key != scene::TKey::Enter && Key != scene::TKey::Space) return;
        // The counter the clock reads wraps once in 2^32 ms: the time since is still positive.
        double stood = GameClock() - ResultShownAt_;
        if (stood < 0) stood += 4294967.296;
        if (stood >= ResultKeyDelay) StartButton1->Click();
        return;
    }
    if (Key != scene::TKey::Space && Key != scene::TKey::Up) return;
    // The play field takes a press only while it is shown and hit-testable: not after a
    // collision, nor while the result shows.
    if (!LayoutWorld->Shown() || !LayoutWorld->HitTest()) return;
    const float x = LayoutWorld->Width() / 2, y = LayoutWorld->Height() / 2;
    LayoutWorld->MouseDown(scene::TMouseButton::mbLeft, 0, x, y);
    LayoutWorld->MouseUp(scene::TMouseButton::mbLeft, 0, x, y);
}

void TPlumwickForm::FloatAnimationFliegenFinish(TObject* /*Sender*/) {
    FloatAnimationFlugelShlag->SetStartValue(GlidingWingSweep);
    FloatAnimationFlugelShlag->SetStopValue(-GlidingWingSweep);
    FloatAnimationSturz->Start();
}

}  // namespace PlumwickUnit1
