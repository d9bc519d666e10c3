// Reading a command line against a table of options: what is accepted and what it yields, each
// error's message, and the help and version texts.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Version.h"

namespace {

// An empty second field marks an option that takes no argument, so `--demo=yes` is refused, while
// `record` needs one. The help lists the options in the order of this table, ahead of `--help` and
// `--version`, which the reader adds itself.
constexpr cli::TOption kOptions[] = {
    {"record", "FILE", "write the game to FILE"},
    {"demo", "", "play by itself"},
};

// With one operand allowed, the second one on a line is the first to be refused: `a --demo b c` is
// reported for 'b'.
constexpr cli::TProgram kProgram{.Name = "tool",
                                 .Operands = "[INPUT]",
                                 .MaxOperands = 1,
                                 .Description = "Does a thing.",
                                 .Options = kOptions,
                                 .Epilogue = "More words."};

// What one reading leaves behind: the parsed line and the text sent to each stream, kept apart so
// that a test can also demand that a stream stayed empty.
struct TResult {
    cli::TCommandLine Line;
    std::string Out;
    std::string Err;
};

// The first word is "tool" whatever the program, so the "bare:" messages expected below can come
// only from the program's Name. The pointers refer into `args`, and no null pointer follows the
// last one, so the reader has to go by the count.
TResult Read(const std::vector<std::string>& args, const cli::TProgram& program = kProgram) {
    std::vector<const char*> argv{"tool"};
    for (const auto& a : args) argv.push_back(a.c_str());
    std::ostringstream out, err;
    cli::TCommandLine line =
        cli::Read(program, static_cast<int>(argv.size()), argv.data(), out, err);
    return {std::move(line), out.str(), err.str()};
}

// The options read, as "name=value" in the order given.
std::vector<std::string> Shown(const cli::TCommandLine& line) {
    // A flag has an empty value and shows as "demo=", just as `--record=` shows as "record=".
    std::vector<std::string> shown;
    for (const auto& [name, value] : line.Options) shown.push_back(std::string(name) + "=" + value);
    return shown;
}

// Args leaves out the program's name, which Read puts in front; Options is written the way Shown
// gives it.
struct TAccepted {
    std::vector<std::string> Args;
    std::vector<std::string> Options;
    std::vector<std::string> Operands;
};

// Only the first `=` splits a word, so `--record=x=y` yields the value "x=y". The first `--` is
// dropped and a second one is an operand, as are a lone `-` and an empty word.
const TAccepted kAccepted[] = {
    {{}, {}, {}},
    {{"--demo", "in"}, {"demo="}, {"in"}},
    {{"--record=a.rec"}, {"record=a.rec"}, {}},
    {{"--record", "a.rec", "in"}, {"record=a.rec"}, {"in"}},
    {{"--record="}, {"record="}, {}},
    // The word after an option that takes an argument is that argument, whatever it looks like.
    {{"--record", "--demo"}, {"record=--demo"}, {}},
    {{"--record=x=y"}, {"record=x=y"}, {}},
    // Options after an operand are options still, until `--`.
    {{"in", "--demo", "--record", "b", "--demo"}, {"demo=", "record=b", "demo="}, {"in"}},
    {{"--", "--demo"}, {}, {"--demo"}},
    {{"--demo", "--", "--"}, {"demo="}, {"--"}},
    {{"-"}, {}, {"-"}},
    {{""}, {}, {""}},
};

TEST(CommandLine, AcceptedLinesGiveTheirOptionsAndOperands) {
    for (const TAccepted& row : kAccepted) {
        SCOPED_TRACE(::testing::PrintToString(row.Args));
        const TResult r = Read(row.Args);
        // No exit code means that the program should go on with its work; help and version set 0
        // here, and errors set kExitUsage.
        EXPECT_EQ(r.Line.Exit, std::nullopt);
        EXPECT_EQ(Shown(r.Line), row.Options);
        EXPECT_EQ(r.Line.Operands, row.Operands);
        EXPECT_EQ(r.Out, "");
        EXPECT_EQ(r.Err, "");
    }
}

// Message is the bare error; the test adds the program's name before it and the pointer to the
// help after it.
struct TRejected {
    std::vector<std::string> Args;
    const char* Message;
};

// An unknown long option is quoted with its value, an unwanted argument names the option alone,
// and a cluster such as `-dx` is reported by its first bad letter.
const TRejected kRejected[] = {
    {{"--bogus"}, "unrecognized option '--bogus'"},
    {{"--bogus=1"}, "unrecognized option '--bogus=1'"},
    {{"--Demo"}, "unrecognized option '--Demo'"},
    {{"-x"}, "invalid option -- 'x'"},
    {{"-dx"}, "invalid option -- 'd'"},
    {{"--record"}, "option '--record' requires an argument"},
    {{"in", "--record"}, "option '--record' requires an argument"},
    {{"--demo=yes"}, "option '--demo' doesn't allow an argument"},
    {{"--version=2"}, "option '--version' doesn't allow an argument"},
    // A second value would replace the first; a flag given twice is the same flag.
    {{"--record", "a", "--record", "b"}, "option '--record' may be given only once"},
    {{"--record=a", "--demo", "--record="}, "option '--record' may be given only once"},
    {{"a", "b"}, "extra operand 'b'"},
    {{"a", "--demo", "b", "c"}, "extra operand 'b'"},
    {{"--", "a", "-b"}, "extra operand '-b'"},
    // The first error ends the reading: --help after it is not seen.
    {{"--bogus", "--help"}, "unrecognized option '--bogus'"},
};

TEST(CommandLine, ErrorsAreOneLineAndAPointerToTheHelp) {
    for (const TRejected& row : kRejected) {
        SCOPED_TRACE(::testing::PrintToString(row.Args));
        const TResult r = Read(row.Args);
        EXPECT_EQ(r.Line.Exit, cli::kExitUsage);
        // The whole text is compared, so a second error reported for the same line would fail the
        // row.
        EXPECT_EQ(r.Err, std::string("tool: ") + row.Message + "\nTry 'tool --help'.\n");
        EXPECT_EQ(r.Out, "");
    }
}

TEST(CommandLine, HelpListsEveryOptionInColumns) {
    // The descriptions start two spaces after the longest option: `--record=FILE` has 13
    // characters, so `--help`, with 6, is followed by 9 spaces.
    const std::string help = "Usage: tool [OPTION]... [INPUT]\n"
                             "Does a thing.\n"
                             "\n"
                             "      --record=FILE  write the game to FILE\n"
                             "      --demo         play by itself\n"
                             "      --help         display this help and exit\n"
                             "      --version      output version information and exit\n"
                             "\n"
                             "More words.\n";
    // Help wins over what comes after it, and over operands too many.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--help"}, {"--demo", "--help", "--bogus"}, {"a", "b", "--help"}}) {
        // For `a b --help` to give the help, the extra operand must not be reported until the rest
        // of the line has been read, unlike an unknown option, which ends the reading at once.
        SCOPED_TRACE(::testing::PrintToString(args));
        const TResult r = Read(args);
        EXPECT_EQ(r.Line.Exit, 0);
        EXPECT_EQ(r.Out, help);
        EXPECT_EQ(r.Err, "");
    }

    // With only a name and a description, the usage line ends after the options, no closing words
    // follow, and the column narrows to fit `--version`.
    const cli::TProgram bare{.Name = "bare", .Description = "Nothing else."};
    EXPECT_EQ(Read({"--help"}, bare).Out, "Usage: bare [OPTION]...\n"
                                          "Nothing else.\n"
                                          "\n"
                                          "      --help     display this help and exit\n"
                                          "      --version  output version information and exit\n");
    // MaxOperands is left unset here, and that allows no operands at all.
    EXPECT_EQ(Read({"x"}, bare).Err, "bare: extra operand 'x'\nTry 'bare --help'.\n");
}

TEST(CommandLine, VersionNamesTheProgramAndThePackage) {
    // Like the help, the version ends the reading, so the unknown option after it raises no error.
    const TResult tool = Read({"--version", "--bogus"});
    EXPECT_EQ(tool.Line.Exit, 0);
    EXPECT_EQ(tool.Err, "");
    // Appended a piece at a time: GCC 12 sees a false -Warray-bounds in a chain of + on a
    // temporary string.
    std::string first = "tool (";
    first += cli::kPackage;
    first += ") ";
    first += cli::kVersion;
    EXPECT_EQ(tool.Out.substr(0, tool.Out.find('\n')), first);

    // A program named like the package itself shows that name once, without the parentheses.
    const cli::TProgram main{.Name = cli::kPackage};
    const TResult mainRun = Read({"--version"}, main);
    EXPECT_EQ(mainRun.Out.substr(0, mainRun.Out.find('\n')),
              std::string(cli::kPackage) + " " + cli::kVersion);
    // The leading newline in the search requires the licence text to start a line of its own.
    EXPECT_NE(mainRun.Out.find("\nLicense MIT "), std::string::npos) << mainRun.Out;
}

}  // namespace
