#include "sim/Simulator.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "anim/AniThread.h"
#include "anim/TimerService.h"
#include "scene/Form.h"
#include "scene/Renderer.h"
#include "sim/SceneDump.h"

namespace sim {

namespace {

// A line that cannot be executed; the message becomes the error the script reports.
class ECommandError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

constexpr std::string_view kBlanks = " \t\r\f\v";

std::vector<std::string_view> SplitTokens(std::string_view line) {
    std::vector<std::string_view> tokens;
    std::size_t pos = line.find_first_not_of(kBlanks);
    while (pos != std::string_view::npos) {
        const std::size_t end = line.find_first_of(kBlanks, pos);
        tokens.push_back(line.substr(pos, end == std::string_view::npos ? end : end - pos));
        pos = line.find_first_not_of(kBlanks, end);
    }
    return tokens;
}

// A token as it may be shown in a message: bytes that would garble the error line (control
// characters, anything outside printable ASCII) are written as \xNN.
std::string Shown(std::string_view token) {
    std::string out = "'";
    for (const char c : token) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F) {
            constexpr char kHex[] = "0123456789ABCDEF";
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 0xF];
        } else {
            out += c;
        }
    }
    return out + "'";
}

// The arguments of one command, taken from left to right; every check names the command and
// the argument so that the message alone says what is wrong.
class TArgs {
public:
    TArgs(std::string_view command, std::vector<std::string_view> tokens)
        : Command_(command), Tokens_(std::move(tokens)) {}

    bool HasMore() const { return Next_ < Tokens_.size(); }

    // A whole number of milliseconds: the counter it moves is 32 bits wide.
    std::uint32_t Milliseconds() {
        return Whole32("MS", "does not fit the 32-bit millisecond counter");
    }
    std::uint32_t Repeats() { return Whole32("COUNT", "is too large"); }

    // A client size: a whole number from 0 to 2^31 - 1.
    std::int32_t Size(std::string_view what) {
        const std::string_view t = Take(what);
        std::int64_t v = 0;
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        if (end != t.data() + t.size() ||
            (ec != std::errc() && ec != std::errc::result_out_of_range))
            Fail("malformed number " + Shown(t) + " for " + std::string(what) +
                 " (a whole number from 0)");
        if (t.front() == '-' && (ec == std::errc::result_out_of_range || v < 0))
            Fail("negative size " + Shown(t) + " for " + std::string(what));
        if (ec == std::errc::result_out_of_range || v > std::numeric_limits<std::int32_t>::max())
            Fail(std::string(what) + " " + Shown(t) + " is too large (at most 2147483647)");
        return static_cast<std::int32_t>(v);
    }

    // A client coordinate: a decimal number that is a finite 32-bit float.
    float Coordinate(std::string_view what) {
        const std::string_view t = Take(what);
        double v = 0;
        const auto [end, ec] =
            std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
        const auto f = static_cast<float>(v);
        if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v) ||
            !std::isfinite(f))
            Fail("malformed number " + Shown(t) + " for " + std::string(what) +
                 " (a finite decimal number)");
        return f;
    }

    // A file name: any single token.
    std::string_view File() { return Take("FILE"); }

    // A drawing scale: a finite decimal number above 0 and at most 16.
    double Scale() {
        const std::string_view t = Take("SCALE");
        double v = 0;
        const auto [end, ec] =
            std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
        if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v))
            Fail("malformed number " + Shown(t) + " for SCALE (a finite decimal number)");
        if (!(v > 0) || v > 16) Fail("SCALE " + Shown(t) + " is out of range (above 0, at most 16)");
        return v;
    }

    scene::TMouseButton Button() {
        if (!HasMore()) return scene::TMouseButton::mbLeft;
        const std::string_view t = Take("BUTTON");
        if (t == "left") return scene::TMouseButton::mbLeft;
        if (t == "right") return scene::TMouseButton::mbRight;
        if (t == "middle") return scene::TMouseButton::mbMiddle;
        Fail("unknown button " + Shown(t) + " (left, right or middle)");
    }

    void End() const {
        if (HasMore())
            Fail("unexpected " + Shown(Tokens_[Next_]) + " after the arguments");
    }

private:
    std::string_view Take(std::string_view what) {
        if (!HasMore()) Fail("missing " + std::string(what));
        return Tokens_[Next_++];
    }
    // Decimal digits only, below 2^32.
    std::uint32_t Whole32(std::string_view what, std::string_view tooLarge) {
        const std::string_view t = Take(what);
        std::uint64_t v = 0;
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        if (end != t.data() + t.size() ||
            (ec != std::errc() && ec != std::errc::result_out_of_range))
            Fail("malformed number " + Shown(t) + " for " + std::string(what) +
                 " (a whole number from 0 to 4294967295)");
        if (ec == std::errc::result_out_of_range || v > std::numeric_limits<std::uint32_t>::max())
            Fail(std::string(what) + " " + Shown(t) + " " + std::string(tooLarge) +
                 " (at most 4294967295)");
        return static_cast<std::uint32_t>(v);
    }
    [[noreturn]] void Fail(const std::string& message) const {
        throw ECommandError(std::string(Command_) + ": " + message);
    }

    std::string_view Command_;
    std::vector<std::string_view> Tokens_;
    std::size_t Next_ = 0;
};

// Each command reads all its arguments before it acts, so a malformed line changes nothing.
using TRun = void (*)(TSimulator&, TArgs&, std::ostream&);

struct TCommand {
    std::string_view Name;
    TRun Run;
};

constexpr TCommand kCommands[] = {
    {"size",
     [](TSimulator& s, TArgs& a, std::ostream&) {
         const std::int32_t w = a.Size("W");
         const std::int32_t h = a.Size("H");
         a.End();
         s.Resize(w, h);
     }},
    {"step",
     [](TSimulator& s, TArgs& a, std::ostream&) {
         const std::uint32_t ms = a.Milliseconds();
         const std::uint32_t count = a.HasMore() ? a.Repeats() : 1;
         a.End();
         s.Step(ms, count);
     }},
    {"advance",
     [](TSimulator& s, TArgs& a, std::ostream&) {
         const std::uint32_t ms = a.Milliseconds();
         a.End();
         s.Advance(ms);
     }},
    {"press",
     [](TSimulator& s, TArgs& a, std::ostream&) {
         const float x = a.Coordinate("X");
         const float y = a.Coordinate("Y");
         const scene::TMouseButton button = a.Button();
         a.End();
         s.Press(x, y, button);
     }},
    {"release",
     [](TSimulator& s, TArgs& a, std::ostream&) {
         const float x = a.Coordinate("X");
         const float y = a.Coordinate("Y");
         const scene::TMouseButton button = a.Button();
         a.End();
         s.Release(x, y, button);
     }},
    {"click",
     [](TSimulator& s, TArgs& a, std::ostream&) {
         const float x = a.Coordinate("X");
         const float y = a.Coordinate("Y");
         a.End();
         s.Press(x, y);
         s.Release(x, y);
     }},
    {"dump",
     [](TSimulator& s, TArgs& a, std::ostream& out) {
         a.End();
         out << s.Dump() << '\n';
     }},
    {"shot",
     [](TSimulator& s, TArgs& a, std::ostream&) {
         const std::string file(a.File());
         const double scale = a.HasMore() ? a.Scale() : 1.0;
         a.End();
         if (const auto error = s.Shot(file, scale)) throw ECommandError("shot: " + *error);
     }},
    {"close",
     [](TSimulator& s, TArgs& a, std::ostream&) {
         a.End();
         s.Close();
     }},
};

scene::TShiftState ButtonState(scene::TMouseButton button) {
    switch (button) {
        case scene::TMouseButton::mbLeft: return scene::TShift::ssLeft;
        case scene::TMouseButton::mbRight: return scene::TShift::ssRight;
        case scene::TMouseButton::mbMiddle: return scene::TShift::ssMiddle;
    }
    return 0;
}

}  // namespace

TSimulator::TSimulator(TGame game) : Game_(std::move(game)) {
    anim::SetTimerService(&Timers_);
    // Installing a new service shuts an earlier clock down; this covers the one case where it
    // does not (the service was installed already), since the program starts without a clock.
    anim::ShutdownAniThread();
    Timers_.SetCounter(0);
    Form_ = Game_.CreateForm();
    if (!Form_) throw std::runtime_error("the game made no form");
}

TSimulator::~TSimulator() { Close(); }

std::optional<std::string> TSimulator::Execute(std::string_view line, std::ostream& out) {
    std::vector<std::string_view> tokens = SplitTokens(line);
    if (tokens.empty() || tokens.front().front() == '#') return std::nullopt;
    const std::string_view name = tokens.front();
    tokens.erase(tokens.begin());
    try {
        if (Closed()) throw ECommandError("the window is closed");
        for (const TCommand& command : kCommands) {
            if (command.Name != name) continue;
            TArgs args(name, std::move(tokens));
            command.Run(*this, args, out);
            if (!out) throw ECommandError(std::string(name) + ": cannot write the output");
            return std::nullopt;
        }
        throw ECommandError("unknown command " + Shown(name));
    } catch (const ECommandError& e) {
        return e.what();
    } catch (const std::exception& e) {
        // The windowed program would show this in an error box and go on; a script stops.
        return std::string(name) + ": the game raised an error: " + e.what();
    }
}

void TSimulator::Resize(std::int32_t width, std::int32_t height) {
    Form_->SetClientSize(width, height);
}

void TSimulator::Step(std::uint32_t ms, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) Timers_.Step(ms);
}

void TSimulator::Advance(std::uint32_t ms) { Timers_.Advance(ms); }

void TSimulator::Press(float x, float y, scene::TMouseButton button) {
    Form_->MouseMove(0, x, y);
    Form_->MouseDown(button, ButtonState(button), x, y);
}

void TSimulator::Release(float x, float y, scene::TMouseButton button) {
    Form_->MouseMove(ButtonState(button), x, y);
    Form_->MouseUp(button, 0, x, y);
}

std::string TSimulator::Dump() const {
    return DumpState(Timers_.Counter(), Game_.CourseSeed ? Game_.CourseSeed() : 0, *Form_);
}

std::optional<std::string> TSimulator::Shot(const std::string& file, double scale) {
    const scene::TRectI size = scene::TRenderer::DeviceSize(*Form_, scale);
    // Cairo's images are limited to 32767 pixels a side.
    if (size.Width > 32767 || size.Height > 32767)
        return "the image would be " + std::to_string(size.Width) + " x " +
               std::to_string(size.Height) + " pixels (at most 32767 a side)";
    if (size.Width == 0 || size.Height == 0) return "the client area is empty";
    Renderer_.SetScale(scale);
    const scene::TSurfacePtr image(cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.Width,
                                                              size.Height));
    Renderer_.Render(*Form_, image.get());
    if (!scene::WritePng(image.get(), file)) return "cannot write " + Shown(file);
    return std::nullopt;
}

void TSimulator::Close() {
    if (!Form_) return;
    anim::ShutdownAniThread();
    Form_.reset();
    anim::SetTimerService(nullptr);
}

}  // namespace sim
