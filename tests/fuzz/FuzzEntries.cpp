#include "FuzzEntries.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>
#include <sstream>
#include <typeinfo>
#include <vector>

#include "Invariants.h"
#include "anim/AniThread.h"
#include "anim/Registration.h"
#include "anim/ScriptedTimerService.h"
#include "anim/TimerService.h"
#include "game/Autopilot.h"
#include "game/Binding.h"
#include "game/PlumwickUnit1.h"
#include "replay/Command.h"
#include "replay/Reader.h"
#include "scene/Form.h"
#include "scene/LayoutReader.h"
#include "sim/Script.h"
#include "sim/Simulator.h"

namespace hardening {

namespace {

using PlumwickUnit1::TPlumwickForm;

std::string Describe(const std::exception& e) {
    return std::string(typeid(e).name()) + ": " + e.what();
}

// ---- The layout reader ----------------------------------------------------------------------

// The game form's class name and handler names, with handlers that do nothing: a layout made
// for the game reads into it whole, and creation runs to its end without the game's code,
// which takes the stored scene for granted.
class TStandInForm : public scene::TForm {
public:
    TStandInForm() {
        anim::RegisterAnimationClasses();
        const scene::TNotifyEvent notify = [](scene::TObject*) {};
        const scene::TMouseEvent mouse = [](scene::TObject*, scene::TMouseButton,
                                            scene::TShiftState, float, float) {};
        for (const char* name : {"FormCreate", "FloatAnimationFlugelShlagProcess",
                                 "FloatAnimationFliegenFinish", "StartButton1Click"})
            PublishMethod(name, notify);
        PublishMethod("LayoutWorldMouseDown", mouse);
    }
    static const scene::TTypeInfo& StaticTypeInfo() {
        static const scene::TTypeInfo info("TPlumwickForm", &scene::TForm::StaticTypeInfo(), {});
        return info;
    }
    const scene::TTypeInfo& TypeInfo() const override { return StaticTypeInfo(); }
};

void CollectControls(scene::TObject& o, std::vector<scene::TControl*>& out) {
    if (auto* c = dynamic_cast<scene::TControl*>(&o)) out.push_back(c);
    for (std::size_t i = 0; i < o.ChildrenCount(); ++i) CollectControls(*o.Children(i), out);
}

// What the program does with a created form, on whatever tree the text made: layout at
// several sizes, hit testing and presses at the corners and the centre of every control,
// clones like the course's, and the animations that loading started, stepped.
void Exercise(TStandInForm& form, anim::TScriptedTimerService& timers) {
    std::vector<scene::TControl*> controls;
    CollectControls(form, controls);
    for (auto [w, h] : {std::pair{0, 0}, std::pair{1, 8192}, std::pair{640, 480}}) {
        form.SetClientSize(w, h);
        for (scene::TControl* c : controls) {
            const scene::TRectF r = c->AbsoluteRect();
            for (scene::TPointF p : {scene::TPointF{r.Left, r.Top},
                                     {r.Right, r.Bottom},
                                     {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}}) {
                form.MouseMove(0, p.X, p.Y);
                form.MouseDown(scene::TMouseButton::mbLeft, scene::TShift::ssLeft, p.X, p.Y);
                form.MouseUp(scene::TMouseButton::mbLeft, 0, p.X, p.Y);
            }
        }
        timers.Step(10);
        timers.Step(1000);
    }
    form.MouseLeave();
    for (scene::TControl* c : controls)
        if (c->Parent()) c->Parent()->AddObject(c->Clone(form));
    timers.Step(10);
}

}  // namespace

std::optional<std::string> FuzzLayoutReader(std::string_view data) {
    const std::size_t nul = data.find('\0');
    const std::string_view layout = data.substr(0, nul);
    const std::string_view view =
        nul == std::string_view::npos ? std::string_view() : data.substr(nul + 1);

    // The reader alone, into the game's own form.
    try {
        TPlumwickForm form;
        scene::ReadLayout(form, layout, "layout", scene::TReadMode::Layout);
        if (nul != std::string_view::npos)
            scene::ReadLayout(form, view, "view", scene::TReadMode::View);
    } catch (const scene::ELayoutError&) {
    } catch (const std::exception& e) {
        return "reading into the game form threw " + Describe(e);
    }

    // The whole creation, then use of what it made.
    anim::TScriptedTimerService timers;
    anim::SetTimerService(&timers);
    std::optional<std::string> verdict;
    {
        TStandInForm form;
        try {
            std::vector<scene::TLayoutResource> views;
            if (nul != std::string_view::npos) views.push_back({"view", view});
            form.CreateFromLayout({"layout", layout}, views);
            Exercise(form, timers);
        } catch (const scene::ELayoutError&) {
        } catch (const std::exception& e) {
            verdict = "creating or using the form threw " + Describe(e);
        }
        anim::ShutdownAniThread();
    }
    anim::SetTimerService(nullptr);
    return verdict;
}

// ---- The script reader ----------------------------------------------------------------------

namespace {

constexpr std::string_view kBlanks = " \t\r\f\v";

std::vector<std::string_view> Tokens(std::string_view line) {
    std::vector<std::string_view> out;
    for (std::size_t pos = line.find_first_not_of(kBlanks); pos != std::string_view::npos;) {
        const std::size_t end = line.find_first_of(kBlanks, pos);
        out.push_back(line.substr(pos, end == std::string_view::npos ? end : end - pos));
        pos = line.find_first_not_of(kBlanks, end);
    }
    return out;
}

std::uint64_t NumberOr(std::string_view token, std::uint64_t fallback) {
    std::uint64_t v = 0;
    const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
    return ec == std::errc() && end == token.data() + token.size() ? v : fallback;
}

// The words of each command line of `script`, comments and blank lines left out.
std::vector<std::vector<std::string_view>> Commands(std::string_view script) {
    std::vector<std::vector<std::string_view>> commands;
    for (std::size_t begin = 0; begin <= script.size();) {
        const std::size_t end = std::min(script.find('\n', begin), script.size());
        auto t = Tokens(script.substr(begin, end - begin));
        begin = end + 1;
        if (!t.empty() && !t[0].starts_with('#')) commands.push_back(std::move(t));
    }
    return commands;
}

bool IsRecording(std::string_view script) {
    const auto commands = Commands(script);
    return !commands.empty() && commands.front()[0] == "recording";
}

// Why a recording that passed is not one the recorder could have written, if it is not: every
// line ended by a line feed, only the recorder's commands, each check with its trail, no step,
// time or input between two pause lines, no more steps by any line than its bytes so far allow,
// and a check last.
std::optional<std::string> NotAsRecorded(std::string_view script) {
    if (!script.ends_with('\n')) return "its last line has no line feed";
    if (script.find('\r') != std::string_view::npos) return "it has a carriage return";
    std::uint64_t version = 0, bytes = 0, steps = 0;
    bool paused = false;
    std::string_view last;
    for (std::size_t begin = 0; begin < script.size();) {
        const std::size_t end = script.find('\n', begin);
        const auto t = Tokens(script.substr(begin, end - begin));
        bytes += end + 1 - begin;
        begin = end + 1;
        if (t.empty() || t[0].starts_with('#')) continue;
        static constexpr std::string_view kRecorded[] = {
            "recording", "size", "step", "advance", "press", "release", "key", "pause", "expect"};
        if (std::find(std::begin(kRecorded), std::end(kRecorded), t[0]) == std::end(kRecorded))
            return "it holds '" + std::string(t[0]) + "'";
        if (t[0] == "expect" && std::find(t.begin(), t.end(), "trail") == t.end())
            return "a check has no trail";
        if (t[0] == "recording") version = NumberOr(t[1], 0);
        if (t[0] == "pause") paused = !paused;
        if (paused && t[0] != "pause" && t[0] != "size" && t[0] != "expect")
            return std::string(t[0]).append(" comes while paused");
        if (t[0] == "step") steps += t.size() >= 3 ? NumberOr(t[2], 0) : 1;
        if (steps > bytes + (version == 1 ? 0 : replay::kFreeRecordedSteps))
            return "it runs " + std::to_string(steps) + " steps in " + std::to_string(bytes) +
                   " bytes";
        last = t[0];
    }
    if (last != "expect") return "it does not end with a check";
    return std::nullopt;
}

// Scripts left alone: those that write or read files (`shot` draws the frame into any path it
// is given, at up to 32767 pixels a side, and `ghost` plays the recording at any path, a
// device or a pipe among them; a recording refuses both unread), and those slow by their
// own words: many thousands of steps, or a field so high that a course's gaps take millions of
// draws each. They say nothing new about reading scripts.
bool Skipped(std::string_view script) {
    std::uint64_t steps = 0;
    const bool recording = IsRecording(script);
    for (std::size_t begin = 0; begin <= script.size();) {
        const std::size_t end = std::min(script.find('\n', begin), script.size());
        const auto t = Tokens(script.substr(begin, end - begin));
        begin = end + 1;
        if (t.empty()) continue;
        if ((t[0] == "shot" || t[0] == "ghost") && !recording) return true;
        // A count beyond the most a step line may run is refused before anything runs.
        const std::uint64_t count = t.size() >= 3 ? NumberOr(t[2], 0) : 0;
        if (t[0] == "step" && count <= replay::kMaxStepCount) steps += 1 + count;
        if (t[0] == "size" && t.size() >= 3 && NumberOr(t[2], 0) > 100000) return true;
        if (steps > 20000) return true;
    }
    return false;
}

}  // namespace

std::optional<std::string> FuzzSimScript(std::string_view data) {
    if (Skipped(data)) return std::nullopt;
    std::istringstream script{std::string(data)};
    std::ostringstream out, err;
    int status = -1;
    std::optional<std::string> verdict;
    {
        sim::TSimulator simulator(PlumwickUnit1::Binding());
        try {
            status = sim::RunScript(simulator, script, out, err);
        } catch (const std::exception& e) {
            return "RunScript threw " + Describe(e);
        }
        if (!simulator.Closed()) {
            TInvariantWatch watch;
            if (auto bad = watch.Check(static_cast<TPlumwickForm&>(*simulator.Form())); bad)
                verdict = "after the script: " + *bad;
        }
    }
    if (verdict) return verdict;

    const std::string message = err.str();
    if (status == sim::kExitOk && !message.empty()) return "status 0 with a message: " + message;
    if (status == sim::kExitOk && IsRecording(data))
        if (const auto why = NotAsRecorded(data)) return "a recording passed, though " + *why;
    // What the window's replay refuses before it plays, the driver refuses at the same line
    // with the same words, unless it stopped before that line.
    if (IsRecording(data)) {
        std::istringstream again{std::string(data)};
        if (const auto refused = replay::CheckRecording(again)) {
            constexpr std::string_view kPrefix = "plumwick-sim: line ";
            const std::string_view rest = std::string_view(message).substr(
                message.starts_with(kPrefix) ? kPrefix.size() : message.size());
            const auto line = static_cast<long>(NumberOr(rest.substr(0, rest.find(':')), 0));
            std::string same(kPrefix);
            same.append(std::to_string(refused->Line)).append(": ").append(refused->Message);
            same.push_back('\n');
            if (status == sim::kExitOk || (line >= refused->Line && message != same)) {
                std::string why = "the reader's check refuses what the driver does not: ";
                why.append(same).append("; the driver: status ").append(std::to_string(status));
                return why.append(", ").append(message);
            }
        }
    }
    if (status == sim::kExitError || status == sim::kExitMismatch) {
        if (!message.starts_with("plumwick-sim: line ") || message.back() != '\n' ||
            message.find('\n') != message.size() - 1)
            return "status " + std::to_string(status) +
                   " without one message naming a line: " + message;
    } else if (status != sim::kExitOk) {
        return "unexpected status " + std::to_string(status);
    }
    const std::string dumps = out.str();
    for (std::size_t begin = 0; begin < dumps.size();) {
        const std::size_t end = dumps.find('\n', begin);
        if (end == std::string::npos) return "the output does not end with a line break";
        if (dumps.compare(begin, 9, "{\"time\": ") != 0)
            return "an output line is no dump: " + dumps.substr(begin, 40);
        if (dumps[end - 1] != '}') return "a dump line is cut short";
        begin = end + 1;
    }
    return std::nullopt;
}

// ---- Input streams on the real form ---------------------------------------------------------

namespace {

// The bytes of an input, read one at a time; 0 once they run out.
class TBytes {
public:
    explicit TBytes(std::string_view data) : Data_(data) {}
    bool Empty() const { return Pos_ >= Data_.size(); }
    std::uint8_t Next() { return Empty() ? 0 : static_cast<std::uint8_t>(Data_[Pos_++]); }

private:
    std::string_view Data_;
    std::size_t Pos_ = 0;
};

// A client size: the sizes that matter (nothing, the gap's edge at 154, the stored size,
// 8K) or any multiple of 64 up to 8128.
std::int32_t Dimension(std::uint8_t b) {
    static constexpr std::int32_t kSizes[] = {0,   0,   1,   2,   25,  100,  153,  154,
                                              155, 320, 480, 640, 800, 1080, 4096, 8192};
    return b < 128 ? kSizes[b & 15] : (b & 127) * 64;
}

// Step lengths: a timer expiry in the same millisecond, one millisecond, the period, late
// expiries, and gaps of a minute, five minutes, an hour and half the counter's range.
std::uint32_t StepLength(std::uint8_t b) {
    static constexpr std::uint32_t kLengths[] = {
        0, 1, 1, 10, 10, 10, 10, 16, 33, 100, 250, 1000, 60000, 300000, 3600000, 0x7FFFFFFF};
    return kLengths[b & 15];
}

class TInputPlayer {
public:
    explicit TInputPlayer(std::string_view data) : Bytes_(data) {}

    std::optional<std::string> Play() {
        Check("start-up");
        for (int event = 1; !Bytes_.Empty() && Steps_ < kStepBudget && !Broken_; ++event) {
            const std::string what = PlayOne();
            Check("event " + std::to_string(event) + " (" + what + ")");
        }
        return Broken_;
    }

private:
    // Enough steps for columns to recycle many times, few enough to keep an input quick.
    static constexpr std::uint64_t kStepBudget = 8000;

    TPlumwickForm& Form() { return static_cast<TPlumwickForm&>(*Sim_.Form()); }
    float Width() { return static_cast<float>(Form().ClientWidth()); }
    float Height() { return static_cast<float>(Form().ClientHeight()); }
    static float Fraction(std::uint8_t b) { return static_cast<float>(b) / 255.0f; }

    scene::TPointF Point() {
        const std::uint8_t kind = Bytes_.Next(), a = Bytes_.Next(), b = Bytes_.Next();
        TPlumwickForm& f = Form();
        switch (kind % 8) {
            case 0: return {Fraction(a) * Width(), Fraction(b) * Height()};
            case 1: return {(a - 64) * 16.0f, (b - 64) * 16.0f};
            case 2: {
                const scene::TRectF r = f.StartButton1->AbsoluteRect();
                return {(r.Left + r.Right) / 2 + (a - 128) / 4.0f,
                        (r.Top + r.Bottom) / 2 + (b - 128) / 4.0f};
            }
            case 3:
                return f.FluegelPie1->LocalToAbsolute(
                    {Fraction(a) * f.FluegelPie1->Width(), Fraction(b) * f.FluegelPie1->Height()});
            case 4:
                return f.LayoutBird->LocalToAbsolute(
                    {Fraction(a) * f.LayoutBird->Width(), Fraction(b) * f.LayoutBird->Height()});
            case 5: return {(a & 1) ? Width() : 0.0f, (a & 2) ? Height() : 0.0f};
            case 6: {
                const auto& column =
                    static_cast<scene::TControl&>(*f.LayoutWorld->Children(a % 15));
                const auto& pipe = static_cast<scene::TControl&>(*column.Children(b % 2));
                const scene::TRectF r = pipe.AbsoluteRect();
                return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
            }
            default: return {Width() / 8, Height() / 2};
        }
    }
    scene::TMouseButton Button() { return static_cast<scene::TMouseButton>(Bytes_.Next() % 3); }

    // Keeps the first broken rule, with the moment it was found.
    void Check(const std::string& after,
               TInvariantWatch::TScope scope = TInvariantWatch::TScope::Everything) {
        if (Broken_) return;
        if (auto bad = Watch_.Check(Form(), scope); bad) Broken_ = "after " + after + ": " + *bad;
    }

    void Step(std::uint32_t ms, std::uint32_t count) {
        Sim_.Step(ms, count);
        Steps_ += count;
    }

    // Taps once the bird sinks 50 below the middle of the next gap (a tap lifts it about 95
    // before it tips over, so the climb ends inside the gap) and clicks the button when the
    // game is over, so that long stretches see scoring, recycling and new games. Each of its
    // clicks and steps is an event of its own for the rules.
    void Autopilot(int steps) {
        TPlumwickForm& f = Form();
        for (int i = 0; i < steps && !Broken_; ++i) {
            if (const auto at = PlumwickUnit1::AutopilotPress(f)) {
                const bool button = f.StartButton1->Visible();
                Sim_.Press(at->X, at->Y);
                Sim_.Release(at->X, at->Y);
                Check(button ? "an autopilot click on the button" : "an autopilot tap");
            }
            Step(10, 1);
            // NaN and infinity spread once they appear, so a walk for them every few steps
            // finds them as surely and keeps long stretches quick.
            Check("an autopilot step", i % 32 == 31 ? TInvariantWatch::TScope::Everything
                                                    : TInvariantWatch::TScope::RulesOnly);
        }
    }

    std::string PlayOne() {
        const std::uint8_t op = Bytes_.Next();
        switch (op % 9) {
            case 0: {
                const std::int32_t w = Dimension(Bytes_.Next());
                const std::int32_t h = Dimension(Bytes_.Next());
                Sim_.Resize(w, h);
                return "size " + std::to_string(w) + " " + std::to_string(h);
            }
            case 1: {
                const scene::TPointF p = Point();
                Sim_.Press(p.X, p.Y, Button());
                return "press";
            }
            case 2: {
                const scene::TPointF p = Point();
                Sim_.Release(p.X, p.Y, Button());
                return "release";
            }
            case 3: {
                const scene::TPointF p = Point();
                Sim_.Press(p.X, p.Y);
                Sim_.Release(p.X, p.Y);
                return "click";
            }
            case 4: {
                // The second press of a double click, and its release.
                const scene::TPointF p = Point();
                const auto button = Button();
                Form().MouseDown(button, scene::TShift::ssDouble, p.X, p.Y);
                Form().MouseUp(button, 0, p.X, p.Y);
                return "double click";
            }
            case 5: {
                const std::uint8_t b = Bytes_.Next();
                Step(StepLength(b), (b >> 4) + 1u);
                return "step " + std::to_string(StepLength(b));
            }
            case 6: {
                const std::uint32_t count = Bytes_.Next() * 4u + 1;
                Step(10, count);
                return "step 10 " + std::to_string(count);
            }
            case 7: {
                const int count = (Bytes_.Next() + 1) * 8;
                Autopilot(count);
                return "autopilot " + std::to_string(count);
            }
            default: {
                // The counter a few seconds before its wrap; the steps after it cross it.
                const std::uint32_t before = Bytes_.Next() * 40u;
                Sim_.Timers().SetCounter(0xFFFFFFFFu - before);
                return "counter at 2^32 - " + std::to_string(before + 1);
            }
        }
    }

    TBytes Bytes_;
    sim::TSimulator Sim_{PlumwickUnit1::Binding()};
    TInvariantWatch Watch_;
    std::optional<std::string> Broken_;
    std::uint64_t Steps_ = 0;
};

}  // namespace

std::optional<std::string> FuzzInputStream(std::string_view data) {
    return TInputPlayer(data).Play();
}

}  // namespace hardening
