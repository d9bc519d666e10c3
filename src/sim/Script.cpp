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
#include "replay/Command.h"
#include "replay/Reader.h"

namespace sim {

namespace {

void Report(std::ostream& err, long line, const std::string& message) {
    err << "plumwick-sim: line " << line << ": " << message << '\n';
}

// The program's command line and help, the commands listed from the language's own table.
const cli::TProgram& Program() {
    static const std::string epilogue =
        "Commands:\n" + replay::CommandHelp() +
        "Blank lines and lines starting with # are skipped; a line is at most 64 KiB.\n"
        "A recording holds only the lines the window's recorder writes, each ended by a\n"
        "line feed, every expect line with its trail: shot, dump, close and click are\n"
        "errors in it.\n"
        "\n"
        "Exit status: 0 when the script ran to its end or to close,\n"
        "1 when an expect line does not match the game,\n"
        "2 when the command line is wrong, the script is empty or cut short, or a line\n"
        "of the script fails.";
    static const cli::TProgram program{
        .Name = "plumwick-sim",
        .Operands = "[SCRIPT]",
        .MaxOperands = 1,
        .Description =
            "Play Plumwick without a window, driven by the commands of SCRIPT, one a line.\n"
            "With no SCRIPT, or when SCRIPT is -, read standard input.",
        .Epilogue = epilogue};
    return program;
}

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
         std::ostream& err, const binding::TGameBinding& game) {
    const cli::TCommandLine line = cli::Read(Program(), argc, argv, out, err);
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
