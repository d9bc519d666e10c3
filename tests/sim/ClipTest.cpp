// Clips: a script played into a video file and read back through FFmpeg's decoders, every
// frame held to the shot of the step it shows and the sound to the mixer run on the game's
// cues at their times.
#include <gtest/gtest.h>

#include <cairo.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "audio/SoundMixer.h"
#include "game/Binding.h"
#include "replay/Command.h"
#include "replay/Trail.h"
#include "sim/Clip.h"
#include "sim/Script.h"
#include "sim/Simulator.h"
#include "support/DecodedClip.h"
#include "support/TempPath.h"

namespace simtest {
namespace {

constexpr int kRate = sim::TClipRecorder::kRate;

// Two games, a little over two seconds: taps, a point, a crash and a fall to the bottom, the
// result dismissed on its button, and a second game's first taps.
constexpr const char* kScript = "click 100 300\n"
                                "step 10 20\n"
                                "click 100 300\n"
                                "step 10 7\n"
                                "advance 4\n"
                                "step 10 100\n"
                                "click 320 240\n"
                                "step 10 15\n"
                                "click 100 300\n"
                                "step 10 30\n"
                                "click 100 300\n"
                                "step 10 31\n";

// The script run step by step on a simulator of its own: a shot after every step (and of the
// start), by the clock's time, and the game's events with their times.
struct TReference {
    std::filesystem::path Dir;
    // Each step's time and the shot's file; the first entry is the scene before any step.
    std::vector<std::pair<std::int64_t, std::filesystem::path>> Shots;
    std::vector<std::pair<std::int64_t, binding::TCue>> Cues;
    binding::TGameBinding Game = PlumwickUnit1::Binding();
    std::int64_t EndMs = 0;
    // The steps after which a ghost was on the field.
    int GhostSteps = 0;

    TReference(const std::string& script, double scale) : Dir(support::TempPath("clipref")) {
        std::filesystem::create_directories(Dir);
        sim::TSimulator* running = nullptr;
        sim::TSimulator simulator(
            Game, [&](binding::TCue cue) { Cues.emplace_back(running->Timers().Counter(), cue); });
        running = &simulator;
        std::istringstream in(script);
        std::string line;
        std::ostringstream out;
        bool stepped = false;
        while (std::getline(in, line)) {
            const replay::TCommand command = replay::ParseLine(line);
            if (const auto* step = std::get_if<replay::TStepLine>(&command)) {
                for (std::uint32_t i = 0; i < step->Count; ++i) {
                    // The scene before the first step is the one its frames show.
                    if (!stepped) Shoot(simulator, scale);
                    stepped = true;
                    simulator.Step(step->Ms);
                    GhostSteps += simulator.Ghost() != nullptr;
                    Shoot(simulator, scale);
                }
            } else {
                EXPECT_EQ(simulator.Run(command, out), std::nullopt) << line;
            }
        }
        EndMs = simulator.Timers().Counter();
    }
    ~TReference() { std::filesystem::remove_all(Dir); }

    void Shoot(sim::TSimulator& simulator, double scale) {
        const auto file = Dir / (std::to_string(Shots.size()) + ".png");
        ASSERT_EQ(simulator.Shot(file, scale), std::nullopt);
        Shots.emplace_back(Shots.empty() ? 0 : simulator.Timers().Counter(), file);
    }

    // The shot a frame at `ms` must show: the last step's at or before it.
    std::filesystem::path ShotAt(double ms) const {
        std::filesystem::path chosen = Shots.front().second;
        for (std::size_t i = 1; i < Shots.size() && Shots[i].first <= ms; ++i)
            chosen = Shots[i].second;
        return chosen;
    }

    // The time of the first tap of game `n`: the first cue, or the first after the n-1th
    // click on the result.
    std::int64_t GameStart(std::int64_t n) const {
        std::int64_t clicks = 0;
        bool after = true;
        for (const auto& [ms, cue] : Cues) {
            if (after && clicks == n - 1) return ms;
            after = Game.Cues[cue].Name == "click";
            if (after) ++clicks;
        }
        ADD_FAILURE() << "no game " << n;
        return 0;
    }

    // The mixer run on the cues from the clock's 0, the part from `fromMs` of `samples`.
    std::vector<float> Sound(std::int64_t fromMs, std::size_t samples) const {
        const std::int64_t from = fromMs * kRate / 1000;
        std::vector<audio::TCueAt> at;
        for (const auto& [ms, cue] : Cues)
            at.push_back({cue, static_cast<std::uint64_t>(ms * kRate / 1000)});
        const std::vector<float> all =
            audio::MixCues(std::make_shared<const audio::TSoundBank>(Game.Cues, kRate), at,
                           static_cast<std::size_t>(from) + samples);
        return std::vector<float>(all.begin() + from, all.end());
    }
};

// A recording of `lines` (after its header and size), with the closing check it must end with.
std::string RecordingOf(const std::string& lines) {
    const std::string all = "recording 1\nsize 640 480\n" + lines;
    const binding::TGameBinding game = PlumwickUnit1::Binding();
    sim::TSimulator simulator(game);
    std::istringstream in(all);
    std::ostringstream out;
    std::string line;
    while (std::getline(in, line)) EXPECT_EQ(simulator.Execute(line, out), std::nullopt) << line;
    const binding::TGameState state = game.State(*simulator.Form());
    const replay::TExpectLine check{state.Score, state.Best, simulator.Driver().Steps(),
                                    simulator.Driver().TrailAt(*simulator.Form())};
    return all + replay::FormatLine(check) + "\n";
}

struct TImage {
    std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> Surface{nullptr,
                                                                         cairo_surface_destroy};
    explicit TImage(const std::filesystem::path& png)
        : Surface(cairo_image_surface_create_from_png(png.c_str()), cairo_surface_destroy) {}
    int Width() const { return cairo_image_surface_get_width(Surface.get()); }
    int Height() const { return cairo_image_surface_get_height(Surface.get()); }
    const std::uint8_t* Row(int y) const {
        return cairo_image_surface_get_data(Surface.get()) +
               static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(Surface.get());
    }
};

// The peak signal-to-noise ratio of a decoded frame against a shot, over its colours; infinite
// for the same pixels.
double Psnr(const TImage& shot, const std::uint8_t* pixels, int stride) {
    double squares = 0;
    for (int y = 0; y < shot.Height(); ++y)
        for (int x = 0; x < shot.Width() * 4; ++x) {
            if (x % 4 == 3) continue;
            const double d = double(shot.Row(y)[x]) - pixels[y * stride + x];
            squares += d * d;
        }
    const double mean = squares / (3.0 * shot.Width() * shot.Height());
    return mean == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mean);
}

struct TClipCase {
    const char* Extension;
    std::vector<std::string> Options;
    // The clip's start on the game's clock; below 0: the start of game -FromMs.
    std::int64_t FromMs;
    // The clip's end on the game's clock; -1: the script's end.
    std::int64_t ToMs;
    int Fps;
    // The worst frame's PSNR; infinite: the same pixels.
    double MinPsnr;
    // With a ghost of a recorded game of taps.
    bool Ghost = false;
};

class ClipTest : public ::testing::TestWithParam<TClipCase> {};

TEST_P(ClipTest, FramesShowTheShotsOfTheirStepsAndTheSoundTheMixOfTheCues) {
    const TClipCase& c = GetParam();
    constexpr double kScale = 0.5;
    const auto recording = support::TempPath("taps.sim");
    std::string taps;
    for (int i = 0; i < 8; ++i) taps += "press 100 300 left\nrelease 100 300 left\nstep 10 32\n";
    if (c.Ghost) std::ofstream(recording) << RecordingOf(taps);
    const TReference reference(
        (c.Ghost ? "ghost " + recording.string() + "\n" : std::string()) + kScript, kScale);
    const auto script = support::TempPath("clip.sim");
    std::ofstream(script) << kScript;
    const auto clip = support::TempPath(std::string("clip") + c.Extension);
    std::vector<std::string> args = {"plumwick-sim", "--video", clip.string(), "--scale", "0.5"};
    if (c.Ghost) args.insert(args.end(), {"--ghost", recording.string()});
    // The ghost is in the shots of both its games.
    if (c.Ghost) {
        EXPECT_GT(reference.GhostSteps, 150);
    } else {
        EXPECT_EQ(reference.GhostSteps, 0);
    }
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    args.push_back(script.string());
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::istringstream in;
    std::ostringstream out, err;
    ASSERT_EQ(sim::Main(static_cast<int>(argv.size()), argv.data(), in, out, err,
                        PlumwickUnit1::Binding()),
              0)
        << err.str();

    const std::int64_t from = c.FromMs >= 0 ? c.FromMs : reference.GameStart(-c.FromMs);
    const std::int64_t to = c.ToMs < 0 ? reference.EndMs : c.ToMs;
    // Frames at from, from + 1/fps, ... before the end.
    const std::int64_t frames = ((to - from) * c.Fps + 999) / 1000;
    double worst = INFINITY;
    const support::TDecodedClip decoded =
        support::DecodeClip(clip, [&](std::int64_t k, const std::uint8_t* pixels, int stride) {
            const double ms = from + k * 1000.0 / c.Fps;
            const TImage shot(reference.ShotAt(ms));
            ASSERT_EQ(shot.Width(), 320);
            const double psnr = Psnr(shot, pixels, stride);
            if (psnr < worst) worst = psnr;
            EXPECT_GE(psnr, c.MinPsnr) << "frame " << k << " at " << ms << " ms";
        });
    std::filesystem::remove(clip);
    std::filesystem::remove(script);
    std::filesystem::remove(recording);
    EXPECT_EQ(decoded.Width, 320);
    EXPECT_EQ(decoded.Height, 240);
    EXPECT_EQ(decoded.Frames, frames);
    EXPECT_EQ(decoded.FpsNum, c.Fps);
    EXPECT_EQ(decoded.FpsDen, 1);
    EXPECT_NEAR(decoded.DurationUs, frames * 1000000 / c.Fps, 1000000 / c.Fps + 25000);
    std::cout << c.Extension << " worst frame " << worst << " dB\n";

    ASSERT_EQ(decoded.Rate, kRate);
    const std::size_t samples = static_cast<std::size_t>(frames * kRate / c.Fps);
    const std::vector<float> expected = reference.Sound(from, samples);
    if (std::isinf(c.MinPsnr)) {
        // The lossless file holds the mix itself.
        ASSERT_EQ(decoded.Sound.size(), samples);
        for (std::size_t i = 0; i < samples; ++i)
            ASSERT_EQ(decoded.Sound[i], expected[i]) << "sample " << i;
    } else {
        // A lossy coder keeps the sound's shape, in place: the error is well below the signal,
        // and far below it shifted by a millisecond.
        ASSERT_GE(decoded.Sound.size(), samples - 2048);
        const auto error = [&](std::ptrdiff_t shift) {
            double signal = 0, noise = 0;
            for (std::size_t i = 1000; i + 1000 < samples - 2048; ++i) {
                const double e = expected[i];
                const double d = decoded.Sound[static_cast<std::size_t>(
                    std::clamp<std::ptrdiff_t>(i + shift, 0, decoded.Sound.size() - 1))];
                signal += e * e;
                noise += (d - e) * (d - e);
            }
            return 10 * std::log10(signal / noise);
        };
        std::cout << c.Extension << " sound " << error(0) << " dB, shifted " << error(48)
                  << " dB\n";
        EXPECT_GE(error(0), 20.0);
        EXPECT_LT(error(48), error(0) - 6);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ClipTest,
    ::testing::Values(
        TClipCase{".mkv", {}, 0, -1, 60, INFINITY},
        TClipCase{
            ".mkv", {"--fps", "24", "--from", "0.255", "--to", "1.7s"}, 255, 1700, 24, INFINITY},
        TClipCase{".mkv", {"--from", "game:2"}, -2, -1, 60, INFINITY},
        TClipCase{".mkv", {}, 0, -1, 60, INFINITY, true}, TClipCase{".webm", {}, 0, -1, 60, 35},
        TClipCase{".mp4", {}, 0, -1, 60, 35}),
    [](const auto& param) {
        return std::string(param.param.Extension + 1) + std::to_string(param.index);
    });

struct TRun {
    int Status;
    std::string Err;
};

TRun RunSim(std::vector<std::string> args, bool errIsTerminal = false) {
    args.insert(args.begin(), "plumwick-sim");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::istringstream in;
    std::ostringstream out, err;
    const int status = sim::Main(static_cast<int>(argv.size()), argv.data(), in, out, err,
                                 PlumwickUnit1::Binding(), errIsTerminal);
    return {status, err.str()};
}

// A recording of a short game.
std::string Recording() {
    return RecordingOf("press 100 300 left\nrelease 100 300 left\nstep 10\nstep 10\nstep 10\n");
}

TEST(ClipFile, OnlyAWholeClipOfASoundScriptTakesItsName) {
    const auto dir = support::TempPath("clipfile");
    std::filesystem::create_directories(dir);
    const std::string good = Recording();
    std::string wrong = good;
    wrong.replace(wrong.find("expect score 0"), 14, "expect score 7");
    const struct {
        const char* Name;
        std::string Script;
        int Status;
        const char* Error;
        std::vector<std::string> Options = {};
    } cases[] = {
        {"good", good, 0, ""},
        {"check differs", wrong, 1, "line 8: expect: the game is at score 0"},
        {"cut short", good.substr(0, good.find("expect")), 2, "cut short"},
        {"bad line", "click 100 300\nstep 10 50\nstep ten\n", 2, "line 3: step"},
        {"no game 2",
         "click 100 300\nstep 10 5\n",
         2,
         "no game 2 to start at",
         {"--from", "game:2"}},
        {"too large",
         good,
         2,
         "line 5: video: the frame would be 40960 x 30720 pixels",
         {"--scale", "64"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto script = dir / "game.sim";
        std::ofstream(script) << c.Script;
        const auto clip = dir / "clip.webm";
        std::vector<std::string> args = c.Options;
        args.insert(args.end(), {"--video", clip.string(), script.string()});
        const TRun run = RunSim(args);
        EXPECT_EQ(run.Status, c.Status);
        EXPECT_NE(run.Err.find(c.Error), std::string::npos) << run.Err;
        std::filesystem::remove(script);
        // Nothing but the clip, and that only when it was whole.
        std::vector<std::filesystem::path> left;
        for (const auto& e : std::filesystem::directory_iterator(dir)) left.push_back(e.path());
        EXPECT_EQ(left, c.Status == 0 ? std::vector{clip} : std::vector<std::filesystem::path>{});
        if (c.Status == 0) {
            EXPECT_EQ(support::DecodeClip(clip).Frames, 2);
        }
        std::filesystem::remove(clip);
    }
    std::filesystem::remove_all(dir);
}

// A clip being written, in a process of its own, ended by signals from outside: `signals`
// are sent once its temporary file is there, and its end is returned with what it left in its
// directory.
struct TKilledExport {
    int Status = 0;
    std::vector<std::filesystem::path> Left;
};

TKilledExport KillExport(const std::vector<int>& signals, bool ignoreHangUp) {
    const auto dir = support::TempPath("killed");
    std::filesystem::create_directories(dir);
    const auto script = dir / "long.sim";
    // 1000 s of play: far longer than the test waits.
    std::ofstream(script) << "click 100 300\nstep 10 100000\n";
    const auto clip = dir / "clip.webm";
    const pid_t child = fork();
    if (child == 0) {
        if (ignoreHangUp) signal(SIGHUP, SIG_IGN);
        const TRun run = RunSim({"--video", clip.string(), script.string()});
        _exit(run.Status);
    }
    TKilledExport result;
    if (child < 0) {
        ADD_FAILURE() << "fork failed";
        return result;
    }
    const auto unfinished = [&] {
        for (const auto& e : std::filesystem::directory_iterator(dir))
            if (e.path().filename().string().starts_with(".clip.webm.")) return true;
        return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool ended = false;
    while (!unfinished() && std::chrono::steady_clock::now() < deadline) {
        if (waitpid(child, &result.Status, WNOHANG) == child) {
            ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(ended) << "the export ended by itself, status " << result.Status;
    EXPECT_TRUE(unfinished()) << "no temporary file appeared";
    if (!ended) {
        for (const int s : signals) kill(child, s);
        // Should the signals not end it, the test fails rather than waits for 1000 s of clip.
        while (waitpid(child, &result.Status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) kill(child, SIGKILL);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    std::filesystem::remove(script);
    for (const auto& e : std::filesystem::directory_iterator(dir)) result.Left.push_back(e.path());
    std::filesystem::remove_all(dir);
    return result;
}

TEST(ClipFile, AnEndSignalLeavesNoFileAndEndsTheProcessAsItWould) {
    const struct {
        const char* Name;
        std::vector<int> Signals;
        bool IgnoreHangUp;
        int EndedBy;
    } cases[] = {
        {"terminate", {SIGTERM}, false, SIGTERM},
        {"interrupt", {SIGINT}, false, SIGINT},
        {"hang up", {SIGHUP}, false, SIGHUP},
        // Under nohup a hang-up stays ignored: the export goes on, to the next signal.
        {"hang up ignored", {SIGHUP, SIGTERM}, true, SIGTERM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TKilledExport run = KillExport(c.Signals, c.IgnoreHangUp);
        ASSERT_TRUE(WIFSIGNALED(run.Status)) << "status " << run.Status;
        EXPECT_EQ(WTERMSIG(run.Status), c.EndedBy);
        EXPECT_EQ(run.Left, std::vector<std::filesystem::path>{});
    }
}

// A clip's progress: rewritten in place on a terminal, a line now and then in a log.
TEST(ClipFile, ProgressIsRewrittenOnlyOnATerminal) {
    const auto dir = support::TempPath("progress");
    std::filesystem::create_directories(dir);
    const auto script = dir / "game.sim";
    std::ofstream(script) << "click 100 300\nstep 10 2500\n";
    const std::string clip = (dir / "clip.mkv").string();
    const std::vector<std::string> args = {"--video", clip,   "--fps",        "1",
                                           "--scale", "0.25", script.string()};
    const std::string end = "plumwick-sim: wrote " + clip + ": 25 frames, 25 s\n";

    const TRun log = RunSim(args, false);
    ASSERT_EQ(log.Status, 0) << log.Err;
    EXPECT_EQ(log.Err, "plumwick-sim: writing " + clip + ": 10 s\n" + "plumwick-sim: writing " +
                           clip + ": 20 s\n" + end);

    const TRun terminal = RunSim(args, true);
    ASSERT_EQ(terminal.Status, 0) << terminal.Err;
    // One line, rewritten each second from the fifth, and ended once the clip is written.
    EXPECT_TRUE(terminal.Err.starts_with("\rplumwick-sim: writing " + clip + ": 5 s\r"))
        << terminal.Err;
    EXPECT_NE(terminal.Err.find(": 25 s\r" + end), std::string::npos) << terminal.Err;
    EXPECT_EQ(std::count(terminal.Err.begin(), terminal.Err.end(), '\n'), 1) << terminal.Err;
    std::filesystem::remove_all(dir);
}

TEST(ClipFile, TheCommandLineIsJudgedBeforeAnyWork) {
    const struct {
        std::vector<std::string> Args;
        const char* Error;
    } cases[] = {
        {{"--video", "clip.avi", "no-such.sim"}, "'clip.avi' names no format"},
        {{"--video", "", "no-such.sim"}, "--video needs a file name"},
        {{"--video", "c.webm", "--fps", "0", "no-such.sim"}, "--fps: '0'"},
        {{"--video", "c.webm", "--scale", "-1", "no-such.sim"}, "--scale: '-1'"},
        {{"--video", "c.webm", "--from", "game:0", "no-such.sim"}, "--from: 'game:0'"},
        {{"--video", "c.webm", "--from", "3", "--to", "2.5", "no-such.sim"}, "--to must come"},
        {{"--fps", "30", "no-such.sim"}, "go with --video"},
    };
    for (const auto& c : cases) {
        const TRun run = RunSim(c.Args);
        EXPECT_EQ(run.Status, 2) << c.Error;
        EXPECT_NE(run.Err.find(c.Error), std::string::npos) << run.Err;
        EXPECT_EQ(run.Err.find("cannot read"), std::string::npos) << run.Err;
    }
}

TEST(ClipMark, SecondsOrAGame) {
    const struct {
        const char* Text;
        std::optional<std::int64_t> Ms;
        std::optional<std::int32_t> Game;
    } valid[] = {{"0", 0, {}},      {"12", 12000, {}}, {"2.5s", 2500, {}},
                 {"0.0005", 1, {}}, {"game:1", {}, 1}, {"game:12", {}, 12}};
    for (const auto& c : valid) {
        const auto mark = sim::ParseClipMark(c.Text);
        ASSERT_TRUE(mark) << c.Text;
        EXPECT_EQ(mark->Ms, c.Ms) << c.Text;
        EXPECT_EQ(mark->Game, c.Game) << c.Text;
    }
    for (const char* text :
         {"", "s", "-1", "1e9", "nan", "game:", "game:0", "game:x", "2 s", "game:1.5"})
        EXPECT_FALSE(sim::ParseClipMark(text)) << text;
}

}  // namespace
}  // namespace simtest
