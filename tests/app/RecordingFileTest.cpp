// The file a recording is written to: a start that fails leaves an existing file as it was,
// a second recorder of the same file is refused whatever the timing, every file the user may
// write is recorded and stays the same file, a target that takes no data never holds the
// writer's caller, and a write that fails midway leaves whole lines only.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/ProcessExit.h"
#include "app/modes/RecordingFile.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFirstBlock =
    "recording 1\nsize 640 480\nexpect score 0 best 0 steps 0 trail 0123456789abcdef\n";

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

// Two programs that record into one new file at the same moment: one is refused, and the
// file holds the other's recording. Each round starts both at once, and both stay until each
// has said how its start went.
TEST_F(RecordingFileTest, OfTwoRecordersStartedTogetherOnANewFileOneIsRefused) {
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const fs::path target = Dir / ("new" + std::to_string(round) + ".sim");
        int go[2], told[2], end[2];
        ASSERT_EQ(::pipe(go), 0);
        ASSERT_EQ(::pipe(told), 0);
        ASSERT_EQ(::pipe(end), 0);
        pid_t children[2];
        for (int i = 0; i < 2; ++i) {
            children[i] = ::fork();
            ASSERT_GE(children[i], 0);
            if (children[i] != 0) continue;
            ::close(go[1]);
            ::close(end[1]);
            char c = 0;
            if (::read(go[0], &c, 1) < 0) ::_exit(1);
            // 'r' recorded, 'x' refused as it should be, '?' anything else.
            char result = 'r';
            std::optional<app::TRecordingFile> file;
            try {
                file.emplace(target.string());
                if (file->Write("recording " + std::to_string(i) + "\n")) result = '?';
            } catch (const app::ERecordingFile& e) {
                result = std::string_view(e.what()) == "another program is recording into it" ? 'x'
                                                                                              : '?';
            }
            const char message[2] = {static_cast<char>('0' + i), result};
            if (::write(told[1], message, 2) != 2) ::_exit(1);
            while (::read(end[0], &c, 1) > 0) {
            }
            if (file && file->Close(30000)) ::_exit(1);
            ::_exit(0);
        }
        ::close(go[0]);
        ::close(go[1]);
        ::close(told[1]);
        ::close(end[0]);
        std::string results(2, ' ');
        char message[2];
        for (int i = 0; i < 2 && ::read(told[0], message, 2) == 2; ++i)
            results[static_cast<std::size_t>(message[0] - '0')] = message[1];
        ::close(told[0]);
        ::close(end[1]);
        for (const pid_t child : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        ASSERT_TRUE(results == "rx" || results == "xr") << "the two starts: " << results;
        EXPECT_EQ(Read(target), "recording " + std::to_string(results == "rx" ? 0 : 1) + "\n");
    }
    EXPECT_EQ(Files().size(), 40u) << "a temporary file is left";
}

// Any file the user may write is recorded, and stays the file it was: the same owner and the
// same file under every name, a link still a link. Until the first block is written nothing is
// changed or added, so that a start that fails leaves all as it was.
TEST_F(RecordingFileTest, EveryFileTheUserCanWriteIsRecordedAndStaysTheSameFile) {
    const std::string old =
        "an earlier recording, longer than the new one\n" + std::string(500, '#');
    const std::string recording = std::string(kFirstBlock) + "step 10\n";
    const std::string longName(251, 'n');
    const struct {
        const char* What;
        std::function<void()> Make;
        fs::path Name;                  // recorded into
        std::vector<fs::path> Holders;  // the names that hold the recording then
    } cases[] = {
        {"a file", [&] { std::ofstream(Dir / "a.sim") << old; }, Dir / "a.sim", {Dir / "a.sim"}},
        {"a new file", [] {}, Dir / "a.sim", {Dir / "a.sim"}},
        {"a file of two names",
         [&] {
             std::ofstream(Dir / "a.sim") << old;
             fs::create_hard_link(Dir / "a.sim", Dir / "b.sim");
         },
         Dir / "a.sim",
         {Dir / "a.sim", Dir / "b.sim"}},
        {"a link to a file",
         [&] {
             std::ofstream(Dir / "a.sim") << old;
             fs::create_symlink("a.sim", Dir / "link.sim");
         },
         Dir / "link.sim",
         {Dir / "a.sim", Dir / "link.sim"}},
        {"a link to no file yet",
         [&] { fs::create_symlink("a.sim", Dir / "link.sim"); },
         Dir / "link.sim",
         {Dir / "a.sim", Dir / "link.sim"}},
        {"a long name",
         [&] { std::ofstream(Dir / longName) << old; },
         Dir / longName,
         {Dir / longName}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        fs::remove_all(Dir);
        fs::create_directory(Dir);
        c.Make();
        const auto contents = [&] {
            std::vector<std::string> all;
            for (const auto& name : Files()) {
                const fs::path path = Dir / name;
                all.push_back(name + (fs::is_symlink(path)
                                          ? " -> " + fs::read_symlink(path).string()
                                          : ": " + Read(path)));
            }
            std::sort(all.begin(), all.end());
            return all;
        };
        const std::vector<std::string> before = contents();
        struct stat was {};
        const bool existed = ::stat(c.Name.c_str(), &was) == 0;
        { app::TRecordingFile file(c.Name.string()); }
        EXPECT_EQ(contents(), before) << "a start that failed changed the directory";
        {
            app::TRecordingFile file(c.Name.string());
            // A new file is there from the start, empty: it holds the lock.
            std::vector<std::string> starting = before;
            if (!existed) {
                starting.push_back("a.sim: ");
                std::sort(starting.begin(), starting.end());
            }
            EXPECT_EQ(contents(), starting) << "changed before the first block";
            ASSERT_EQ(file.Write(kFirstBlock), std::nullopt);
            ASSERT_EQ(file.Write("step 10\n"), std::nullopt);
            ASSERT_EQ(file.Close(30000), std::nullopt);
        }
        for (const auto& holder : c.Holders) EXPECT_EQ(Read(holder), recording) << holder;
        if (c.Name.filename() == "link.sim") {
            EXPECT_TRUE(fs::is_symlink(c.Name));
        }
        struct stat now {};
        ASSERT_EQ(::stat(c.Name.c_str(), &now), 0);
        if (existed && c.Holders.size() > 1) {
            EXPECT_EQ(now.st_ino, was.st_ino);
        }
        EXPECT_EQ(Files().size(), before.size() + (existed ? 0 : 1)) << "a file is left";
    }
}

// A lost display ends the process at once, before the first block: no file is left of the
// recording, neither a temporary one nor a new file, and an old one is as it was.
TEST_F(RecordingFileTest, AnEndAtOnceBeforeTheFirstBlockLeavesNothingOfTheRecording) {
    for (const bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "an existing file" : "a new file");
        if (existed) std::ofstream(Target) << "an earlier recording\n";
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDERR_FILENO);
            app::TRecordingFile file(Target.string());
            app::DisplayLost();
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
        EXPECT_EQ(Files(),
                  existed ? std::vector<std::string>{"game.sim"} : std::vector<std::string>{});
        EXPECT_EQ(Read(Target), existed ? "an earlier recording\n" : "");
    }
}

// A file the user may write in a directory the user may not, and, run as root, a file of
// another user: both recorded into themselves, the owner kept.
TEST_F(RecordingFileTest, AFileInADirectoryTheUserCannotWriteOrOfAnotherOwnerIsRecorded) {
    const fs::path locked = Dir / "locked";
    fs::create_directory(locked);
    const fs::path target = locked / "game.sim";
    std::ofstream(target) << "an earlier recording\n";
    fs::permissions(target, fs::perms(0666));
    fs::permissions(Dir, fs::perms(0755));
    fs::permissions(locked, fs::perms(0555));
    const bool root = ::geteuid() == 0;
    // Root may write any directory: the recorder is then another user, nobody.
    constexpr uid_t kNobody = 65534;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (root && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(2);
        try {
            app::TRecordingFile file(target.string());
            const bool ok = !file.Write(kFirstBlock) && !file.Close(30000);
            ::_exit(ok ? 0 : 1);
        } catch (const app::ERecordingFile&) {
            ::_exit(3);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a failed write, 2: no user nobody, 3: refused";
    EXPECT_EQ(Read(target), kFirstBlock);
    fs::permissions(locked, fs::perms(0755));

    if (!root) GTEST_SKIP() << "a file of another owner needs root to be made";
    std::ofstream(Dir / "theirs.sim") << "their recording\n";
    ASSERT_EQ(::chown((Dir / "theirs.sim").c_str(), kNobody, kNobody), 0);
    {
        app::TRecordingFile file((Dir / "theirs.sim").string());
        ASSERT_EQ(file.Write(kFirstBlock), std::nullopt);
        ASSERT_EQ(file.Close(30000), std::nullopt);
    }
    struct stat st {};
    ASSERT_EQ(::stat((Dir / "theirs.sim").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_EQ(st.st_gid, kNobody);
    EXPECT_EQ(Read(Dir / "theirs.sim"), kFirstBlock);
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
    const std::string second = "step 10\n" + std::string(4096, '#') +
                               "\nexpect score 1 best 1 steps 1 trail 0123456789abcdef\n";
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
