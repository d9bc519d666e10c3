// Writing a shot's file: it replaces the file there only when complete, and a failure leaves
// the earlier file and nothing else.
#include <gtest/gtest.h>

#include <cairo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "render/Pixels.h"
#include "sim/PngFile.h"

namespace simtest {
namespace {

namespace fs = std::filesystem;

// Writes a small image through sim::WritePngFile into a directory of its own and looks at what is
// left on disk. The fixture makes the directory and a 30 by 20 image; the tests put a file, a link
// or a directory at the target, write, and compare the returned error, the target and the names
// beside it. Two replacement write functions bring about failures on demand, one part of the way
// through and one at the first call.
std::string Contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    return names;
}

// A full disk: what fits in the first 100 bytes of the file is written, then nothing more.
ssize_t FullAfter100Bytes(int fd, const void* data, std::size_t size) {
    // The file's own offset serves as the count, so nothing has to be reset between files. With 60
    // bytes written, a call for 60 more writes 40, a short write; the next call finds the offset
    // at 100 and fails.
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at >= 100) {
        errno = ENOSPC;
        return -1;
    }
    return ::write(fd, data, std::min<std::size_t>(size, static_cast<std::size_t>(100 - at)));
}

// Reports neither progress nor an error. A caller that merely retried the remainder would loop for
// good.
ssize_t WritesNothing(int, const void*, std::size_t) { return 0; }

class PngFileTest : public ::testing::Test {
protected:
    PngFileTest()
        : Dir(fs::temp_directory_path() /
              ("plumwick-png-test-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name())),
          Image(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 30, 20)) {
        // The name holds the process id and the test's name, which keeps parallel runs apart. A
        // directory left by an earlier process with the same id is cleared first.
        fs::remove_all(Dir);
        fs::create_directories(Dir);
        cairo_t* cr = cairo_create(Image.get());
        cairo_set_source_rgb(cr, 0, 0.5, 1);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    ~PngFileTest() override { fs::remove_all(Dir); }

    // The size of the PNG image in a file, or 0 × 0 when it is none.
    static std::pair<int, int> PngSize(const fs::path& file) {
        const render::TSurfacePtr png(cairo_image_surface_create_from_png(file.c_str()));
        // Cairo returns a surface in an error state rather than a null pointer when it cannot read
        // the file, so the status is what tells.
        if (cairo_surface_status(png.get()) != CAIRO_STATUS_SUCCESS) return {0, 0};
        return {cairo_image_surface_get_width(png.get()),
                cairo_image_surface_get_height(png.get())};
    }

    fs::path Dir;
    render::TSurfacePtr Image;
};

TEST_F(PngFileTest, ReplacesTheFileKeepingItsPermissionsAndLeavesNothingElse) {
    const fs::path file = Dir / "shot.png";
    std::ofstream(file) << "an earlier shot";
    // Mode 0640, which differs from the 0644 a new file gets under the common umask 022, so lost
    // permissions would show.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(sim::WritePngFile(Image.get(), file.string()), std::nullopt);
    EXPECT_EQ(PngSize(file), std::make_pair(30, 20));
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(Names(Dir), std::vector<std::string>{"shot.png"});
}

TEST_F(PngFileTest, AFailedWriteLeavesTheEarlierFileAndNoOther) {
    const struct {
        const char* Name;
        sim::TWriteFn Write;
        const char* Reason;
    } kCases[] = {
        {"full disk", FullAfter100Bytes, "No space left on device"},
        {"nothing written", WritesNothing, "Input/output error"},
    };
    const fs::path file = Dir / "shot.png";
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.Name);
        // Written anew in each round, because the round before ended with the file removed.
        std::ofstream(file) << "an earlier shot";
        EXPECT_EQ(sim::WritePngFile(Image.get(), file.string(), c.Write), c.Reason);
        EXPECT_EQ(Contents(file), "an earlier shot");
        EXPECT_EQ(Names(Dir), std::vector<std::string>{"shot.png"});

        // Where there was no file, there is none after a failure either.
        fs::remove(file);
        EXPECT_EQ(sim::WritePngFile(Image.get(), file.string(), c.Write), c.Reason);
        EXPECT_TRUE(Names(Dir).empty());
    }
}

TEST_F(PngFileTest, ALinkKeepsPointingAtTheReplacedFile) {
    fs::create_directory(Dir / "real");
    std::ofstream(Dir / "real" / "shot.png") << "an earlier shot";
    // The target is relative to the link's directory, not to the working directory of the test.
    fs::create_symlink("real/shot.png", Dir / "link.png");
    EXPECT_EQ(sim::WritePngFile(Image.get(), (Dir / "link.png").string()), std::nullopt);
    EXPECT_TRUE(fs::is_symlink(Dir / "link.png"));
    EXPECT_EQ(PngSize(Dir / "real" / "shot.png"), std::make_pair(30, 20));
    // A leftover beside the real file would show here, not in the directory of the link.
    EXPECT_EQ(Names(Dir / "real"), std::vector<std::string>{"shot.png"});
}

TEST_F(PngFileTest, WhatIsNoRegularFileIsWrittenIntoNotReplaced) {
    EXPECT_EQ(sim::WritePngFile(Image.get(), "/dev/null"), std::nullopt);
    // With enough rights a replacing write could put a plain file where the device was; this shows
    // that the device is still there.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    fs::create_directory(Dir / "shot.png");
    EXPECT_EQ(sim::WritePngFile(Image.get(), (Dir / "shot.png").string()), "Is a directory");
    EXPECT_TRUE(fs::is_directory(Dir / "shot.png"));
    EXPECT_EQ(Names(Dir), std::vector<std::string>{"shot.png"});
}

}  // namespace
}  // namespace simtest
