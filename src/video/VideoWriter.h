// A video file written a frame and a run of sound at a time: 32-bit pixels (Cairo's RGB24,
// blue in the lowest byte) and mono samples in [-1, 1], encoded into one file whose kind its
// name's extension chooses.
//
// The file is written under a temporary name beside the one asked for and takes that name only
// once Finish has written it whole: a writer destroyed before, or whose Finish failed, leaves no
// file under the name, and any earlier file of that name as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace video {

enum class TFormat {
    WebM,      // VP9 and Opus
    Mp4,       // H.264 and AAC
    Matroska,  // FFV1 with the pixels as given and 32-bit float sound: exact, and large
};

// The format a file name's extension names (.webm, .mp4, .mkv, in any case); none for
// another.
std::optional<TFormat> FormatOf(std::string_view path);
// The extensions and what they hold, a line each, for a program's help.
std::string FormatHelp();

struct TVideoSettings {
    TFormat Format = TFormat::WebM;
    // The pixels of a frame; a side may be odd (the formats that store colour at half
    // resolution get the last row or column repeated, and show it).
    int Width = 0;
    int Height = 0;
    int Fps = 60;
    // Sound frames per second.
    int Rate = 48000;
    // The encoders' threads: 1, the caller's own, starts none; 0: as many as the processor
    // has.
    int Threads = 1;
};

class EVideoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TVideoWriter {
public:
    // Opens the encoders and the temporary file. Throws EVideoError for settings the
    // encoders refuse and a file that cannot be made.
    TVideoWriter(const std::string& path, const TVideoSettings& settings);
    ~TVideoWriter();
    TVideoWriter(const TVideoWriter&) = delete;
    TVideoWriter& operator=(const TVideoWriter&) = delete;

    // The next frame: `height` rows of `width` pixels, `stride` bytes apart. A frame of
    // another size than the settings' is scaled to theirs, and an empty one is black.
    void Frame(const std::uint8_t* pixels, std::ptrdiff_t stride, int width, int height);
    // The sound that follows what was given before.
    void Sound(std::span<const float> samples);
    // Ends the streams, writes the file out and gives it its name. Throws EVideoError.
    void Finish();

    std::int64_t Frames() const;
    const TVideoSettings& Settings() const;
    // The temporary file the clip is written to until Finish gives it its name.
    const std::string& TempPath() const;

private:
    struct TState;
    std::unique_ptr<TState> S_;
};

}  // namespace video
