#include "sim/Simulator.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <utility>

#include "anim/AniThread.h"
#include "anim/TimerService.h"
#include "scene/Form.h"
#include "render/Renderer.h"
#include "sim/PngFile.h"
#include "sim/SceneDump.h"

namespace sim {

namespace {

// A line that cannot be executed; the message becomes the error the script reports.
class ECommandError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

constexpr std::string_view kBlanks = " \t\r\f\v";

std::string_view SkipBlanks(std::string_view text) {
    const std::size_t begin = text.find_first_not_of(kBlanks);
    return begin == std::string_view::npos ? std::string_view{} : text.substr(begin);
}

// The word at the start of `rest`, which starts with no blank; `rest` moves on to the next
// word. Words are taken one at a time, so a line of many costs no more than the line itself.
std::string_view TakeToken(std::string_view& rest) {
    const std::size_t end = std::min(rest.find_first_of(kBlanks), rest.size());
    const std::string_view token = rest.substr(0, end);
    rest = SkipBlanks(rest.substr(end));
    return token;
}

// How much of a token a message shows: enough to recognise it, not a whole line of garbage.
constexpr std::size_t kShownBytes = 40;
// A file name is shown whole up to the longest path the system opens.
constexpr std::size_t kShownPathBytes = 4096;

// A token as it may be shown in a message: its first `limit` bytes, followed by "..." after
// the quotes when there are more, with bytes that would garble the error line (control
// characters, anything outside printable ASCII) written as \xNN.
std::string Shown(std::string_view token, std::size_t limit = kShownBytes) {
    std::string out = "'";
    for (const char c : token.substr(0, limit)) {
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
    return out + (token.size() > limit ? "'..." : "'");
}

// The arguments of one command, taken from left to right; every check names the command and
// the argument so that the message alone says what is wrong.
class TArgs {
public:
    // `rest` is what follows the command's name, without leading blanks.
    TArgs(std::string_view command, std::string_view rest) : Command_(command), Rest_(rest) {}

    bool HasMore() const { return !Rest_.empty(); }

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

    // A client coordinate: a decimal number that is a finite 32-bit float, and not one that
    // is 0 only for being too small for a float.
    float Coordinate(std::string_view what) {
        constexpr std::string_view kRange = "0, or a magnitude from about 1.4e-45 to 3.4e38";
        const std::string_view t = Take(what);
        const double v = Decimal(t, what, kRange);
        if (std::fabs(v) > std::numeric_limits<float>::max()) OutOfRange(what, t, kRange);
        const auto f = static_cast<float>(v);
        if (f == 0 && v != 0) OutOfRange(what, t, kRange);
        return f;
    }

    // A file name: any single token.
    std::string_view File() { return Take("FILE"); }

    // A drawing scale: a finite decimal number above 0 and at most 16.
    double Scale() {
        constexpr std::string_view kRange = "above 0, at most 16";
        const std::string_view t = Take("SCALE");
        const double v = Decimal(t, "SCALE", kRange);
        if (!(v > 0) || v > 16) OutOfRange("SCALE", t, kRange);
        return v;
    }

    scene::TMouseButton Button() {
        if (!HasMore()) return scene::TMouseButton::mbLeft;
        const std::string_view t = Take("BUTTON");
        if (t == "left") return scene::TMouseButton::mbLeft;
        if (t == "right") return scene::TMouseButton::mbRight;
        if (t == "middle") return scene::TMouseButton::mbMiddle;
        if (t == "x1") return scene::TMouseButton::mbX1;
        if (t == "x2") return scene::TMouseButton::mbX2;
        Fail("unknown button " + Shown(t) + " (left, right, middle, x1 or x2)");
    }

    void End() {
        if (HasMore()) Fail("unexpected " + Shown(TakeToken(Rest_)) + " after the arguments");
    }

private:
    std::string_view Take(std::string_view what) {
        if (!HasMore()) Fail("missing " + std::string(what));
        return TakeToken(Rest_);
    }
    // A finite decimal number; one too large or too small for a double is well formed, and
    // out of `range`.
    double Decimal(std::string_view t, std::string_view what, std::string_view range) const {
        double v = 0;
        const auto [end, ec] =
            std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
        if (end != t.data() + t.size() ||
            (ec != std::errc() && ec != std::errc::result_out_of_range) || !std::isfinite(v))
            Fail("malformed number " + Shown(t) + " for " + std::string(what) +
                 " (a finite decimal number)");
        if (ec == std::errc::result_out_of_range) OutOfRange(what, t, range);
        return v;
    }
    [[noreturn]] void OutOfRange(std::string_view what, std::string_view t,
                                 std::string_view range) const {
        Fail(std::string(what) + " " + Shown(t) + " is out of range (" + std::string(range) + ")");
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
    std::string_view Rest_;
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

// A whole number of any size in floating point, written out in digits.
std::string WholeNumber(double v) {
    char text[400];
    std::snprintf(text, sizeof text, "%.0f", v);
    return text;
}

scene::TShiftState ButtonState(scene::TMouseButton button) {
    switch (button) {
        case scene::TMouseButton::mbLeft: return scene::TShift::ssLeft;
        case scene::TMouseButton::mbRight: return scene::TShift::ssRight;
        case scene::TMouseButton::mbMiddle: return scene::TShift::ssMiddle;
        // The shift state has no bits for the side buttons.
        case scene::TMouseButton::mbX1:
        case scene::TMouseButton::mbX2: return 0;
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
    std::string_view rest = SkipBlanks(line);
    if (rest.empty() || rest.front() == '#') return std::nullopt;
    const std::string_view name = TakeToken(rest);
    try {
        if (Closed()) throw ECommandError("the window is closed");
        for (const TCommand& command : kCommands) {
            if (command.Name != name) continue;
            TArgs args(name, rest);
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
    if (!(scale > 0) || !std::isfinite(scale)) return "the scale is not a finite number above 0";
    if (Form_->ClientWidth() == 0 || Form_->ClientHeight() == 0) return "the client area is empty";
    // In floating point: the largest client sizes times a scale do not fit an int.
    const double width = std::max(0.0, scene::TRenderer::DevicePixels(Form_->ClientWidth(), scale));
    const double height =
        std::max(0.0, scene::TRenderer::DevicePixels(Form_->ClientHeight(), scale));
    const std::string pixels = "the image would be " + WholeNumber(width) + " x " +
                               WholeNumber(height) + " pixels";
    if (width < 1 || height < 1) return pixels;
    constexpr double kCairoLimit = 32767;
    if (width > kCairoLimit || height > kCairoLimit)
        return pixels + " (Cairo makes images of at most 32767 x 32767 pixels)";

    // A renderer of the shot's own: the image, and the sprites drawn for it, are freed as soon
    // as the file is written.
    scene::TRenderer renderer;
    renderer.SetScale(scale);
    const scene::TBoxI size = scene::TRenderer::DeviceSize(*Form_, scale);
    const scene::TSurfacePtr image(cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.Width(),
                                                              size.Height()));
    if (const cairo_status_t status = cairo_surface_status(image.get()))
        return "cannot make an image of " + std::to_string(size.Width()) + " x " +
               std::to_string(size.Height()) + " pixels: " + cairo_status_to_string(status);
    renderer.Render(*Form_, image.get());
    if (const auto error = WritePngFile(image.get(), file))
        return "cannot write " + Shown(file, kShownPathBytes) + ": " + *error;
    return std::nullopt;
}

void TSimulator::Close() {
    if (!Form_) return;
    anim::ShutdownAniThread();
    Form_.reset();
    anim::SetTimerService(nullptr);
}

}  // namespace sim
