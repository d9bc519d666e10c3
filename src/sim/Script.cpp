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

namespace sim {

namespace {

void Report(std::ostream& err, long line, const std::string& message) {
    err << "plumwick-sim: line " << line << ": " << message << '\n';
}

}  // namespace

int RunScript(TSimulator& simulator, std::istream& script, std::ostream& out, std::ostream& err) {
    std::string text;
    long line = 0;
    while (!simulator.Closed()) {
        ++line;
        if (!std::getline(script, text)) {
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
    if (argc > 2) {
        err << "plumwick-sim: usage: plumwick-sim [SCRIPT]\n";
        return kExitError;
    }
    std::ifstream file;
    if (argc == 2) {
        const std::string path = argv[1];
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
    std::istream& script = argc == 2 ? static_cast<std::istream&>(file) : in;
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
