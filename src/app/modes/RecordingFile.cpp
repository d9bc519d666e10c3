#include "app/modes/RecordingFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include "app/ProcessExit.h"

namespace app {

struct TRecordingFile::TShared {
    std::mutex Mutex;
    std::condition_variable Wake;     // the writer: a block is queued, or the end
    std::condition_variable Drained;  // the owner: the writer has ended
    std::deque<std::string> Queue;
    std::size_t Queued = 0;
    std::size_t MaxQueued = 0;
    bool Closing = false;  // write what is queued, then end
    bool Drop = false;     // end now, whatever is queued
    bool Ended = false;
    std::optional<std::string> Failure;
    bool Told = false;
    // The writer has begun to change the target: its first block is being written.
    bool Touched = false;
    // The temporary file being written, until it takes the target's name; empty when none.
    std::string Temp;

    // The writer's own, once it runs.
    int Fd = -1;  // the target, locked when it is a regular file
    bool Regular = false;
    bool Created = false;  // the target was made for this recording, under the name Made
    std::string Made;
    bool InPlace = false;  // the target itself is written, not a file in its place
    std::string Target;    // the name given
    off_t Committed = 0;

    void Fail(std::string message) {
        if (!Failure) Failure = std::move(message);
    }
    std::optional<std::string> Tell() {
        if (!Failure || Told) return std::nullopt;
        Told = true;
        return Failure;
    }
};

namespace {

std::string ErrorText(int code) { return std::strerror(code); }

// Writes `block` whole; on a failure the file is cut back to `committed` bytes.
std::optional<std::string> WriteBlock(int fd, bool regular, off_t committed,
                                      std::string_view block) {
    std::size_t done = 0;
    while (done < block.size()) {
        const ssize_t n = ::write(fd, block.data() + done, block.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        std::string error = n < 0 ? ErrorText(errno) : "the target took no more data";
        if (done > 0 && regular && ::ftruncate(fd, committed) != 0)
            error += " (and its last line could not be cut away: " + ErrorText(errno) + ")";
        return error;
    }
    return std::nullopt;
}

// The name that `path` comes to through its symbolic links: the one a new file is made under
// when the last of them names nothing yet.
std::string FinalName(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        std::string to(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), to.data(), to.size());
        if (n <= 0) break;
        to.resize(static_cast<std::size_t>(n));
        const std::size_t slash = path.rfind('/');
        const bool absolute = to.front() == '/' || slash == std::string::npos;
        path = absolute ? to : path.substr(0, slash + 1) + to;
    }
    return path;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Makes the temporary file the first block is written to, beside `target` (whose status is
// `st`), with its mode, locked; returns -1 where none can be made, or where it would not have
// the target's owner and group.
int MakeTemp(const std::string& target, const struct stat& st, std::string& name) {
    const std::size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    name = dir + "." + target.substr(dir.size()) + ".XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat made {};
    if (::fstat(fd, &made) != 0 || made.st_uid != st.st_uid || made.st_gid != st.st_gid ||
        ::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fchmod(fd, st.st_mode & 07777) != 0) {
        ::unlink(name.c_str());
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

TRecordingFile::TRecordingFile(const std::string& target, std::size_t maxQueued)
    : Shared_(std::make_shared<TShared>()) {
    TShared& s = *Shared_;
    s.MaxQueued = maxQueued;
    if (target.empty()) throw ERecordingFile("no file name given");
    // The file is opened, or made, and locked before anything is written: of two programs
    // that record into one name at the same moment, one has the lock and the other is refused.
    // A program that locks a file which another has meanwhile removed or replaced tries again
    // with what the name holds now.
    for (int attempt = 0;; ++attempt) {
        if (attempt == 100) throw ERecordingFile("the file keeps being replaced");
        // A pipe with no reader would hold the open; it is refused instead.
        s.Fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        s.Created = false;
        if (s.Fd < 0 && errno == ENOENT) {
            s.Made = FinalName(target);
            s.Fd = ::open(s.Made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
            s.Created = s.Fd >= 0;
            if (s.Fd < 0 && errno == EEXIST) continue;
        }
        if (s.Fd < 0) {
            const int code = errno;
            throw ERecordingFile(code == ENXIO    ? "nothing reads from the pipe"
                                 : code == EISDIR ? "it is a directory"
                                                  : ErrorText(code));
        }
        ::fcntl(s.Fd, F_SETFL, ::fcntl(s.Fd, F_GETFL) & ~O_NONBLOCK);
        struct stat st {};
        ::fstat(s.Fd, &st);
        if (!S_ISREG(st.st_mode)) {
            // A pipe, a terminal, a device: written as it comes. A reader that goes away ends
            // the recording with a failed write, not the game.
            std::signal(SIGPIPE, SIG_IGN);
            break;
        }
        if (::flock(s.Fd, LOCK_EX | LOCK_NB) != 0) {
            const int code = errno;
            ::close(s.Fd);
            throw ERecordingFile(code == EWOULDBLOCK ? "another program is recording into it"
                                                     : ErrorText(code));
        }
        struct stat named {};
        struct stat link {};
        if (::stat(target.c_str(), &named) == 0 && SameFile(named, st)) {
            s.Regular = true;
            s.Target = target;
            // A file made for the recording, and one reached through a link or known by other
            // names, is written itself: a file put in its place would not be the one the link
            // and the names lead to. So is one whose temporary file cannot be made, or would
            // have another owner or group (see MakeTemp).
            s.InPlace = s.Created || st.st_nlink > 1 ||
                        (::lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode));
            // A lost display ends the process at once: the empty file made here goes with it.
            if (s.Created) RemoveAtSuddenEnd(s.Made.c_str());
            break;
        }
        ::close(s.Fd);
    }
    Writer_ = std::thread([shared = Shared_] { Run(shared); });
}

TRecordingFile::~TRecordingFile() {
    bool writing = false;
    {
        const std::lock_guard lock(Shared_->Mutex);
        Shared_->Drop = true;
        writing = !Shared_->Ended && Shared_->Queued > 0;
        if (!Shared_->Temp.empty()) ::unlink(Shared_->Temp.c_str());
        Shared_->Temp.clear();
    }
    Shared_->Wake.notify_all();
    // A writer held in a write by a stalled target is left to the end of the process; it
    // owns what it uses.
    if (writing)
        Writer_.detach();
    else
        Writer_.join();
}

std::optional<std::string> TRecordingFile::Write(std::string_view block) {
    {
        const std::lock_guard lock(Shared_->Mutex);
        TShared& s = *Shared_;
        if (!s.Failure && s.Queued + block.size() > s.MaxQueued) {
            s.Fail("the target takes the data more slowly than the game makes it");
            s.Drop = true;
        }
        if (s.Failure) return s.Tell();
        s.Queue.emplace_back(block);
        s.Queued += block.size();
    }
    Shared_->Wake.notify_all();
    return std::nullopt;
}

std::optional<std::string> TRecordingFile::TakeFailure() {
    const std::lock_guard lock(Shared_->Mutex);
    return Shared_->Tell();
}

std::optional<std::string> TRecordingFile::Close(int timeoutMs) {
    std::unique_lock lock(Shared_->Mutex);
    TShared& s = *Shared_;
    s.Closing = true;
    s.Wake.notify_all();
    if (!s.Drained.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&s] { return s.Ended; })) {
        s.Fail("the target took no data for " + std::to_string(timeoutMs / 1000) +
               " s; the rest of the recording is lost");
        s.Drop = true;
    }
    return s.Tell();
}

std::optional<std::string> TRecordingFile::Begin(TShared& s, std::unique_lock<std::mutex>& lock,
                                                 std::string_view block) {
    struct stat st {};
    ::fstat(s.Fd, &st);
    std::string temp;
    const int tempFd = s.InPlace ? -1 : MakeTemp(s.Target, st, temp);
    lock.lock();
    const bool dropped = s.Drop;
    if (!dropped) {
        s.Touched = true;
        if (s.Created) RemoveAtSuddenEnd(nullptr);
        if (tempFd >= 0) s.Temp = temp;
    }
    lock.unlock();
    const auto inPlace = [&s, block]() -> std::optional<std::string> {
        if (::ftruncate(s.Fd, 0) != 0) return ErrorText(errno);
        return WriteBlock(s.Fd, true, 0, block);
    };
    if (tempFd < 0) return dropped ? std::nullopt : inPlace();
    const bool placed = !dropped && !WriteBlock(tempFd, true, 0, block) &&
                        ::rename(temp.c_str(), s.Target.c_str()) == 0;
    lock.lock();
    s.Temp.clear();
    const bool droppedSince = s.Drop;
    lock.unlock();
    if (!placed) {
        ::unlink(temp.c_str());
        ::close(tempFd);
        // A temporary file that could not be written or put in place: the target itself, then.
        return dropped || droppedSince ? std::nullopt : inPlace();
    }
    // The file in the target's place holds its own lock: the old one's goes with it.
    ::close(s.Fd);
    s.Fd = tempFd;
    return std::nullopt;
}

void TRecordingFile::Run(const std::shared_ptr<TShared>& shared) {
    TShared& s = *shared;
    std::unique_lock lock(s.Mutex);
    for (;;) {
        s.Wake.wait(lock, [&s] { return s.Drop || s.Closing || !s.Queue.empty(); });
        if (s.Drop || s.Failure || s.Queue.empty()) break;
        const std::string block = std::move(s.Queue.front());
        s.Queue.pop_front();
        const bool first = s.Regular && !s.Touched;
        lock.unlock();
        std::optional<std::string> error =
            first ? Begin(s, lock, block) : WriteBlock(s.Fd, s.Regular, s.Committed, block);
        if (!error) s.Committed += static_cast<off_t>(block.size());
        lock.lock();
        s.Queued -= block.size();
        if (error) s.Fail(std::move(*error));
    }
    s.Queue.clear();
    s.Queued = 0;
    // A file made for a recording that never began goes, while it is still locked.
    struct stat named {};
    struct stat own {};
    if (s.Created && !s.Touched && ::stat(s.Made.c_str(), &named) == 0 &&
        ::fstat(s.Fd, &own) == 0 && SameFile(named, own))
        ::unlink(s.Made.c_str());
    if (s.Created && !s.Touched) RemoveAtSuddenEnd(nullptr);
    ::close(s.Fd);
    s.Ended = true;
    s.Drained.notify_all();
}

}  // namespace app
