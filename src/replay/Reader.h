// Reading scripts line by line, and whole recordings checked before they are played.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <variant>
#include <vector>

#include "replay/Command.h"

namespace replay {

// A script line holds one short command; the cap stops endless input (a device, a file that
// is no script) from filling the memory before the line is judged.
inline constexpr std::size_t kMaxLineBytes = 64 * 1024;

enum class TLineRead { Line, End, TooLong };

// Reads the next line into `text`, without its line feed, as std::getline does, but holds no
// more than kMaxLineBytes of it: a longer line is TooLong, and the rest of it is not read.
// A failure of the stream's buffer sets badbit and ends the reading.
TLineRead ReadLine(std::istream& in, std::string& text);

struct TScriptLine {
    long Number = 0;
    TCommand Command;
};

struct TLineError {
    long Line = 0;
    std::string Message;
};

// Reads a whole recording: it starts with its recording line, holds only the commands that
// drive the form and its checks, and ends with a check; anything else is an error at its line.
std::variant<std::vector<TScriptLine>, TLineError> ReadRecording(std::istream& in);

// The error of a recording whose last command is no check: it was cut short.
TLineError CutShort(long line);

}  // namespace replay
