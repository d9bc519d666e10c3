// Reading scripts line by line, with the rules of a recording for a script that says it is
// one: the same reader serves the headless driver and the window's replay.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <variant>

#include "replay/Command.h"

namespace replay {

// A script line holds one short command; the cap stops endless input (a device, a file that
// is no script) from filling the memory before the line is judged.
inline constexpr std::size_t kMaxLineBytes = 64 * 1024;

// The steps a recording runs are bounded by its size, so that checking one costs no more than
// its bytes: by any line, at most one step for each byte read up to the end of that line, and
// from version 2 on this many more. The recorder writes one step a line, of 7 bytes at least.
inline constexpr std::uint64_t kFreeRecordedSteps = 1000000;

enum class TLineRead { Line, Unterminated, End, TooLong };

// Reads the next line into `text`, without its line feed, as std::getline does, but holds no
// more than kMaxLineBytes of it: a longer line is TooLong, and the rest of it is not read. A
// last line that the input ends inside, with no line feed, is Unterminated. A failure of the
// stream's buffer sets badbit and ends the reading.
TLineRead ReadLine(std::istream& in, std::string& text);

struct TScriptLine {
    long Number = 0;
    TCommand Command;
};

struct TLineError {
    long Line = 0;
    std::string Message;
};

// The commands of a script one at a time, each read and checked before it is handed out; blank
// lines and comments are skipped. A script whose first command is `recording` is data, not
// commands: it holds only the lines the recorder writes (size, step, advance, press, release,
// key, pause and expect lines with their trail), each ended by a line feed, with no step, time
// or input between two pause lines and no more steps than its size allows (see
// kFreeRecordedSteps), and it ends with a check.
class TScriptReader {
public:
    // `requireRecording`: the input must be a recording (the window's replay).
    explicit TScriptReader(std::istream& in, bool requireRecording = false);

    // The next command; std::nullopt at the end of a sound script. A line that breaks the
    // rules is a TLineError, and so is a script that ends where it must not: with no command
    // at all, or a recording with no closing check (cut short). After an error the reader
    // gives the same error again.
    std::variant<TScriptLine, std::nullopt_t, TLineError> Next();

    bool Recording() const { return Recording_; }
    // The number of the line read last.
    long Line() const { return Number_; }

private:
    std::optional<TLineError> Check(const TCommand& command);

    std::istream& In_;
    bool RequireRecording_;
    std::string Text_;
    long Number_ = 0;
    bool Started_ = false;
    bool Recording_ = false;
    bool LastWasCheck_ = false;
    // Of a recording: its version, whether a pause line holds the game, the bytes read so far
    // and the steps its step lines have asked for.
    std::uint32_t Version_ = 0;
    bool Paused_ = false;
    std::uint64_t Bytes_ = 0;
    std::uint64_t Steps_ = 0;
    std::optional<TLineError> Error_;
};

// Reads a whole recording through without keeping it: the first error, if any. Every rule of
// a recording that does not need the game played is checked here, each at its line with the
// message the headless driver gives.
std::optional<TLineError> CheckRecording(std::istream& in);

// The error of a recording that ends before its closing check: it was cut short.
TLineError CutShort(long line);

}  // namespace replay
