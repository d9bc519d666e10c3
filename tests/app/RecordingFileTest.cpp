// The file a recording is written to: a start that fails leaves an existing file as it was,
// a second recorder of the same file is refused, a target that takes no data never holds the
// writer's caller, and a write that fails midway leaves whole lines only.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/modes/RecordingFile.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFirstBlock = "recording 1\nsize 640 480\nexpect score 0 best 0 steps 0 trail 0123456789abcdef\n";

class RecordingFileTest : public ::testing::Test {
protected:
    RecordingFileTest() {
        char name[] = "/tmp/plumwick-recording-XXXXXX";
        Dir = ::mkdtemp(name);
        Target = Dir / "game.sim";
    }
    ~RecordingFileTest() override { fs::remove_all(Dir); }

    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Dir))
            names.push_back(entry.path().filename().string());
        return names;
    }
    // Waits, with a deadline, until the target holds `text`.
    bool WaitForTarget(std::string_view text) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (Read(Target) != text) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    fs::path Dir;
    fs::path Target;
};

TEST_F(RecordingFileTest, AStartThatEndsBeforeTheFirstBlockLeavesTheOldFileAsItWas) {
    std::ofstream(Target) << "an earlier recording\n";
    { app::TRecordingFile file(Target.string()); }
    EXPECT_EQ(Read(Target), "an earlier recording\n");
    EXPECT_EQ(Files(), std::vector<std::string>{"game.sim"});
}

TEST_F(RecordingFileTest, TheFirstBlockTakesTheTargetsNameAndTheRestFollow) {
    std::ofstream(Target) << "an earlier recording\n";
    fs::create_symlink(Target, Dir / "link.sim");
    app::TRecordingFile file((Dir / "link.sim").string());
    EXPECT_EQ(file.Write(kFirstBlock), std::nullopt);
    EXPECT_EQ(file.Write("step 10\n"), std::nullopt);
    EXPECT_EQ(file.Close(30000), std::nullopt);
    std::string written(kFirstBlock);  // appended, not added: GCC 12's -Warray-bounds
    written += "step 10\n";
    EXPECT_EQ(Read(Target), written);
    // The link still names the file.
    EXPECT_TRUE(fs::is_symlink(Dir / "link.sim"));
    EXPECT_EQ(Files().size(), 2u);
}

// A second program is refused whether the first has put its file in place yet or not.
TEST_F(RecordingFileTest, ASecondRecorderOfTheSameFileIsRefused) {
    std::ofstream(Target) << "an earlier recording\n";
    for (const bool firstBlockWritten : {false, true}) {
        SCOPED_TRACE(firstBlockWritten ? "after the first block" : "before the first block");
        app::TRecordingFile first(Target.string());
        if (firstBlockWritten) {
            ASSERT_EQ(first.Write(kFirstBlock), std::nullopt);
            ASSERT_TRUE(WaitForTarget(kFirstBlock));
        }
        try {
            app::TRecordingFile second(Target.string());
            ADD_FAILURE() << "a second recorder was let in";
        } catch (const app::ERecordingFile& e) {
            EXPECT_STREQ(e.what(), "another program is recording into it");
        }
    }
    // Once the first has ended, the file may be recorded again.
    EXPECT_NO_THROW(app::TRecordingFile again(Target.string()));
}

TEST_F(RecordingFileTest, TargetsThatCannotBeRecordedInto) {
    const struct {
        fs::path Path;
        const char* Message;
    } cases[] = {
        {Dir, "it is a directory"},
        {Dir / "missing" / "game.sim", "No such file or directory"},
        {"", "no file name given"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path.string());
        try {
            app::TRecordingFile file(c.Path.string());
            ADD_FAILURE() << "the recording was made";
        } catch (const app::ERecordingFile& e) {
            EXPECT_STREQ(e.what(), c.Message);
        }
    }
    const fs::path fifo = Dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    try {
        app::TRecordingFile file(fifo.string());
        ADD_FAILURE() << "a pipe nobody reads was opened";
    } catch (const app::ERecordingFile& e) {
        EXPECT_STREQ(e.what(), "nothing reads from the pipe");
    }
}

// A pipe whose reader reads nothing: the writes queue up to the bound, then fail at once.
TEST_F(RecordingFileTest, ATargetThatTakesNoDataEndsTheRecordingWithoutHoldingTheCaller) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string block(64 * 1024, '\n');
    {
        app::TRecordingFile file("/dev/fd/" + std::to_string(fds[1]), 1024 * 1024);
        std::optional<std::string> failure;
        int writes = 0;
        while (!failure && writes < 100) {
            failure = file.Write(block);
            ++writes;
        }
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(*failure, "the target takes the data more slowly than the game makes it");
        EXPECT_LE(writes, 20);
        EXPECT_EQ(file.Write(block), std::nullopt) << "the failure is told once";
        EXPECT_EQ(file.Close(0), std::nullopt);
    }
    // The writer, held in its write, ends once the pipe is read.
    std::vector<char> sink(1024 * 1024);
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    while (::read(fds[0], sink.data(), sink.size()) > 0) {
    }
    ::close(fds[0]);
    ::close(fds[1]);
}

// A file that can grow no further (a full disk) in the middle of the second block: the file
// ends with the first block, whole.
TEST_F(RecordingFileTest, AWriteThatFailsMidwayIsCutBackToTheLastWholeBlock) {
    const std::string second = "step 10\n" + std::string(4096, '#') + "\nexpect score 1 best 1 steps 1 trail 0123456789abcdef\n";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{kFirstBlock.size() + 100, kFirstBlock.size() + 100};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        app::TRecordingFile file(Target.string());
        const bool firstWritten = !file.Write(kFirstBlock);
        const bool secondQueued = !file.Write(second);
        const auto failure = file.Close(30000);
        ::_exit(firstWritten && secondQueued && failure == "File too large" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failure was not told as a file too large";
    EXPECT_EQ(Read(Target), kFirstBlock);
}

}  // namespace
