// A program's command line read the GNU way from a table of its options. Every program also
// gets --help and --version. An option has a long name and may take an argument, given as
// `--name=VALUE` or `--name VALUE`; options and operands come in any order, `--` ends the
// options and a lone `-` is an operand.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cli {

// The exit status of a program called the wrong way.
inline constexpr int kExitUsage = 2;

struct TOption {
    std::string_view Name;      // without the leading dashes
    std::string_view Argument;  // the argument's name in the help; empty: none taken
    std::string_view Help;      // one line
};

struct TProgram {
    std::string_view Name = {};
    std::string_view Operands = {};  // as the usage line shows them, such as "[SCRIPT]"
    std::size_t MaxOperands = 0;
    std::string_view Description = {};  // what the program does, after the usage line
    std::span<const TOption> Options = {};
    std::string_view Epilogue = {};  // after the options in the help
};

struct TCommandLine {
    // Set when the program ends at once with this status, its output printed already: 0 after
    // --help or --version, kExitUsage after an error.
    std::optional<int> Exit;
    // The program's own options in the order given, with their arguments ("" for none).
    std::vector<std::pair<std::string_view, std::string>> Options;
    std::vector<std::string> Operands;
};

// Reads argv[1..argc) against `program`'s options. --help and --version print to `out`; an
// unknown option, a missing or unwanted argument, a second use of an option that takes an
// argument, or an operand beyond MaxOperands prints a one-line error and a pointer to --help
// to `err`. The first of these met ends the reading, except extra operands, which are judged
// once all options are read.
TCommandLine Read(const TProgram& program, int argc, const char* const* argv, std::ostream& out,
                  std::ostream& err);

}  // namespace cli
