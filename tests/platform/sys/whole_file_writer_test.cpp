#include "platform/sys/safe_file.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/sys/safe_file_test_files.h"
#include "tests/platform/sys/whole_file_writer_fixture.h"

namespace {

namespace fs = std::filesystem;
using platform::sys::WholeFileWriter;
using platform::text::ByteBuffer;
using test_files::ReadBytes;
using writer_test::EitherTemporaryTest;
using writer_test::MakesUnnamedFiles;
using writer_test::Old;
using writer_test::Pattern;
using writer_test::Temporary;
using writer_test::WholeFileWriterTest;

TEST_P(EitherTemporaryTest, PiecesBecomeTheFileOnlyAtTheCommit)
{
    // Into a new name, and over an existing file.
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing);
        fs::remove(folder_.Path() / "song.mp3");
        if (existing) {
            std::ofstream(folder_.Path() / "song.mp3") << "old";
        }
        // Uneven pieces, together past several write-back steps.
        const std::vector<ByteBuffer> pieces = {Pattern(1, 1), Pattern((5 << 20) + 3, 2), Pattern(0, 3),
                                                Pattern(9 << 20, 4), Pattern(4097, 5)};
        ByteBuffer whole;
        WholeFileWriter file(GetParam());
        ASSERT_TRUE(file.Open(PathOf("song.mp3"), platform::sys::IdentityOf(PathOf("song.mp3"))));
        for (const ByteBuffer& piece : pieces) {
            ASSERT_TRUE(file.Write(piece));
            whole.insert(whole.end(), piece.begin(), piece.end());
            EXPECT_EQ(fs::exists(folder_.Path() / "song.mp3"), existing);
            if (existing) {
                EXPECT_EQ(ReadBytes(folder_.Path() / "song.mp3"), Old);
            }
        }
        ASSERT_TRUE(file.Commit());
        EXPECT_TRUE(ReadBytes(folder_.Path() / "song.mp3") == whole);
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{"song.mp3"});
        EXPECT_FALSE(file.Write(pieces[0]));
        EXPECT_FALSE(file.Commit());
    }
}

TEST_P(EitherTemporaryTest, AnUncommittedOrFailedWriterLeavesTheFolderAsItWas)
{
    std::ofstream(folder_.Path() / "keep.mp3") << "old";
    const std::vector<std::string> before = FolderEntries();
    {
        WholeFileWriter dropped(GetParam());
        ASSERT_TRUE(dropped.Open(PathOf("keep.mp3")));
        ASSERT_TRUE(dropped.Write(Pattern(1000, 7)));
        // Only the hidden temporary file has a name while it is written.
        EXPECT_EQ(FolderEntries().size(), before.size() + (GetParam() == Temporary::NamedOnly ? 1 : 0));
    }
    // A write that fails part-way, as on a full disk, here or at the commit.
    for (const std::size_t size : {std::size_t{1} << 20, std::size_t{200} << 10}) {
        WholeFileWriter failing(GetParam());
        ASSERT_TRUE(failing.Open(PathOf("keep.mp3")));
        bool committed = true;
        test_files::WithFileSizeLimit(64 * 1024, [&] { committed = failing.Write(Pattern(size, 2)) && failing.Commit(); });
        EXPECT_FALSE(committed) << size;
        EXPECT_EQ(FolderEntries(), before) << size;
    }
    // Taken by a folder.
    fs::create_directory(folder_.Path() / "taken");
    WholeFileWriter overFolder(GetParam());
    ASSERT_TRUE(overFolder.Open(PathOf("taken")));
    ASSERT_TRUE(overFolder.Write(Pattern(10, 1)));
    EXPECT_FALSE(overFolder.Commit());
    fs::remove(folder_.Path() / "taken");

    WholeFileWriter unopenable(GetParam());
    EXPECT_FALSE(unopenable.Open(PathOf("missing/song.mp3")));
    EXPECT_FALSE(unopenable.Write(Pattern(10, 1)));
    EXPECT_FALSE(unopenable.Commit());
    WholeFileWriter unopened(GetParam());
    EXPECT_FALSE(unopened.Write(Pattern(10, 1)));
    EXPECT_FALSE(unopened.Commit());

    EXPECT_EQ(FolderEntries(), before);
    EXPECT_EQ(ReadBytes(folder_.Path() / "keep.mp3"), Old);
}

// The file lands in the folder open at the start, wherever it has gone; a
// folder put in its place meanwhile gets nothing.
TEST_P(EitherTemporaryTest, TheFileLandsInTheFolderItWasStartedIn)
{
    fs::create_directory(folder_.Path() / "songs");
    WholeFileWriter file(GetParam());
    ASSERT_TRUE(file.Open(PathOf("songs/song.mp3")));
    ASSERT_TRUE(file.Write(Pattern(5000, 3)));
    fs::rename(folder_.Path() / "songs", folder_.Path() / "moved");
    fs::create_directory(folder_.Path() / "songs");
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(test_files::FolderEntries(folder_.Path() / "moved"), std::vector<std::string>{"song.mp3"});
    EXPECT_EQ(ReadBytes(folder_.Path() / "moved/song.mp3"), Pattern(5000, 3));
    EXPECT_TRUE(fs::is_empty(folder_.Path() / "songs"));
}

// With the tests of how the commit names the file (whole_file_writer_naming.cpp).
INSTANTIATE_TEST_SUITE_P(Temporaries, EitherTemporaryTest,
                         ::testing::Values(Temporary::UnnamedWherePossible, Temporary::NamedOnly),
                         writer_test::TemporaryName);

// A forked child running `body`, which tells the parent that it is mid-save
// (Signal) and then waits for the parent's word (AwaitWord); the child's
// result is its exit status. A child still running at the end is killed.
class SavingChild {
public:
    explicit SavingChild(const std::function<int(SavingChild&)>& body)
    {
        if (::pipe(toParent_) != 0 || ::pipe(toChild_) != 0) {
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(toParent_[0]);
            ::close(toChild_[1]);
            ::_exit(body(*this));
        }
        ::close(toParent_[1]);
        ::close(toChild_[0]);
    }
    ~SavingChild()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
        ::close(toParent_[0]);
        ::close(toChild_[1]);
    }
    SavingChild(const SavingChild&) = delete;
    SavingChild& operator=(const SavingChild&) = delete;

    // In the child.
    void Signal() { (void)!::write(toParent_[1], "s", 1); }
    bool AwaitWord()
    {
        char word = 0;
        return ::read(toChild_[0], &word, 1) == 1;
    }

    // In the parent. False when the child ended without signalling.
    bool AwaitSignal()
    {
        char signal = 0;
        return pid_ > 0 && ::read(toParent_[0], &signal, 1) == 1;
    }
    void Say() { (void)!::write(toChild_[1], "w", 1); }
    void Kill() { ::kill(pid_, SIGKILL); }
    // The child's wait status.
    int Wait()
    {
        int status = 0;
        while (pid_ > 0 && ::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
    int toParent_[2] = {-1, -1};
    int toChild_[2] = {-1, -1};
};

class UnnamedTemporaryTest : public WholeFileWriterTest {
protected:
    void SetUp() override
    {
        if (!MakesUnnamedFiles(folder_.Path())) {
            GTEST_SKIP() << "the test folder's file system makes no unnamed files";
        }
    }
};

TEST_F(UnnamedTemporaryTest, AProcessKilledMidSaveLeavesTheFolderAsItWas)
{
    std::ofstream(folder_.Path() / "keep.mp3") << "old";
    const std::vector<std::string> before = FolderEntries();
    for (const char* name : {"new.mp3", "keep.mp3"}) {
        SCOPED_TRACE(name);
        SavingChild child([&](SavingChild& self) {
            WholeFileWriter file;
            // Past the first hand-over to the disk, so the writer's thread runs.
            if (!file.Open(PathOf(name)) || !file.Write(Pattern(3 << 20, 1))) {
                return 1;
            }
            self.Signal();
            self.AwaitWord();
            return 2;
        });
        ASSERT_TRUE(child.AwaitSignal());
        EXPECT_EQ(FolderEntries(), before) << "mid-save";
        child.Kill();
        const int status = child.Wait();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        EXPECT_EQ(FolderEntries(), before);
        EXPECT_EQ(ReadBytes(folder_.Path() / "keep.mp3"), Old);
    }
}

// The folder is made read-only while an unprivileged user saves into it: the
// save fails and the folder keeps exactly what it held. An ordinary user's
// save is bound by the folder's permissions as it is; root, whom they do not
// bind, saves as nobody into a folder that nobody owns.
TEST_F(UnnamedTemporaryTest, AFolderMadeReadOnlyMidSaveKeepsWhatItHeld)
{
    constexpr uid_t Nobody = 65534;
    constexpr int CannotDropPrivileges = 77;
    const bool root = ::geteuid() == 0;
    std::ofstream(folder_.Path() / "keep.mp3") << "old";
    if (root && ::chown(folder_.Path().c_str(), Nobody, Nobody) != 0) {
        GTEST_SKIP() << "cannot give the test folder to nobody: " << std::strerror(errno);
    }
    // Writable again at the end, so the folder can be removed.
    const struct Writable {
        const fs::path& folder;
        ~Writable() { ::chmod(folder.c_str(), 0755); }
    } writableAtTheEnd{folder_.Path()};
    const std::vector<std::string> before = FolderEntries();
    for (const char* name : {"new.mp3", "keep.mp3"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(::chmod(folder_.Path().c_str(), 0755), 0);
        SavingChild child([&](SavingChild& self) {
            if (root && (::setgroups(0, nullptr) != 0 || ::setresgid(Nobody, Nobody, Nobody) != 0 ||
                         ::setresuid(Nobody, Nobody, Nobody) != 0)) {
                return CannotDropPrivileges;
            }
            // keep.mp3 is one the user agreed to replace: only the folder
            // made read-only stops the commit.
            WholeFileWriter file;
            if (!file.Open(PathOf(name), platform::sys::IdentityOf(PathOf(name))) || !file.Write(Pattern(3 << 20, 1))) {
                return 1;
            }
            self.Signal();
            if (!self.AwaitWord() || !file.Write(Pattern(1 << 20, 2))) {
                return 2;
            }
            return file.Commit() ? 3 : 0;
        });
        const bool midSave = child.AwaitSignal();
        if (midSave) {
            ASSERT_EQ(::chmod(folder_.Path().c_str(), 0555), 0);
            child.Say();
        }
        const int status = child.Wait();
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == CannotDropPrivileges) {
            GTEST_SKIP() << "cannot save as nobody";
        }
        EXPECT_TRUE(midSave);
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1, 2: failed before the folder was read-only; 3: saved";
        EXPECT_EQ(FolderEntries(), before);
        EXPECT_EQ(ReadBytes(folder_.Path() / "keep.mp3"), Old);
    }
}

}  // namespace
