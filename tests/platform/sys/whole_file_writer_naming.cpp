// How the commit names the file: what it takes a name from and what it keeps
// of a file it replaces. Built into the writer's tests and again into those
// run where the file system swaps no names.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sys/safe_file.h"
#include "tests/platform/sys/safe_file_test_files.h"
#include "tests/platform/sys/whole_file_writer_fixture.h"

namespace writer_test {
namespace {

namespace fs = std::filesystem;
using platform::sys::FileIdentity;
using platform::sys::IdentityOf;
using platform::sys::WholeFileWriter;
using platform::text::ByteBuffer;
using test_files::ReadBytes;

const ByteBuffer Other{'o', 't', 'h', 'e', 'r'};

std::uint64_t InodeOf(const fs::path& path)
{
    struct stat entry{};
    return ::lstat(path.c_str(), &entry) == 0 ? entry.st_ino : 0;
}

// True when a file made in `folder` right after one is removed gets the
// removed file's inode number (as on ext4).
bool HandsOnFreedInodeNumbers(const fs::path& folder)
{
    const fs::path probe = folder / "probe";
    bool handedOn = false;
    for (int attempt = 0; attempt < 3 && !handedOn; ++attempt) {
        test_files::WriteBytes(probe, Old);
        const std::uint64_t removed = InodeOf(probe);
        fs::remove(probe);
        test_files::WriteBytes(probe, Old);
        handedOn = InodeOf(probe) == removed;
        fs::remove(probe);
    }
    return handedOn;
}

// The commit takes a name that is free, or that holds the very file it may
// replace; a file that took the name meanwhile keeps it, and nothing of the
// save is left.
TEST_P(EitherTemporaryTest, AFileThatTookTheNameMeanwhileKeepsIt)
{
    const fs::path song = folder_.Path() / "song.mp3";
    const auto putOther = [&] {
        // Made under another name first, so it never shares an inode number
        // with a file removed from the name.
        test_files::WriteBytes(folder_.Path() / "other", Other);
        fs::rename(folder_.Path() / "other", song);
    };
    const struct {
        const char* what;
        bool agreedToReplaceOld;  // else the name is free at the start
        std::function<void()> meanwhile;
        bool committed;
    } cases[] = {
        {"a file takes the free name", false, putOther, false},
        {"another file replaces the one agreed to", true, putOther, false},
        {"the file agreed to is removed", true, [&] { fs::remove(song); }, true},
        {"the file agreed to stays", true, [] {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(song);
        std::optional<FileIdentity> replacing;
        if (c.agreedToReplaceOld) {
            test_files::WriteBytes(song, Old);
            replacing = IdentityOf(song.string());
            ASSERT_TRUE(replacing.has_value());
        }
        WholeFileWriter file(GetParam());
        ASSERT_TRUE(file.Open(song.string(), replacing));
        ASSERT_TRUE(file.Write(Pattern(300 << 10, 5)));
        c.meanwhile();
        EXPECT_EQ(file.Commit(), c.committed);
        EXPECT_EQ(ReadBytes(song), c.committed ? Pattern(300 << 10, 5) : Other);
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{"song.mp3"});
    }
}

// The file agreed to is held from the moment it is agreed to until the save
// ends: removed meanwhile, its inode number goes to no other file, so a file
// put under the name then is never taken for it. It keeps its bytes and the
// save fails.
TEST_P(EitherTemporaryTest, AFileInPlaceOfARemovedAgreedFileIsNeverTakenForIt)
{
    if (!HandsOnFreedInodeNumbers(folder_.Path())) {
        GTEST_SKIP() << "the test folder's file system gives a new file no freed inode number at once, so "
                        "another file can never pass for a removed one";
    }
    const fs::path song = folder_.Path() / "song.mp3";
    test_files::WriteBytes(song, Old);
    std::optional<FileIdentity> replacing = IdentityOf(song.string());
    ASSERT_TRUE(replacing.has_value());
    const std::uint64_t agreedInode = replacing->Inode();
    WholeFileWriter file(GetParam());
    // From here on the writer alone holds the file agreed to.
    ASSERT_TRUE(file.Open(song.string(), std::move(replacing)));
    ASSERT_TRUE(file.Write(Pattern(300 << 10, 5)));
    fs::remove(song);
    // Another program makes files; the one with the agreed file's number, if
    // any, goes under the name.
    fs::path other;
    for (int i = 0; i < 10; ++i) {
        const fs::path made = folder_.Path() / ("other" + std::to_string(i));
        test_files::WriteBytes(made, Other);
        EXPECT_NE(InodeOf(made), agreedInode) << made;
        if (other.empty() || InodeOf(made) == agreedInode) {
            other = made;
        }
    }
    fs::rename(other, song);
    for (int i = 0; i < 10; ++i) {
        fs::remove(folder_.Path() / ("other" + std::to_string(i)));
    }
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(ReadBytes(song), Other);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"song.mp3"});
}

// A file that replaces another takes its permission bits, never its set-ID
// or sticky bits; a new one has the usual ones for the umask.
TEST_P(EitherTemporaryTest, AReplacedFileKeepsItsModeAndANewFileFollowsTheUmask)
{
    const fs::path song = folder_.Path() / "song.mp3";
    const struct {
        mode_t umask;
        std::optional<mode_t> replacedMode;
        mode_t mode;
    } cases[] = {
        {022, std::nullopt, 0644}, {077, std::nullopt, 0600}, {022, 0600, 0600},   {077, 0644, 0644},
        {022, 0751, 0751},         {022, 06755, 0755},        {077, 01644, 0644},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.umask) + " " + std::to_string(c.replacedMode.value_or(0)));
        fs::remove(song);
        std::optional<FileIdentity> replacing;
        if (c.replacedMode) {
            test_files::WriteBytes(song, Old);
            // In the user's own group, so the set-group-ID bit holds for an
            // ordinary user too.
            ASSERT_EQ(::chown(song.c_str(), static_cast<uid_t>(-1), ::getegid()), 0);
            ASSERT_EQ(::chmod(song.c_str(), *c.replacedMode), 0);
            struct stat replaced{};
            ASSERT_EQ(::stat(song.c_str(), &replaced), 0);
            ASSERT_EQ(replaced.st_mode & 07777, *c.replacedMode) << "the file to replace did not take its mode";
            replacing = IdentityOf(song.string());
        }
        const mode_t saved = ::umask(c.umask);
        WholeFileWriter file(GetParam());
        const bool committed = file.Open(song.string(), replacing) && file.Write(Pattern(10, 1)) && file.Commit();
        ::umask(saved);
        ASSERT_TRUE(committed);
        struct stat status{};
        ASSERT_EQ(::stat(song.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, c.mode);
        EXPECT_EQ(ReadBytes(song), Pattern(10, 1));
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{"song.mp3"});
    }
}

}  // namespace
}  // namespace writer_test
