#include "sim/Clip.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ostream>
#include <utility>
#include <vector>

#include "audio/SoundMixer.h"
#include "render/Renderer.h"
#include "scene/Form.h"
#include "sim/EndSignals.h"
#include "sim/Simulator.h"

namespace sim {

namespace {

// A clip this long or longer shows its progress.
constexpr std::int64_t kProgressAfterSeconds = 5;
// Where the progress cannot be rewritten in place, a line every so many seconds of the clip.
constexpr std::int64_t kProgressLogSeconds = 10;
// Sound mixed at a time, at most.
constexpr std::int64_t kMixChunk = 4096;

}  // namespace

std::optional<TClipMark> ParseClipMark(std::string_view text) {
    constexpr std::string_view kGame = "game:";
    if (text.starts_with(kGame)) {
        text.remove_prefix(kGame.size());
        std::int32_t game = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), game);
        if (ec != std::errc() || end != text.data() + text.size() || game < 1) return std::nullopt;
        return TClipMark{.Ms = std::nullopt, .Game = game};
    }
    if (text.ends_with('s')) text.remove_suffix(1);
    double seconds = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // At most about 49 days: the game's clock counts milliseconds in 32 bits.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !(seconds >= 0) ||
        seconds > 4294967.0)
        return std::nullopt;
    return TClipMark{.Ms = static_cast<std::int64_t>(std::llround(seconds * 1000)),
                     .Game = std::nullopt};
}

struct TClipState {
    render::TRenderer Renderer;
    std::optional<audio::TSoundMixer> Mixer;
    // The frame written: the renderer's back buffer, or a copy of it with the ghost.
    cairo_surface_t* Shown = nullptr;
    render::TSurfacePtr WithGhost;
    // Before the writer, so that it goes after the writer has removed an unfinished file.
    std::optional<TRemoveOnEndSignal> Removal;
    std::optional<video::TVideoWriter> Writer;
    // The sound of the clip mixed before the writer was opened.
    std::vector<float> Early;
    std::vector<float> Chunk;
};

TClipRecorder::TClipRecorder(TSimulator& simulator, TClipOptions options,
                             const binding::TGameBinding& game)
    : Simulator_(simulator),
      Options_(std::move(options)),
      Probe_(game.State),
      S_(std::make_unique<TClipState>()) {
    S_->Renderer.SetScale(Options_.Scale);
    S_->Mixer.emplace(std::make_shared<const audio::TSoundBank>(game.Cues, kRate));
    if (!Options_.From.Game) Start_ = Options_.From.Ms.value_or(0);
    if (Options_.To.Ms) End_ = *Options_.To.Ms;
}

TClipRecorder::~TClipRecorder() = default;

std::int64_t TClipRecorder::Now() const { return Simulator_.Timers().Counter(); }

void TClipRecorder::Cue(binding::TCue cue) {
    // Past the clip's end nothing is heard any more.
    const std::int64_t sample = Now() * kRate / 1000;
    if (sample < EndSample()) {
        MixTo(sample);
        S_->Mixer->Start(cue);
    }
    // The first sound of a game is its first tap: before it nothing sounds, and after the
    // result is dismissed neither.
    if (!InGame_ && !ResultShows_) {
        InGame_ = true;
        ++Games_;
        if (Options_.From.Game == Games_ && !Started()) Start_ = Now();
    }
}

void TClipRecorder::WatchGames() {
    if (!Probe_ || Simulator_.Closed()) return;
    const bool shows = Probe_(*Simulator_.Form()).Over;
    if (ResultShows_ && !shows && InGame_) {
        InGame_ = false;
        if (Options_.To.Game == Games_ && !End_) End_ = Now();
    }
    ResultShows_ = shows;
}

std::optional<std::string> TClipRecorder::Run(const replay::TCommand& command, std::ostream& out) {
    if (const auto* step = std::get_if<replay::TStepLine>(&command)) {
        // One step at a time: the frames between two steps show the first one's scene.
        for (std::uint32_t i = 0; i < step->Count; ++i) {
            if (Started() && !Ended() && !Simulator_.Closed())
                FramesBefore(std::min(Now() + step->Ms, End_.value_or(INT64_MAX)));
            if (auto error = Simulator_.Run(replay::TStepLine{step->Ms, 1}, out)) return error;
            WatchGames();
            ++StepsRun_;
            Drawn_ = false;
        }
        return std::nullopt;
    }
    // Input changes the scene at once, but the frames until the next step show the scene of
    // the last one: drawn before the input while frames may still need it.
    const bool changes = std::holds_alternative<scene::TInput>(command) ||
                         std::holds_alternative<replay::TClickLine>(command) ||
                         std::holds_alternative<replay::TSizeLine>(command) ||
                         std::holds_alternative<replay::TCloseLine>(command);
    if (changes && StepsRun_ > 0 && !Drawn_ && !Ended() && !Simulator_.Closed() &&
        (Started() || Options_.From.Game))
        Draw();
    auto error = Simulator_.Run(command, out);
    WatchGames();
    return error;
}

std::optional<std::string> TClipRecorder::Finish() {
    if (!Started())
        return "the script has no game " + std::to_string(*Options_.From.Game) + " to start at";
    const std::int64_t end = std::min(Now(), End_.value_or(INT64_MAX));
    try {
        if (end > *Start_ && !Simulator_.Closed()) FramesBefore(end);
        if (Frame_ == 0 || !S_->Writer) return "the clip would hold no frame";
        const std::int64_t startSample = *Start_ * kRate / 1000;
        MixTo(startSample + Frame_ * kRate / Options_.Fps);
        ShowProgress(true);
        S_->Writer->Finish();
        S_->Removal.reset();
    } catch (const video::EVideoError& e) {
        return e.what();
    }
    return std::nullopt;
}

void TClipRecorder::FramesBefore(std::int64_t ms) {
    const std::int64_t fps = Options_.Fps;
    while (*Start_ * fps + Frame_ * 1000 < ms * fps) {
        if (!Drawn_) Draw();
        WriteFrame();
    }
}

void TClipRecorder::Draw() {
    // Cairo makes no larger image: the renderer would draw nothing, and say why only on the
    // terminal.
    constexpr int kCairoLimit = 32767;
    const scene::TBoxI size = render::TRenderer::DeviceSize(*Simulator_.Form(), Options_.Scale);
    if (size.Width() > kCairoLimit || size.Height() > kCairoLimit)
        throw video::EVideoError("the frame would be " + std::to_string(size.Width()) + " x " +
                                 std::to_string(size.Height()) +
                                 " pixels (Cairo makes images of at most 32767 x 32767)");
    S_->Renderer.Render(*Simulator_.Form());
    S_->Shown = S_->Renderer.BackBuffer();
    if (const ghost::TGhost* ghost = Simulator_.Ghost()) {
        // Over a copy: the renderer's back buffer is where its next frame starts from.
        cairo_surface_t* back = S_->Renderer.BackBuffer();
        const int width = cairo_image_surface_get_width(back);
        const int height = cairo_image_surface_get_height(back);
        if (!S_->WithGhost || cairo_image_surface_get_width(S_->WithGhost.get()) != width ||
            cairo_image_surface_get_height(S_->WithGhost.get()) != height)
            S_->WithGhost.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
        cairo_t* cr = cairo_create(S_->WithGhost.get());
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, back, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        ghost->Paint(S_->WithGhost.get(), Options_.Scale);
        S_->Shown = S_->WithGhost.get();
    }
    Drawn_ = true;
}

void TClipRecorder::WriteFrame() {
    cairo_surface_t* image = S_->Shown;
    cairo_surface_flush(image);
    const int width = cairo_image_surface_get_width(image);
    const int height = cairo_image_surface_get_height(image);
    if (!S_->Writer) {
        if (width < 1 || height < 1)
            throw video::EVideoError("the clip's first frame is empty: the window has no size");
        video::TVideoSettings settings{.Format = Options_.Format,
                                       .Width = width,
                                       .Height = height,
                                       .Fps = Options_.Fps,
                                       .Rate = kRate,
                                       .Threads = Options_.Threads};
        // A signal that ends the export takes the unfinished file with it.
        const THoldEndSignals held;
        S_->Writer.emplace(Options_.Path, settings);
        S_->Removal.emplace(S_->Writer->TempPath());
        S_->Writer->Sound(S_->Early);
        S_->Early.clear();
    }
    S_->Writer->Frame(cairo_image_surface_get_data(image), cairo_image_surface_get_stride(image),
                      width, height);
    // The sound up to the frame's time goes with it; what follows may yet hold a sound that
    // starts at the next step.
    MixTo((*Start_ * Options_.Fps + Frame_ * 1000) * kRate / (1000 * Options_.Fps));
    ++Frame_;
    ShowProgress(false);
}

std::int64_t TClipRecorder::EndSample() const {
    if (!Started() || !End_) return INT64_MAX;
    const std::int64_t frames = ((*End_ - *Start_) * Options_.Fps + 999) / 1000;
    return *Start_ * kRate / 1000 + frames * kRate / Options_.Fps;
}

void TClipRecorder::MixTo(std::int64_t sample) {
    const std::int64_t start = Started() ? *Start_ * kRate / 1000 : INT64_MAX;
    sample = std::min(sample, EndSample());
    std::vector<float>& chunk = S_->Chunk;
    while (Mixed_ < sample) {
        const std::int64_t count = std::min(kMixChunk, sample - Mixed_);
        chunk.resize(static_cast<std::size_t>(count));
        S_->Mixer->Mix(chunk);
        // Only what falls in the clip is kept: the mix runs from the clock's 0 all the same,
        // so that a sound started before the clip is heard as it goes on.
        const std::int64_t skip = std::clamp<std::int64_t>(start - Mixed_, 0, count);
        Mixed_ += count;
        if (skip == count) continue;
        const std::span<const float> kept(chunk.data() + skip,
                                          static_cast<std::size_t>(count - skip));
        if (S_->Writer)
            S_->Writer->Sound(kept);
        else
            S_->Early.insert(S_->Early.end(), kept.begin(), kept.end());
    }
}

void TClipRecorder::ShowProgress(bool last) {
    if (!Options_.Progress) return;
    const std::int64_t seconds = Frame_ / Options_.Fps;
    if (seconds < kProgressAfterSeconds) return;
    std::ostream& progress = *Options_.Progress;
    const char* start = Options_.ProgressInPlace ? "\r" : "";
    const std::int64_t every = Options_.ProgressInPlace ? 1 : kProgressLogSeconds;
    if (last) {
        progress << start << "plumwick-sim: wrote " << Options_.Path << ": " << Frame_
                 << " frames, " << static_cast<double>(Frame_) / Options_.Fps << " s\n";
    } else if (seconds != ProgressShown_ && Frame_ % Options_.Fps == 0 && seconds % every == 0) {
        progress << start << "plumwick-sim: writing " << Options_.Path << ": " << seconds << " s"
                 << (Options_.ProgressInPlace ? "" : "\n") << std::flush;
    } else {
        return;
    }
    ProgressShown_ = seconds;
}

}  // namespace sim
