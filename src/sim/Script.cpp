/*
 * Runs the command-line program: Main reads the options, opens the script, builds the simulator
 * and, for a video, a recorder around it. Both ways of playing share PlayLines, which differs only
 * in the callable it is given: the simulator's own Run, or the recorder's, which draws and mixes
 * around it. The first fault ends the run and decides the exit status, and messages go to the
 * error stream, apart from the script's output. A clip is finished only after its script has
 * played without a fault.
 */
#include "sim/Script.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "cli/CommandLine.h"
#include "replay/Command.h"
#include "replay/Reader.h"
#include "sim/Clip.h"

namespace sim {

namespace {

void Report(std::ostream& err, long line, const std::string& message) {
    err << "plumwick-sim: line " << line << ": " << message << '\n';
}

// A name added here needs its own branch in ReadClipOptions: the loop there takes an unknown one
// without complaint and merely sets `other`.
constexpr cli::TOption kOptions[] = {
    {"video", "OUT", "play the script into the video clip OUT (see Videos)"},
    {"scale", "S", "with --video: draw at S device pixels per unit (default 1)"},
    {"fps", "N", "with --video: N frames a second (default 60)"},
    {"from", "WHEN", "with --video: start the clip at WHEN (default the start)"},
    {"to", "WHEN", "with --video: end the clip at WHEN (default the end)"},
    {"ghost", "FILE", "race a ghost of the best game of the recording FILE"},
};

// The program's command line and help, the commands listed from the language's own table.
const cli::TProgram& Program() {
    // Built on the first call and kept until the process ends, so the returned reference stays
    // valid. It comes before `program`, which is built from it.
    static const std::string epilogue =
        "Commands:\n" + replay::CommandHelp() +
        "Blank lines and lines starting with # are skipped; a line is at most 64 KiB.\n"
        "A recording holds only the lines the window's recorder writes, each ended by a\n"
        "line feed, every expect line with its trail: shot, dump, ghost, close and\n"
        "click are errors in it.\n"
        "\n"
        "Videos:\n"
        "With --video OUT the script is played into a clip with its sound, each frame\n"
        "the scene of the last clock step at or before its time; shot and dump lines\n"
        "still work. OUT's extension, in any case, chooses the format:\n" +
        video::FormatHelp() +
        "WHEN is a time in seconds on the game's clock (12, 2.5 or 2.5s) or game:N, the\n"
        "Nth game of the script, from its first tap to the dismissal of its result.\n"
        "The file is written under a temporary name and takes the name OUT only when the\n"
        "script ran through and every check in it held; an export ended by SIGINT,\n"
        "SIGTERM or SIGHUP removes it. Clips of 5 s or more show their progress on\n"
        "standard error. A ghost (--ghost, or a ghost line) is drawn in the clip as in\n"
        "shots, at 45% opacity.\n"
        "\n"
        "Exit status: 0 when the script ran to its end or to close,\n"
        "1 when an expect line does not match the game,\n"
        "2 when the command line is wrong, the script is empty or cut short, a line\n"
        "of the script fails, or the clip cannot be written.";
    static const cli::TProgram program{
        .Name = "plumwick-sim",
        .Operands = "[SCRIPT]",
        .MaxOperands = 1,
        .Description =
            "Play Plumwick without a window, driven by the commands of SCRIPT, one a line.\n"
            "With no SCRIPT, or when SCRIPT is -, read standard input.",
        .Options = kOptions,
        .Epilogue = epilogue};
    return program;
}

// For faults of the command line, which have no script line to name.
void Usage(std::ostream& err, const std::string& message) {
    err << "plumwick-sim: " << message << "\nTry 'plumwick-sim --help'.\n";
}

// The clip options of a command line: std::nullopt without --video. Errors are written to
// `err` and make `status` kExitUsage.
std::optional<TClipOptions> ReadClipOptions(const cli::TCommandLine& line, std::ostream& err,
                                            int& status) {
    std::optional<TClipOptions> clip;
    TClipOptions options;
    // Judged only after the loop, so that the options may come in any order: --fps 30 may stand
    // before --video.
    bool video = false, other = false;
    // Gives std::nullopt, which a command line without --video gives too; the caller tells the two
    // apart by `status` alone.
    const auto fail = [&](const std::string& message) {
        Usage(err, message);
        status = cli::kExitUsage;
        return std::nullopt;
    };
    for (const auto& [name, value] : line.Options) {
        if (name == "video") {
            if (value.empty()) return fail("--video needs a file name, not an empty one");
            const auto format = video::FormatOf(value);
            if (!format)
                return fail("--video: " + replay::Shown(value, 200) +
                            " names no format it writes (.webm, .mp4 or .mkv)");
            options.Path = value;
            options.Format = *format;
            video = true;
            continue;
        }
        // Passed over before `other` is set, because a ghost needs no --video; Main carries this
        // option out itself.
        if (name == "ghost") continue;
        other = true;
        if (name == "scale") {
            double scale = 0;
            const auto [end, ec] =
                std::from_chars(value.data(), value.data() + value.size(), scale);
            // The test of `end` refuses trailing text such as "2x". Writing !(scale > 0) rather
            // than scale <= 0 also refuses "nan", which from_chars reads and which compares false
            // with everything.
            if (ec != std::errc() || end != value.data() + value.size() || !(scale > 0) ||
                scale > 64)
                return fail("--scale: " + replay::Shown(value) +
                            " is no number above 0 and at most 64");
            options.Scale = scale;
        } else if (name == "fps") {
            int fps = 0;
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), fps);
            // "29.97" stops at the dot and is refused by the test of `end`; a number too large for
            // an int is refused through `ec`.
            if (ec != std::errc() || end != value.data() + value.size() || fps < 1 || fps > 240)
                return fail("--fps: " + replay::Shown(value) + " is no whole number from 1 to 240");
            options.Fps = fps;
        } else if (name == "from" || name == "to") {
            const auto mark = ParseClipMark(value);
            if (!mark)
                return fail("--" + std::string(name) + ": " + replay::Shown(value) +
                            " is neither seconds nor game:N");
            (name == "from" ? options.From : options.To) = *mark;
        }
    }
    if (!video) {
        if (other) return fail("--scale, --fps, --from and --to go with --video");
        return std::nullopt;
    }
    // Only marks of the same kind can be compared before the script runs, as the time of a game is
    // known only once it is played. With --to 0 and no --from this test is passed over, and Finish
    // reports the empty range.
    if (options.From.Ms && options.To.Ms && *options.To.Ms <= *options.From.Ms)
        return fail("--to must come after --from");
    // The same game twice is allowed, unlike the same time twice: from game:2 to game:2 is the
    // whole second game.
    if (options.From.Game && options.To.Game && *options.To.Game < *options.From.Game)
        return fail("--to names a game before --from's");
    clip = std::move(options);
    return clip;
}

// Plays the script line by line through `run`, which gives the fault of a line it cannot play;
// stops at the first fault, with its status, or when the simulator is closed.
template <typename TRun>
int PlayLines(TSimulator& simulator, std::istream& script, std::ostream& out, std::ostream& err,
              TRun&& run) {
    replay::TScriptReader reader(script);
    // Tested before each read, so a faulty line after the one that closed the simulator is never
    // reported.
    while (!simulator.Closed()) {
        auto next = reader.Next();
        if (const auto* error = std::get_if<replay::TLineError>(&next)) {
            // What the earlier lines wrote goes out before the message, which keeps the order
            // where both streams end in one place.
            out.flush();
            Report(err, error->Line, error->Message);
            return kExitError;
        }
        // The script's end, the third thing the reader can give besides a fault and a line.
        if (std::holds_alternative<std::nullopt_t>(next)) break;
        const replay::TScriptLine& line = std::get<replay::TScriptLine>(next);
        if (const std::optional<std::string> error = run(line.Command)) {
            out.flush();
            Report(err, line.Number, *error);
            // The simulator knows whether the fault was a mismatch; any other fault of a line
            // gives the general error status.
            return simulator.Mismatch() ? kExitMismatch : kExitError;
        }
    }
    out.flush();
    // Tested after the flush, since a write that fails may show only when the buffer is emptied. A
    // script that played through still fails if its output was lost.
    if (!out) {
        Report(err, reader.Line(), "cannot write the output");
        return kExitError;
    }
    return kExitOk;
}

// Plays the script into the clip; the file is written only when the whole script ran.
int RunClip(TSimulator& simulator, TClipRecorder& clip, std::istream& script, std::ostream& out,
            std::ostream& err) {
    const int status = PlayLines(simulator, script, out, err,
                                 [&](const auto& command) -> std::optional<std::string> {
                                     // Drawing and writing frames throw, while the simulator
                                     // returns its faults. Turned into a returned fault here, an
                                     // exception is reported with the number of the line being
                                     // played.
                                     try {
                                         return clip.Run(command, out);
                                     } catch (const video::EVideoError& e) {
                                         return std::string("video: ") + e.what();
                                     }
                                 });
    // Leaving without Finish is what keeps a failed script from giving the file its final name.
    if (status != kExitOk) return status;
    // Finish still draws the frames left in the range, so it can fail after every line has
    // succeeded; its message names no line, as it concerns the whole clip.
    if (const auto error = clip.Finish()) {
        err << "plumwick-sim: video: " << *error << '\n';
        return kExitError;
    }
    return kExitOk;
}

}  // namespace

int RunScript(TSimulator& simulator, std::istream& script, std::ostream& out, std::ostream& err) {
    return PlayLines(simulator, script, out, err,
                     [&](const auto& command) { return simulator.Run(command, out); });
}

int Main(int argc, const char* const* argv, std::istream& in, std::ostream& out, std::ostream& err,
         const binding::TGameBinding& game, bool errIsTerminal) {
    const cli::TCommandLine line = cli::Read(Program(), argc, argv, out, err);
    if (line.Exit) return *line.Exit;
    int status = kExitOk;
    std::optional<TClipOptions> clipOptions = ReadClipOptions(line, err, status);
    // An empty result alone is no error, so `status` is what is tested.
    if (status != kExitOk) return status;
    const bool fromFile = !line.Operands.empty() && line.Operands.front() != "-";
    std::ifstream file;
    if (fromFile) {
        const std::string& path = line.Operands.front();
        // A directory opens like an empty file and would read as an empty script.
        std::error_code ec;
        // With `ec` given, a path that cannot be examined throws nothing and counts as no
        // directory; the open below then gives the reason.
        if (std::filesystem::is_directory(path, ec)) {
            Report(err, 1, "cannot read '" + path + "': it is a directory");
            return kExitError;
        }
        file.open(path);
        if (!file) {
            // Taken before the message is put together, as later calls may change errno.
            const int code = errno;
            Report(err, 1, "cannot read '" + path + "': " + std::strerror(code));
            return kExitError;
        }
    }
    std::istream& script = fromFile ? static_cast<std::istream&>(file) : in;
    // Declared before the simulator and so destroyed after it: the sink handed to the simulator
    // reaches the recorder through `listener`. The recorder's destructor does not use the
    // simulator.
    std::unique_ptr<TClipRecorder> clip;
    // The clip hears the game's cues.
    TClipRecorder* listener = nullptr;
    // The simulator wants its sink when it is made, and the recorder wants the simulator. The sink
    // therefore holds a reference to `listener`, still null, and drops cues until it is set.
    // Without --video the sink stays empty.
    binding::TCueSink cues;
    if (clipOptions)
        cues = [&listener](binding::TCue cue) {
            if (listener) listener->Cue(cue);
        };
    std::unique_ptr<TSimulator> simulator;
    try {
        simulator = std::make_unique<TSimulator>(game, std::move(cues));
    } catch (const std::exception& e) {
        err << "plumwick-sim: cannot create the game's form: " << e.what() << '\n';
        return kExitError;
    }
    // Played like a ghost line of the script, but before the first line is read, so the ghost is
    // there from the start.
    for (const auto& [name, value] : line.Options) {
        if (name != "ghost") continue;
        if (const auto error = simulator->Run(replay::TGhostLine{value}, out)) {
            err << "plumwick-sim: --" << *error << '\n';
            return kExitError;
        }
    }
    if (!clipOptions) return RunScript(*simulator, script, out, err);
    clipOptions->Progress = &err;
    clipOptions->ProgressInPlace = errIsTerminal;
    // The options are moved out here, so `clipOptions` must not be read afterwards; Progress has
    // to be set before.
    clip = std::make_unique<TClipRecorder>(*simulator, std::move(*clipOptions), game);
    // From here on cues reach the recorder, before any script line has run.
    listener = clip.get();
    return RunClip(*simulator, *clip, script, out, err);
}

}  // namespace sim
