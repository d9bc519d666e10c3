/*
 * A thread of the feed's own parses script lines from a descriptor into a bounded queue, so that
 * Take never waits for input. The thread parses outside the lock and sleeps while the queue is
 * full, until Take makes room. The mutex guards the queue, the end, the error and the feed's stop
 * flag.
 */
#include "app/modes/RecordingFeed.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <istream>
#include <stdexcept>
#include <streambuf>

namespace app {

// The input as a stream buffer that waits for it a slice at a time, and reads as ended once
// the feed is to stop.
class TRecordingFeed::TBuffer : public std::streambuf {
public:
    explicit TBuffer(int fd) : Fd_(fd) {}
    void Stop() { Stop_ = true; }

protected:
    int_type underflow() override {
        while (!Stop_) {
            pollfd ready{Fd_, POLLIN, 0};
            const int polled = poll(&ready, 1, kSliceMs);
            if (polled < 0 && errno != EINTR) throw std::runtime_error("cannot wait for input");
            if (polled <= 0) continue;
            const ssize_t n = read(Fd_, Data_, sizeof Data_);
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN) continue;
                throw std::runtime_error("cannot read the input");
            }
            if (n == 0) return traits_type::eof();
            setg(Data_, Data_, Data_ + n);
            // The conversion keeps a byte 0xFF apart from the end: as 255 it differs from eof,
            // which a plain signed char of -1 would equal.
            return traits_type::to_int_type(Data_[0]);
        }
        return traits_type::eof();
    }

private:
    int Fd_;
    std::atomic<bool> Stop_ = false;
    char Data_[64 * 1024];
};

TRecordingFeed::TRecordingFeed(int fd)
    : Fd_(fd), Buffer_(std::make_unique<TBuffer>(fd)), Thread_([this] { Read(); }) {}

TRecordingFeed::~TRecordingFeed() {
    {
        // Set under the lock, or the thread could test the flag, miss the notification and then
        // sleep for good.
        const std::lock_guard lock(Mutex_);
        Stop_ = true;
    }
    Buffer_->Stop();
    Room_.notify_all();
    Thread_.join();
    // Closed only after the join, since the thread may poll the descriptor until then.
    close(Fd_);
}

void TRecordingFeed::Read() {
    std::istream in(Buffer_.get());
    replay::TScriptReader reader(in, true);
    for (;;) {
        auto next = reader.Next();
        std::unique_lock lock(Mutex_);
        if (Stop_) return;
        if (auto* line = std::get_if<replay::TScriptLine>(&next)) {
            Room_.wait(lock, [this] { return Stop_ || Lines_.size() < kQueueLines; });
            if (Stop_) return;
            Lines_.push_back(std::move(*line));
            continue;
        }
        if (auto* error = std::get_if<replay::TLineError>(&next)) Error_ = std::move(*error);
        Ended_ = true;
        return;
    }
}

std::vector<replay::TScriptLine> TRecordingFeed::Take(std::size_t max) {
    std::vector<replay::TScriptLine> taken;
    {
        const std::lock_guard lock(Mutex_);
        while (!Lines_.empty() && taken.size() < max) {
            taken.push_back(std::move(Lines_.front()));
            Lines_.pop_front();
        }
    }
    if (!taken.empty()) Room_.notify_all();
    return taken;
}

// An empty Take may only mean that input is late; the end shows here once the queue is drained
// too.
bool TRecordingFeed::Ended() const {
    const std::lock_guard lock(Mutex_);
    return Ended_ && Lines_.empty();
}

// May be set while lines read before the error still wait in the queue.
std::optional<replay::TLineError> TRecordingFeed::Error() const {
    const std::lock_guard lock(Mutex_);
    return Error_;
}

}  // namespace app
