#include "sim/Simulator.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <utility>

#include "anim/AniThread.h"
#include "anim/TimerService.h"
#include "render/Renderer.h"
#include "replay/Command.h"
#include "replay/SceneDump.h"
#include "scene/Form.h"
#include "sim/PngFile.h"

namespace sim {

namespace {

// A file name is shown whole up to the longest path the system opens.
constexpr std::size_t kShownPathBytes = 4096;

// A whole number of any size in floating point, written out in digits.
std::string WholeNumber(double v) {
    char text[400];
    std::snprintf(text, sizeof text, "%.0f", v);
    return text;
}

}  // namespace

TSimulator::TSimulator(binding::TGameBinding game, binding::TCueSink cues)
    : Game_(std::move(game)), Driver_(Timers_, Game_.State) {
    anim::SetTimerService(&Timers_);
    // Installing a new service shuts an earlier clock down; this covers the one case where it
    // does not (the service was installed already), since the program starts without a clock.
    anim::ShutdownAniThread();
    Timers_.SetCounter(0);
    Form_ = Game_.MakeForm(std::move(cues));
    if (!Form_) throw std::runtime_error("the game made no form");
}

TSimulator::~TSimulator() { Close(); }

std::optional<std::string> TSimulator::Execute(std::string_view line, std::ostream& out) {
    Mismatch_ = false;
    try {
        return Run(replay::ParseLine(line), out);
    } catch (const replay::EScriptError& e) {
        return e.what();
    }
}

std::optional<std::string> TSimulator::Run(const replay::TCommand& command, std::ostream& out) {
    Mismatch_ = false;
    if (std::holds_alternative<replay::TNothing>(command)) return std::nullopt;
    const std::string text = replay::FormatLine(command);
    const std::string name = text.substr(0, text.find(' '));
    try {
        if (Closed()) throw replay::EScriptError("the window is closed");
        const auto* step = std::get_if<replay::TStepLine>(&command);
        if (step && (Ghost_ || GhostGame_)) {
            // One step at a time, the ghost's after each of the game's.
            for (std::uint32_t i = 0; i < step->Count; ++i)
                Driver_.Run(*Form_, replay::TStepLine{step->Ms, 1}), FollowStep(step->Ms);
        } else if (const auto* ghost = std::get_if<replay::TGhostLine>(&command)) {
            LoadGhost(ghost->File);
        } else if (!Driver_.Run(*Form_, command)) {
            if (std::holds_alternative<replay::TDumpLine>(command)) {
                out << Dump() << '\n';
            } else if (const auto* shot = std::get_if<replay::TShotLine>(&command)) {
                if (const auto error = Shot(shot->File, shot->Scale))
                    throw replay::EScriptError("shot: " + *error);
            } else if (std::holds_alternative<replay::TCloseLine>(command)) {
                Close();
            }
        }
        if (std::holds_alternative<scene::TInput>(command) ||
            std::holds_alternative<replay::TClickLine>(command))
            FollowInput();
        if (const auto* size = std::get_if<replay::TSizeLine>(&command); size && Ghost_)
            Ghost_->Resize(size->Width, size->Height);
        if (!out) throw replay::EScriptError(name + ": cannot write the output");
        return std::nullopt;
    } catch (const replay::EScriptError& e) {
        Mismatch_ = e.Mismatch;
        return e.what();
    } catch (const std::exception& e) {
        // The windowed program would show this in an error box and go on; a script stops.
        return name + ": the game raised an error: " + e.what();
    }
}

void TSimulator::Resize(std::int32_t width, std::int32_t height) {
    Driver_.Resize(*Form_, width, height);
}

void TSimulator::Step(std::uint32_t ms, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        Driver_.Step(*Form_, ms);
        FollowStep(ms);
    }
}

void TSimulator::LoadGhost(const std::string& file) {
    std::ifstream in(file);
    if (!in) {
        const int code = errno;
        throw replay::EScriptError("ghost: cannot read " + replay::Shown(file, kShownPathBytes) +
                                   ": " + std::strerror(code));
    }
    auto best = ghost::BestGame(in, Game_);
    if (const auto* error = std::get_if<replay::TLineError>(&best))
        throw replay::EScriptError("ghost: " + replay::Shown(file, kShownPathBytes) + ": line " +
                                   std::to_string(error->Line) + ": " + error->Message);
    GhostGame_ = std::get<ghost::TGame>(std::move(best));
}

void TSimulator::FollowInput() {
    const binding::TGameState state = Game_.State ? Game_.State(*Form_) : binding::TGameState{};
    const bool playing = state.Playing;
    // The result dismissed: the ghost goes with the game it raced.
    if (!playing && !state.Over) Ghost_.reset();
    // The game's first tap: the ghost starts its game beside it.
    if (playing && !Playing_ && GhostGame_)
        Ghost_ = std::make_unique<ghost::TGhost>(Game_, *GhostGame_, Form_->ClientWidth(),
                                                 Form_->ClientHeight(), Timers_.Counter());
    Playing_ = playing;
}

void TSimulator::FollowStep(std::uint32_t ms) {
    if (Ghost_) {
        Ghost_->Step(ms);
        if (!Ghost_->Present()) Ghost_.reset();
    }
    Playing_ = Game_.State && Game_.State(*Form_).Playing;
}

void TSimulator::Advance(std::uint32_t ms) { Driver_.Advance(ms); }

void TSimulator::Press(float x, float y, scene::TMouseButton button) {
    Driver_.Press(*Form_, x, y, button);
}

void TSimulator::Release(float x, float y, scene::TMouseButton button) {
    Driver_.Release(*Form_, x, y, button);
}

std::string TSimulator::Dump() const {
    return replay::DumpState(Timers_.Counter(), Game_.CourseSeed ? Game_.CourseSeed() : 0, *Form_);
}

std::optional<std::string> TSimulator::Shot(const std::string& file, double scale) {
    if (!(scale > 0) || !std::isfinite(scale)) return "the scale is not a finite number above 0";
    if (Form_->ClientWidth() == 0 || Form_->ClientHeight() == 0) return "the client area is empty";
    // In floating point: the largest client sizes times a scale do not fit an int.
    const double width =
        std::max(0.0, render::TRenderer::DevicePixels(Form_->ClientWidth(), scale));
    const double height =
        std::max(0.0, render::TRenderer::DevicePixels(Form_->ClientHeight(), scale));
    const std::string pixels =
        "the image would be " + WholeNumber(width) + " x " + WholeNumber(height) + " pixels";
    if (width < 1 || height < 1) return pixels;
    constexpr double kCairoLimit = 32767;
    if (width > kCairoLimit || height > kCairoLimit)
        return pixels + " (Cairo makes images of at most 32767 x 32767 pixels)";

    // A renderer of the shot's own: the image, and the sprites drawn for it, are freed as soon
    // as the file is written.
    render::TRenderer renderer;
    renderer.SetScale(scale);
    const scene::TBoxI size = render::TRenderer::DeviceSize(*Form_, scale);
    const render::TSurfacePtr image(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.Width(), size.Height()));
    if (const cairo_status_t status = cairo_surface_status(image.get()))
        return "cannot make an image of " + std::to_string(size.Width()) + " x " +
               std::to_string(size.Height()) + " pixels: " + cairo_status_to_string(status);
    renderer.Render(*Form_, image.get());
    if (Ghost_) Ghost_->Paint(image.get(), scale);
    if (const auto error = WritePngFile(image.get(), file))
        return "cannot write " + replay::Shown(file, kShownPathBytes) + ": " + *error;
    return std::nullopt;
}

void TSimulator::Close() {
    if (!Form_) return;
    Ghost_.reset();
    anim::ShutdownAniThread();
    Form_.reset();
    anim::SetTimerService(nullptr);
}

}  // namespace sim
