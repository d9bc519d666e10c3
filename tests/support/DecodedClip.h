// A video file read back through FFmpeg's decoders, for the tests of clips: its frames as
// 32-bit pixels (Cairo's RGB24 order) one at a time, its sound whole as mono floats.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace support {

struct TDecodedClip {
    std::string VideoCodec;
    std::string SoundCodec;
    int Width = 0;
    int Height = 0;
    // The frame rate the file gives, as a fraction.
    int FpsNum = 0;
    int FpsDen = 1;
    std::int64_t Frames = 0;
    // The container's duration in microseconds.
    std::int64_t DurationUs = 0;
    int Rate = 0;
    std::vector<float> Sound;
};

// Calls `frame` with each frame's index, pixels and stride in order. Throws std::runtime_error
// for a file that cannot be read.
using TFrameSink = std::function<void(std::int64_t index, const std::uint8_t* pixels, int stride)>;
TDecodedClip DecodeClip(const std::string& path, const TFrameSink& frame = {});

}  // namespace support
