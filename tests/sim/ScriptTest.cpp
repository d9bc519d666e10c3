// The script reader and its errors: what a bad line reports, that nothing after it runs, and
// how the program treats its command line and its script file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "SmallForm.h"
#include "scene/Form.h"
#include "sim/Script.h"
#include "support/TempPath.h"

namespace simtest {
namespace {

// Scripts are run against the small form and judged by three results: the exit status, what was
// printed, and the error text, which is compared whole wherever it is checked. Printed dumps are
// matched only by their opening time field or by counting lines, so changes in the rest of a dump
// do not touch these tests. RunOnSmallForm exercises the reader alone, while ProgramTest::Main
// adds the command line and the opening of files. Two tests build the simulator themselves, one to
// look at its state afterwards and one to feed it a stream that is not a string.
struct TRun {
    int Status;
    std::string Out;
    std::string Err;
};

// Each call builds a new simulator and form, so neither the clock nor the pause state carries over
// from one row of a table to the next.
TRun RunOnSmallForm(const std::string& script) {
    // The log is declared before the simulator so that it is destroyed after it: the form keeps a
    // reference to the log and sets Freed there in its destructor.
    TSmallFormLog log;
    sim::TSimulator simulator(SmallGame(log));
    std::istringstream in(script);
    std::ostringstream out, err;
    const int status = sim::RunScript(simulator, in, out, err);
    // The texts are copied out of the local streams, so the result stays valid once the simulator
    // and the streams are gone.
    return {status, out.str(), err.str()};
}

struct TBadScript {
    // Rows leave out the closing line feed, since the test adds it. A \x escape in a literal takes
    // in every hexadecimal digit after it, so a row that needs byte 1 followed by 'e' has to split
    // its literal in two; otherwise the 'e' would become part of the escape.
    std::string Script;
    std::string Error;  // the whole standard-error text
};

// One byte more than the 40 that a message shows. substr(1) leaves 40 bytes and is printed whole,
// while all 41 are cut to 40 and followed by "...". The limit counts bytes of the script, not of
// the escaped text: 'st', byte 1 and the 37 bytes of substr(4) make 40, though byte 1 is printed
// as four characters. The table below uses this string in its initializers, so it must stay
// defined above it.
const std::string kLongName(41, 'x');

// Every row stops with status 2 at the line named, having printed nothing.
const TBadScript kBadScripts[] = {
    {"frobnicate", "plumwick-sim: line 1: unknown command 'frobnicate'\n"},
    {"DUMP", "plumwick-sim: line 1: unknown command 'DUMP'\n"},
    {"st\x01"
     "ep 10",
     "plumwick-sim: line 1: unknown command 'st\\x01ep'\n"},
    {"\n# a comment\n  \t\n   # indented comment\nstep",
     "plumwick-sim: line 5: step: missing MS\n"},
    {"step ten", "plumwick-sim: line 1: step: malformed number 'ten' for MS "
                 "(a whole number from 0 to 4294967295)\n"},
    {"step -1", "plumwick-sim: line 1: step: malformed number '-1' for MS "
                "(a whole number from 0 to 4294967295)\n"},
    {"step +5", "plumwick-sim: line 1: step: malformed number '+5' for MS "
                "(a whole number from 0 to 4294967295)\n"},
    {"step 10 2x", "plumwick-sim: line 1: step: malformed number '2x' for COUNT "
                   "(a whole number from 0 to 1000000)\n"},
    {"step 4294967296", "plumwick-sim: line 1: step: MS '4294967296' does not fit the 32-bit "
                        "millisecond counter (at most 4294967295)\n"},
    {"step 10 4294967296", "plumwick-sim: line 1: step: COUNT '4294967296' is too large "
                           "(at most 1000000)\n"},
    {"advance 99999999999999999999999", "plumwick-sim: line 1: advance: MS "
                                        "'99999999999999999999999' does not fit the 32-bit "
                                        "millisecond counter (at most 4294967295)\n"},
    {"advance 1.5", "plumwick-sim: line 1: advance: malformed number '1.5' for MS "
                    "(a whole number from 0 to 4294967295)\n"},
    {"advance", "plumwick-sim: line 1: advance: missing MS\n"},
    {"size 100", "plumwick-sim: line 1: size: missing H\n"},
    {"size -1 10", "plumwick-sim: line 1: size: negative size '-1' for W\n"},
    {"size 10 -99999999999999999999", "plumwick-sim: line 1: size: negative size "
                                      "'-99999999999999999999' for H\n"},
    {"size 1e3 10", "plumwick-sim: line 1: size: malformed number '1e3' for W "
                    "(a whole number from 0)\n"},
    {"size 2147483648 1", "plumwick-sim: line 1: size: W '2147483648' is too large "
                          "(at most 2147483647)\n"},
    {"press nan 10", "plumwick-sim: line 1: press: malformed number 'nan' for X "
                     "(a finite decimal number)\n"},
    {"press 10 -inf", "plumwick-sim: line 1: press: malformed number '-inf' for Y "
                      "(a finite decimal number)\n"},
    {"release 1e39 0", "plumwick-sim: line 1: release: X '1e39' is out of range (0, or a "
                       "magnitude from about 1.4e-45 to 3.4e38)\n"},
    {"press 1e-400 0", "plumwick-sim: line 1: press: X '1e-400' is out of range (0, or a "
                       "magnitude from about 1.4e-45 to 3.4e38)\n"},
    {"press 0 1e-50", "plumwick-sim: line 1: press: Y '1e-50' is out of range (0, or a "
                      "magnitude from about 1.4e-45 to 3.4e38)\n"},
    {"click 0 -1e400", "plumwick-sim: line 1: click: Y '-1e400' is out of range (0, or a "
                       "magnitude from about 1.4e-45 to 3.4e38)\n"},
    {"click 0x10 0", "plumwick-sim: line 1: click: malformed number '0x10' for X "
                     "(a finite decimal number)\n"},
    {"click 10,5 0", "plumwick-sim: line 1: click: malformed number '10,5' for X "
                     "(a finite decimal number)\n"},
    {"press 10", "plumwick-sim: line 1: press: missing Y\n"},
    {"press 10 10 upper", "plumwick-sim: line 1: press: unknown button 'upper' "
                          "(left, right, middle, x1 or x2)\n"},
    {"release 10 10 left now", "plumwick-sim: line 1: release: unexpected 'now' after the "
                               "arguments\n"},
    {"click 1 2 left", "plumwick-sim: line 1: click: unexpected 'left' after the arguments\n"},
    {"step 10 1 1", "plumwick-sim: line 1: step: unexpected '1' after the arguments\n"},
    {"step 10 1000001", "plumwick-sim: line 1: step: COUNT '1000001' is too large (at most "
                        "1000000)\n"},
    {"step 10 99999999999", "plumwick-sim: line 1: step: COUNT '99999999999' is too large (at "
                            "most 1000000)\n"},
    {"dump # no trailing comments", "plumwick-sim: line 1: dump: unexpected '#' after the "
                                    "arguments\n"},
    {"close now", "plumwick-sim: line 1: close: unexpected 'now' after the arguments\n"},
    {"shot", "plumwick-sim: line 1: shot: missing FILE\n"},
    {"shot a.png 0", "plumwick-sim: line 1: shot: SCALE '0' is out of range (above 0, at most "
                     "16)\n"},
    {"shot a.png 17", "plumwick-sim: line 1: shot: SCALE '17' is out of range (above 0, at "
                      "most 16)\n"},
    {"shot a.png nan", "plumwick-sim: line 1: shot: malformed number 'nan' for SCALE (a finite "
                       "decimal number)\n"},
    {"shot a.png 1e-400", "plumwick-sim: line 1: shot: SCALE '1e-400' is out of range (above 0, "
                          "at most 16)\n"},
    {"shot a.png 2 3", "plumwick-sim: line 1: shot: unexpected '3' after the arguments\n"},
    {"size 0 10\nshot a.png", "plumwick-sim: line 2: shot: the client area is empty\n"},
    {"shot a.png 1e-300", "plumwick-sim: line 1: shot: the image would be 0 x 0 pixels\n"},
    {"size 1 1000\nshot a.png 0.0000001", "plumwick-sim: line 2: shot: the image would be "
                                          "0 x 1 pixels\n"},
    {"size 2147483647 100\nshot a.png 1.5", "plumwick-sim: line 2: shot: the image would be "
                                            "3221225471 x 150 pixels (Cairo makes images of "
                                            "at most 32767 x 32767 pixels)\n"},
    {"size 1 2148\nshot a.png 15.26", "plumwick-sim: line 2: shot: the image would be 16 x "
                                      "32779 pixels (Cairo makes images of at most 32767 x "
                                      "32767 pixels)\n"},
    {"shot /nonexistent-dir/a.png", "plumwick-sim: line 1: shot: cannot write "
                                    "'/nonexistent-dir/a.png': No such file or directory\n"},
    {"shot /dev/null/a.png", "plumwick-sim: line 1: shot: cannot write '/dev/null/a.png': Not a "
                             "directory\n"},
    {"release 1 2 double", "plumwick-sim: line 1: release: unknown button 'double' (left, "
                           "right, middle, x1 or x2)\n"},
    {"press 1 2 double left", "plumwick-sim: line 1: press: unexpected 'left' after the "
                              "arguments\n"},
    {"key", "plumwick-sim: line 1: key: missing KEY\n"},
    {"expect score 1 bst 2 steps 3", "plumwick-sim: line 1: expect: 'bst' where 'best' belongs "
                                     "(expect score N best M steps K [trail HASH])\n"},
    {"expect score -1 best 2 steps 3", "plumwick-sim: line 1: expect: malformed number '-1' for "
                                       "N (a whole number from 0 to 2147483647)\n"},
    {"expect score 0 best 0 steps 0 trail 12", "plumwick-sim: line 1: expect: malformed "
                                               "fingerprint '12' for HASH (16 hexadecimal "
                                               "digits)\n"},
    {"expect score 0 best 0 steps 0 trail 0123456789abcdef", "plumwick-sim: line 1: expect: "
                                                             "only a recording has a trail to "
                                                             "check\n"},
    {"recording 0", "plumwick-sim: line 1: recording: version 0 is not one this program reads "
                    "(1 to 2)\n"},
    {"step 1\nrecording 1", "plumwick-sim: line 2: recording: only the first command may say "
                            "that the script is a recording\n"},
    // While paused the game takes no step, time or input; a size change it takes.
    {"pause 1", "plumwick-sim: line 1: pause: unexpected '1' after the arguments\n"},
    {"pause\nstep 10", "plumwick-sim: line 2: step: the game is paused; a pause line resumes it\n"},
    {"pause\nsize 300 200\nadvance 1",
     "plumwick-sim: line 3: advance: the game is paused; a pause line resumes it\n"},
    {"pause\npause\npause\nclick 1 1",
     "plumwick-sim: line 4: click: the game is paused; a pause line resumes it\n"},
    {"pause\nkey space",
     "plumwick-sim: line 2: key: the game is paused; a pause line resumes it\n"},
    // Long input: a token in a message is cut after 40 bytes, and a line is read up to 64 KiB.
    {kLongName.substr(1), "plumwick-sim: line 1: unknown command '" + kLongName.substr(1) + "'\n"},
    {kLongName, "plumwick-sim: line 1: unknown command '" + kLongName.substr(1) + "'...\n"},
    {"step " + std::string(60000, '7'), "plumwick-sim: line 1: step: MS '" + std::string(40, '7') +
                                            "'... does not fit the 32-bit "
                                            "millisecond counter (at most 4294967295)\n"},
    {"st\x01" + kLongName,
     "plumwick-sim: line 1: unknown command 'st\\x01" + kLongName.substr(4) + "'...\n"},
    {"step 1 2" + std::string(30000, ' ') + "3 4 5", "plumwick-sim: line 1: step: unexpected '3' "
                                                     "after the arguments\n"},
    {"click 1 " + std::string(32000, '2') + std::string(33000, ' '),
     "plumwick-sim: line 1: click: Y '" + std::string(40, '2') +
         "'... is out of range (0, or a "
         "magnitude from about 1.4e-45 to 3.4e38)\n"},
    {"advance 1\n" + std::string(65537, '#'), "plumwick-sim: line 2: the line is longer than "
                                              "65536 bytes\n"},
};

// A row of several lines sets up its state first and fails at its last line. For example, "size 1
// 2148" runs silently, and the shot at scale 15.26 then needs 15.26 x 32778.48 pixels, which the
// message gives as 16 x 32779, over the limit of 32767. A new row must print nothing before its
// error, because the output is expected to be empty.
TEST(ScriptErrors, EachBadLineStopsTheScriptWithItsLineAndMessage) {
    for (const TBadScript& row : kBadScripts) {
        // The trace is cut to 80 characters because some rows are tens of thousands of bytes long
        // and would bury the failure message.
        SCOPED_TRACE(row.Script.substr(0, 80));
        // The added line feed ends the row's last line, and the dump after it is the probe: had
        // the script gone on past the error, the dump would have printed a line and Out would not
        // be empty.
        const TRun run = RunOnSmallForm(row.Script + "\ndump\n");
        EXPECT_EQ(run.Status, sim::kExitError);
        EXPECT_EQ(run.Err, row.Error);
        EXPECT_EQ(run.Out, "") << "the dump after the bad line must not run";
    }
}

TEST(ScriptErrors, LinesBeforeTheErrorHaveRunAndTheirOutputIsKept) {
    const TRun run = RunOnSmallForm("advance 5\ndump\n\nbogus\ndump\n");
    EXPECT_EQ(run.Status, sim::kExitError);
    EXPECT_EQ(run.Err, "plumwick-sim: line 4: unknown command 'bogus'\n");
    // With a start position of 0, rfind can match only at the very beginning, so this is a test
    // for a prefix. The whole output is shown on failure.
    EXPECT_EQ(run.Out.rfind("{\"time\": 5, ", 0), 0u) << run.Out;
    // A dump is a single line of output, so one line feed proves that the first dump ran and the
    // second did not.
    EXPECT_EQ(std::count(run.Out.begin(), run.Out.end(), '\n'), 1);
}

// In each of the three lines the arguments before the bad one are valid. A command that acted on
// arguments as it read them would leave a trace here, so all of them must be checked before the
// first takes effect.
TEST(ScriptErrors, ARejectedLineChangesNothing) {
    TSmallFormLog log;
    sim::TSimulator simulator(SmallGame(log));
    std::ostringstream out;
    // Execute gives back an error if the line was refused. The width 300 is good and only the
    // height is bad, so the width of 400 checked below shows that the good half was not applied by
    // itself.
    EXPECT_TRUE(simulator.Execute("size 300 -1", out).has_value());
    EXPECT_TRUE(simulator.Execute("step 10 x", out).has_value());
    // The point is the middle of the button Go, which covers 300 to 390 both ways, so the click
    // would be counted if it were carried out. Only the word after the coordinates makes the line
    // wrong.
    EXPECT_TRUE(simulator.Execute("click 345 345 left", out).has_value());
    EXPECT_EQ(simulator.Form()->ClientWidth(), 400);
    EXPECT_EQ(simulator.Timers().Counter(), 0u);
    EXPECT_EQ(log.Clicks, 0);
}

TEST(ScriptRun, EndOrCloseEndsWithStatusZeroAndCloseStopsReading) {
    // Every line ends in a carriage return and a line feed, among them a comment and an otherwise
    // empty line, so the return must not become part of an argument or count as a command. Two
    // steps of 10 ms bring the clock to the 20 checked below. A recording, by contrast, refuses
    // such line ends.
    const TRun toEnd = RunOnSmallForm("# nothing but a comment\r\nstep 10 2\r\n\r\ndump\r\n");
    EXPECT_EQ(toEnd.Status, sim::kExitOk);
    EXPECT_EQ(toEnd.Err, "");
    EXPECT_EQ(toEnd.Out.rfind("{\"time\": 20, ", 0), 0u) << toEnd.Out;

    // Nothing after close is read, not even a line that would be an error.
    const TRun closed = RunOnSmallForm("dump\nclose\nbogus\ndump\n");
    EXPECT_EQ(closed.Status, sim::kExitOk);
    EXPECT_EQ(closed.Err, "");
    // One line of output shows that the dump before close ran and the one after it did not.
    EXPECT_EQ(std::count(closed.Out.begin(), closed.Out.end(), '\n'), 1);
}

// A script that says it is a recording is data: only what the recorder writes is taken, each
// line whole, and anything else stops it at its line with status 2 before it runs. So is a
// script with nothing to run.
TEST(ScriptRun, ARecordingHoldsOnlyWhatTheRecorderWrites) {
    // The first row names this path in a shot command, so a file found there at the end would mean
    // that a refused command had been carried out.
    const std::string shot = support::TempPath("recorded-shot.png");
    // A well-formed closing line. With it in place, a row can fail only for the command or line
    // ending it is about, not for lacking its end. The row that has it without a line feed shows
    // that such a line counts as cut even though its text is complete.
    const std::string check = "expect score 0 best 0 steps 0 trail 0123456789abcdef";
    const struct {
        std::string Script;
        std::string Error;
    } rows[] = {
        {"recording 1\nshot " + shot + " 0.05\n" + check + "\n",
         "line 2: shot: a recording holds no such command"},
        {"recording 1\nclose\ngarbage\n", "line 2: close: a recording holds no such command"},
        {"recording 1\ndump\n" + check + "\n", "line 2: dump: a recording holds no such command"},
        {"recording 1\nclick 1 1\n" + check + "\n",
         "line 2: click: a recording holds no such command"},
        {"recording 1\nexpect score 0 best 0 steps 0\n",
         "line 2: expect: a recording's check ends with its trail (expect score N best M steps "
         "K trail HASH)"},
        {"recording 1\nstep 10 1000001\n",
         "line 2: step: COUNT '1000001' is too large (at most 1000000)"},
        {"recording 1\r\n" + check + "\r\n",
         "line 1: the line ends in a carriage return: the lines of a recording end in a line "
         "feed alone"},
        // A recording always ends in a line feed: a last line without one was cut, however it
        // reads.
        {"recording 1\nstep 10\n" + check,
         "line 3: the recording ends without its closing expect line: it was cut short"},
        {"recording 1\nstep 10\nexpect score 0 best 0 steps 1",
         "line 3: the recording ends without its closing expect line: it was cut short"},
        {"recording 1\n", "line 2: the recording ends without its closing expect line: it was "
                          "cut short"},
        {"", "line 1: the script is empty: it holds no command"},
        {"# a comment\n\n", "line 3: the script is empty: it holds no command"},
        {"\xEF\xBB\xBFstep 10\n", "line 1: the file starts with a byte order mark (EF BB BF): "
                                  "save it as plain text without one"},
    };
    // Clears what an earlier run may have left, since the check after the loop would otherwise
    // blame this run for an old file.
    std::filesystem::remove(shot);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Script.substr(0, 80));
        // The row is passed as it is, with no dump added as in the table of bad lines, because how
        // the input ends is the very thing that several rows test.
        const TRun run = RunOnSmallForm(row.Script);
        EXPECT_EQ(run.Status, sim::kExitError);
        EXPECT_EQ(run.Err, "plumwick-sim: " + row.Error + "\n");
        EXPECT_EQ(run.Out, "");
    }
    EXPECT_FALSE(std::filesystem::exists(shot));
}

TEST(ScriptRun, ALastLineWithoutLineFeedRuns) {
    // The end of the input closes the last line just as a line feed would, so the dump runs and
    // shows the time 7. In a recording the same ending is an error.
    const TRun run = RunOnSmallForm("advance 7\ndump");
    EXPECT_EQ(run.Status, sim::kExitOk);
    EXPECT_EQ(run.Out.rfind("{\"time\": 7, ", 0), 0u) << run.Out;
}

TEST(ScriptRun, ALineOfTheLongestLengthRuns) {
    // Both long lines are exactly 65536 bytes without their line feed: 1 + 65535 for the comment,
    // and 9 for "advance 3" plus 65527 spaces. The limit is therefore inclusive and does not count
    // the line feed; the table of bad lines has the case of 65537. The second line must also take
    // effect, which the time 3 shows.
    const TRun run = RunOnSmallForm("#" + std::string(65535, '-') + "\n" + "advance 3" +
                                    std::string(65527, ' ') + "\ndump\n");
    EXPECT_EQ(run.Status, sim::kExitOk);
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(run.Out.rfind("{\"time\": 3, ", 0), 0u) << run.Out.substr(0, 80);
}

// Input without line feeds, as from /dev/zero; it ends after a megabyte, so that a reader
// that takes it all fails the test instead of filling the memory.
class TEndlessZeros : public std::streambuf {
public:
    // Counts the bytes handed to the stream in whole blocks, which can be more than the reader has
    // taken out of it.
    std::size_t Served() const { return Served_; }

protected:
    // The stream calls this when its buffer is used up. Each call offers the same block of zeros
    // again by resetting the read pointers to its start, so no memory grows with the amount
    // served.
    int_type underflow() override {
        // After 256 blocks of 4096 bytes the input ends.
        if (Served_ >= 1024 * 1024) return traits_type::eof();
        Served_ += sizeof Block_;
        setg(Block_, Block_, Block_ + sizeof Block_);
        return traits_type::to_int_type(Block_[0]);
    }

private:
    char Block_[4096] = {};
    std::size_t Served_ = 0;
};

TEST(ScriptRun, EndlessInputStopsAtTheLongestLineHavingReadLittleMore) {
    TSmallFormLog log;
    sim::TSimulator simulator(SmallGame(log));
    TEndlessZeros zeros;
    std::istream in(&zeros);
    std::ostringstream out, err;
    EXPECT_EQ(sim::RunScript(simulator, in, out, err), sim::kExitError);
    EXPECT_EQ(err.str(), "plumwick-sim: line 1: the line is longer than 65536 bytes\n");
    // Sixteen blocks hold the 65536 bytes that a line may have, and one more byte is needed to
    // know that the line is too long. That byte brings in a seventeenth block, so 65536 + 4096 is
    // the most a reader that stops at once can cause to be served.
    EXPECT_LE(zeros.Served(), 65536u + 4096u);
}

// The program's command line, run in-process.
class ProgramTest : public ::testing::Test {
protected:
    // Takes the arguments without the program's name, which is put in front here. The pointers in
    // argv lead into the strings of args, so args must stay unchanged until sim::Main has
    // returned.
    TRun Main(std::vector<std::string> args, const std::string& stdinText = "") {
        std::vector<const char*> argv{"plumwick-sim"};
        for (const auto& a : args) argv.push_back(a.c_str());
        std::istringstream in(stdinText);
        std::ostringstream out, err;
        const int status =
            sim::Main(static_cast<int>(argv.size()), argv.data(), in, out, err, SmallGame(Log));
        return {status, out.str(), err.str()};
    }
    // The directory is named after the running test, which keeps the tests of this fixture apart.
    // It is noted in Dirs_ and removed with everything in it when the fixture is destroyed, also
    // after a failed check.
    std::filesystem::path TempDir() {
        auto dir =
            support::TempPath(std::string("sim-test-") +
                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        Dirs_.push_back(dir);
        return dir;
    }
    ~ProgramTest() override {
        for (const auto& d : Dirs_) std::filesystem::remove_all(d);
    }
    TSmallFormLog Log;

private:
    std::vector<std::filesystem::path> Dirs_;
};

TEST_F(ProgramTest, ReadsTheScriptFileOrStandardInput) {
    const auto dir = TempDir();
    // The stream is a temporary and closes at the end of the statement, so the text is on disk
    // before the program opens the file.
    std::ofstream(dir / "two.sim") << "advance 2\ndump\n";
    // The file and standard input hold different times, so the dump tells which was read: 2 for
    // the file, 9 for standard input.
    const TRun fromFile = Main({(dir / "two.sim").string()}, "advance 9\ndump\n");
    EXPECT_EQ(fromFile.Status, sim::kExitOk);
    EXPECT_EQ(fromFile.Out.rfind("{\"time\": 2, ", 0), 0u) << fromFile.Out;

    // No argument, a lone dash, and a dash after "--" all mean standard input, so "--" does not
    // turn the dash into a file name.
    for (const auto& args : std::vector<std::vector<std::string>>{{}, {"-"}, {"--", "-"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const TRun fromStdin = Main(args, "advance 9\ndump\n");
        EXPECT_EQ(fromStdin.Status, sim::kExitOk);
        EXPECT_EQ(fromStdin.Out.rfind("{\"time\": 9, ", 0), 0u) << fromStdin.Out;
    }

    // After `--` a script may start with a dash.
    std::ofstream(dir / "-x.sim") << "advance 4\ndump\n";
    const std::filesystem::path previous = std::filesystem::current_path();
    // The name has to start with the dash itself, so it must be relative to the current directory;
    // joined to the directory's path it would test nothing. The current directory belongs to the
    // whole process, so it is put back right after the call and before any check.
    std::filesystem::current_path(dir);
    const TRun dashed = Main({"--", "-x.sim"});
    std::filesystem::current_path(previous);
    EXPECT_EQ(dashed.Status, sim::kExitOk) << dashed.Err;
    EXPECT_EQ(dashed.Out.rfind("{\"time\": 4, ", 0), 0u) << dashed.Out;
}

TEST_F(ProgramTest, AScriptThatCannotBeReadIsAnErrorAtItsFirstLine) {
    const auto dir = TempDir();
    const TRun missing = Main({(dir / "missing.sim").string()});
    EXPECT_EQ(missing.Status, sim::kExitError);
    EXPECT_EQ(missing.Err, "plumwick-sim: line 1: cannot read '" + (dir / "missing.sim").string() +
                               "': No such file or directory\n");

    // A directory exists but is no script, and it gets wording of its own in place of the system's
    // error text.
    const TRun directory = Main({dir.string()});
    EXPECT_EQ(directory.Status, sim::kExitError);
    EXPECT_EQ(directory.Err,
              "plumwick-sim: line 1: cannot read '" + dir.string() + "': it is a directory\n");
    EXPECT_EQ(directory.Out, "");
}

TEST_F(ProgramTest, MoreThanOneArgumentIsAUsageError) {
    // Neither file exists, so the message about the second operand also shows that the count of
    // arguments is checked before the first file is opened.
    const TRun run = Main({"a.sim", "b.sim"});
    EXPECT_EQ(run.Status, sim::kExitError);
    EXPECT_EQ(run.Err, "plumwick-sim: extra operand 'b.sim'\nTry 'plumwick-sim --help'.\n");
    EXPECT_EQ(run.Out, "");
}

TEST_F(ProgramTest, AFormThatCannotBeCreatedIsReportedNotThrown) {
    std::vector<const char*> argv{"plumwick-sim"};
    std::istringstream in("dump\n");
    std::ostringstream out, err;
    binding::TGameBinding broken;
    // The return type has to be spelled out: the body only throws, so it would be deduced as void
    // and the lambda would not fit MakeForm.
    broken.MakeForm = [](binding::TCueSink) -> std::unique_ptr<scene::TForm> {
        throw std::runtime_error("layout line 3: unknown class");
    };
    // Calls sim::Main directly because the fixture's own Main passes the working small form. The
    // exception's text ends up behind the program's message, with no script line named, and the
    // dump waiting in the input prints nothing.
    EXPECT_EQ(sim::Main(1, argv.data(), in, out, err, broken), sim::kExitError);
    EXPECT_EQ(err.str(),
              "plumwick-sim: cannot create the game's form: layout line 3: unknown class\n");
    EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace simtest
