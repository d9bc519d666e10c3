// Drawing the game's scene during play: every frame the columns scroll 3 units, the bird moves
// and turns and the wing beats. Three ways of drawing a frame:
//   - naive: what a plain Cairo program does (the reference drawing), every control painted
//     straight onto the frame with new text layouts and nothing kept (the baseline);
//   - from scratch: the renderer's own drawing from scratch, every sprite and text painted anew
//     and composited whole;
//   - incremental: the renderer during play, only the damage redrawn into the frame of the
//     last call. It gives the pixels of the drawing from scratch, which the set-up checks
//     before timing.
// Beside them, the bird's sprites alone: the rasterising that every frame of play pays; and the
// kept display list alone on a course of many columns.
//
// Arguments: device width, device height, scale (in hundredths), and whether the course has
// gaps drawn for the window's height. The client area in units is the device size divided by
// the scale: 3840 × 2160 at 100 is a maximised window on a 4K screen, at 200 a window of
// 1920 × 1080 units on a doubled screen. A window just maximised keeps the pipes laid out for
// 480 units, with wide gaps, until each column comes round with a new gap; a course that has
// come round has pipes over most of the height, and all of their pixels change every frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "anim/ScriptedTimerService.h"
#include "anim/TimerService.h"
#include "game/Resources.h"
#include "render/KeptList.h"
#include "render/ReferencePainter.h"
#include "render/Renderer.h"
#include "render/Sprite.h"
#include "render/TextCache.h"
#include "scene/Form.h"
#include "scene/Shapes.h"

namespace {

using PlumwickUnit1::TPlumwickForm;

// The game in the middle of play, moved on by hand one frame at a time.
class TPlay {
public:
    TPlay(int deviceWidth, int deviceHeight, double scale, bool gapsForHeight) {
        anim::SetTimerService(&Timers_);
        Form_ = PlumwickUnit1::CreatePlumwickForm();
        Form_->SetClientSize(static_cast<std::int32_t>(std::lround(deviceWidth / scale)),
                             static_cast<std::int32_t>(std::lround(deviceHeight / scale)));
        TPlumwickForm& f = *Form_;
        // A new game in the window's size draws every gap for its height.
        if (gapsForHeight) f.Reset();
        for (std::size_t i = 0; i < f.LayoutWorld->ChildrenCount(); ++i)
            if (scene::TLayout* c = f.Column(f.LayoutWorld->Children(i))) Columns_.push_back(c);
        // Spread the course over the field as it stands after a while of play.
        for (std::size_t i = 0; i < Columns_.size(); ++i)
            Columns_[i]->Position().SetX(100.0f + Pitch * static_cast<float>(i));
    }
    ~TPlay() {
        Form_.reset();
        anim::SetTimerService(nullptr);
    }

    TPlumwickForm& Form() { return *Form_; }

    void Step() {
        TPlumwickForm& f = *Form_;
        ++Frame_;
        for (scene::TLayout* c : Columns_) {
            float x = c->Position().X() - 3;
            if (x < -c->Width()) x += Pitch * static_cast<float>(Columns_.size());
            c->Position().SetX(x);
        }
        const double t = Frame_ * 0.05;
        const float height = f.LayoutWorld->Height();
        f.LayoutBird->Position().SetY(static_cast<float>(height / 2 + height / 4 * std::sin(t)));
        f.LayoutBird->SetRotationAngle(static_cast<float>(-10 + 40 * (1 + std::sin(t * 1.3))));
        f.FluegelPie1->SetEndAngle(static_cast<float>(90 * std::sin(t * 7)));
        if (Frame_ % 40 == 0)
            f.PointsLabel2->SetText("Current Score:" + std::to_string(Frame_ / 40));
    }

private:
    static constexpr float Pitch = 280;
    anim::TScriptedTimerService Timers_;
    std::unique_ptr<TPlumwickForm> Form_;
    std::vector<scene::TLayout*> Columns_;
    long Frame_ = 0;
};

render::TSurfacePtr Target(const scene::TForm& form, double scale) {
    const scene::TBoxI size = render::TRenderer::DeviceSize(form, scale);
    return render::TSurfacePtr(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.Width(), size.Height()));
}

bool SamePixels(cairo_surface_t* a, cairo_surface_t* b) {
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    const int h = cairo_image_surface_get_height(a);
    const int stride = cairo_image_surface_get_stride(a);
    return h == cairo_image_surface_get_height(b) && stride == cairo_image_surface_get_stride(b) &&
           std::memcmp(cairo_image_surface_get_data(a), cairo_image_surface_get_data(b),
                       static_cast<std::size_t>(h) * stride) == 0;
}

double ScaleArg(const benchmark::State& state) { return static_cast<double>(state.range(2)) / 100; }

// The game in play at the benchmark's size, scale and course.
TPlay PlayFor(const benchmark::State& state) {
    return TPlay(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                 ScaleArg(state), state.range(3) != 0);
}

void BM_FrameFromScratch(benchmark::State& state) {
    const double scale = ScaleArg(state);
    TPlay play = PlayFor(state);
    const render::TSurfacePtr target = Target(play.Form(), scale);
    for (auto _ : state) {
        play.Step();
        render::PaintFromScratch(play.Form(), scale, target.get());
        benchmark::DoNotOptimize(cairo_image_surface_get_data(target.get()));
    }
}

// What a plain Cairo program does: the reference drawing, every control painted straight onto
// the frame, with new text layouts, no sprites and no caches.
void BM_FrameNaive(benchmark::State& state) {
    const double scale = ScaleArg(state);
    TPlay play = PlayFor(state);
    const render::TSurfacePtr target = Target(play.Form(), scale);
    for (auto _ : state) {
        play.Step();
        render::PaintReference(play.Form(), scale, target.get());
        benchmark::DoNotOptimize(cairo_image_surface_get_data(target.get()));
    }
}

void BM_FrameIncremental(benchmark::State& state) {
    const double scale = ScaleArg(state);
    TPlay play = PlayFor(state);
    render::TRenderer renderer;
    renderer.SetScale(scale);
    const render::TSurfacePtr target = Target(play.Form(), scale);

    // A few frames of play into the same target, then the proof that nothing differs.
    for (int i = 0; i < 5; ++i) {
        play.Step();
        renderer.Render(play.Form(), target.get());
    }
    const render::TSurfacePtr reference = Target(play.Form(), scale);
    render::PaintFromScratch(play.Form(), scale, reference.get());
    if (!SamePixels(target.get(), reference.get())) {
        state.SkipWithError("the incremental frame differs from the frame drawn from scratch");
        return;
    }

    std::int64_t damaged = 0, sprites = 0, painted = 0;
    for (auto _ : state) {
        play.Step();
        renderer.Render(play.Form(), target.get());
        damaged += renderer.LastFrame().DamagedPixels;
        sprites += static_cast<std::int64_t>(renderer.LastFrame().SpritesPainted);
        painted += static_cast<std::int64_t>(renderer.LastFrame().Painted);
    }
    state.counters["sprites"] =
        benchmark::Counter(static_cast<double>(sprites), benchmark::Counter::kAvgIterations);
    state.counters["painted"] =
        benchmark::Counter(static_cast<double>(painted), benchmark::Counter::kAvgIterations);
    const scene::TBoxI size = render::TRenderer::DeviceSize(play.Form(), scale);
    state.counters["damaged"] = benchmark::Counter(
        static_cast<double>(damaged) / (static_cast<double>(size.Width()) * size.Height()),
        benchmark::Counter::kAvgIterations);
}

void BM_FrameUnchanged(benchmark::State& state) {
    const double scale = ScaleArg(state);
    TPlay play = PlayFor(state);
    render::TRenderer renderer;
    renderer.SetScale(scale);
    const render::TSurfacePtr target = Target(play.Form(), scale);
    renderer.Render(play.Form(), target.get());
    for (auto _ : state) benchmark::DoNotOptimize(renderer.Render(play.Form(), target.get()));
}

// The part of a frame in play that no cache can spare: Cairo rasterising the sprites of the
// bird, which turns, moves and beats its wing every frame (the display list is collected too).
void BM_BirdSprites(benchmark::State& state) {
    const double scale = ScaleArg(state);
    TPlay play = PlayFor(state);
    const scene::TControl* bird = play.Form().LayoutBird;
    const auto inBird = [bird](const scene::TObject* o) {
        for (; o; o = o->Parent())
            if (o == bird) return true;
        return false;
    };
    render::TTextCache texts;
    const render::TTextSource text =
        [&texts](const scene::TTextControl& c,
                 const scene::TMatrix& m) -> const render::TTextLayout& { return texts.Get(c, m); };
    const scene::TBoxI frame = render::TRenderer::DeviceSize(play.Form(), scale);
    render::TSpritePainter painter;
    render::TItemStates states;
    std::int64_t sprites = 0;
    for (auto _ : state) {
        play.Step();
        const render::TDisplayList items = render::CollectDrawItems(
            play.Form(), scene::TMatrix::Scale(scale, scale), frame, text, std::nullopt, &states);
        for (std::size_t i = 0; i < items.size(); ++i)
            if (states[i].Sprite && inBird(items[i].Control)) {
                benchmark::DoNotOptimize(painter.Paint(items[i], states[i]));
                ++sprites;
            }
    }
    state.counters["sprites"] =
        benchmark::Counter(static_cast<double>(sprites), benchmark::Counter::kAvgIterations);
}

// What the kept display list asks of the renderer, without the renderer: text layouts only.
class TTextOnly : public render::TItemSource {
public:
    const render::TTextLayout& Text(const scene::TTextControl& c,
                                    const scene::TMatrix& device) override {
        return Texts_.Get(c, device);
    }
    void Dropped(std::uint64_t serial) override { Texts_.Forget(serial); }
    void Repainted(const scene::TControl*) override {}
    void DroppedAll() override { Texts_.Clear(); }

private:
    render::TTextCache Texts_;
};

// The kept display list alone, brought up to date as a course of columns (a layout of two pipes
// each, the argument's number of them across the frame) scrolls: every column moves every
// frame, and nothing is drawn. The cost of a frame grows with the number of columns.
void BM_KeptListScroll(benchmark::State& state) {
    scene::TForm form;
    form.SetClientSize(640, 480);
    auto add = [&form](scene::TObject& parent, auto made, float x, float y, float w, float h) {
        auto* o = form.Own(std::move(made));
        o->Position().SetPoint({x, y});
        o->SetSize(w, h);
        parent.AddObject(o);
        return o;
    };
    auto* world = add(form, std::make_unique<scene::TLayout>(), 0, 0, 640, 480);
    std::vector<scene::TLayout*> columns;
    const auto n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        auto* column = add(*world, std::make_unique<scene::TLayout>(), 640.0f * i / n, 0, 4, 480);
        add(*column, std::make_unique<scene::TRectangle>(), 0, 0, 4, 200);
        add(*column, std::make_unique<scene::TRectangle>(), 0, 330, 4, 150);
        columns.push_back(column);
    }
    const scene::TBoxI frame{0, 0, 640, 480};
    render::TKeptList kept;
    TTextOnly source;
    kept.Update(form, scene::TMatrix::Identity(), frame, frame, source);
    for (auto _ : state) {
        for (scene::TLayout* c : columns) {
            const float x = c->Position().X() - 0.5f;
            c->Position().SetX(x < -4 ? x + 640 : x);
        }
        benchmark::DoNotOptimize(
            kept.Update(form, scene::TMatrix::Identity(), frame, frame, source));
    }
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"w", "h", "scale%", "gaps"});
    b->Args({640, 480, 100, 1});
    b->Args({1920, 1080, 100, 1});
    b->Args({3840, 2160, 100, 1});
    b->Args({3840, 2160, 200, 1});
    b->Args({3840, 2160, 100, 0});
    b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_FrameNaive)->Apply(Sizes);
BENCHMARK(BM_FrameFromScratch)->Apply(Sizes);
BENCHMARK(BM_FrameIncremental)->Apply(Sizes);
BENCHMARK(BM_BirdSprites)
    ->ArgNames({"w", "h", "scale%", "gaps"})
    ->Args({640, 480, 100, 1})
    ->Args({1920, 1080, 150, 1})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameUnchanged)->Args({640, 480, 100, 1})->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK(BM_KeptListScroll)
    ->ArgName("columns")
    ->Arg(16)
    ->Arg(64)
    ->Arg(256)
    ->Unit(benchmark::kMicrosecond);
