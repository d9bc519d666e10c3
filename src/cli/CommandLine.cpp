/*
 * Reads the arguments in one pass from left to right, matching long options against the program's
 * own table followed by --help and --version. The help is laid out from the same combined table,
 * so it lists just what is accepted. An error or a built-in option ends the pass at once with Exit
 * set; otherwise Exit stays empty and the caller works through the collected options and operands.
 */
#include "cli/CommandLine.h"

#include <algorithm>
#include <ostream>

#include "cli/Version.h"

namespace cli {

namespace {

constexpr TOption kHelpOption{"help", "", "display this help and exit"};
constexpr TOption kVersionOption{"version", "", "output version information and exit"};

// The program's options and then the two every program has, in the order the help lists them.
std::vector<const TOption*> AllOptions(const TProgram& program) {
    // The pointers lead into the caller's table, which must outlive them. The program's options
    // come first, so a lookup by name meets them before the built-in two.
    std::vector<const TOption*> all;
    for (const TOption& option : program.Options) all.push_back(&option);
    all.push_back(&kHelpOption);
    all.push_back(&kVersionOption);
    return all;
}

std::string Synopsis(const TOption& option) {
    std::string text = "--";
    text += option.Name;
    if (!option.Argument.empty()) {
        text += '=';
        text += option.Argument;
    }
    return text;
}

// An error message around a quoted word, such as "option '--record' requires an argument".
std::string Message(std::string_view before, std::string_view quoted, std::string_view after = "") {
    std::string text(before);
    text += '\'';
    text += quoted;
    text += '\'';
    text += after;
    return text;
}

void PrintHelp(const TProgram& program, std::ostream& out) {
    out << "Usage: " << program.Name << " [OPTION]...";
    if (!program.Operands.empty()) out << ' ' << program.Operands;
    out << '\n' << program.Description << "\n\n";
    const auto all = AllOptions(program);
    std::size_t width = 0;
    for (const TOption* option : all) width = std::max(width, Synopsis(*option).size());
    // The columns of GNU's help: the long options indented past where a short one would be.
    for (const TOption* option : all) {
        const std::string synopsis = Synopsis(*option);
        // With --version as the widest synopsis (9 characters), --help (6) gets 9 - 6 + 2 = 5
        // spaces, so the help texts line up two columns past the widest.
        out << "      " << synopsis << std::string(width - synopsis.size() + 2, ' ') << option->Help
            << '\n';
    }
    if (!program.Epilogue.empty()) out << '\n' << program.Epilogue << '\n';
}

void PrintVersion(const TProgram& program, std::ostream& out) {
    out << program.Name;
    if (program.Name != kPackage) out << " (" << kPackage << ')';
    out << ' ' << kVersion << '\n'
        << "License MIT <https://spdx.org/licenses/MIT.html>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace

TCommandLine Read(const TProgram& program, int argc, const char* const* argv, std::ostream& out,
                  std::ostream& err) {
    TCommandLine line;
    // Returns a copy of what was read so far with Exit set, so Exit has to be looked at before the
    // rest is used.
    auto fail = [&](const std::string& message) {
        err << program.Name << ": " << message << "\nTry '" << program.Name << " --help'.\n";
        line.Exit = kExitUsage;
        return line;
    };
    const auto all = AllOptions(program);
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // After -- even a word with dashes is an operand, a second -- included. An empty argument
        // is one too, having no leading dash.
        if (optionsEnded || arg == "-" || !arg.starts_with('-')) {
            line.Operands.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (!arg.starts_with("--")) {
            return fail(Message("invalid option -- ", arg.substr(1, 1)));
        }
        const std::size_t equals = arg.find('=');
        // In --record=a.txt the equals sign is at 8, so the name is the 6 characters from 2 on.
        const std::string_view name = arg.substr(2, equals == arg.npos ? arg.npos : equals - 2);
        const auto found = std::find_if(
            all.begin(), all.end(), [&](const TOption* option) { return option->Name == name; });
        if (found == all.end()) return fail(Message("unrecognized option ", arg));
        const TOption& option = **found;
        std::string value;
        if (option.Argument.empty()) {
            if (equals != arg.npos) {
                return fail(
                    Message("option ", arg.substr(0, equals), " doesn't allow an argument"));
            }
        } else if (equals != arg.npos) {
            // An empty value, as in --name=, still counts as an argument given.
            value = arg.substr(equals + 1);
        } else if (i + 1 < argc) {
            // The next word is taken whatever it looks like: in --record --help the value is
            // --help. Advancing i keeps it from being read again as an option.
            value = argv[++i];
        } else {
            return fail(Message("option ", arg, " requires an argument"));
        }
        if (&option == &kHelpOption || &option == &kVersionOption) {
            (&option == &kHelpOption ? PrintHelp : PrintVersion)(program, out);
            line.Exit = 0;
            return line;
        }
        // A second value would silently replace the first: which file or figure was meant is
        // not for the program to guess. A flag given twice is the same flag.
        if (!option.Argument.empty() &&
            std::any_of(line.Options.begin(), line.Options.end(),
                        [&](const auto& given) { return given.first == option.Name; })) {
            return fail(
                Message("option ", "--" + std::string(option.Name), " may be given only once"));
        }
        // The stored name is a view into the option table, not into argv.
        line.Options.emplace_back(option.Name, std::move(value));
    }
    if (line.Operands.size() > program.MaxOperands) {
        // Indices start at 0, so with MaxOperands 1 this names the second operand, the first one
        // too many.
        return fail(Message("extra operand ", line.Operands[program.MaxOperands]));
    }
    return line;
}

}  // namespace cli
