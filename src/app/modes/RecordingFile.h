// The file a recording is written to, written on a thread of its own so that a slow or stalled
// target (a full pipe, a hung network file system) never holds the game.
//
// A regular file is opened, or made, and locked when the recording is prepared, before
// anything is written: a second program that would record into a file locked so is refused,
// whatever the timing, and the recording holds its lock for as long as it is written. Nothing
// is written before the first block of the recording: that goes to a temporary file beside the
// target, which then takes the target's name, so that a program that fails to start leaves an
// existing file as it was. Where such a file cannot be made (a directory the user cannot
// write, a name too long for its temporary one), or would not be the same file (another owner,
// other names for it, a symbolic link to it), the target itself is emptied and written then.
// A file made for a recording that never began is removed. Other targets (a pipe, a terminal,
// a device) are written directly.
//
// Blocks are handed over whole, each a run of complete lines. A write that fails midway is cut
// back to the end of the last block written whole, so the file ends on a complete line.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

namespace app {

// A recording that cannot be made, with the reason.
class ERecordingFile : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TRecordingFile {
public:
    // Queued blocks waiting for the target at most: about a quarter of an hour of play.
    static constexpr std::size_t kMaxQueuedBytes = 8 * 1024 * 1024;

    // Prepares a recording into `target`, which it opens or makes, and locks; throws
    // ERecordingFile when it cannot be created, or when another program records into it.
    explicit TRecordingFile(const std::string& target, std::size_t maxQueued = kMaxQueuedBytes);
    // Stops the writer: blocks still queued are dropped, a temporary file that never took the
    // target's name is removed, and so is a file made for a recording that never began.
    ~TRecordingFile();
    TRecordingFile(const TRecordingFile&) = delete;
    TRecordingFile& operator=(const TRecordingFile&) = delete;

    // Queues `block` to be written, without waiting for the target. Returns what went wrong,
    // once: a write that failed, or a target so slow that the queue would outgrow its bound.
    // After a failure nothing more is written.
    std::optional<std::string> Write(std::string_view block);
    // What went wrong in the writer since, once; for a caller that writes nothing for a while.
    std::optional<std::string> TakeFailure();
    // Waits at most `timeoutMs` for the queued blocks to be written, and returns what went
    // wrong, if anything not told yet: a target that took them too slowly is a failure.
    std::optional<std::string> Close(int timeoutMs);

private:
    struct TShared;
    // The writer thread's body.
    static void Run(const std::shared_ptr<TShared>& shared);
    // Begins the recording of a regular file with its first block: written into a temporary
    // file that then takes the target's name, or into the target itself, emptied first, where
    // no such file can be made or it would not be the same file. Until the block is ready the
    // old contents stay as they were. Called with `lock` unlocked.
    static std::optional<std::string> Begin(TShared& s, std::unique_lock<std::mutex>& lock,
                                            std::string_view block);

    std::shared_ptr<TShared> Shared_;
    std::thread Writer_;
};

}  // namespace app
