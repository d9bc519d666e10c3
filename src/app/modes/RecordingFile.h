// The file a recording is written to, written on a thread of its own so that a slow or stalled
// target (a full pipe, a hung network file system) never holds the game.
//
// A regular file is written to a temporary file beside it, which takes the target's name only
// once the first block of the recording is on it: a program that fails to start leaves an
// existing file as it was. The recording holds a lock on its file for as long as it is
// written, and a second program that would record into a file locked so is refused. Other
// targets (a pipe, a terminal, a device) are written directly.
//
// Blocks are handed over whole, each a run of complete lines. A write that fails midway is cut
// back to the end of the last block written whole, so the file ends on a complete line.
#pragma once

#include <memory>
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

    // Prepares a recording into `target`; throws ERecordingFile when it cannot be created, or
    // when another program records into it.
    explicit TRecordingFile(const std::string& target, std::size_t maxQueued = kMaxQueuedBytes);
    // Stops the writer: blocks still queued are dropped, and a temporary file that never took
    // the target's name is removed.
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

    std::shared_ptr<TShared> Shared_;
    std::thread Writer_;
};

}  // namespace app
