#include "sim/Script.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "cli/CommandLine.h"
#include "replay/Reader.h"

namespace sim {

namespace {

void Report(std::ostream& err, long line, const std::string& message) {
    err << "plumwick-sim: line " << line << ": " << message << '\n';
}

constexpr cli::TProgram kProgram{
    .Name = "plumwick-sim",
    .Operands = "[SCRIPT]",
    .MaxOperands = 1,
    .Description = "Play Plumwick without a window, driven by the commands of SCRIPT, one a line.\n"
                   "With no SCRIPT, or when SCRIPT is -, read standard input.",
    .Epilogue = "Commands:\n"
                "  size W H              make the client area W x H, as a window resize\n"
                "  step MS [COUNT]       COUNT times (at most 1000000): time moves on MS, the\n"
                "                        clock's timer expires\n"
                "  advance MS            time moves on MS, no expiry\n"
                "  press X Y [BUTTON] [double]\n"
                "                        press BUTTON: left (default), right, middle, x1, x2;\n"
                "                        double: the second press of a double click\n"
                "  release X Y [BUTTON]  release BUTTON\n"
                "  click X Y             press and release the left button\n"
                "  key KEY               press KEY: enter, space, escape, left, up, right,\n"
                "                        down or other\n"
                "  pause                 pause the game, or resume it: no step, time or\n"
                "                        input until the next pause line\n"
                "  dump                  write the scene as one line of JSON\n"
                "  shot FILE [SCALE]     write the window as a PNG image\n"
                "  close                 close the window; the script ends there\n"
                "  expect score N best M steps K [trail HASH]\n"
                "                        check the game's score, best score and the clock\n"
                "                        steps run so far; in a recording, also the trail:\n"
                "                        a fingerprint of the scene after every step\n"
                "  recording VERSION     the first line of a recording of the windowed game,\n"
                "                        which must end with an expect line\n"
                "Blank lines and lines starting with # are skipped; a line is at most 64 KiB.\n"
                "A recording holds only the lines the window's recorder writes, each ended by a\n"
                "line feed, every expect line with its trail: shot, dump, close and click are\n"
                "errors in it.\n"
                "\n"
                "Exit status: 0 when the script ran to its end or to close,\n"
                "1 when an expect line does not match the game,\n"
                "2 when the command line is wrong, the script is empty or cut short, or a line\n"
                "of the script fails."};

}  // namespace

int RunScript(TSimulator& simulator, std::istream& script, std::ostream& out, std::ostream& err) {
    replay::TScriptReader reader(script);
    while (!simulator.Closed()) {
        auto next = reader.Next();
        if (const auto* error = std::get_if<replay::TLineError>(&next)) {
            out.flush();
            Report(err, error->Line, error->Message);
            return kExitError;
        }
        if (std::holds_alternative<std::nullopt_t>(next)) break;
        const replay::TScriptLine& line = std::get<replay::TScriptLine>(next);
        if (auto error = simulator.Run(line.Command, out)) {
            out.flush();
            Report(err, line.Number, *error);
            return simulator.Mismatch() ? kExitMismatch : kExitError;
        }
    }
    out.flush();
    if (!out) {
        Report(err, reader.Line(), "cannot write the output");
        return kExitError;
    }
    return kExitOk;
}

int Main(int argc, const char* const* argv, std::istream& in, std::ostream& out,
         std::ostream& err, const scene::TGameBinding& game) {
    const cli::TCommandLine line = cli::Read(kProgram, argc, argv, out, err);
    if (line.Exit) return *line.Exit;
    const bool fromFile = !line.Operands.empty() && line.Operands.front() != "-";
    std::ifstream file;
    if (fromFile) {
        const std::string& path = line.Operands.front();
        // A directory opens like an empty file and would read as an empty script.
        std::error_code ec;
        if (std::filesystem::is_directory(path, ec)) {
            Report(err, 1, "cannot read '" + path + "': it is a directory");
            return kExitError;
        }
        file.open(path);
        if (!file) {
            const int code = errno;
            Report(err, 1, "cannot read '" + path + "': " + std::strerror(code));
            return kExitError;
        }
    }
    std::istream& script = fromFile ? static_cast<std::istream&>(file) : in;
    std::unique_ptr<TSimulator> simulator;
    try {
        simulator = std::make_unique<TSimulator>(game);
    } catch (const std::exception& e) {
        err << "plumwick-sim: cannot create the game's form: " << e.what() << '\n';
        return kExitError;
    }
    return RunScript(*simulator, script, out, err);
}

}  // namespace sim
