#include "app/ProcessExit.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <initializer_list>

namespace app {

namespace {

volatile std::sig_atomic_t EndSignalled = 0;
// The status an end signal ends the process with at once while a modal box is open; -1 while
// none is.
volatile std::sig_atomic_t ModalExitCode = -1;
int WakePipe[2] = {-1, -1};
pid_t MainPid = 0;
std::atomic<const char*> SuddenEndFile{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

// Ends the process at once, without exit handlers, removing the file named for that. Safe in
// a signal handler.
[[noreturn]] void EndAtOnce(int status) {
    if (const char* path = SuddenEndFile.load()) unlink(path);
    _exit(status);
}

void RecordMainPid() {
    if (MainPid == 0) MainPid = getpid();
}

void OnEndSignal(int) {
    if (ModalExitCode >= 0) EndAtOnce(ModalExitCode);
    EndSignalled = 1;
    const int saved = errno;
    const char byte = 1;
    // The pipe does not block: when it is full, a wake-up is pending anyway.
    [[maybe_unused]] const ssize_t written = write(WakePipe[1], &byte, 1);
    errno = saved;
}

// Runs in the child of every fork. One made while a modal box is open shows the box (SDL
// keeps a message box's locale and display connection out of the program that way), and must
// not outlive the program when a signal ends it.
void TieBoxChildToParent() {
    if (ModalExitCode < 0) return;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have ended before it was tied.
    if (getppid() != MainPid) _exit(1);
}

int OnConnectionBroken(Display*) { DisplayLost(); }

}  // namespace

void CatchEndSignals() {
    if (WakePipe[0] >= 0) return;
    RecordMainPid();
    if (pipe2(WakePipe, O_NONBLOCK | O_CLOEXEC) != 0) WakePipe[0] = WakePipe[1] = -1;
    pthread_atfork(nullptr, nullptr, TieBoxChildToParent);

    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction inherited {};
        if (sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN)
            continue;
        sigaction(signal, &action, nullptr);
    }
}

bool EndRequested() { return EndSignalled != 0; }

int EndRequestFd() { return WakePipe[0]; }

void WatchDisplayConnection() {
    RecordMainPid();
    XSetIOErrorHandler(OnConnectionBroken);
}

void DisplayLost() {
    if (MainPid == 0 || getpid() == MainPid) {
        static const char message[] = "plumwick: lost the connection to the display\n";
        [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
        EndAtOnce(1);
    }
    _exit(1);
}

void RemoveAtSuddenEnd(const char* path) { SuddenEndFile.store(path); }

TModalScope::TModalScope(int exitCode) {
    ModalExitCode = exitCode;
    // A signal that came just before would otherwise wait for the box to be closed.
    if (EndSignalled) EndAtOnce(exitCode);
}

TModalScope::~TModalScope() { ModalExitCode = -1; }

}  // namespace app
