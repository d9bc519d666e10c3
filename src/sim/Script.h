// The program around the simulator: its command line, the script it reads line by line and
// the errors it reports.
//
//   plumwick-sim [OPTION]... [SCRIPT]
//
// SCRIPT, or standard input without one or for `-`, holds one command a line (size, step,
// advance, press, release, click, key, dump, shot, close, expect, recording: the program's
// --help lists them with their arguments). Blank lines and lines starting with # are skipped;
// a line may be at most 64 KiB long. A script that starts with `recording` is read by the
// rules of a recording (see replay::TScriptReader).
#pragma once

#include <iosfwd>

#include "sim/Clip.h"
#include "sim/Simulator.h"

namespace sim {

// Exit statuses of plumwick-sim.
inline constexpr int kExitOk = 0;
inline constexpr int kExitMismatch = 1;  // an expect line found the game in another state
inline constexpr int kExitError = 2;

// Executes `script` line by line until its end or `close`. The first line that fails stops
// the run and is reported to `err` as "plumwick-sim: line N: MESSAGE"; so does the end of an
// empty script, or of a recording cut short. Returns the exit status.
int RunScript(TSimulator& simulator, std::istream& script, std::ostream& out, std::ostream& err);

// The whole program: reads its command line, then SCRIPT, or `in` without one or for `-`, and
// plays it on a new simulator of `game`. Returns the exit status. `errIsTerminal` tells
// whether `err` shows on a terminal, where a clip's progress is rewritten in place.
int Main(int argc, const char* const* argv, std::istream& in, std::ostream& out, std::ostream& err,
         const binding::TGameBinding& game, bool errIsTerminal = false);

}  // namespace sim
