// The video writer on its own: the formats named by extensions, and a file that takes its
// name only once it is whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/DecodedClip.h"
#include "support/TempPath.h"
#include "video/VideoWriter.h"

namespace videotest {
namespace {

TEST(VideoFormat, TheExtensionNamesTheFormat) {
    const struct {
        const char* Path;
        std::optional<video::TFormat> Format;
    } cases[] = {
        {"a.webm", video::TFormat::WebM},
        {"dir.mp4/a.MP4", video::TFormat::Mp4},
        {"x.y.Mkv", video::TFormat::Matroska},
        {"clip.avi", std::nullopt},
        {"webm", std::nullopt},
        {"clip.webm.part", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(video::FormatOf(c.Path), c.Format) << c.Path;
}

std::vector<std::filesystem::path> Entries(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> all;
    for (const auto& e : std::filesystem::directory_iterator(dir)) all.push_back(e.path());
    return all;
}

TEST(VideoWriter, TheFileTakesItsNameOnlyWhenFinished) {
    const auto dir = support::TempPath("writer");
    std::filesystem::create_directories(dir);
    const auto path = dir / "clip.mp4";
    std::ofstream(path) << "earlier";
    // An odd size, which H.264 stores a column and a row larger.
    const video::TVideoSettings settings{
        .Format = video::TFormat::Mp4, .Width = 33, .Height = 17, .Fps = 30, .Rate = 48000};
    std::vector<std::uint8_t> pixels(33 * 4 * 17, 0x80);
    const std::vector<float> sound(1600, 0.25f);
    {
        video::TVideoWriter writer(path.string(), settings);
        writer.Frame(pixels.data(), 33 * 4, 33, 17);
        writer.Sound(sound);
        // Abandoned: the earlier file is as it was and nothing else is left.
    }
    EXPECT_EQ(Entries(dir), std::vector{path});
    EXPECT_EQ(std::filesystem::file_size(path), 7u);
    {
        video::TVideoWriter writer(path.string(), settings);
        for (int i = 0; i < 3; ++i) {
            writer.Frame(pixels.data(), 33 * 4, 33, 17);
            writer.Sound(sound);
        }
        // A frame of another size is scaled, an empty one is black.
        writer.Frame(pixels.data(), 16 * 4, 16, 16);
        writer.Frame(nullptr, 0, 0, 0);
        writer.Sound(sound);
        writer.Sound(sound);
        writer.Finish();
    }
    EXPECT_EQ(Entries(dir), std::vector{path});
    const support::TDecodedClip clip = support::DecodeClip(path.string());
    EXPECT_EQ(clip.VideoCodec, "h264");
    EXPECT_EQ(clip.SoundCodec, "aac");
    EXPECT_EQ(clip.Frames, 5);
    EXPECT_EQ(clip.Width, 34);
    EXPECT_EQ(clip.Height, 18);
    std::filesystem::remove_all(dir);
}

TEST(VideoWriter, AFileThatCannotBeMadeIsAnError) {
    const video::TVideoSettings settings{.Format = video::TFormat::WebM, .Width = 8, .Height = 8};
    EXPECT_THROW(video::TVideoWriter("/nonexistent-dir/clip.webm", settings), video::EVideoError);
    const video::TVideoSettings empty{.Format = video::TFormat::WebM, .Width = 0, .Height = 8};
    EXPECT_THROW(video::TVideoWriter(support::TempPath("e.webm").string(), empty),
                 video::EVideoError);
}

}  // namespace
}  // namespace videotest
