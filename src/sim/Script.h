// The program around the simulator: its command line, the script it reads line by line and
// the errors it reports.
//
//   plumwick-sim [SCRIPT]        SCRIPT, or standard input, one command a line:
//     size W H                   the client area becomes W × H, as a window resize
//     step MS [COUNT]            COUNT times: the counter moves on MS, the clock's timer expires
//     advance MS                 the counter moves on MS, no expiry
//     press X Y [BUTTON]         BUTTON left (default), right or middle
//     release X Y [BUTTON]
//     click X Y                  press and release, left
//     dump                       one line of JSON on standard output
//     shot FILE [SCALE]          the frame as a PNG file, at SCALE (default 1, at most 16)
//     close                      the window closes; the script ends there
//   Blank lines and lines starting with # are skipped; a line may be at most 64 KiB long.
#pragma once

#include <iosfwd>

#include "sim/Simulator.h"

namespace sim {

// Exit statuses of plumwick-sim.
inline constexpr int kExitOk = 0;
inline constexpr int kExitError = 2;

// Executes `script` line by line until its end or `close`. The first line that fails stops
// the run and is reported to `err` as "plumwick-sim: line N: MESSAGE". Returns the exit status.
int RunScript(TSimulator& simulator, std::istream& script, std::ostream& out, std::ostream& err);

// `plumwick-sim [SCRIPT]`: reads SCRIPT, or `in` without one, and plays it on a new simulator
// of `game`. Returns the exit status.
int Main(int argc, const char* const* argv, std::istream& in, std::ostream& out,
         std::ostream& err, const TGame& game);

}  // namespace sim
