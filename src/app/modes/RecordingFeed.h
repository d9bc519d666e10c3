// A recording read on a thread of its own, a line at a time through the reader of scripts,
// and handed to the loop through a bounded queue: a pipe whose writer stalls holds that
// thread, never the loop. The thread waits for input in short slices, so that it ends within
// one when the feed goes, whatever the input does.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "replay/Reader.h"

namespace app {

class TRecordingFeed {
public:
    // Reads the recording from `fd`, which the feed closes when it goes.
    explicit TRecordingFeed(int fd);
    ~TRecordingFeed();
    TRecordingFeed(const TRecordingFeed&) = delete;
    TRecordingFeed& operator=(const TRecordingFeed&) = delete;

    // The lines read so far, `max` at most, in their order.
    std::vector<replay::TScriptLine> Take(std::size_t max);
    // Whether the reading has ended and every line read was taken; the error it ended at.
    bool Ended() const;
    std::optional<replay::TLineError> Error() const;

    // The lines the queue holds at most: the reading waits while it is full.
    static constexpr std::size_t kQueueLines = 4096;
    // The longest the thread waits for input before it looks whether it is to end.
    static constexpr int kSliceMs = 50;

private:
    class TBuffer;
    void Read();

    int Fd_;
    std::unique_ptr<TBuffer> Buffer_;
    mutable std::mutex Mutex_;
    std::condition_variable Room_;
    std::deque<replay::TScriptLine> Lines_;
    bool Ended_ = false;
    bool Stop_ = false;
    std::optional<replay::TLineError> Error_;
    std::thread Thread_;
};

}  // namespace app
