// A tool of the sound tests: reads the program's sound stream as SDL's disk audio driver
// writes it (SDL_AUDIODRIVER=disk, SDL_DISKAUDIOFILE naming a FIFO this tool reads) and tells
// which cues it holds and when each was written.
//
//   plumwick_test_stream_cues FIFO
//
// Reads until SIGTERM or SIGINT; every opening of the device is a segment of the stream. Then
// prints, with times in milliseconds of the monotonic clock (Python's time.monotonic):
//   segment START END          a device opened at START (its first bytes) and closed at END
//   cue NAME TIME              a cue whose first buffer was written at TIME
//   unexplained TIME           a buffer that no cue given at its start explains
// and exits 1 when anything was unexplained.
//
// The stream is explained buffer by buffer with the program's own mixer: at each buffer, the
// fewest cues started there that make the mixer's output the stream's, exactly.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "app/sound/Sound.h"
#include "audio/SoundMixer.h"
#include "game/Binding.h"

namespace {

volatile sig_atomic_t Stop = 0;
void OnStop(int) { Stop = 1; }

double NowMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct TChunk {
    std::size_t Offset;  // in bytes from the segment's start
    double At;
};

struct TSegment {
    std::vector<unsigned char> Bytes;
    std::vector<TChunk> Chunks;
    double End = 0;
    // When the buffer at byte `offset` was written. The driver writes a buffer a period, then
    // sleeps; it writes through stdio, which holds what it is given until a write finds its
    // block full, and then passes the block on. So a block arrives a period after the last
    // buffer in it was written, and each buffer before that one a period earlier.
    double TimeOf(std::size_t offset) const {
        constexpr std::size_t bufferBytes = app::TSound::kBufferFrames * sizeof(float);
        std::size_t end = Bytes.size();
        double at = 0;
        for (std::size_t i = Chunks.size(); i-- > 0;) {
            if (Chunks[i].Offset <= offset) {
                at = Chunks[i].At;
                break;
            }
            end = Chunks[i].Offset;
        }
        const double after = static_cast<double>(end - offset) / bufferBytes;
        return at - after * Period();
    }
    // The driver's period in milliseconds, as the blocks' arrivals show it on average.
    double Period() const {
        constexpr double bufferBytes = app::TSound::kBufferFrames * sizeof(float);
        if (Chunks.size() < 2) return 1000.0 * app::TSound::kBufferFrames / app::TSound::kRate;
        return (Chunks.back().At - Chunks.front().At) /
               ((Chunks.back().Offset - Chunks.front().Offset) / bufferBytes);
    }
};

// Reads one opening of the FIFO by a writer to its close; nullopt once stopped.
std::optional<TSegment> ReadSegment(const char* path) {
    const int fd = open(path, O_RDONLY);
    if (fd < 0) {
        if (errno != EINTR) std::perror(path);
        return std::nullopt;
    }
    TSegment segment;
    unsigned char buffer[1 << 16];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            segment.Chunks.push_back({segment.Bytes.size(), NowMs()});
            segment.Bytes.insert(segment.Bytes.end(), buffer, buffer + n);
            continue;
        }
        if (n < 0 && errno == EINTR && !Stop) continue;
        break;
    }
    segment.End = NowMs();
    close(fd);
    return segment;
}

bool Same(const std::vector<float>& a, const float* b) {
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::abs(a[i] - b[i]) > 1e-6f) return false;
    return true;
}

// Prints the cues of a segment; returns the number of buffers not explained.
int Explain(const TSegment& segment, const std::vector<binding::TCueSound>& cues,
            const std::shared_ptr<const audio::TSoundBank>& bank) {
    constexpr std::size_t frames = app::TSound::kBufferFrames;
    const std::size_t count = segment.Bytes.size() / sizeof(float);
    std::vector<float> stream(count);
    std::memcpy(stream.data(), segment.Bytes.data(), count * sizeof(float));
    // The sets of cues that may start at a buffer, fewest first.
    std::vector<unsigned> sets;
    for (unsigned set = 0; set < (1u << bank->Count()); ++set) sets.push_back(set);
    std::stable_sort(sets.begin(), sets.end(),
                     [](unsigned a, unsigned b) { return std::popcount(a) < std::popcount(b); });

    audio::TSoundMixer mixer(bank);
    std::vector<float> out(frames);
    int unexplained = 0;
    for (std::size_t at = 0; at + frames <= count; at += frames) {
        bool found = false;
        for (const unsigned set : sets) {
            audio::TSoundMixer trial = mixer;
            for (std::size_t i = 0; i < bank->Count(); ++i)
                if (set & (1u << i)) trial.Start(i);
            trial.Mix(out);
            if (!Same(out, stream.data() + at)) continue;
            for (std::size_t i = 0; i < bank->Count(); ++i)
                if (set & (1u << i))
                    std::printf("cue %s %.3f\n", cues[i].Name.data(),
                                segment.TimeOf(at * sizeof(float)));
            mixer = trial;
            found = true;
            break;
        }
        if (!found) {
            std::printf("unexplained %.3f\n", segment.TimeOf(at * sizeof(float)));
            ++unexplained;
            // The rest of the segment cannot be followed from here.
            break;
        }
    }
    if (count % frames != 0) {
        std::printf("unexplained %.3f\n", segment.End);
        ++unexplained;
    }
    return unexplained;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FIFO\n", argv[0]);
        return 2;
    }
    struct sigaction action {};
    action.sa_handler = OnStop;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    std::vector<TSegment> segments;
    while (!Stop) {
        auto segment = ReadSegment(argv[1]);
        if (!segment) break;
        if (!segment->Bytes.empty()) segments.push_back(std::move(*segment));
    }
    const std::vector<binding::TCueSound> cues = PlumwickUnit1::Binding().Cues;
    const auto bank = std::make_shared<const audio::TSoundBank>(cues, app::TSound::kRate);
    int unexplained = 0;
    for (const TSegment& segment : segments) {
        std::printf("segment %.3f %.3f\n", segment.Chunks.front().At, segment.End);
        unexplained += Explain(segment, cues, bank);
    }
    return unexplained == 0 ? 0 : 1;
}
