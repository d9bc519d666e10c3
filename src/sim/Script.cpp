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
                "  step MS [COUNT]       COUNT times: time moves on MS, the clock's timer expires\n"
                "  advance MS            time moves on MS, no expiry\n"
                "  press X Y [BUTTON]    press BUTTON: left (default), right, middle, x1, x2\n"
                "  release X Y [BUTTON]  release BUTTON\n"
                "  click X Y             press and release the left button\n"
                "  dump                  write the scene as one line of JSON\n"
                "  shot FILE [SCALE]     write the window as a PNG image\n"
                "  close                 close the window; the script ends there\n"
                "Blank lines and lines starting with # are skipped.\n"
                "\n"
                "Exit status: 0 when the script ran to its end or to close,\n"
                "2 when the command line is wrong or a line of the script fails."};

// A script line holds one short command; the cap stops endless input (a device, a file that
// is no script) from filling the memory before the line is judged.
constexpr std::size_t kMaxLineBytes = 64 * 1024;

enum class TLineRead { Line, End, TooLong };

// Reads the next line into `text`, without its line feed, as std::getline does, but holds no
// more than kMaxLineBytes of it: a longer line is TooLong, and the rest of it is not read.
// A failure of the stream's buffer sets badbit and ends the reading.
TLineRead ReadLine(std::istream& in, std::string& text) {
    text.clear();
    const std::istream::sentry ok(in, true);
    if (!ok) return TLineRead::End;
    try {
        std::streambuf& buffer = *in.rdbuf();
        for (;;) {
            const int c = buffer.sbumpc();
            if (c == std::char_traits<char>::eof()) {
                in.setstate(std::ios::eofbit);
                return text.empty() ? TLineRead::End : TLineRead::Line;
            }
            if (c == '\n') return TLineRead::Line;
            if (text.size() == kMaxLineBytes) return TLineRead::TooLong;
            text.push_back(static_cast<char>(c));
        }
    } catch (...) {
        in.setstate(std::ios::badbit);
        return TLineRead::End;
    }
}

}  // namespace

int RunScript(TSimulator& simulator, std::istream& script, std::ostream& out, std::ostream& err) {
    std::string text;
    long line = 0;
    while (!simulator.Closed()) {
        ++line;
        const TLineRead read = ReadLine(script, text);
        if (read == TLineRead::TooLong) {
            Report(err, line,
                   "the line is longer than " + std::to_string(kMaxLineBytes) + " bytes");
            return kExitError;
        }
        if (read == TLineRead::End) {
            if (script.bad()) {
                Report(err, line, "cannot read the script");
                return kExitError;
            }
            break;
        }
        if (auto error = simulator.Execute(text, out)) {
            out.flush();
            Report(err, line, *error);
            return kExitError;
        }
    }
    out.flush();
    if (!out) {
        Report(err, line, "cannot write the output");
        return kExitError;
    }
    return kExitOk;
}

int Main(int argc, const char* const* argv, std::istream& in, std::ostream& out,
         std::ostream& err, const TGame& game) {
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
