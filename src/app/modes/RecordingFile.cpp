#include "app/modes/RecordingFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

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
    bool Renamed = false;

    // The writer's own, once it runs.
    int Fd = -1;
    int TargetLock = -1;  // the existing target, held until the temporary file takes its name
    bool Regular = false;
    std::string Temp;  // empty when the target is written directly
    std::string Target;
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

}  // namespace

TRecordingFile::TRecordingFile(const std::string& target, std::size_t maxQueued)
    : Shared_(std::make_shared<TShared>()) {
    TShared& s = *Shared_;
    s.MaxQueued = maxQueued;
    if (target.empty()) throw ERecordingFile("no file name given");
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) throw ERecordingFile("it is a directory");
    if (exists && !S_ISREG(st.st_mode)) {
        // A pipe with no reader would hold the open; it is refused instead.
        s.Fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (s.Fd < 0)
            throw ERecordingFile(errno == ENXIO ? "nothing reads from the pipe" : ErrorText(errno));
        ::fcntl(s.Fd, F_SETFL, ::fcntl(s.Fd, F_GETFL) & ~O_NONBLOCK);
        // A reader that goes away ends the recording with a failed write, not the game.
        std::signal(SIGPIPE, SIG_IGN);
    } else {
        s.Regular = true;
        s.Target = target;
        if (exists) {
            // The file a link names is the one recorded into, not the link.
            if (char* real = ::realpath(target.c_str(), nullptr)) {
                s.Target = real;
                std::free(real);
            }
            s.TargetLock = ::open(s.Target.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
            if (s.TargetLock >= 0 && ::flock(s.TargetLock, LOCK_EX | LOCK_NB) != 0) {
                const int code = errno;
                ::close(s.TargetLock);
                throw ERecordingFile(code == EWOULDBLOCK ? "another program is recording into it"
                                                         : ErrorText(code));
            }
        }
        const std::size_t slash = s.Target.rfind('/');
        const std::string dir = slash == std::string::npos ? "." : s.Target.substr(0, slash + 1);
        const std::string base = slash == std::string::npos ? s.Target : s.Target.substr(slash + 1);
        s.Temp = (slash == std::string::npos ? "" : dir) + "." + base + ".XXXXXX";
        s.Fd = ::mkostemp(s.Temp.data(), O_CLOEXEC);
        if (s.Fd < 0) {
            const int code = errno;
            if (s.TargetLock >= 0) ::close(s.TargetLock);
            throw ERecordingFile(ErrorText(code));
        }
        ::flock(s.Fd, LOCK_EX | LOCK_NB);
        mode_t mode = 0;
        if (exists) {
            mode = st.st_mode & 07777;
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        ::fchmod(s.Fd, mode);
    }
    Writer_ = std::thread([shared = Shared_] { Run(shared); });
}

TRecordingFile::~TRecordingFile() {
    bool writing = false;
    {
        const std::lock_guard lock(Shared_->Mutex);
        Shared_->Drop = true;
        writing = !Shared_->Ended && Shared_->Queued > 0;
        if (!Shared_->Renamed && !Shared_->Temp.empty()) ::unlink(Shared_->Temp.c_str());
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

void TRecordingFile::Run(const std::shared_ptr<TShared>& shared) {
    TShared& s = *shared;
    std::unique_lock lock(s.Mutex);
    for (;;) {
        s.Wake.wait(lock, [&s] { return s.Drop || s.Closing || !s.Queue.empty(); });
        if (s.Drop || s.Failure || s.Queue.empty()) break;
        const std::string block = std::move(s.Queue.front());
        s.Queue.pop_front();
        const bool rename = !s.Temp.empty() && !s.Renamed;
        lock.unlock();
        std::optional<std::string> error = WriteBlock(s.Fd, s.Regular, s.Committed, block);
        if (!error) s.Committed += static_cast<off_t>(block.size());
        // The first block on the file, it takes the target's name.
        if (!error && rename && ::rename(s.Temp.c_str(), s.Target.c_str()) != 0)
            error = "cannot put it in place of " + s.Target + ": " + ErrorText(errno);
        lock.lock();
        s.Queued -= block.size();
        if (error) s.Fail(std::move(*error));
        if (!error && rename) s.Renamed = true;
    }
    s.Queue.clear();
    s.Queued = 0;
    if (!s.Renamed && !s.Temp.empty()) ::unlink(s.Temp.c_str());
    if (s.TargetLock >= 0) ::close(s.TargetLock);
    ::close(s.Fd);
    s.Ended = true;
    s.Drained.notify_all();
}

}  // namespace app
