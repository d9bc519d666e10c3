// How the program ends when asked from outside or when its display goes away.
//
// SIGTERM, SIGINT and SIGHUP ask for the end a close gives: the handler only sets a flag and
// writes to a pipe whose read end the event wait watches, so the loop wakes and ends itself.
// A lost display connection cannot be closed or used any more: the process ends at once with
// a message and status 1, and no exit handler runs, since they would reach the display.
#pragma once

namespace app {

// Installs the handlers of SIGTERM, SIGINT and SIGHUP. A signal that the program was started
// with ignored stays ignored: nohup, or a background job of a shell, asked for that.
void CatchEndSignals();
// Whether one of those signals came.
bool EndRequested();
// Readable once one of those signals came; -1 before CatchEndSignals.
int EndRequestFd();

// Makes Xlib end the process through DisplayLost when the connection to the X server breaks,
// in place of its default, which runs the exit handlers. Called once the display is open.
void WatchDisplayConnection();
// Says on standard error that the display is lost and ends the process with status 1,
// without exit handlers. Safe in a signal or Xlib error handler. A child process (a message
// box that SDL shows from one) ends silently: its parent reports the loss.
[[noreturn]] void DisplayLost();

// Names the file that an end at once (DisplayLost, or an end signal while a modal box is open)
// removes: one made for the program's output that holds nothing yet. Null for none. The name
// is kept, not copied: it must stay valid until it is replaced.
void RemoveAtSuddenEnd(const char* path);

// Marks a modal message box as open. Its loop is not ours and never looks at the flag, so an
// end signal meanwhile ends the process at once with `exitCode`: the box holds nothing to
// save. A child process that shows the box for the program is ended with it.
class TModalScope {
public:
    explicit TModalScope(int exitCode);
    ~TModalScope();
    TModalScope(const TModalScope&) = delete;
    TModalScope& operator=(const TModalScope&) = delete;
};

}  // namespace app
