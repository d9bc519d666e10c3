// One line of the script language that plumwick-sim reads and that recordings are written in:
// a line read into a command, checked whole before anything of it happens, and the lines a
// recording writes.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "scene/Input.h"

namespace replay {

// The recording format this program writes, and the newest it reads; it reads every one from
// 1 on. The versions differ only in the trail their checks hold (see TTrail).
inline constexpr std::uint32_t kRecordingVersion = 2;
// The most steps one step line runs: about three hours of play at 100 steps a second, which
// the headless driver runs in a few minutes. A recording writes one step a line.
inline constexpr std::uint32_t kMaxStepCount = 1000000;

struct TNothing {};  // a blank line or a comment
struct TRecordingLine {
    std::uint32_t Version = kRecordingVersion;
};
struct TSizeLine {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
};
struct TStepLine {
    std::uint32_t Ms = 0;
    std::uint32_t Count = 1;
};
struct TAdvanceLine {
    std::uint32_t Ms = 0;
};
struct TClickLine {
    float X = 0;
    float Y = 0;
};
// The player's pause key: the game holds, no step runs and no input reaches it, until the
// next pause line.
struct TPauseLine {};
struct TDumpLine {};
struct TShotLine {
    std::string File;
    double Scale = 1;
};
struct TCloseLine {};
// A ghost races the game from the next game on: the best game of the recording FILE.
struct TGhostLine {
    std::string File;
};
// The state the game must be in: its score, its best score, the clock steps run so far and,
// in a recording, its trail (see TFormDriver::Trail).
struct TExpectLine {
    std::int32_t Score = 0;
    std::int32_t Best = 0;
    std::uint64_t Steps = 0;
    std::optional<std::uint64_t> Trail = std::nullopt;
};

// A press, release or key line is the input itself. A press or release line puts the pointer
// at its point first, and holds of the shift state only what the line says: a press holds
// its own button and may be the second of a double click (which a button does not click on),
// a release holds nothing. The pointer's moves have no line.
using TCommand =
    std::variant<TNothing, TRecordingLine, TSizeLine, TStepLine, TAdvanceLine, scene::TInput,
                 TClickLine, TPauseLine, TDumpLine, TShotLine, TCloseLine, TExpectLine, TGhostLine>;

// A line that cannot be read or run; the message names the command and what is wrong. A
// mismatch is a well-formed check that the game's state failed.
class EScriptError : public std::runtime_error {
public:
    explicit EScriptError(const std::string& message, bool mismatch = false)
        : std::runtime_error(message), Mismatch(mismatch) {}
    bool Mismatch;
};

// Reads one line. Throws EScriptError for an unknown command or a wrong argument.
TCommand ParseLine(std::string_view line);

// The line of a command that a recording holds (no line feed): the recording header, size,
// step, advance, press, release, key, pause and expect; nothing for a move. Coordinates are written
// so that they read back to the same float.
std::string FormatLine(const TCommand& command);

// The commands with their arguments and what each does, a line or more each, as the headless
// driver's help lists them.
std::string CommandHelp();

// A token as it may be shown in a message: its first `limit` bytes, "..." after the quotes
// when there are more, and bytes that would garble the message written as \xNN.
std::string Shown(std::string_view token, std::size_t limit = 40);

}  // namespace replay
